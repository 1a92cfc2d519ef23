/*
 * Paints a grid of market tiles from the engine's recent bars and turns clicks into a symbol
 * choice. A timer marks the panel dirty; paintContent then reads the bars of the symbols, reports
 * their freshness, draws the header and lays out the tiles. overviewQuoteOf derives the prices
 * that overviewDrawTile shows. Painting also rebuilds tileHits_, which mousePressEvent searches,
 * so clicks follow the layout last painted. The bus closes the loop: its symbol decides which tile
 * is outlined.
 */
#include "panels/framework/OverviewWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "zorevav/DataFreshness.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kOverviewMinWidth = 540;
constexpr int kOverviewMinHeight = 360;
constexpr int kOverviewTileMinWidth = 155;
constexpr int kOverviewMinBodyHeight = 24;
// Bar times above this are milliseconds.
constexpr int64_t kOverviewMsThreshold = 100'000'000'000;
constexpr int64_t kOverviewSecondsPerDay = 86'400;
constexpr char kOverviewTitle[] = "OVERVIEW";
constexpr char kOverviewSymbolsStatus[] = "%1 SYMBOLS";
constexpr char kOverviewNoDataStatus[] = "%1 NO DATA";
constexpr char kOverviewNoSymbols[] = "NO SYMBOLS";
constexpr char kOverviewNoBars[] = "\u2014";

// Brings both units to milliseconds: 1,700,000,000 is taken as seconds and becomes
// 1,700,000,000,000, while that larger number is returned as it is. Read as milliseconds the
// threshold falls in March 1973, so earlier millisecond times would be taken for seconds.
int64_t overviewBarMs(int64_t time)
{
    return time > kOverviewMsThreshold ? time : time * 1000;
}

// Whole UTC days since 1970: 1,700,000,000 s / 86,400 gives day 19,675. Days are only compared
// with each other.
int64_t overviewBarDay(int64_t time)
{
    const int64_t seconds = time > kOverviewMsThreshold ? time / 1000 : time;
    return seconds / kOverviewSecondsPerDay;
}

// Checks the three prices and amounts that the tile uses. One NaN close would otherwise spread
// into the change, the percentage and the sparkline.
bool overviewReadableBar(const EngineBar& bar)
{
    return std::isfinite(bar.open) && std::isfinite(bar.close) && std::isfinite(bar.volume);
}

QFont overviewFont(const QPainter& painter, double points, bool bold)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// Leaves its font and pen set on the painter, so code that draws lines afterwards must set its own
// pen.
void overviewText(QPainter& painter, const QFont& font, const QColor& colour, const QRect& rect, const QString& text,
                  Qt::Alignment horizontal = Qt::AlignLeft)
{
    painter.setFont(font);
    painter.setPen(colour);
    drawText(painter, rect, horizontal | Qt::AlignVCenter, text);
}

struct OverviewQuote {
    double close = 0;
    double reference = 0;
    double change = 0;
    double percent = 0;
    double volume = 0;
};

// The reference is the close of the latest bar of an earlier UTC day, else the last bar's open.
OverviewQuote overviewQuoteOf(const std::vector<EngineBar>& bars)
{
    // Needs at least one bar, ordered oldest first; overviewDrawTile handles the empty case before
    // calling.
    const EngineBar& last = bars.back();
    OverviewQuote quote;
    quote.close = last.close;
    quote.reference = last.open;
    const int64_t lastDay = overviewBarDay(last.time);
    // Walks back from the bar before the last. With closes 100 on day 19,674, then 101 and 102 on
    // day 19,675, the reference is 100, the change +2 and the percentage +2.00. When the bars at
    // hand all share one day, the last bar's open stays the reference.
    for (auto it = bars.rbegin() + 1; it != bars.rend(); ++it) {
        if (overviewBarDay(it->time) < lastDay) {
            quote.reference = it->close;
            break;
        }
    }
    quote.change = quote.close - quote.reference;
    // A zero or negative reference gives 0 percent instead of a division by zero or a misleading
    // sign.
    quote.percent = quote.reference > 0 ? quote.change / quote.reference * 100.0 : 0.0;
    quote.volume = last.volume;
    return quote;
}

// Needs a non-empty series. The expected interval is the gap between the last two bars, so bars a
// minute apart give 60,000 ms. A single bar, or a last bar older than the one before it, gives 0.
void overviewNoteFreshness(const QString& symbol, const std::vector<EngineBar>& bars)
{
    const int64_t lastMs = overviewBarMs(bars.back().time);
    int64_t intervalMs = 0;
    if (bars.size() >= 2)
        intervalMs = std::max<int64_t>(0, lastMs - overviewBarMs(bars[bars.size() - 2].time));
    noteSymbolUpdate(symbolFreshness(), symbol, FreshnessKind::EngineBars, lastMs, intervalMs);
}

