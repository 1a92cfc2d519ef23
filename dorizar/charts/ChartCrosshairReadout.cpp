/*
 * Turns a frame and the hover state into what the crosshair says, and hands the drawing to the
 * painter classes. Painting runs in a fixed order: crosshair first, since its result picks the bar
 * for the data box, then the linked line, then the LIVE tag. The tag's rectangle is the only state
 * kept here; each paint overwrites it and the press test reads it later. The text and bar lookups
 * depend on their arguments alone, so they can be used without a paint.
 */
#include "charts/ChartCrosshairReadout.h"

#include "charts/ChartCrosshairPainter.h"
#include "charts/ChartHoverState.h"
#include "charts/ChartLiveBar.h"
#include "marketdata/PriceFormat.h"
#include "ui/Translate.h"

#include <QPainter>

#include <algorithm>

namespace veltrane {
namespace {

constexpr int kCrosshairReadoutSelectTool = 0;
constexpr int kCrosshairReadoutProbeTool = 8;

// The forming bar replaces only the last loaded one; with a null or invalid live bar the stored
// values are read instead.
bool crosshairReadoutLiveLast(int64_t index, const ChartAxesFrame& frame)
{
    return index == frame.bars.count - 1 && frame.live != nullptr && frame.live->valid;
}

} // namespace

QString ChartCrosshairReadout::priceText(const ChartAxesFrame& frame, double price)
{
    return ChartDataBox::priceText(price, frame.plot.scaleMode, frame.percentBase, decimalsForTick(frame.tickSize));
}

QString ChartCrosshairReadout::timeText(const ChartAxesFrame& frame, int64_t timeMs)
{
    return ChartDataBox::timeText(timeMs, frame.timeframeMs);
}

ChartDisplayedBar ChartCrosshairReadout::shownBar(const ChartAxesFrame& frame, int64_t index)
{
    // This also covers the -1 that stands for no bar, before any slot is read.
    if (index < 0 || index >= frame.bars.count)
        return {};
    // Styles 1 and 2 draw the plain prices where a bar has them, so the box reads the same.
    const bool plain = frame.plainPrices;
    if (crosshairReadoutLiveLast(index, frame)) {
        const ChartLiveBar& live = *frame.live;
        if (plain)
            return {live.secondaryOpen, live.secondaryHigh, live.secondaryLow, live.secondaryClose, live.volume};
        return {live.open, live.high, live.low, live.close, live.volume};
    }
    const std::array<double, kChartBarSlots> bar = frame.bars.at(index);
    const double* v = bar.data();
    // Each stored price names its own ordinary slot as the fallback, whereas the forming bar's
    // secondary prices are taken directly.
    if (plain)
        return {secondaryOr(v, chart_slot::kSecondaryOpen, chart_slot::kOpen),
                secondaryOr(v, chart_slot::kSecondaryHigh, chart_slot::kHigh),
                secondaryOr(v, chart_slot::kSecondaryLow, chart_slot::kLow),
                secondaryOr(v, chart_slot::kSecondaryClose, chart_slot::kClose), v[chart_slot::kVolume]};
    return {v[chart_slot::kOpen], v[chart_slot::kHigh], v[chart_slot::kLow], v[chart_slot::kClose],
            v[chart_slot::kVolume]};
}

ChartDataBoxContent ChartCrosshairReadout::dataBox(const ChartAxesFrame& frame, int64_t index)
{
    if (index < 0 || index >= frame.bars.count)
        return {};
    ChartDataBoxBar bar;
    bar.shown = shownBar(frame, index);
    // The first bar has nothing before it, so its own open stands in and the change reads as close
    // minus open.
    bar.previousClose = bar.shown.open;
    if (index > 0) {
        const std::array<double, kChartBarSlots> before = frame.bars.at(index - 1);
        // The earlier close must be of the same kind as the prices shown, or the change would mix
        // two series.
        bar.previousClose = frame.plainPrices
                                ? secondaryOr(before.data(), chart_slot::kSecondaryClose, chart_slot::kClose)
                                : before[chart_slot::kClose];
    }
    const std::array<double, kChartBarSlots> raw = frame.bars.at(index);
    // The same test chose the prices in shownBar, so volume and its buy and sell parts come from
    // one source.
    if (crosshairReadoutLiveLast(index, frame)) {
        bar.buyVolume = frame.live->buyVolume;
        bar.sellVolume = frame.live->sellVolume;
    } else {
        bar.buyVolume = raw[chart_slot::kBuyVolume];
        bar.sellVolume = raw[chart_slot::kSellVolume];
    }
    // The time comes from the stored bar even while the forming one supplies the prices; the box
    // wants seconds, hence the division.
    bar.timeSec = barTimeMs(raw[chart_slot::kTime]) / 1000;
    return ChartDataBox::content(bar, decimalsForTick(frame.tickSize), frame.timeframeMs, frame.look.theme);
}

int64_t ChartCrosshairReadout::barAtX(const ChartAxesFrame& frame, float x)
{
    const ChartPlotGeometry& plot = frame.plot;
    if (frame.bars.count <= 0 || frame.visibleBarCount <= 0 || x < plot.left || x > plot.left + plot.width)
        return -1;
    // The count was found positive above, so the unsigned cast cannot wrap. With 500 bars, a
    // position that maps to 507 gives 499.
    return int64_t(std::min<uint64_t>(frame.viewport.xToBar(x), uint64_t(frame.bars.count - 1)));
}

void ChartCrosshairReadout::paint(QPainter& painter, const ChartAxesFrame& frame, ChartLabelCache& labels,
                                  ChartHoverState& hover, const float* linkedTimeX)
{
    painter.save();
    // Without antialiasing the one-pixel lines and box edges stay sharp; the save and restore keep
    // this from reaching later painting.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // These functions hold the frame by reference, so they must not outlive this call.
    const ChartCrosshairPainter::Texts texts{
        [&frame](double price) { return priceText(frame, price); },
        [&frame](int64_t index) { return barTimeMs(frame.bars.at(index)[chart_slot::kTime]); },
        [&frame](int64_t timeMs) { return timeText(frame, timeMs); }};
    const int64_t hovered = ChartCrosshairPainter::paintCrosshair(painter, frame, labels, hover.x(), hover.y(), texts);
    // A result of -1 leaves the data box undrawn, which also keeps an invalid index away from the
    // bar lookup.
    if (hovered >= 0)
        hover.paintDataBox(painter, dataBox(frame, hovered), frame.look, QPointF(frame.plot.left, frame.plot.top));
    const bool linkedTime = hover.externalTime() != ChartHoverState::kNoCrosshair;
    // A negative x is how the hover says the pointer is off the chart. The position is passed on
    // only with a linked time, so a leftover pointer is never used without one.
    ChartCrosshairPainter::paintLinkedLine(painter, frame, hover.externalFraction(), linkedTime, hover.x() < 0,
                                           linkedTime ? linkedTimeX : nullptr);
    // Stored on every paint, empty result included, so a hidden tag stops taking presses after the
    // next frame.
    liveTag_ = ChartCrosshairPainter::paintLiveTag(painter, frame, labels,
                                                   translate(QStringLiteral("LIVE")) + QLatin1Char(' ') + QChar(0x203A));
    painter.restore();
}

bool ChartCrosshairReadout::pressesLiveTag(const QPointF& pos, int tool, const ChartAxesFrame& frame) const
{
    if ((liveTag_.width() == 0 && liveTag_.height() == 0) || !liveTag_.contains(pos))
        return false;
    if (tool != kCrosshairReadoutSelectTool && tool != kCrosshairReadoutProbeTool)
        return false;
    // The view may have moved since the rectangle was stored, so the current frame is asked again.
    return ChartCrosshairPainter::liveTagShown(frame);
}

} // namespace veltrane
