#include "panels/briefings/TradeIdeaWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace veltrane {

namespace {

constexpr int kIdeaTimeoutMs = 9000;
constexpr int kRefreshMs = 2000;
constexpr int kIdeaTicksPerFetch = 30;
constexpr int kRowTop = 66;
constexpr int kRowHeight = 28;
constexpr int kTableLeft = 10;
constexpr int kTableWidth = 780;

// The panel's own colours, dark and light.
struct IdeaColours {
    QColor background, header, title, muted, accent, empty, labels, rule, band, highlight, blue, soft, magenta, lime,
        red, footer;
};

IdeaColours ideaColours()
{
    if (isLightTheme())
        return {QColor(0xfaf8f5), QColor(0xf3efea), QColor(0x1c1917), QColor(0x6b625a), QColor(0xc2410c),
                QColor(0x938a80), QColor(0x6b625a), QColor(0xd6cec3), QColor(0xffffff), QColor(0xfcf3d6),
                QColor(0x1d4ed8), QColor(0x3b3531), QColor(0xb03278), QColor(0x4d7c0f), QColor(0xb91c1c),
                QColor(0x938a80)};
    return {QColor(0x020202), QColor(0x14141a), QColor(0xe8ecf2), QColor(0x808892), QColor(0xff6b35),
            QColor(0x707680), QColor(0xa0a5aa), QColor(0x2a2a32), QColor(0x0a0a0c), QColor(0x2a2a10),
            QColor(0x3b82f6), QColor(0xc8ccd2), QColor(0xe0479e), QColor(0x84cc16), QColor(0xef4444),
            QColor(0x707880)};
}

struct IdeaColumn {
    const char* label;
    int x;
    int width;
    const char* senseKey = nullptr;  // where the label's word means something else elsewhere
};

constexpr IdeaColumn kIdeaColumns[] = {
    {"#", 10, 30},       {"Score", 40, 70},     {"Ticker", 110, 110}, {"Kind", 220, 100},
    {"Trigger", 320, 180}, {"Action", 500, 160}, {"Expiry", 660, 130, "Expiry (idea horizon)"},
};

QColor kindColour(TradeIdeaKind kind, const IdeaColours& c)
{
    switch (kind) {
    case TradeIdeaKind::StatArb: return c.magenta;
    case TradeIdeaKind::Gapper: return c.accent;
    case TradeIdeaKind::Earnings: return c.blue;
    case TradeIdeaKind::Macro: return c.lime;
    }
    return c.soft;
}

QColor actionColour(const QString& action, const IdeaColours& c)
{
    if (action.contains(QLatin1String("LONG")))
        return c.blue;
    if (action.contains(QLatin1String("SHORT")))
        return c.red;
    if (action.contains(QLatin1String("STRADDLE")))
        return c.magenta;
    return c.soft;
}

} // namespace

TradeIdeaWindow::TradeIdeaWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : PerfPanel(parent), engine_(engine), symbolBus_(symbolBus)
{
    setMinimumSize(820, 380);
    setAttribute(Qt::WA_OpaquePaintEvent);

    gapperFetcher = new PanelDataFetcher(this);
    connect(gapperFetcher, &PanelDataFetcher::fetched, this, &TradeIdeaWindow::onGappersFetched);
    connect(gapperFetcher, &PanelDataFetcher::failed, this, [this](const QString& reason) {
        gapperError = reason;
        markContentDirty();
    });
    earningsFetcher = new PanelDataFetcher(this);
    connect(earningsFetcher, &PanelDataFetcher::fetched, this, &TradeIdeaWindow::onEarningsFetched);
    connect(earningsFetcher, &PanelDataFetcher::failed, this, [this](const QString& reason) {
        earningsError = reason;
        markContentDirty();
    });

    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &TradeIdeaWindow::onTick);
    refreshTimer->start(kRefreshMs);

    fetchFeeds();
    rankIdeas();
}

TradeIdeaWindow::~TradeIdeaWindow() = default;

void TradeIdeaWindow::fetchFeeds()
{
    gapperFetcher->fetch(QStringLiteral("/api/panels/market-movers"), kIdeaTimeoutMs);
    earningsFetcher->fetch(QStringLiteral("/api/panels/earnings-calendar"), kIdeaTimeoutMs);
}

void TradeIdeaWindow::onTick()
{
    if (isVisible() && ++tickCount >= kIdeaTicksPerFetch) {
        tickCount = 0;
        fetchFeeds();
    }
    rankIdeas();
    markContentDirty();
}

