// Dealer gamma by strike along the price axis, read for one paint: which strikes and earlier
// windows lie in the displayed range, the largest value among them, each strike's wall tier,
// the nearest strongest walls around the last trade, and the painters of the bars, the
// title and the live marks.
#pragma once

#include "charts/ChartFrameLayout.h"
#include "charts/ChartMarketLevels.h"
#include "charts/ChartViewport.h"
#include "ui/ChartTheme.h"

#include <QString>

#include <optional>

class QPainter;

namespace veltrane {

class ChartPriceScale;

// What the ladder reads of the chart besides the market context.
struct ChartGammaLadderView {
    double low = 0;  // the displayed price range
    double high = 0;
    ChartPlotGeometry plot;
    int64_t visibleBars = 0;
    double tickSize = 0;
    double lastPrice = 0;
};

// Reads the market context it is given and nothing else; unreadable (non-finite) values
// count as none, and nothing outside the displayed range takes part.
class ChartGammaLadder {
public:
    // The nearest strongest-tier strikes above and below the last trade.
    struct Walls {
        std::optional<GexStrike> above;
        std::optional<GexStrike> below;
    };

    ChartGammaLadder(const ChartMarketLevels& market, const ChartGammaLadderView& view)
        : market_(market), view_(view)
    {
    }
    // The ladder over the price scale's displayed range.
    static ChartGammaLadder over(const ChartMarketLevels& market, const ChartPriceScale& price,
                                 const ChartPlotGeometry& plot, int64_t visibleBars, double tickSize, double lastPrice);

    // Switched on, strikes held and some gamma in the displayed range.
    bool visible() const;
    bool inRange(double price) const;
    // The largest absolute value in range, of the strikes and the earlier windows.
    double visibleMax() const;
    // Within half a tick of one of the top strikes.
    bool isTopStrike(double strike) const;
    // 2 for a top strike or a wall of 55 % of the largest, 1 from 20 %, else 0.
    int wallTier(const GexStrike& strike, double maxValue) const;
    // Only while the regime is known and the last trade is in range.
    Walls nearestWalls() const;
    QString title(int ladderMode) const;

    // The bars, recorded with the main and variant pictures.
    void paint(QPainter& canvas, const ChartViewport& viewport, const PlotOverlayLayout& layout,
               const ChartTheme& theme) const;
    // Live pass: the title, gold diamonds at the top strikes and triangles at the nearest
    // walls.
    void paintTitle(QPainter& canvas, const PlotOverlayLayout& layout, const ChartTheme& theme) const;
    void paintTopStrikeMarkers(QPainter& canvas, const ChartViewport& viewport, const PlotOverlayLayout& layout,
                               const ChartTheme& theme) const;
    void paintNearestWalls(QPainter& canvas, const ChartViewport& viewport, const PlotOverlayLayout& layout,
                           const ChartTheme& theme) const;

private:
    struct Frame {
        PlotOverlayLayout layout;
        double maxValue = 0;
        float longest = 0;
        float anchor = 0;
        bool centred = false;
        float length(double value) const;
    };
    void paintPairBars(QPainter& canvas, const Frame& frame, float y, double call, double put, float half,
                       uint32_t callColour, uint32_t putColour) const;
    void paintWalls(QPainter& canvas, const ChartViewport& viewport, const Frame& frame) const;
    void paintWallMarker(QPainter& canvas, const ChartViewport& viewport, const PlotOverlayLayout& layout,
                         const ChartTheme& theme, const GexStrike& strike, bool above) const;

    const ChartMarketLevels& market_;
    ChartGammaLadderView view_;
};

} // namespace veltrane
