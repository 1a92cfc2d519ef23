// The chart's time axis: which bars are in view and how wide each is, and the view in
// motion between frames (the kinetic scroll after a flung pan, the bar-spacing animation
// of a zoom).
#pragma once

#include "charts/ChartViewport.h"

#include <QString>

#include <array>
#include <cstdint>
#include <ctime>

namespace veltrane {

// Guarantees: the view changes only through the scroll and zoom rules of ChartViewport.h
// (a fraction within 0..1, a position no further past the newest bar than they allow);
// a kinetic scroll runs only with a finite speed of at least 0.35 bars a second, and a
// stopped one has none; a spacing animation runs only toward a finite, positive width.
class ChartTimeScale {
public:
    const ChartViewState& view() const { return view_; }
    // The first bar in view plus the fractional scroll, in bars.
    double position() const { return double(view_.firstBar) + view_.fraction; }
    float barWidth(float plotWidth) const { return barWidthOf(view_, plotWidth); }
    // Spacing 0 or less: the automatic layout, the newest bars filling the plot.
    bool isAutoLayout() const { return view_.barSpacing <= 0; }

    // The defaults: the first bar, automatic spacing over barCount bars.
    void reset(int64_t barCount = ChartViewState{}.barCount);
    // Exactly these bars at this spacing, no fractional scroll.
    void show(uint64_t first, int64_t count, float spacing);
    // Bars i0..i1 of `bars` with a margin of 35 % of their count (at least 8 bars) each side,
    // never every bar, at the spacing that fills the plot.
    void showBarRange(int64_t i0, int64_t i1, int64_t bars, float plotWidth);
    // The newest `count` bars (never every bar) filling the plot; nothing for fewer than
    // two bars or a count under one.
    void showNewestBars(int64_t count, int64_t bars, float plotWidth);
    void pin(int64_t bars, float plotWidth) { pinAutoLayout(view_, bars, plotWidth); }
    // The automatic layout becomes the spacing of what is on screen.
    void fixSpacing(float plotWidth, int64_t visibleBars);
    void scrollTo(double position, int64_t bars) { scrollViewTo(view_, position, bars); }
    void scrollBy(double deltaBars, int64_t bars) { scrollViewBy(view_, deltaBars, bars); }
    void zoomTo(float width, float anchorX, float plotLeft, float plotWidth, int64_t bars);
    void zoomBy(float factor, float anchorX, float plotLeft, float plotWidth, int64_t bars);

    // The frame layout's following of the bars: the automatic layout shows the newest
    // (at most autoBars); a view reaching the newest known bar follows bars opened since;
    // a resize keeps the spacing and the right edge of a view showing the newest bar.
    void showNewest(int64_t bars, int64_t autoBars);
    void followNewBars(int64_t bars, int64_t knownBars);
    void keepSpacingAcrossResize(double plotWidth, double lastPlotWidth, int64_t bars, int64_t minBars,
                                 int64_t maxBars);

    bool isKineticActive() const { return kineticActive_; }
    double kineticVelocity() const { return kineticVelocity_; }
    // Bars per second; too slow or not finite stops it.
    void startKinetic(double barsPerSecond);
    void stopKinetic();
    // Scrolls by the speed and slows it; stops at either end of the scroll or once slow.
    void advanceKinetic(double dtSec, int64_t bars);

    bool isSpacingAnimating() const { return spacingAnimating_; }
    float spacingTarget() const { return spacingTarget_; }
    // Eases the bar spacing toward the target, keeping anchorX (or, when asked and while
    // it stays on the plot, the newest bar) in place. False, and nothing started, for a
    // target that is not a positive width.
    bool startSpacingAnimation(float targetSpacing, float anchorX, bool anchorAtLastBar);
    // knownBars: the bars the view was laid out with (0 before the first layout).
    void advanceSpacing(double dtSec, float plotWidth, int64_t bars, int64_t knownBars);
    // What a further zoom step compounds from: the pending target, else the spacing shown.
    float zoomBase(float plotWidth) const { return spacingAnimating_ ? spacingTarget_ : barWidth(plotWidth); }

    bool isMoving() const { return kineticActive_ || spacingAnimating_; }
    void stopAnimations();

    // The time axis's labels.
    static constexpr int kLabelCount = 7;
    // The time-axis text of a bar broken down in the display zone; a new-day intraday label
    // carries its date.
    static QString axisText(const std::tm& when, bool dayOrLonger, bool newDay, const QString& language);
    // The seven labels left to right; an intraday label starting a new calendar day (never
    // the first) carries its date.
    static std::array<QString, kLabelCount> axisLabels(const std::array<std::tm, kLabelCount>& times,
                                                       bool dayOrLonger, const QString& language);
    // The seven bar offsets of the time labels within the visible bars.
    static std::array<int64_t, kLabelCount> labelOffsets(int64_t visibleCount);

private:
    ChartViewState view_;
    bool kineticActive_ = false;
    double kineticVelocity_ = 0;
    bool spacingAnimating_ = false;
    float spacingTarget_ = 0;
    float spacingAnchorX_ = 0;
    bool spacingAnchorLast_ = false;
};

} // namespace veltrane
