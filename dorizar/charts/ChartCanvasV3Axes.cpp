#include "charts/ChartCanvasV3.h"

#include "services/Logger.h"
#include "ui/Translate.h"

#include <QPainter>

#include <string>

namespace veltrane {

namespace {

constexpr int64_t kDayMs = 86'400'000;

constexpr auto kFirstCandleLine = "chartv3 [{}]: time-to-first-candle {}ms";

} // namespace

const ChartCanvasV3::LabelBlob& ChartCanvasV3::labelBlob(const SkFont& font, int variant, const QString& text)
{
    return axes_.label(font, variant, text);
}

ChartAxesFrame ChartCanvasV3::axesFrame() const
{
    return {.look = look_,
            .plot = plot_,
            .viewport = price_.displayedViewport(time_.view(), plot_),
            .widget = rect(),
            .tickSize = identity_.tickSize,
            .firstVisibleBar = frame_.firstVisibleBar,
            .visibleBarCount = frame_.visibleBarCount,
            .bars = {build_.loadedBars(), [this](int64_t index) { return barAt(index); }},
            .percentBase = price_.percentBase(),
            .timeframeMs = identity_.timeframeMs,
            .plainPrices = series_.usesPlainPrices(),
            .live = &live_.liveBar};
}

void ChartCanvasV3::drawGrid(QPainter& painter)
{
    axes_.paintGrid(painter, axesFrame(), price_, identity_.sessionTemplate);
}

void ChartCanvasV3::drawAxesAndCrosshair(QPainter& painter)
{
    if (build_.loadedBars() == 0 || frame_.visibleBarCount <= 0 || plot_.width <= 1.0f)
        return;
    if (!firstCandleSeen_) {
        firstCandleSeen_ = true;
        if (firstCandleStartMs > 0)
            logFormat(LogLevel::Info, kFirstCandleLine, identity_.symbol.toStdString(), clocks_.wallMs() - firstCandleStartMs);
    }
    const ChartAxesFrame axes = axesFrame();
    painter.save();
    drawStatusLine(painter);
    axes_.paintLastPriceAndTags(painter, axes, live_.lastPrice, extraPriceTag);
    axes_.paintTimeLabels(painter, axes, identity_.timeframeMs >= kDayMs, currentLanguage());
    drawCrosshairReadouts(painter);
    drawStudyLegend(painter);
    painter.restore();
}

} // namespace veltrane
