// Overlays measured from the chart's own closes: the volatility and forecast cones over the
// newest bars, and the sigma bands and the risk-reward planner projected from the current
// price by the spread of the closes in view.
#pragma once

#include "charts/ChartOverlayModels.h"
#include "charts/ChartViewport.h"
#include "ui/ChartTheme.h"

#include <QPen>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace veltrane {

class ChartStudyList;
class ChartWorkspaceBuild;
struct ChartFrameLayout;

// What the overlays read of the chart for one call.
struct ChartRangeInputs {
    // The loaded bars' closes and the bars in view the frame laid out.
    static ChartRangeInputs of(const ChartWorkspaceBuild& build, const ChartFrameLayout& frame,
                               const ChartPlotGeometry& plot, double lastPrice, const ChartTheme& theme);

    // The traded close of a loaded bar.
    std::function<double(int64_t)> close;
    int64_t loadedBars = 0;
    uint64_t firstBar = 0;
    int64_t visibleBars = 0;
    // Changes whenever the bars do.
    uint64_t generation = 0;
    ChartPlotGeometry plot;
    // The live last trade; 0 reads the last visible close instead.
    double lastPrice = 0;
    const ChartTheme* theme = nullptr;
};

// Each model is computed from the closes once and kept while the bars' generation and the
// window it reads stay; a window too short, or closes without spread, give an invalid model.
class ChartRangeOverlays {
public:
    // Over the newest min(loaded, visible) bars: at least 4 bars and 3 returns.
    const ChartVolConeModel& volCone(const ChartRangeInputs& in);
    // model 1 EWMA, any other GARCH(1,1); at least 6 bars and 5 returns.
    const ChartForecastConeModel& forecastCone(const ChartRangeInputs& in, int model);
    // Population spread of the visible closes.
    ChartCloseStats closeStats(const ChartRangeInputs& in);

    // The 1-sigma fill, recorded into the main layer picture.
    void fillVolCone(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in);
    void fillForecastCone(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in, int model);
    // The fills of the visible cone studies of the list (none without one), each with the
    // model its study asks for.
    void fillConeStudies(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in,
                         const ChartStudyList* studies);
    // Edges, anchor line and labels, each frame.
    void drawVolCone(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in);
    void drawForecastCone(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in, int model);
    void drawSigmaBands(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in);
    void drawRiskReward(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in, bool longPlan,
                        double ratio);

private:
    // The price the bands and the planner start from (the live trade, else the last visible
    // close) and the visible closes' spread; none with fewer than 3 bars in view.
    struct Projection {
        double reference = 0;
        double sigma = 0;
    };
    std::optional<Projection> projectionOf(const ChartRangeInputs& in);
    // The visible-range fill of a cone whose edge price at step j is anchor x exp(+/- spread(j)).
    template <typename Spread>
    void fillConeBand(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in, int64_t start,
                      int64_t length, double anchor, Spread spread) const;
    template <typename Spread>
    void drawConeEdge(QPainter& canvas, const ChartViewport& viewport, int64_t start, int64_t length, double anchor,
                      Spread spread, double sigmas, bool up, const QPen& pen) const;
    void drawConeAnchorAndLabels(QPainter& canvas, const ChartViewport& viewport, const ChartRangeInputs& in,
                                 int64_t start, int64_t length, double anchor, double oneSigmaEnd,
                                 double twoSigmaEnd) const;
    void drawVolConeEdge(QPainter& canvas, const ChartViewport& viewport, const ChartVolConeModel& m, double sigmas,
                         bool up, uint32_t argb) const;
    void drawForecastConeEdge(QPainter& canvas, const ChartViewport& viewport, const ChartForecastConeModel& m,
                              double sigmas, bool up, uint32_t argb, float width) const;
    void drawRiskRewardLine(QPainter& canvas, const ChartPlotGeometry& plot, float y, uint32_t argb,
                            bool dashed) const;

    ChartVolConeModel volCone_;
    uint64_t volConeGeneration_ = 0;
    int64_t volConeLength_ = -1;
    ChartForecastConeModel forecastCone_;
    uint64_t forecastConeGeneration_ = 0;
    int64_t forecastConeLength_ = -1;
    int forecastConeKind_ = -1;
    std::vector<double> coneReturns_;
    ChartCloseStats closeStats_;
    uint64_t closeStatsGeneration_ = 0;
    uint64_t closeStatsFirst_ = 0;
    int64_t closeStatsCount_ = -1;
};

} // namespace veltrane
