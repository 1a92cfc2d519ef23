/*
 * Paints a compact quote tile for one symbol: last price, change, bid and ask, a range bar and a
 * sparkline of closes. A timer requests repaints, and each paint reads the bars afresh by series
 * id, so no bar data is kept between paints. Bid, ask and their timestamp are window state that a
 * symbol change clears, and the age of that timestamp sets how strongly the two prices are drawn.
 * Decimated bars supply the history, while the two most recent bars supply the newest close and
 * the bar interval.
 */
#include "panels/framework/SymbolQuoteWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "ui/ChartTheme.h"
#include "ui/Fnv1a64.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"
#include "ui/UiPalette.h"
#include "zorevav/DataFreshness.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace veltrane {

namespace {

constexpr int kQuoteRecentBars = 2;
constexpr int64_t kQuoteSecondsCeiling = 100'000'000'000;  // bar times at or below are seconds
// A book stamped up to this far ahead of the local clock is still accepted; beyond it the stamp is
// treated as no data.
constexpr int64_t kQuoteClockSlackMs = 2000;
constexpr int64_t kQuoteLiveMs = 2000;
constexpr int64_t kQuoteDegradedMs = 10000;
constexpr uint64_t kQuoteStatusQuietMs = 4000;
// Least divisor for the range bar and the sparkline, so equal highs and lows do not divide by
// zero.
constexpr double kQuoteMinimumRange = 0.01;
constexpr int kQuoteMinimumWidth = 180;
constexpr int kQuoteMinimumHeight = 200;
constexpr char kQuoteDash[] = "\xe2\x80\x94";  // em dash
constexpr char kQuoteWaiting[] = "Waiting\xe2\x80\xa6";
const QColor kQuoteDarkBackground{0x0a, 0x0a, 0x0e};

SkFont quoteTileFont(float size, bool embolden = false)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    font.embolden = embolden;
    return font;
}

// The length passed is in UTF-8 bytes, not characters, so text such as the em dash is measured
// whole.
float quoteTextWidth(const SkFont& font, const QByteArray& utf8)
{
    return measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
}

void drawQuoteText(QPainter& painter, const QString& text, float x, float y, const SkFont& font, const QColor& colour)
{
    const QByteArray utf8 = text.toUtf8();
    drawSkText(&painter, utf8.constData(), x, y, font, colour);
}

// Measures with the same font it draws with, so the text ends exactly at the given right edge.
void drawQuoteTextRightAligned(QPainter& painter, const QString& text, float right, float y, const SkFont& font,
                               const QColor& colour)
{
    const QByteArray utf8 = text.toUtf8();
    drawSkText(&painter, utf8.constData(), right - quoteTextWidth(font, utf8), y, font, colour);
}

QColor feedStateColour(FeedState state)
{
    const UiPalette& palette = uiPalette();
    switch (state) {
    case FeedState::Live:
        return palette.statusOk;
    case FeedState::Degraded:
        return palette.statusWarn;
    case FeedState::Fallback:
        return palette.textMuted;
    case FeedState::Stale:
        return palette.statusError;
    case FeedState::NoData:
        break;
    }
    return palette.textDim;
}

// The alpha for the bid and ask: a book that is stale or absent fades to 0.55, which
// paintSurface() turns into 140 of 255.
double feedStateAlpha(FeedState state)
{
    switch (state) {
    case FeedState::Live:
    case FeedState::Degraded:
        return 1.0;
    case FeedState::Fallback:
        return 0.8;
    case FeedState::NoData:
    case FeedState::Stale:
        break;
    }
    return 0.55;
}

