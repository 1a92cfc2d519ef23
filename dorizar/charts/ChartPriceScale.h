// The chart's price axis: the target range the automatic fit or the trader sets, the range
// on screen easing toward it, the fit's zoom and offset, the base of a percent or indexed
// scale, and the levels the grid and the labels follow.
#pragma once

#include "charts/ChartFrameLayout.h"

#include <QString>

#include <array>
#include <cstdint>

namespace veltrane {

struct ChartLiveBar;
struct ChartPlotGeometry;
struct ChartViewState;
struct ChartViewport;

// A held range as a gesture saves it at the press and puts it back.
struct ChartPriceRangeState {
    bool manual = false;
    bool valid = false;
    double low = 0;
    double high = 0;
};

inline constexpr int kChartMaxAxisLevels = 64;

struct ChartAxisLevel {
    double price = 0;
    // The labelled number: percent or indexed value in those modes, else the price.
    double value = 0;
};

struct ChartAxisScale {
    // 2 percent, 3 indexed (each only with a base above 0), else 0: prices.
    int labelMode = 0;
    int targetLines = 0;
    double step = 0;
    int count = 0;
    std::array<ChartAxisLevel, kChartMaxAxisLevels> levels{};
};

// A price tag at the right edge: its price, fill colour and the centre y it was laid
// out at.
struct ChartPriceTag {
    double price = 0;
    uint32_t argb = 0;
    float y = 0;
};

// Guarantees: the zoom stays within kMinPriceScaleFactor..kMaxPriceScaleFactor; a range
// is only ever set finite and not inverted (an inverted or non-finite one is refused and
// the old one stays); a held range is marked set only when it is one (low < high).
class ChartPriceScale {
public:
    static constexpr float kTagHalfHeight = 8.0f;

    double scaleFactor() const { return scaleFactor_; }
    double centerOffset() const { return centerOffset_; }
    // A held range the wheel, drag and automatic fit leave alone.
    bool isManual() const { return manual_; }
    bool isManualRangeSet() const { return manualRangeSet_; }
    double low() const { return low_; }
    double high() const { return high_; }
    double span() const { return high_ - low_; }
    // The base of a percent or indexed scale: the close of the first bar in view when the
    // scale first needs one; 0 until then.
    double percentBase() const { return percentBase_; }

    // The range the chart is drawn with; it eases toward low..high.
    double displayLow() const { return displayLow_; }
    double displayHigh() const { return displayHigh_; }
    bool hasDisplayedRange() const { return displayLow_ < displayHigh_; }
    bool isDisplayInitialised() const { return displayInitialised_; }
    bool isEasing() const { return easing_; }

    // The defaults of a new view: zoom 1, no offset, nothing held, no base.
    void resetFit();
    // No target range until the next fit.
    void clearRange();
    // Locking holds the range in view; unlocking hands it back to the automatic fit.
    // False when it already was so.
    bool setLocked(bool on);
    // Holds whatever range there is (a vertical pan takes over).
    void hold() { manual_ = true; }

    ChartPriceRangeState state() const;
    void restore(const ChartPriceRangeState& state);

    // Writes the target and the displayed range at once, so the view follows the pointer.
    void setRangeNow(double low, double high);
    // low..high zoomed about its centre by factor (in log prices on a log scale), now.
    void zoomRangeAbout(double low, double high, double factor, bool logScale);
    // One zoom step: a held range zooms about its centre (never by less than 0.1), else the
    // automatic fit's zoom moves, clamped.
    void zoomBy(double factor, bool logScale);
    // An axis drag: factor applies to what the press held.
    void zoomFromPress(double factor, double pressScaleFactor, const ChartPriceRangeState& press, bool logScale);
    // A range the trader's drag moved to (a vertical pan): shown at once, and held.
    void holdRange(double low, double high);

    // The frame's automatic fit over the inputs, with this scale's zoom and offset; a held
    // range stays unless the bars have left it entirely (never while a drag runs).
    void fit(AutoPriceInputs inputs, bool dragging);
    // The chart's end as the automatic fit reads it, in the price set shown.
    struct FitEnd {
        // The view reaches the last loaded bar; else nothing of the end counts.
        bool atLastBar = false;
        // The plain prices of a Heikin-Ashi chart.
        bool secondary = false;
        // Candles stretch the range to the forming bar's extent, the other types to its close.
        bool candles = true;
        // The forming bar; null: none.
        const ChartLiveBar* liveBar = nullptr;
        bool live = false;
        double lastTrade = 0;
        double lastBarClose = 0;
    };
    // What the fit starts from: the visible range, stretched to the forming bar, else to
    // the live last trade, and the last price kept clear of the edges.
    static AutoPriceInputs fitInputs(const PriceRange& visible, bool logarithmic, double headroomHeight,
                                     const FitEnd& end);
    void applyTarget(const PriceRange& bounds, const PriceRange& target, bool dragging);
    // The first bar's close becomes the base when a percent or indexed scale has none.
    void takePercentBase(int scaleMode, double firstClose);
    // A new scale mode needs a new base; a held range reaching 0 or below has no logarithm.
    void noteScaleMode(int scaleMode);

    // Eases the displayed range toward the target; a drag follows it exactly, and the first
    // frame with bars takes it at once.
    void ease(double dtSec, bool hasBars, bool dragging);

    // The frame's mapping over the displayed range, not the target it eases toward.
    ChartViewport displayedViewport(const ChartViewState& view, const ChartPlotGeometry& plot) const;
    // Price under y on the displayed range, rounded to the tick; 0 outside the plot.
    double priceAtY(const ChartViewport& displayed, float y, float plotTop, float plotHeight, double tick) const;
    // The levels of the displayed range.
    ChartAxisScale axisLevels(float plotHeight, int scaleMode, double tick) const;
    static ChartAxisScale axisScale(double low, double high, float plotHeight, int scaleMode, double base, double tick);
    static QString axisLevelText(const ChartAxisScale& scale, const ChartAxisLevel& level, int decimals);
    // Top first; clamped 8 px inside the plot; a tag that would overlap the one above moves
    // down to sit 1 px under it.
    static void layoutTags(ChartPriceTag* tags, int count, const ChartViewport& viewport, float plotTop,
                           float plotBottom);

private:
    double scaleFactor_ = 1.0;
    double centerOffset_ = 0.0;
    bool manual_ = false;
    bool manualRangeSet_ = false;
    double low_ = 0.0;
    double high_ = 1.0;
    double percentBase_ = 0.0;
    double displayLow_ = 0;
    double displayHigh_ = 0;
    bool displayInitialised_ = false;
    bool easing_ = false;
};

} // namespace veltrane
