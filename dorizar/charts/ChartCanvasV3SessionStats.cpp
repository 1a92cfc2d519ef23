// The Session Stats box, wired to the chart's bars, study build, clock, VIX series and the
// trend panel it keeps clear of.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"

namespace veltrane {

namespace {

constexpr float kStatsLadderGap = 6.0f;

} // namespace

void ChartCanvasV3::drawSessionStats(QPainter& painter)
{
    sessionStatsRect = QRectF();
    const ChartV2Result* result = chartBarsOf(build_.workspace().get());
    if (result == nullptr || !(plot_.width > 0))
        return;
    const uint64_t minute = uint64_t(clocks_.wallMs() / 60000);
    sessionStatsBox_.refresh(ChartFrameKeys::fold(ChartFrameKeys::fold(kKeySeed, studyBuild_.generation()), minute), result->bars,
                             int64_t(result->bar_count), identity_.tickSize);
    const QRectF avoid = !trendPanel_.rect().isEmpty() && trendPanelShown() ? trendPanel_.rect() : QRectF();
    const float right =
        ChartSessionStatsBox::rightEdgeBeforeLadder(plot_.left + plot_.width, computeLayout().ladderRect, kStatsLadderGap);
    sessionStatsRect = sessionStatsBox_.paint(painter, {right, plot_.top, plot_.top + plot_.height, avoid, look_.theme},
                                              ChartSessionStatsBox::vixClose(engine_));
}

} // namespace veltrane