// Returns the text drawn, so the status line can measure the room left after it.
QString drawQuoteValue(QPainter& painter, double value, int precision, float x, const QColor& colour, int alpha)
{
    const SkFont font = quoteTileFont(13.0f);
    // Zero means no price, which is what setSymbol() leaves behind. The dash is drawn in the muted
    // colour at its own opacity, whatever the feed state.
    if (value <= 0.0) {
        const QString dash = QString::fromUtf8(kQuoteDash);
        drawQuoteText(painter, dash, x, 106.0f, font, uiPalette().textMuted);
        return dash;
    }
    const QString text = QString::asprintf("%.*f", precision, value);
    QColor faded = colour;
    faded.setAlpha(alpha);
    drawQuoteText(painter, text, x, 106.0f, font, faded);
    return text;
}

// A missing engine and an EngineError both come back as an empty list, so the painter has a single
// case to handle. Other exceptions pass through.
std::vector<EngineBar> quoteBars(const EngineHandle* engine, bool decimated, std::size_t count, uint64_t seriesId)
{
    if (!engine)
        return {};
    try {
        return decimated ? engine->getDecimatedBars(count, seriesId) : engine->getRecentBars(count, seriesId);
    } catch (const EngineError&) {
        return {};
    }
}

// Brings both units to milliseconds: 1'700'000'000 becomes 1'700'000'000'000, and a value above
// the ceiling is returned unchanged.
int64_t quoteBarMs(int64_t time)
{
    return time <= kQuoteSecondsCeiling ? time * 1000 : time;
}

} // namespace

