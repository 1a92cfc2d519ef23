// The crosshair's readouts: what the price and time boxes and the data box of the bar
// under the pointer read, the data box itself and the LIVE tag's press; the lines, boxes,
// linked line and tag are painted by the crosshair painter.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartCrosshairPainter.h"
#include "charts/ChartDataBox.h"
#include "marketdata/PriceFormat.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"

#include <QPainter>

#include <cmath>

namespace veltrane {
namespace {

constexpr int kLiveTagSelectTool = 0;
constexpr int kLiveTagProbeTool = 8;

} // namespace

// ---- what the readouts show ----------------------------------------------------------

ChartCanvasV3::DisplayedBar ChartCanvasV3::displayBar(int64_t index) const
{
    const int64_t n = loadedBars();
    if (index < 0 || index >= n)
        return {};
    // Styles 1 and 2 draw the plain prices where a bar has them, so the box reads the same.
    const bool plain = useSecondaryPrices();
    if (index == n - 1 && live_.liveBar.valid) {
        const ChartLiveBar& live = live_.liveBar;
        if (plain)
            return {live.secondaryOpen, live.secondaryHigh, live.secondaryLow, live.secondaryClose, live.volume};
        return {live.open, live.high, live.low, live.close, live.volume};
    }
    const std::array<double, kChartBarSlots> bar = barAt(index);
    const double* v = bar.data();
    if (plain)
        return {secondaryOr(v, chart_slot::kSecondaryOpen, chart_slot::kOpen),
                secondaryOr(v, chart_slot::kSecondaryHigh, chart_slot::kHigh),
                secondaryOr(v, chart_slot::kSecondaryLow, chart_slot::kLow),
                secondaryOr(v, chart_slot::kSecondaryClose, chart_slot::kClose), v[chart_slot::kVolume]};
    return {v[chart_slot::kOpen], v[chart_slot::kHigh], v[chart_slot::kLow], v[chart_slot::kClose],
            v[chart_slot::kVolume]};
}

QString ChartCanvasV3::crosshairPriceText(double price) const
{
    return ChartDataBox::priceText(price, plot_.scaleMode, price_.percentBase(), decimalsForTick(identity_.tickSize));
}

QString ChartCanvasV3::crosshairTimeText(int64_t timeMs) const
{
    return ChartDataBox::timeText(timeMs, identity_.timeframeMs);
}

ChartCanvasV3::DataBoxContent ChartCanvasV3::dataBoxContent(int64_t index) const
{
    const int64_t n = loadedBars();
    if (index < 0 || index >= n)
        return {};
    ChartDataBoxBar bar;
    bar.shown = displayBar(index);
    bar.previousClose = bar.shown.open;
    if (index > 0) {
        const std::array<double, kChartBarSlots> before = barAt(index - 1);
        bar.previousClose = useSecondaryPrices()
                                ? secondaryOr(before.data(), chart_slot::kSecondaryClose, chart_slot::kClose)
                                : before[chart_slot::kClose];
    }
    const std::array<double, kChartBarSlots> raw = barAt(index);
    if (index == n - 1 && live_.liveBar.valid) {
        bar.buyVolume = live_.liveBar.buyVolume;
        bar.sellVolume = live_.liveBar.sellVolume;
    } else {
        bar.buyVolume = raw[chart_slot::kBuyVolume];
        bar.sellVolume = raw[chart_slot::kSellVolume];
    }
    bar.timeSec = barTimeMs(raw[chart_slot::kTime]) / 1000;
    return ChartDataBox::content(bar, decimalsForTick(identity_.tickSize), identity_.timeframeMs, look_.theme);
}

// ---- painting -------------------------------------------------------------------------

void ChartCanvasV3::drawCrosshairReadouts(QPainter& painter)
{
    const ChartAxesFrame frame = axesFrame();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const ChartCrosshairPainter::Texts texts{
        [this](double price) { return crosshairPriceText(price); },
        [this](int64_t index) { return barTimeMs(barAt(index)[chart_slot::kTime]); },
        [this](int64_t timeMs) { return crosshairTimeText(timeMs); }};
    const int64_t hovered = ChartCrosshairPainter::paintCrosshair(painter, frame, axes_.labels(), hover_.x(),
                                                                  hover_.y(), texts);
    if (hovered >= 0)
        hover_.paintDataBox(painter, dataBoxContent(hovered), look_, QPointF(plot_.left, plot_.top));
    float timeX = 0;
    const bool linkedTime = hover_.externalTime() != kNoCrosshair;
    const bool timeMaps = linkedTime && timeToX(hover_.externalTime(), frame.viewport, timeX);
    ChartCrosshairPainter::paintLinkedLine(painter, frame, hover_.externalFraction(), linkedTime, hover_.x() < 0,
                                           timeMaps ? &timeX : nullptr);
    liveTagRect = ChartCrosshairPainter::paintLiveTag(
        painter, frame, axes_.labels(), translate(QStringLiteral("LIVE")) + QLatin1Char(' ') + QChar(0x203A));
    painter.restore();
}

bool ChartCanvasV3::pressLiveTag(const QPointF& pos)
{
    if ((liveTagRect.width() == 0 && liveTagRect.height() == 0) || !liveTagRect.contains(pos))
        return false;
    if (tool_.current() != kLiveTagSelectTool && tool_.current() != kLiveTagProbeTool)
        return false;
    if (!ChartCrosshairPainter::liveTagShown(axesFrame()))
        return false;
    resetView();
    update();
    return true;
}

} // namespace veltrane
