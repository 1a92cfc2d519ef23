// The market-structure studies on the price plot: the session levels study's dashed lines
// (with the chart's period levels), the swing marks with their breaks of structure, and
// the support/resistance zones, shaded in the layers and counted at the right edge.
#pragma once

#include "charts/ChartMarketLevels.h"
#include "charts/ChartViewport.h"
#include "ui/ChartTheme.h"

#include <QList>

#include <cstdint>

class QPainter;

namespace veltrane {

class ChartStudyList;
class ChartWorkspaceBuild;
struct ChartFrameLayout;

namespace studies {
class SessionLevelsStudy;
class SrZonesStudy;
class Study;
class SwingStructureStudy;
} // namespace studies

// Draws nothing without bars in view; a mark outside the bars in view or a price that is
// not finite is never drawn.
class ChartStructurePainter {
public:
    // What a paint needs of the chart: the mapping, the plot, the colours, the bars, the
    // period levels the session study draws along, and whether zone bands are filled (the
    // layer variants without bands keep only the edges).
    struct Frame {
        const ChartViewport& viewport;
        const ChartPlotGeometry& plot;
        const ChartTheme& theme;
        int64_t loadedBars = 0;
        int64_t firstVisible = 0;
        int64_t visibleCount = 0;
        const QList<ChartPeriodLevel>& periodLevels;
        bool zoneBands = true;
    };
    explicit ChartStructurePainter(const Frame& frame) : frame_(frame) {}
    // Over the loaded bars, the bars in view the frame laid out and the period levels.
    static ChartStructurePainter over(const ChartViewport& viewport, const ChartPlotGeometry& plot,
                                      const ChartTheme& theme, const ChartWorkspaceBuild& build,
                                      const ChartFrameLayout& frame, const ChartMarketLevels& market, bool zoneBands);

    // The session levels study's lines with their labels, and the chart's period levels.
    void paintSessionLevels(QPainter& canvas, const studies::SessionLevelsStudy& study) const;
    // Swing triangles, structure labels and the breaks of structure.
    void paintSwings(QPainter& canvas, const studies::SwingStructureStudy& study) const;
    // The zone bands and edges, recorded into the layer pictures.
    void fillZones(QPainter& canvas, const studies::SrZonesStudy& study) const;
    // The touch count of each drawn zone at the plot's right edge.
    void paintZoneLabels(QPainter& canvas, const studies::SrZonesStudy& study) const;
    // The overlay of one price-pane study of the three kinds above; nothing for others.
    void paintOverlay(QPainter& canvas, const studies::Study& study) const;
    // fillZones for every visible zones study of the list, at the start of a layer picture.
    void fillZoneStudies(QPainter& canvas, const ChartStudyList* list) const;

    // Whether the list has a visible session levels study, which draws the period levels.
    static bool sessionLevelsVisible(const ChartStudyList* list);
    // The chart's period levels on their own, clipped to the plot, each frame: not while a
    // visible session levels study draws them with its rows, nor without a displayed range
    // (low to high) or a plot to draw in.
    void paintPeriodLevels(QPainter& canvas, const ChartStudyList* list, double low, double high) const;

private:
    Frame frame_;
};

} // namespace veltrane