void TradeIdeaWindow::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    tickCount = 0;
    fetchFeeds();
}

void TradeIdeaWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || rowHeight < 1)
        return;
    const int y = int(event->position().y());
    if (y < rowTop)
        return;
    const int index = (y - rowTop) / rowHeight;
    if (index >= int(ideas.size()) || !symbolBus_)
        return;
    QString symbol = ideas[size_t(index)].ticker;
    const qsizetype slash = symbol.indexOf(QLatin1Char('/'), 1);
    if (slash > 0)
        symbol.truncate(slash);
    symbolBus_->setSymbol(symbol);
}

void TradeIdeaWindow::paintContent(QPainter& p, const QRect& rect)
{
    const IdeaColours c = ideaColours();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(rect, c.background);
    p.fillRect(QRect(0, 0, rect.width(), 36), c.header);
    const auto font = [&p](double points, int weight) { return dense::painterFont(p, points, weight); };

    p.setFont(font(11, 700));
    p.setPen(c.title);
    drawText(p, QRect(10, 0, rect.width() - 20, 36), Qt::AlignLeft | Qt::AlignVCenter,
               translate(QStringLiteral("TOP IDEAS TODAY")));
    const bool stale = !gapperError.isEmpty() || !earningsError.isEmpty();
    p.setFont(font(10, 400));
    p.setPen(stale ? c.accent : c.muted);
    drawText(p, QRect(0, 0, rect.width() - 12, 36), Qt::AlignRight | Qt::AlignVCenter,
               translate(stale ? QStringLiteral("FEEDS STALE · %1 ideas ranked") : QStringLiteral("%1 ideas ranked"))
                   .arg(ideas.size()));

    if (ideas.empty()) {
        p.setPen(c.empty);
        drawText(p, rect.adjusted(0, 36, 0, 0), Qt::AlignCenter,
                   translate(QStringLiteral("No actionable signals right now. Scanners actively monitoring…")));
        return;
    }

    p.setFont(font(9.5, 700));
    p.setPen(c.labels);
    for (const IdeaColumn& column : kIdeaColumns) {
        drawText(p, QRect(column.x, 40, column.width, 22), Qt::AlignCenter,
                   column.senseKey ? translateKeyed(QLatin1String(column.label), QLatin1String(column.senseKey))
                                   : translate(QLatin1String(column.label)));
    }
    p.setPen(c.rule);
    p.drawLine(kTableLeft, 62, kTableLeft + kTableWidth, 62);

    rowTop = kRowTop;
    rowHeight = kRowHeight;
    const QFont bold = font(10, 700);
    const QFont normal = font(10, 400);
    const auto cell = [&p](int column, int y, const QString& text, const QFont& f, const QColor& colour) {
        p.setFont(f);
        p.setPen(colour);
        drawText(p, QRect(kIdeaColumns[column].x, y, kIdeaColumns[column].width, kRowHeight), Qt::AlignCenter, text);
    };
    for (size_t i = 0; i < ideas.size(); ++i) {
        const int y = kRowTop + kRowHeight * int(i);
        if (y > rect.height() - 52)
            break;
        const TradeIdea& idea = ideas[i];
        const QRect band(kTableLeft, y - 2, kTableWidth, kRowHeight);
        if (i % 2 == 0)
            p.fillRect(band, c.band);
        if (i == 0 && idea.score >= 70.0)
            p.fillRect(band, c.highlight);
        cell(0, y, QString::number(i + 1), i == 0 ? bold : normal, i == 0 ? c.accent : c.muted);
        cell(1, y, QString::asprintf("%.0f", idea.score), bold,
             idea.score >= 80.0 ? c.blue : idea.score >= 60.0 ? c.accent : c.soft);
        cell(2, y, idea.ticker, bold, c.accent);
        cell(3, y, translate(tradeIdeaKindName(idea.kind)), bold, kindColour(idea.kind, c));
        cell(4, y, idea.trigger, normal, c.title);
        cell(5, y, translate(idea.action), bold, actionColour(idea.action, c));
        cell(6, y, translate(idea.expiry), normal, c.muted);
    }

    p.setFont(font(8.5, 400));
    p.setPen(c.footer);
    drawText(p, QRect(10, rect.height() - 22, rect.width() - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
               translate(QStringLiteral("Pulled from Stat-Arb scanner + Premarket + Earnings + Macro · Ranked by "
                                        "signal-strength score · Click row → workspace symbol")));
}

} // namespace veltrane