// The series id is hashed from the symbol's default value, so symbol has to be declared before
// seriesId in the class. The repaint timer runs whether or not data arrives, which lets the book's
// age advance on screen.
SymbolQuoteWindow::SymbolQuoteWindow(EngineHandle* engine, QWidget* parent)
    : RasterSurfaceWidget(parent), seriesId(fnv1aHashUtf8(symbol)), engine(engine)
{
    setWindowTitle(QStringLiteral("Quote"));
    setMinimumSize(kQuoteMinimumWidth, kQuoteMinimumHeight);
    auto* repaint = new QTimer(this);
    connect(repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    repaint->start(kRepaintMs);
}

SymbolQuoteWindow::~SymbolQuoteWindow() = default;

// The symbol and its series id have to change together, since bars are read by id while labels and
// price formats use the symbol. Setting the same symbol again keeps the current quote.
void SymbolQuoteWindow::setSymbol(const QString& newSymbol)
{
    if (newSymbol == symbol)
        return;
    symbol = newSymbol;
    seriesId = fnv1aHashUtf8(newSymbol);
    // Cleared so the old symbol's prices never appear under the new name; until a new quote
    // arrives both show a dash.
    bid = 0.0;
    ask = 0.0;
    quoteMs = 0;
    update();
}

FeedStatus SymbolQuoteWindow::feedStatusAt(int64_t nowMs) const
{
    FeedStatus status;
    status.source = FeedSource::Book;
    // An unset stamp returns the default status. With the clock at 10000, a stamp of 12000 is
    // still accepted and 12001 is not.
    if (quoteMs == 0 || quoteMs - nowMs > kQuoteClockSlackMs)
        return status;
    // A book stamped a little ahead of the clock is as new as it gets.
    status.ageMs = std::max<int64_t>(nowMs - quoteMs, 0);
    // Both limits are inclusive: an age of 2000 ms is live, 2001 to 10000 is degraded, and
    // anything older is stale.
    if (status.ageMs <= kQuoteLiveMs)
        status.state = FeedState::Live;
    else if (status.ageMs <= kQuoteDegradedMs)
        status.state = FeedState::Degraded;
    else
        status.state = FeedState::Stale;
    return status;
}

void SymbolQuoteWindow::paintSurface()
{
    const UiPalette& palette = uiPalette();
    const float w = float(surfaceWidth);
    const float h = float(surfaceHeight);
    surface.fill(isLightTheme() ? QColor::fromRgba(lightChartTheme().bg) : kQuoteDarkBackground);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const std::vector<EngineBar> bars = quoteBars(engine, true, kDecimatedBars, seriesId);
    // Returning here guarantees at least one bar below, where front() and back() are used without
    // further checks.
    if (bars.empty()) {
        drawQuoteText(painter, translate(QString::fromUtf8(kQuoteWaiting)), 10.0f, h / 2.0f, quoteTileFont(12.0f),
                      palette.textDim);
        return;
    }

    const std::vector<EngineBar> recent = quoteBars(engine, false, kQuoteRecentBars, seriesId);
    // The decimated series gives the fallback price; the newest recent bar replaces it when one
    // can be read.
    double last = bars.back().close;
    if (!recent.empty()) {
        // One bar has no neighbour to measure against, so the interval is passed as 0.
        const int64_t intervalMs = recent.size() >= 2 ? msBetween(recent[recent.size() - 2].time, recent.back().time) : 0;
        // Painting also reports the newest bar's time to the shared freshness record, so that
        // report depends on the tile being painted.
        noteSymbolUpdate(symbolFreshness(), symbol, FreshnessKind::EngineBars, quoteBarMs(recent.back().time),
                         intervalMs);
        last = recent.back().close;
    }

    const double firstOpen = bars.front().open;
    // Measured from the open of the oldest decimated bar, not from a previous close: an open of 50
    // and a last of 51 give +1 and +2%.
    const double change = last - firstOpen;
    const double percent = firstOpen > 0.0 ? change / firstOpen * 100.0 : 0.0;
    double high = bars.front().high;
    double low = bars.front().low;
    double volume = 0.0;
    for (const EngineBar& bar : bars) {
        high = std::max(high, bar.high);
        low = std::min(low, bar.low);
        volume += bar.volume;
    }
    const bool up = change >= 0.0;
    const QColor trend = up ? palette.positive : palette.negative;
    // Only the plus needs adding, because the number formatting writes the minus itself.
    const char* sign = up ? "+" : "";

    drawQuoteText(painter, symbol, 10.0f, 32.0f, quoteTileFont(18.0f, true), palette.textPrimary);
    const QString lastText = formatPriceForSymbol(last, symbol);
    drawQuoteText(painter, lastText, 10.0f, 66.0f, quoteTileFont(28.0f), palette.textPrimary);
    // The change with as many decimals as the last shows, at least cents.
    const qsizetype point = lastText.indexOf(u'.');
    // Counts the digits after the point in the formatted price: 1.08525 gives 5, while 5321.5 and
    // 5321 both give 2.
    const int changeDecimals = point < 0 ? 2 : std::max(2, int(lastText.size() - point - 1));
    drawQuoteText(painter, QString::asprintf("%s%.*f  (%s%.2f%%)", sign, changeDecimals, change, sign, percent), 10.0f,
                  87.0f, quoteTileFont(13.0f), trend);

    // Quote row.
    const SkFont label = quoteTileFont(10.0f);
    drawQuoteText(painter, translate(QStringLiteral("Bid")), 10.0f, 106.0f, label, palette.textMuted);
    drawQuoteText(painter, translate(QStringLiteral("Ask")), 100.0f, 106.0f, label, palette.textMuted);
    // Bid and ask take their decimals from the symbol's tick size, independently of the count used
    // for the change.
    const int precision = decimalsForTick(tickSizeForSymbol(symbol));
    const FeedStatus status = feedStatusAt(depthClockMs());
    const int alpha = int(feedStateAlpha(status.state) * 255.0 + 0.5);
    drawQuoteValue(painter, bid, precision, 34.0f, palette.positive, alpha);
    const QString askText = drawQuoteValue(painter, ask, precision, 124.0f, palette.negative, alpha);

    // An age of -1 (none) compares as large, so a book stamped far ahead says NO DATA.
    if (quoteMs > 0 && uint64_t(status.ageMs) > kQuoteStatusQuietMs) {
        const SkFont small = quoteTileFont(9.0f);
        // Space between the end of the ask price, which starts at 124, and the right margin, less
        // an 8 px gap. At a width of 300 with a 50 px price that leaves 108; at the minimum width
        // of 180 it is negative and no status is drawn.
        const float room = w - 10.0f - (quoteTextWidth(quoteTileFont(13.0f), askText.toUtf8()) + 124.0f) - 8.0f;
        // Tries the full wording first, then the short one, and leaves the status out if even that
        // does not fit, so it cannot run over the ask price.
        QByteArray line = feedStatusText(status).toUtf8();
        float lineWidth = quoteTextWidth(small, line);
        if (lineWidth > room) {
            line = feedStatusShortText(status).toUtf8();
            lineWidth = quoteTextWidth(small, line);
        }
        if (lineWidth > 0.0f && lineWidth <= room)
            drawSkText(&painter, line.constData(), w - 10.0f - lineWidth, 106.0f, small, feedStateColour(status.state));
    }

    // Range of the bars shown.
    const SkFont small = quoteTileFont(9.0f);
    drawQuoteText(painter, translate(QStringLiteral("Day")), 10.0f, 124.0f, small, palette.textMuted);
    painter.fillRect(QRectF(QPointF(38.0, 118.0), QPointF(w - 10.0, 124.0)), palette.border);
    // The last price may come from a newer bar than the high and low cover, so the position is
    // clamped to the track. A low of 10, a high of 20 and a last of 15 give 0.5.
    const double position = std::clamp((last - low) / std::max(high - low, kQuoteMinimumRange), 0.0, 1.0);
    // The track is w - 48 wide, and the 1 px shift centres the 3 px marker on its position.
    const double markerX = 38.0 + position * (w - 48.0) - 1.0;
    painter.fillRect(QRectF(markerX, 116.0, 3.0, 10.0), trend);
    drawQuoteText(painter, formatPriceForSymbol(low, symbol), 38.0f, 136.0f, small, palette.textMuted);
    drawQuoteTextRightAligned(painter, formatPriceForSymbol(high, symbol), w - 10.0f, 136.0f, small, palette.textMuted);

    // Sparkline of the closes.
    const double plotTop = 148.0;
    // What remains between the plot's top and the volume line, but at least 20 px: a height of 200
    // leaves 28.
    const double plotHeight = std::max(double(h) - 24.0 - plotTop, 20.0);
    painter.setPen(QPen(palette.hairline, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(10.0, plotTop), QPointF(w - 10.0, plotTop + plotHeight)));
    double lowClose = bars.front().close;
    double highClose = bars.front().close;
    for (const EngineBar& bar : bars) {
        lowClose = std::min(lowClose, bar.close);
        highClose = std::max(highClose, bar.close);
    }
    const double span = std::max(highClose - lowClose, kQuoteMinimumRange);
    // Screen y grows downwards, so the fraction is inverted to put the highest close at the top.
    // With all closes equal the line runs along the bottom edge.
    const auto yOf = [&](double close) { return plotTop + (1.0 - (close - lowClose) / span) * plotHeight; };
    const std::size_t n = bars.size();
    QPainterPath path;
    for (std::size_t i = 0; i < n; ++i) {
        // A single bar is placed in the middle, which also avoids dividing by n - 1 = 0. Its path
        // is one point with no segment.
        const double t = n < 2 ? 0.5 : double(i) / double(n - 1);
        const QPointF point(10.0 + t * (w - 20.0), yOf(bars[i].close));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    painter.strokePath(path, QPen(trend, 1.6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(trend);
    // The dot's height follows the last price rather than the final decimated close, so it can sit
    // apart from the line's end when the recent bars are newer.
    painter.drawEllipse(QPointF(w - 12.0, yOf(last)), 2.5, 2.5);

    drawQuoteText(painter, quoteVolumeText(QString::number(volume, 'f', 0), int(n)), 10.0f, h - 8.0f, small,
                  palette.textDim);
}

// The bar count chooses between the singular and plural wording and also fills %2. The volume
// arrives already formatted and fills %1.
QString quoteVolumeText(const QString& volume, int bars)
{
    return translateCountFilled(QStringLiteral("Vol %1  -  %2 bar"), QStringLiteral("Vol %1  -  %2 bars"), bars,
                                {volume, QString::number(bars)});
}

} // namespace veltrane