void overviewDrawTile(QPainter& painter, const QRect& tile, const QString& symbol, const std::vector<EngineBar>& bars,
                      bool active)
{
    const UiPalette& palette = uiPalette();
    const int left = tile.left();
    const int top = tile.top();
    const int right = tile.right();
    const int bottom = tile.bottom();
    const int x = left + 8;
    const int w = tile.width() - 16;

    painter.fillRect(tile, palette.panelBackground);
    painter.setPen(QPen(palette.hairline, 1));
    // Drawing just the right and bottom edges gives neighbouring tiles one shared line instead of
    // a double one.
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(left, bottom, right, bottom);

    QFont symbolFont = overviewFont(painter, 10, true);
    symbolFont.setLetterSpacing(QFont::PercentageSpacing, 106);
    overviewText(painter, symbolFont, palette.accent, QRect(x, top + 3, w, 16), symbol);

    if (bars.empty()) {
        overviewText(painter, overviewFont(painter, 9.5, false), palette.textDim, QRect(x, top + 22, w, 16),
                     QString::fromUtf8(kOverviewNoBars));
    } else {
        const OverviewQuote quote = overviewQuoteOf(bars);
        // No change counts as up, so it takes the positive colour and the upward triangle.
        const bool up = quote.change >= 0;
        const QColor colour = up ? palette.positive : palette.negative;

        // The triangle is centred 9 px in from the right edge. Screen y grows downwards, so the
        // upward one has its tip at ty - 3.
        const double ty = top + 11;
        const double tz = right - 9;
        QPolygonF triangle;
        if (up)
            triangle << QPointF(tz - 4, ty + 3) << QPointF(tz + 4, ty + 3) << QPointF(tz, ty - 3);
        else
            triangle << QPointF(tz - 4, ty - 3) << QPointF(tz + 4, ty - 3) << QPointF(tz, ty + 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(triangle);
        painter.setBrush(Qt::NoBrush);

        overviewText(painter, overviewFont(painter, 12, true), palette.textPrimary, QRect(x, top + 18, w, 19),
                     QString::asprintf("%.2f", quote.close));
        // The change and the percentage share this rectangle, one aligned left and the other
        // right.
        const QRect changeRect(x, top + 38, w, 13);
        overviewText(painter, overviewFont(painter, 9, false), colour, changeRect,
                     QString::asprintf("%+.2f", quote.change));
        overviewText(painter, overviewFont(painter, 9, true), colour, changeRect,
                     QString::asprintf("%+.2f%%", quote.percent), Qt::AlignRight);

        // The 68 is the 53 px above the sparkline plus 15 px kept below it for the volume line.
        // With bottom - top = 89 the height is 21 and the sparkline ends just above the volume
        // text. Below a difference of 78 it is left out, while the volume line still fits down to
        // 65.
        const int sparkHeight = bottom - top - 68;
        if (sparkHeight > 9 && bars.size() >= 2) {
            std::vector<double> closes;
            closes.reserve(bars.size());
            for (const EngineBar& bar : bars)
                closes.push_back(bar.close);
            dense::drawSparkline(painter, QRect(x, top + 53, w, sparkHeight), closes, colour, quote.reference, true,
                                 QColor());
        }
        if (bottom - 14 >= top + 51)
            overviewText(painter, overviewFont(painter, 8, false), palette.textDim, QRect(x, bottom - 14, w, 12),
                         translate(QStringLiteral("VOL %1")).arg(dense::formatCount(quote.volume)));
    }

    if (active) {
        painter.setPen(QPen(palette.magenta, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel offset centres the 1 px pen on whole pixels, which keeps the outline
        // sharp under antialiasing.
        painter.drawRect(QRectF(left + 0.5, top + 0.5, tile.width() - 1, tile.height() - 1));
    }
}

} // namespace

QStringList OverviewWindow::defaultSymbols()
{
    return {QStringLiteral("ES"),   QStringLiteral("NQ"),   QStringLiteral("RTY"),  QStringLiteral("YM"),
            QStringLiteral("VIX"),  QStringLiteral("DXY"),  QStringLiteral("CL"),   QStringLiteral("NG"),
            QStringLiteral("GC"),   QStringLiteral("SI"),   QStringLiteral("HG"),   QStringLiteral("ZN"),
            QStringLiteral("BTC"),  QStringLiteral("ETH-PERP"), QStringLiteral("AAPL"), QStringLiteral("NVDA"),
            QStringLiteral("MSFT"), QStringLiteral("META"), QStringLiteral("TSLA"), QStringLiteral("AMZN")};
}

OverviewWindow::OverviewWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : PerfPanel(parent), engine_(engine), bus_(bus), symbols_(defaultSymbols())
{
    setWindowTitle(QStringLiteral("Overview"));
    setMinimumSize(kOverviewMinWidth, kOverviewMinHeight);
    // Qt does not erase the background of such a widget, so painting has to cover it; paintContent
    // starts by filling its rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The tick reads no bars itself; they are fetched in paintContent.
    setTick(kTickMs, [this] { markContentDirty(); });
}

void OverviewWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect, palette.appBackground);

    // Parallel to symbols_: series[i] holds the bars of symbols_[i], and the tile loop below
    // relies on that.
    std::vector<std::vector<EngineBar>> series(size_t(symbols_.size()));
    int missing = 0;
    for (qsizetype i = 0; i < symbols_.size(); ++i) {
        std::vector<EngineBar>& bars = series[size_t(i)];
        if (engine_) {
            try {
                // Bars are looked up by the hash of the symbol exactly as it is spelled in
                // symbols_. The try is inside the loop so that an error for one symbol leaves its
                // tile without data and the others are still read.
                bars = engine_->getRecentBars(kBarLimit, fnv1a64(symbols_[i]));
            } catch (const EngineError&) {
                bars.clear();
            }
            // Non-finite values are unreadable wherever they came from.
            std::erase_if(bars, [](const EngineBar& bar) { return !overviewReadableBar(bar); });
        }
        // No engine, an engine error, no bars and nothing but unreadable bars all end here as
        // missing.
        if (bars.empty())
            ++missing;
        else
            overviewNoteFreshness(symbols_[i], bars);
    }

    QString status = translate(QString::fromLatin1(kOverviewSymbolsStatus)).arg(symbols_.size());
    if (missing > 0)
        status += QStringLiteral(" \u00b7 ") + QString::fromLatin1(kOverviewNoDataStatus).arg(missing);
    const int headerHeight = dense::drawPanelHeader(painter, rect.width(), QString::fromLatin1(kOverviewTitle), status,
                                                    missing > 0 ? palette.textMuted : palette.textDim);

    // Cleared before the early return below, so that a board without tiles leaves no old
    // rectangles to click.
    tileHits_.clear();
    const QRect body(0, headerHeight, rect.width(), rect.height() - headerHeight);
    if (symbols_.isEmpty() || body.height() < kOverviewMinBodyHeight) {
        dense::drawEmptyState(painter, body, QString::fromLatin1(kOverviewNoSymbols));
        return;
    }

    const int n = int(symbols_.size());
    // As many columns as fit at the minimum width, but at least two: 540 px / 155 gives 3. The
    // inner max keeps the upper bound from dropping below the lower one when there are fewer than
    // two symbols, which std::clamp does not allow.
    const int cols = std::clamp(body.width() / kOverviewTileMinWidth, 2, std::max(n, 2));
    // Rounds up so that a partly filled last row gets its place: 20 symbols in 3 columns need 7
    // rows.
    const int rows = (n + cols - 1) / cols;
    const double tileWidth = double(body.width()) / cols;
    const double tileHeight = double(body.height()) / rows;
    const QString active = bus_ ? bus_->symbol().toUpper() : QString();

    for (int i = 0; i < n; ++i) {
        const int c = i % cols;
        const int r = i / cols;
        // Both edges are cut from the fractional position, so a tile ends where the next one
        // begins and no gap builds up. At 1000 px and 6 columns the first edges are 0, 166 and
        // 333, making tiles 166 and 167 px wide.
        const int x0 = body.x() + int(c * tileWidth);
        const int x1 = body.x() + int((c + 1) * tileWidth);
        const int y0 = body.y() + int(r * tileHeight);
        const int y1 = body.y() + int((r + 1) * tileHeight);
        const QRect tile(x0, y0, x1 - x0, y1 - y0);
        tileHits_.push_back({tile, symbols_[i]});
        // The bus holds canonical forms ("BTC-PERP" for a click on BTC): compare in that form.
        overviewDrawTile(painter, tile, symbols_[i], series[size_t(i)],
                         !active.isEmpty() && canonicalSymbol(symbols_[i]) == active);
    }

    painter.setPen(QPen(palette.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(body.x() + 0.5, body.y() + 0.5, body.width() - 1, body.height() - 1));
}

void OverviewWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // Tiles do not overlap, so the first hit is the right one; a press on the header matches none
    // and does nothing.
    for (const TileHit& hit : tileHits_) {
        if (!hit.rect.contains(at))
            continue;
        if (bus_)
            bus_->setSymbol(hit.symbol);
        // Marks the panel at once, so the outline need not wait for the next tick.
        markContentDirty();
        return;
    }
}

} // namespace veltrane
