// What the studies draw on the chart from their outputs: the series of the price-pane
// studies over the candles, each own-pane study scaled into its pane below them, and the
// greeks profile the options chain feeds. Given the frame's theme, plot and visible bars;
// it keeps nothing between paints.
#pragma once

#include "charts/ChartFrameLayout.h"
#include "charts/ChartViewport.h"
#include "charts/OptionStructure.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

class ChartStudyList;
struct ChartTheme;

namespace studies {
struct StudyOutput;
} // namespace studies

class ChartStudyPainter {
public:
    struct Frame {
        const ChartTheme& theme;
        ChartPlotGeometry plot;
        // The chart's width: a pane's ground spans it, its level labels stand in the axis.
        float width = 0;
        int64_t firstBar = 0;
        int64_t barCount = 0;
    };
    // A level's label with its baseline at (x, y), through the chart's label cache.
    using LabelDraw = std::function<void(QPainter&, const QString& text, float x, float y, uint32_t argb)>;
    enum class GreekColumn { Delta, Vega };

    explicit ChartStudyPainter(const Frame& frame) : frame_(frame) {}

    // The visible price-pane studies' lines, dots and bands; `bandFills` off leaves out the
    // translucent fill between a band's edges.
    void paintOverlayLines(QPainter& painter, const ChartStudyList& list, const ChartViewport& viewport,
                           bool bandFills) const;
    // What else the painted panes show: the studies' placement and prices, the chart's
    // height and theme, and the studies' build and results.
    struct PanesKeyInputs {
        uint64_t studyLayout = 0;
        int chartHeight = 0;
        uint64_t themeFingerprint = 0;
        uint64_t studyGeneration = 0;
        uint64_t resultsVersion = 0;
    };
    // The key of what paintPanes draws: a change to the bars in view, their place or width,
    // the chart's size, the panes or any of `in` gives a new one.
    uint64_t panesKey(const QList<StudyPaneRect>& panes, const ChartViewport& viewport, const PanesKeyInputs& in) const;
    // Each pane's study, skipping panes whose study is gone.
    void paintPanes(QPainter& painter, const ChartStudyList& list, const QList<StudyPaneRect>& panes,
                    const ChartViewport& viewport, const LabelDraw& label) const;
    // The pane's ground, separator, levels and series on the pane's own value scale.
    void paintPane(QPainter& painter, const StudyPaneRect& pane, const studies::StudyOutput& output,
                   const ChartViewport& viewport, const LabelDraw& label) const;
    // The greeks study's status line while the chain has no rows (`status`, "awaiting" when
    // empty), else its delta and vega profiles with their legend.
    void paintGreeksProfile(QPainter& painter, const QList<ChainPoint>& points, const QString& status,
                            const ChartViewport& viewport, bool delta, bool vega) const;
    // |call delta| or |call vega| / maxVega along the price axis, interpolated between strikes.
    void paintGreeksCurve(QPainter& painter, const QList<ChainPoint>& points, const ChartViewport& viewport,
                          GreekColumn column, uint32_t argb, double maxVega) const;

private:
    Frame frame_;
};

} // namespace veltrane
