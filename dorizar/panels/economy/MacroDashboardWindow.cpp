#include "panels/economy/MacroDashboardWindow.h"

#include "marketdata/SymbolBus.h"
#include "panels/framework/PanelFrame.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QFontMetrics>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kMacroHeaderHeight = 17;
constexpr int kMacroBandHeight = 14;
constexpr int kMacroBands = 7;
constexpr int kMacroMinRow = 14;
constexpr int kMacroMaxRow = 22;
constexpr double kMacroFlashDecay = 0.55;
constexpr double kMacroFlashFloor = 0.01;
constexpr double kMacroFlashShown = 0.02;

// A copy of the painter's current font, so a letter spacing set earlier stays in force.
void setMacroFont(QPainter& painter, double points, int weight, double spacing = -1)
{
    QFont font = panelFrameFont(painter, points, weight);
    if (spacing > 0)
        font.setLetterSpacing(QFont::PercentageSpacing, spacing);
    painter.setFont(font);
}

QString macroSigned(double value, int decimals)
{
    return QString::asprintf("%+.*f", decimals, value).replace(u'-', u'\u2212');
}

double macroNumber(const QJsonObject& quote, const char* key)
{
    const QJsonValue value = quote.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

} // namespace

MacroDashboardWindow::MacroDashboardWindow(SymbolBus* symbolBus, QWidget* parent)
    : PolledPanel(nullptr,
                  {quotesPath(), kRequestMs, PanelGeneration::Second, FailureWording::Bare,
                   Hidden::AsksOnceThenWaits, kFetchTimeoutMs},
                  parent),
      bus_(symbolBus), rows_(kMacroMonitorEntries.size())
{
    setMinimumSize(kMinWidth, kMinHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    tickTimer_ = new QTimer(this);
    connect(tickTimer_, &QTimer::timeout, this, &MacroDashboardWindow::onTick);
    tickTimer_->start(kTickMs);
}

QString MacroDashboardWindow::quotesPath()
{
    QStringList symbols;
    for (const MacroMonitorEntry& entry : kMacroMonitorEntries)
        symbols << QString::fromLatin1(entry.symbol);
    return QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbols.join(u','));
}

bool MacroDashboardWindow::readAnswer(const QJsonObject& answer)
{
    QHash<QString, QJsonObject> quotes;
    for (const QJsonValue& element : answer.value(QLatin1String("quotes")).toArray()) {
        const QJsonObject quote = element.toObject();
        quotes.insert(quote.value(QLatin1String("symbol")).toString(), quote);
    }
    for (std::size_t i = 0; i < kMacroMonitorEntries.size(); ++i) {
        const auto found = quotes.constFind(QString::fromLatin1(kMacroMonitorEntries[i].symbol));
        if (found == quotes.constEnd())
            continue;
        const double last = macroNumber(*found, "last");
        // Non-finite prices are no prices.
        if (!(last > 0) || !std::isfinite(last))
            continue;
        MacroQuoteRow& row = rows_[i];
        if (row.hasQuote && std::abs(last - row.last) > 1e-9) {
            row.flash = 1;
            row.flashDirection = last >= row.last ? 1 : -1;
        }
        row.last = last;
        row.prevClose = macroNumber(*found, "prev_close");
        row.change = macroNumber(*found, "change");
        row.changePct = macroNumber(*found, "change_pct");
        row.open = macroNumber(*found, "open");
        row.high = macroNumber(*found, "high");
        row.low = macroNumber(*found, "low");
        row.hasQuote = true;
    }
    return std::any_of(rows_.cbegin(), rows_.cend(), [](const MacroQuoteRow& row) { return row.hasQuote; });
}

void MacroDashboardWindow::onTick()
{
    bool changed = false;
    for (MacroQuoteRow& row : rows_) {
        if (row.flash > kMacroFlashFloor) {
            row.flash *= kMacroFlashDecay;
            changed = true;
        } else if (row.flash != 0) {
            row.flash = 0;
            changed = true;
        }
    }
    if (changed)
        markContentDirty();
}

void MacroDashboardWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !bus_)
        return;
    const QPoint at = event->position().toPoint();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].hitRect.contains(at)) {
            bus_->setSymbol(QString::fromLatin1(kMacroMonitorEntries[i].symbol));
            return;
        }
    }
}

void MacroDashboardWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const bool light = isLightTheme();
    const int w = rect.width();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, palette.appBackground);

    const int c1 = int(0.46 * w);
    const int c2 = int(0.575 * w);
    const int c3 = int(0.675 * w);
    const int c4 = int(0.795 * w);
    const int c5 = int(0.915 * w);
    const int posWidth = w - 8 - c5;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;

    painter.fillRect(QRect(0, 0, w, kMacroHeaderHeight), palette.panelBackground);
    setMacroFont(painter, 7.5, 700, 108);
    const QString title = translate(QStringLiteral("GLOBAL MACRO MONITOR"));
    painter.setPen(palette.accentPressed);
    drawText(painter, QRect(8, 0, 200, kMacroHeaderHeight), left, title);
    if (!frame_.errorText.isEmpty()) {
        const int titleWidth = painter.fontMetrics().horizontalAdvance(title);
        painter.setPen(palette.accent);
        drawText(painter, QRect(titleWidth + 16, 0, 90, kMacroHeaderHeight), left,
                         QStringLiteral("· ") + translate(QStringLiteral("STALE")));
    }
    painter.setPen(palette.textDim);
    drawText(painter, QRect(0, 0, c1, kMacroHeaderHeight), right, translate(QStringLiteral("LAST")));
    drawText(painter, QRect(0, 0, c2, kMacroHeaderHeight), right, translate(QStringLiteral("CHG")));
    drawText(painter, QRect(0, 0, c3, kMacroHeaderHeight), right, translate(QStringLiteral("%CHG")));
    drawText(painter, QRect(c3, 0, c4 - c3, kMacroHeaderHeight), right, translate(QStringLiteral("DAY LO")));
    drawText(painter, QRect(c4, 0, c5 - c4, kMacroHeaderHeight), right, translate(QStringLiteral("DAY HI")));
    drawText(painter, QRect(c5, 0, posWidth, kMacroHeaderHeight), right,
                     translateKeyed(QStringLiteral("POS"), QStringLiteral("POS (place in the day's range)")));

    const int rh = std::clamp((rect.height() - kMacroHeaderHeight - kMacroBandHeight * kMacroBands) /
                                  int(kMacroMonitorEntries.size()),
                              kMacroMinRow, kMacroMaxRow);
    int y = kMacroHeaderHeight;
    for (std::size_t i = 0; i < kMacroMonitorEntries.size(); ++i) {
        const MacroMonitorEntry& entry = kMacroMonitorEntries[i];
        MacroQuoteRow& row = rows_[i];
        if (i == 0 || qstrcmp(entry.group, kMacroMonitorEntries[i - 1].group) != 0) {
            painter.fillRect(QRect(0, y, w, kMacroBandHeight), light ? palette.raisedBackground : QColor(18, 18, 22));
            setMacroFont(painter, 7, 700, 130);
            painter.setPen(palette.accent);
            drawText(painter, QRect(8, y, w - 16, kMacroBandHeight), left, translate(QString::fromLatin1(entry.group)));
            painter.setPen(palette.hairline);
            painter.drawLine(0, y + 13, w, y + 13);
            y += kMacroBandHeight;
        }
        row.hitRect = QRect(0, y, w, rh);
        const QColor even = light ? palette.insetBackground : QColor(7, 7, 9);
        painter.fillRect(row.hitRect, i % 2 == 0 ? even : palette.appBackground);
        if (row.flash > kMacroFlashShown) {
            QColor tint = row.flashDirection >= 0 ? palette.positive : palette.negative;
            tint.setAlphaF(std::min(0.32 * row.flash, 0.32));
            painter.fillRect(row.hitRect, tint);
        }
        const QString symbol = QString::fromLatin1(entry.symbol);
        setMacroFont(painter, 8.5, 700);
        painter.setPen(palette.accent);
        if (!row.hasQuote) {
            drawText(painter, QRect(8, y, 56, rh), left, symbol);
            setMacroFont(painter, 7.5, 400);
            painter.setPen(palette.textDim);
            drawText(painter, QRect(0, y, c3, rh), right, QStringLiteral("—"));
            y += rh;
            continue;
        }
        drawText(painter, QRect(8, y, 54, rh), left, symbol);
        setMacroFont(painter, 7.5, 400);
        painter.setPen(palette.textMuted);
        const QRect nameRect(66, y, c1 - 146, rh);
        drawText(painter, nameRect, left,
                         painter.fontMetrics().elidedText(translate(QString::fromUtf8(entry.name)), Qt::ElideRight,
                                                          nameRect.width()));
        setMacroFont(painter, 9, 700);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(0, y, c1, rh), right, QString::asprintf(entry.format, row.last));
        if (row.prevClose > 0) {
            painter.setPen(row.changePct >= 0 ? palette.positive : palette.negative);
            setMacroFont(painter, 8, 400);
            drawText(painter, QRect(0, y, c2, rh), right, macroSigned(row.change, entry.decimals));
            setMacroFont(painter, 8, 700);
            drawText(painter, QRect(0, y, c3, rh), right, macroSigned(row.changePct, 2) + u'%');
        }
        if (row.high > row.low) {
            setMacroFont(painter, 8, 400);
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(c3, y, c4 - c3, rh), right, QString::asprintf(entry.format, row.low));
            drawText(painter, QRect(c4, y, c5 - c4, rh), right, QString::asprintf(entry.format, row.high));
            const double ratio = std::clamp((row.last - row.low) / (row.high - row.low), 0.0, 1.0);
            const int pos = int(std::round(100 * ratio));
            painter.setPen(pos < 11 || pos > 89 ? palette.textPrimary : palette.textDim);
            drawText(painter, QRect(c5, y, posWidth, rh), right, QString::number(pos));
        }
        y += rh;
    }
}

} // namespace veltrane
