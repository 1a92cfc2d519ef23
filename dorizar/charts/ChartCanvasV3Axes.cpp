/*
 * Paints the grid, axes and crosshair readouts by handing axes_ a frame measured afresh from the
 * chart's current parts and rect.
 */
#include "charts/ChartCanvasV3.h"

#include "services/Logger.h"
#include "ui/Translate.h"

#include <QPainter>

#include <optional>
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

void ChartCanvasV3::drawGrid(QPainter& painter)
{
    axes_.paintGrid(painter, ChartAxesFrame::of(parts(), rect()), price_, identity_.sessionTemplate);
}

void ChartCanvasV3::drawAxesAndCrosshair(QPainter& painter)
{
    // Leaving here also keeps firstCandle_ from seeing a paint without bars, which would log too
    // early a time.
    if (build_.loadedBars() == 0 || frame_.visibleBarCount <= 0 || plot_.width <= 1.0f)
        return;
    if (const std::optional<int64_t> tookMs = firstCandle_.see(clocks_.wallMs()))
        logFormat(LogLevel::Info, kFirstCandleLine, identity_.symbol.toStdString(), *tookMs);
    const ChartAxesFrame axes = ChartAxesFrame::of(parts(), rect());
    painter.save();
    drawStatusLine(painter);
    axes_.paintLastPriceAndTags(painter, axes, live_.lastPrice, extraPriceTag);
    // True from one day upward: a 4-hour timeframe is 14,400,000 ms and gives false, a daily one
    // 86,400,000 ms and gives true.
    axes_.paintTimeLabels(painter, axes, identity_.timeframeMs >= kDayMs, currentLanguage());
    drawCrosshairReadouts(painter);
    drawStudyLegend(painter);
    painter.restore();
}

} // namespace veltrane
