// The studies' outputs on the chart, drawn by the study painter: the price-pane series
// recorded with the layer pictures, the study panes live through a cached image, and the
// greeks profile the options chain feeds.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartLayerCache.h"
#include "charts/ChartStudyPainter.h"
#include "studies/ChartStudyList.h"
#include "ui/Translate.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace veltrane {

ChartStudyPainter ChartCanvasV3::studyPainter() const
{
    return ChartStudyPainter(
        {look_.theme, plot_, float(width()), int64_t(frame_.firstVisibleBar), frame_.visibleBarCount});
}

void ChartCanvasV3::drawGreeksProfile(QPainter& canvas, const ChartViewport& viewport, bool delta, bool vega) const
{
    studyPainter().paintGreeksProfile(canvas, chain_.points, chain_.status, viewport, delta, vega);
}

void ChartCanvasV3::drawGreeksProfileCurve(QPainter& canvas, const ChartViewport& viewport, GreekColumn column,
                                           uint32_t argb, double maxVega) const
{
    studyPainter().paintGreeksCurve(canvas, chain_.points, viewport, column, argb, maxVega);
}

void ChartCanvasV3::drawOverlayStudyLines(QPainter& painter)
{
    if (studyList_)
        studyPainter().paintOverlayLines(painter, *studyList_, layers_.viewport(time_.view(), plot_), !layers_.recordingVariant);
}

void ChartCanvasV3::drawStudyPanes(QPainter& painter)
{
    if (!studyList_ || frame_.studyPanes.rects.isEmpty() || frame_.visibleBarCount <= 0)
        return;
    // Pictures of a moving view would serve one frame only.
    const auto paint = [this](QPainter& p) {
        const auto label = [this](QPainter& q, const QString& text, float x, float y, uint32_t argb) {
            ChartLabelCache::draw(q, labelBlob(ChartLabelCache::font(1), 1, text), x, y, argb);
        };
        studyPainter().paintPanes(p, *studyList_, frame_.studyPanes.rects, displayedViewport(), label);
    };
    if (gesture_.panning() || time_.isMoving()) {
        legend_.panes.drawUncached(painter, paint);
        return;
    }
    const ChartStudyPainter::PanesKeyInputs keyed{studyLayoutKey(), height(), look_.fingerprint, studyBuild_.generation(),
                                                  studyBuild_.resultsVersion()};
    legend_.panes.draw(painter, studyPainter().panesKey(frame_.studyPanes.rects, displayedViewport(), keyed),
                       cachedPaintTarget(), paint);
}

ChartCachedPaint::Target ChartCanvasV3::cachedPaintTarget() const
{
    return {rect(), surface_.dpr > 0 ? surface_.dpr : 1.0, gl_.active() && !pass_.inRasterPaint};
}

} // namespace veltrane
