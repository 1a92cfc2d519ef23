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

namespace {

// The study painter over this frame's theme, plot and visible bars.
ChartStudyPainter studyPainter(const ChartTheme& theme, const ChartPlotGeometry& plot, float width,
                               const ChartFrameLayout& frame)
{
    return ChartStudyPainter({theme, plot, width, int64_t(frame.firstVisibleBar), frame.visibleBarCount});
}

} // namespace

void ChartCanvasV3::drawGreeksProfile(QPainter& canvas, const ChartViewport& viewport, bool delta, bool vega) const
{
    studyPainter(look_.theme, plot_, float(width()), frame_)
        .paintGreeksProfile(canvas, chain_.points, chain_.status, viewport, delta, vega);
}

void ChartCanvasV3::drawGreeksProfileCurve(QPainter& canvas, const ChartViewport& viewport, GreekColumn column,
                                           uint32_t argb, double maxVega) const
{
    studyPainter(look_.theme, plot_, float(width()), frame_)
        .paintGreeksCurve(canvas, chain_.points, viewport, column, argb, maxVega);
}

void ChartCanvasV3::drawOverlayStudyLines(QPainter& painter)
{
    if (studyList_)
        studyPainter(look_.theme, plot_, float(width()), frame_)
            .paintOverlayLines(painter, *studyList_, layers_.viewport(time_.view(), plot_), !layers_.recordingVariant);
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
        studyPainter(look_.theme, plot_, float(width()), frame_)
            .paintPanes(p, *studyList_, frame_.studyPanes.rects, displayedViewport(), label);
    };
    if (gesture_.panning() || time_.isMoving()) {
        legend_.panes.drawUncached(painter, paint);
        return;
    }
    const ChartStudyPainter::PanesKeyInputs keyed{studyLayoutKey(), height(), look_.fingerprint, studyBuild_.generation(),
                                                  studyBuild_.resultsVersion()};
    const uint64_t key = studyPainter(look_.theme, plot_, float(width()), frame_)
                             .panesKey(frame_.studyPanes.rects, displayedViewport(), keyed);
    legend_.panes.draw(painter, key, ChartCachedPaint::Target::of(rect(), surface_.dpr, gl_.active() && !pass_.inRasterPaint),
                       paint);
}

} // namespace veltrane
