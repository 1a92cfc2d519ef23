// The market-structure studies, wired to the chart's view, bars, period levels, study list
// and the layer being recorded.
#include "charts/ChartCanvasV3.h"

namespace veltrane {

ChartStructurePainter ChartCanvasV3::structurePainter(const ChartViewport& viewport) const
{
    return ChartStructurePainter({viewport, plot_, look_.theme, loadedBars(), int64_t(firstVisibleBar()),
                                  visibleBarCount(), market_.periodLevels(), !layers_.recordingVariant});
}

bool ChartCanvasV3::sessionLevelsStudyVisible() const
{
    return ChartStructurePainter::sessionLevelsVisible(studyList_.get());
}

void ChartCanvasV3::drawStructureOverlay(QPainter& canvas, const ChartViewport& viewport, const studies::Study& study)
{
    structurePainter(viewport).paintOverlay(canvas, study);
}

void ChartCanvasV3::fillSrZoneStudies(QPainter& canvas, const ChartViewport& viewport)
{
    structurePainter(viewport).fillZoneStudies(canvas, studyList_.get());
}

} // namespace veltrane
