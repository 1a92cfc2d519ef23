// The study legend on the chart: ChartStudyLegendRows lays out and paints the rows of the
// price-pane studies and the pane titles from the bar under the crosshair (or the last
// bar); the chart caches the painting.
#include "charts/ChartCanvasV3.h"

#include "studies/ChartStudyList.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace veltrane {

bool ChartCanvasV3::trendPanelShown()
{
    if (!studyList_ || trendPanel_.hidden())
        return false;
    const auto& entries = studyList_->entries();
    return std::any_of(entries.begin(), entries.end(), [](const ChartStudyList::Entry& entry) {
        return entry.visible && entry.study && entry.study->typeId() == "trendarchitect";
    });
}

void ChartCanvasV3::drawStudyLegend(QPainter& painter)
{
    legendRows_.layoutOver(
        studyList_.get(), frame_.studyPanes.rects,
        {plot_, hover_.x(), hover_.y(), float(height()), double(frame_.firstVisibleBar) + time_.view().fraction,
         frame_.barSpacingPx, int64_t(frame_.firstVisibleBar) + frame_.visibleBarCount - 1, build_.loadedBars() - 1},
        frame_.visibleBarCount > 0,
        {plot_, hover_.x(), hover_.y(), 0, trendPanelShown(), trendPanel_.rect(), sessionStatsRect,
         look_.theme.fgSecondary, frame_.studyPanes.hiddenCount, frame_.studyPanes.limitReached});
    if (!legendRows_.shown())
        return;
    const auto paint = [this](QPainter& p) { legendRows_.paint(p, look_.theme); };
    if (gesture_.panning() || time_.isMoving()) {
        legend_.legend.drawUncached(painter, paint);
        return;
    }
    const uint64_t key = legendRows_.paintKey(
        *studyList_, frame_.studyPanes.rects,
        {look_.fingerprint, series_.candleStyle(), studyBuild_.generation(), studyBuild_.resultsVersion(), width()});
    legend_.legend.draw(painter, key,
                        ChartCachedPaint::Target::of(rect(), surface_.dpr, gl_.active() && !pass_.inRasterPaint), paint);
}

} // namespace veltrane
