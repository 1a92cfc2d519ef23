/*
 * Paints the layers around a chart's series from one ChartAxesFrame, which `of` gathers from the
 * chart's parts. Positions come from the frame's viewport through barToX and priceToY, so shading,
 * rules, tags and labels line up with one another. The grid and the price labels ask for the axis
 * levels with the same arguments, which puts each label on its rule. Between frames the painter
 * keeps laid-out labels, the blended shading colour and the patch with the time labels.
 */
#include "charts/ChartAxesPainter.h"

#include "charts/ChartCanvasParts.h"
#include "charts/ChartFrameKeys.h"
#include "charts/ChartIdentity.h"
#include "charts/ChartLiveFeed.h"
#include "charts/ChartPaint.h"
#include "charts/ChartSeriesPainter.h"
#include "charts/ChartTimeScale.h"
#include "charts/ChartWorkspaceBuild.h"
#include "charts/SessionTemplates.h"
#include "ui/SkiaText.h"
#include "marketdata/PriceFormat.h"
#include "settings/DisplayZone.h"
#include "ui/ArgbColor.h"

#include <QHashFunctions>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <bit>
#include <cmath>

namespace veltrane {

namespace {

constexpr float kBarGridSpacingPx = 92.0f;
// Limits the search for the shortest bar spacing to 511 gaps, that is 512 bars, however many are
// loaded.
constexpr int kMaxShadeGaps = 511;
// One second under 23 hours. Daily bars are a day apart, and even across a clock change that
// shortens the day to 23 hours (82,800 s) they stay above this limit and get no shading.
constexpr int64_t kLongestIntradayGapSec = 82'799;

constexpr float kLabelRightInset = 6.0f;
constexpr float kLabelBaselineShift = 3.5f;
constexpr float kTagHalfHeight = ChartPriceScale::kTagHalfHeight;
constexpr float kTagTextInset = 3.0f;
constexpr float kTimeLabelBaselineFromBottom = 9.0f;
constexpr int kTimeLabelCount = ChartTimeScale::kLabelCount;

constexpr int kPrevCloseAlpha = 0x80;
constexpr int kLastPriceAlpha = 0xCC;

QColor argbColour(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

// 1-px horizontal rule at round(y) + 0.5.
void drawHorizontalRule(QPainter& painter, float x0, float x1, float y, const QPen& pen)
{
    // The half pixel runs the line through the middle of one pixel row: y = 100.3 gives 100.5,
    // which is row 100 alone.
    const qreal py = std::round(y) + 0.5;
    drawAxisLine(painter, QPointF(x0, py), QPointF(x1, py), pen);
}

// A cosmetic pen stays one pixel wide whatever the painter's scale, and the flat cap keeps the
// line from reaching past its end points.
QPen hairline(uint32_t argb)
{
    QPen pen(argbColour(argb), 1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

int64_t barTimeSec(double rawTime)
{
    return barTimeMs(rawTime) / 1000;
}

int64_t barTimeSecAt(const ChartAxesBars& bars, int64_t index)
{
    return barTimeSec(bars.at(index)[chart_slot::kTime]);
}

} // namespace

// The frame borrows from the chart: `look` is a reference, `live` a pointer, and the bar reader
// captures the workspace build by reference. It must not outlive `chart`.
ChartAxesFrame ChartAxesFrame::of(const ChartCanvasParts& chart, const QRect& widget)
{
    const ChartWorkspaceBuild& build = chart.workspaceBuild;
    return {.look = chart.look,
            .plot = chart.plotGeometry,
            .viewport = chart.priceScale.displayedViewport(chart.timeScale.view(), chart.plotGeometry),
            .widget = widget,
            .tickSize = chart.identity.tickSize,
            .firstVisibleBar = chart.frameLayout.firstVisibleBar,
            .visibleBarCount = chart.frameLayout.visibleBarCount,
            .bars = {build.loadedBars(), [&build](int64_t index) { return build.barAt(index); }},
            .percentBase = chart.priceScale.percentBase(),
            .timeframeMs = chart.identity.timeframeMs,
            .plainPrices = chart.seriesPainter.usesPlainPrices(),
            .live = &chart.liveFeed.liveBar};
}

double ChartAxesPainter::tradedClose(const ChartAxesBars& bars, int64_t index)
{
    return tradedCloseOf(bars.at(index));
}

uint32_t ChartAxesPainter::sessionShadeColor(const ChartLook& look)
{
    // A change to the theme's colours or shade alpha has to show in the look's fingerprint,
    // otherwise the old blend is returned. The flag is needed because a fingerprint of 0 would
    // match the initial value.
    if (sessionShadeValid_ && look.fingerprint == sessionShadeFingerprint_)
        return sessionShade_;
    const uint32_t bg = look.theme.bg;
    const uint32_t over = look.theme.fgDimmed;
    const int alpha = look.theme.ethShadeAlpha;
    const auto channel = [&](int shift) {
        const int below = int((bg >> shift) & 0xFF);
        const int above = int((over >> shift) & 0xFF);
        // Adding 127 rounds to the nearest value instead of down. With 200 over 10 at alpha 20 the
        // sum is 4000 + 2350 = 6350, and (6350 + 127) / 255 gives 25, where plain division would
        // give 24.
        return uint32_t((above * alpha + below * (255 - alpha) + 127) / 255) << shift;
    };
    sessionShade_ = 0xFF000000u | channel(16) | channel(8) | channel(0);
    sessionShadeFingerprint_ = look.fingerprint;
    sessionShadeValid_ = true;
    return sessionShade_;
}

// Works in two passes: the first finds the shortest spacing between bars to decide whether they
// are intraday, the second merges neighbouring out-of-session bars into runs and fills them.
void ChartAxesPainter::paintSessionShading(QPainter& painter, const ChartAxesFrame& frame,
                                           const SessionTemplate* session)
{
    const ChartAxesBars& bars = frame.bars;
    const int64_t count = frame.visibleBarCount;
    if (count < 2)
        return;
    const int64_t n = bars.count;
    const int64_t start = int64_t(frame.firstVisibleBar);
    int64_t smallestGap = 0;
    // The search starts at the first visible bar but may run past the last one in view, up to the
    // end of the loaded bars.
    const int64_t gapEnd = std::min(n - 1, start + kMaxShadeGaps);
    int64_t previous = barTimeSecAt(bars, start);
    for (int64_t i = start + 1; i <= gapEnd; ++i) {
        const int64_t t = barTimeSecAt(bars, i);
        const int64_t gap = t - previous;
        previous = t;
        // The shortest gap counts because nights and weekends stretch the others: gaps of 300, 0
        // and 57,900 seconds give 300, so the bars are intraday. Repeated or backward times are
        // ignored; if there are no other gaps the result stays 0 and nothing is shaded.
        if (gap > 0 && (smallestGap == 0 || gap < smallestGap))
            smallestGap = gap;
    }
    if (smallestGap <= 0 || smallestGap > kLongestIntradayGapSec)
        return;

    const ChartPlotGeometry& plot = frame.plot;
    const ChartViewport& viewport = frame.viewport;
    const QColor shade = argbColour(sessionShadeColor(frame.look));
    const float plotLeft = plot.left;
    const float plotRight = plot.left + plot.width;
    const float half = viewport.barWidth / 2;
    // Runs reach half a bar beyond the centres of their end bars, so they are cut to the plot
    // here, and a run wholly outside it is dropped.
    const auto fillRun = [&](float runLeft, float runRight) {
        const float x0 = std::max(plotLeft, runLeft);
        const float x1 = std::min(plotRight, runRight);
        if (x1 > x0)
            painter.fillRect(QRectF(x0, plot.top, x1 - x0, plot.height), shade);
    };
    SessionClock clock;
    // Without a session the clock keeps the template it was constructed with.
    clock.tmpl = session != nullptr ? session : clock.tmpl;
    bool open = false;
    float runLeft = 0;
    float runRight = 0;
    // One rectangle per run avoids seams between bars. Three closed bars centred at 100, 110 and
    // 120 with a width of 10 become a single fill from 95 to 125.
    for (int64_t i = start; i < start + count; ++i) {
        const float centre = viewport.barToX(uint64_t(i));
        if (!clock.isRegularHours(barTimeSecAt(bars, i))) {
            if (!open)
                runLeft = centre - half;
            open = true;
            runRight = centre + half;
        } else if (open) {
            fillRun(runLeft, runRight);
            open = false;
        }
    }
    // A run that lasts to the final visible bar has no open bar after it to close it.
    if (open)
        fillRun(runLeft, runRight);
}

void ChartAxesPainter::paintGrid(QPainter& painter, const ChartAxesFrame& frame, const ChartPriceScale& price,
                                 const SessionTemplate* session)
{
    const ChartAxesBars& bars = frame.bars;
    const int64_t n = bars.count;
    const uint64_t first = frame.firstVisibleBar;
    const int64_t count = frame.visibleBarCount;
    if (n == 0 || count <= 0)
        return;
    const ChartPlotGeometry& plot = frame.plot;
    const ChartViewport& viewport = frame.viewport;
    // Paired with the restore at the end, so that turning antialiasing off does not leak into
    // later painting. The return above comes before the save and so leaves the pair balanced.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Has to come first: the shading is opaque and would cover the lines.
    paintSessionShading(painter, frame, session);

    const float plotLeft = plot.left;
    const float plotRight = plot.left + plot.width;
    const float plotBottom = plot.top + plot.height;
    const QPen gridPen = hairline(frame.look.theme.gridMinor);
    const ChartAxisScale scale = price.axisLevels(plot.height, plot.scaleMode, frame.tickSize);
    for (int i = 0; i < scale.count; ++i)
        drawHorizontalRule(painter, plotLeft, plotRight, viewport.priceToY(scale.levels[std::size_t(i)].price),
                           gridPen);

    if (count > 1 && viewport.barWidth > 0) {
        // Bars per vertical line, aiming at 92 px between lines. A width of 10 gives 9 bars; a
        // width of 200 rounds to 0 and is raised to 1, which also keeps the division below valid.
        // Widths under one pixel count as 1.
        const int64_t every = std::max<long>(1, std::lround(kBarGridSpacingPx / std::max(1.0f, viewport.barWidth)));
        const int64_t last = int64_t(first) + count - 1;
        // Starts at the first multiple of `every` in view: for bar 100 and a step of 9, (100 + 8)
        // / 9 * 9 = 108. Counting from bar 0 and not from the left edge keeps the lines on the
        // same bars while the chart scrolls.
        for (int64_t i = (int64_t(first) + every - 1) / every * every; i <= last; i += every) {
            const qreal x = std::round(viewport.barToX(uint64_t(i))) + 0.5;
            if (x >= plotLeft && x <= plotRight)
                drawAxisLine(painter, QPointF(x, plot.top), QPointF(x, plotBottom), gridPen);
        }
    }

    // Taken from the end of the loaded bars, not of the visible ones, so scrolling back does not
    // change it. A single loaded bar supplies its own close.
    const double previousClose = tradedClose(bars, n >= 2 ? n - 2 : n - 1);
    // A close outside the displayed range is left out, not pinned to the edge as the last price
    // is.
    if (previousClose > price.displayLow() && previousClose < price.displayHigh())
        drawHorizontalRule(painter, plotLeft, plotRight, viewport.priceToY(previousClose),
                           hairline(withAlpha(frame.look.theme.fgDimmed, kPrevCloseAlpha)));
    painter.restore();
}

void ChartAxesPainter::paintPriceLabels(QPainter& painter, const ChartAxesFrame& frame, const ChartPriceScale& price)
{
    const ChartPlotGeometry& plot = frame.plot;
    const ChartAxisScale scale = price.axisLevels(plot.height, plot.scaleMode, frame.tickSize);
    const int decimals = decimalsForTick(frame.tickSize);
    const SkFont font = ChartLabelCache::font(0);
    const float right = float(frame.widget.width()) - kLabelRightInset;
    for (int i = 0; i < scale.count; ++i) {
        const ChartAxisLevel& level = scale.levels[std::size_t(i)];
        // The blob is valid only until the next label() call, so each one is drawn before the next
        // is laid out.
        const ChartLabelBlob& text = label(font, 0, ChartPriceScale::axisLevelText(scale, level, decimals));
        ChartLabelCache::draw(painter, text, right - text.width,
                              frame.viewport.priceToY(level.price) + kLabelBaselineShift, frame.look.theme.fgMuted);
    }
}

void ChartAxesPainter::paintLastPriceAndTags(QPainter& painter, const ChartAxesFrame& frame, double livePrice,
                                             double extraTag)
{
    const ChartAxesBars& bars = frame.bars;
    const int64_t n = bars.count;
    const double lastPrice = livePrice > 0 ? livePrice : tradedClose(bars, n - 1);
    double reference = 0;
    // The reference decides the colour of the last-price tag. With one bar there is no earlier
    // close, so that bar's open stands in.
    if (n >= 2) {
        reference = tradedClose(bars, n - 2);
    } else {
        const std::array<double, kChartBarSlots> bar = bars.at(n - 1);
        reference = secondaryOr(bar.data(), chart_slot::kSecondaryOpen, chart_slot::kOpen);
    }
    const ChartTheme& theme = frame.look.theme;
    const ChartPlotGeometry& plot = frame.plot;
    const float plotTop = plot.top;
    const float plotBottom = plot.top + plot.height;

    // A price beyond the scale keeps its line, held one pixel inside the plot's top or bottom
    // edge.
    const float lineY = std::clamp(frame.viewport.priceToY(lastPrice), plotTop + 1, plotBottom - 1);
    QPen dashed = hairline(withAlpha(theme.accent, kLastPriceAlpha));
    dashed.setDashPattern(dashEffect3x3());
    drawHorizontalRule(painter, plot.left, plot.left + plot.width, lineY, dashed);

    std::array<ChartPriceTag, 2> tags{};
    int count = 0;
    // An unchanged price counts as up. The trailing 0 is the tag's y, which layoutTags sets below
    // before it is read.
    tags[std::size_t(count++)] = {lastPrice, lastPrice >= reference ? theme.up : theme.down, 0};
    if (extraTag > 0)
        tags[std::size_t(count++)] = {extraTag, theme.accent, 0};
    ChartPriceScale::layoutTags(tags.data(), count, frame.viewport, plotTop, plotBottom);

    const int decimals = decimalsForTick(frame.tickSize);
    const SkFont font = ChartLabelCache::font(0);
    const float widgetWidth = float(frame.widget.width());
    const float boxLeft = widgetWidth - kChartPriceAxisWidth;
    for (int i = 0; i < count; ++i) {
        const ChartPriceTag& tag = tags[std::size_t(i)];
        painter.fillRect(QRectF(boxLeft, tag.y - kTagHalfHeight, widgetWidth - boxLeft, 2 * kTagHalfHeight),
                         argbColour(tag.argb));
        const ChartLabelBlob& text = label(font, 0, QString::asprintf("%.*f", decimals, tag.price));
        // Centres the text in the axis strip, but never starts it left of the inset, so a number
        // too wide for the strip keeps its leading digits inside the box.
        const float x = std::max(boxLeft + kTagTextInset, boxLeft + (kChartPriceAxisWidth - text.width) / 2);
        ChartLabelCache::draw(painter, text, x, tag.y + kLabelBaselineShift, theme.fg);
    }
}

void ChartAxesPainter::paintTimeLabels(QPainter& painter, const ChartAxesFrame& frame, bool daily,
                                       const QString& language)
{
    const ChartAxesBars& bars = frame.bars;
    const uint64_t first = frame.firstVisibleBar;
    const std::array<int64_t, kTimeLabelCount> offsets = ChartTimeScale::labelOffsets(frame.visibleBarCount);
    std::array<std::tm, kTimeLabelCount> times{};
    for (int i = 0; i < kTimeLabelCount; ++i)
        times[std::size_t(i)] = toDisplayBrokenDownTime(barTimeSecAt(bars, int64_t(first) + offsets[std::size_t(i)]));
    const std::array<QString, kTimeLabelCount> texts = ChartTimeScale::axisLabels(times, daily, language);
    const uint32_t colour = frame.look.theme.fgMuted;
    const SkFont font = ChartLabelCache::font(0);
    const float baseline = float(frame.widget.height()) - kTimeLabelBaselineFromBottom;
    const float plotLeft = frame.plot.left;
    const float plotRight = frame.plot.left + frame.plot.width;
    std::array<float, kTimeLabelCount> xs{};
    float ascent = 0;
    // The key has to take in whatever changes the patch's look: colour, baseline, and each label's
    // text and position. Floats are folded by their bits, so even a sub-pixel move gives a new key
    // input. Anything new that affects the drawing belongs in it too.
    uint64_t key = ChartFrameKeys::fold(ChartFrameKeys::fold(ChartFrameKeys::kSeed, colour), std::bit_cast<uint32_t>(baseline));
    for (int i = 0; i < kTimeLabelCount; ++i) {
        const QString& text = texts[std::size_t(i)];
        const ChartLabelBlob& blob = label(font, 0, text);
        const float centre = frame.viewport.barToX(first + uint64_t(offsets[std::size_t(i)]));
        // Keeps edge labels whole: in a plot from 0 to 800, a 60 px label centred at 790 moves
        // from 760 to 740. The inner max covers a label wider than the plot, where the upper bound
        // would fall below the lower one and std::clamp would be undefined.
        xs[std::size_t(i)] = std::clamp(centre - blob.width / 2, plotLeft, std::max(plotLeft, plotRight - blob.width));
        ascent = std::max(ascent, blob.ascent);
        key = ChartFrameKeys::fold(ChartFrameKeys::fold(key, qHash(text)), std::bit_cast<uint32_t>(xs[std::size_t(i)]));
    }
    // The labels stay between the plot's edges and within a line of the baseline; nothing
    // is painted past the widget.
    const QRect band = QRectF(QPointF(plotLeft, baseline - ascent), QPointF(plotRight, baseline + font.size))
                           .toAlignedRect()
                           .adjusted(-3, -3, 3, 3)
                           .intersected(frame.widget);
    // Looks the labels up again by text, since the references from the measuring loop do not
    // outlast the next label() call.
    timeLabelsPatch_.draw(painter, band, key, [&](QPainter& p) {
        for (int i = 0; i < kTimeLabelCount; ++i)
            ChartLabelCache::draw(p, label(font, 0, texts[std::size_t(i)]), xs[std::size_t(i)], baseline, colour);
    });
}

} // namespace veltrane
