// What the chart's mouse gestures hold from the press to the release: which drag the left
// button drives (the pan, the price- or time-axis stretch, a pane divider), what each
// measured at its press, the pan's scroll speed and the wheel's remainder.
#pragma once

#include "charts/ChartPriceScale.h"

#include <QList>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace veltrane {

// One drag at a time: a drag begins only from None and ends (or is cancelled) back to None,
// so two drags never run together and a drag's press data never outlives it. The vertical
// pan is engaged only inside a pan.
class ChartGestureState {
public:
    enum class Drag { None, Pan, PriceAxis, TimeAxis, Divider };

    // Whatever the pan released, the kinetic scroll it leaves (bars/s, 0 for none).
    struct PanEnd {
        bool click = false;
        double kineticVelocity = 0;
        ChartPriceRangeState savedRange;
    };

    Drag drag() const { return drag_; }
    bool panning() const { return drag_ == Drag::Pan; }
    bool priceAxisDragging() const { return drag_ == Drag::PriceAxis; }
    bool timeAxisDragging() const { return drag_ == Drag::TimeAxis; }
    // -1 unless a divider is held.
    int dividerIndex() const { return drag_ == Drag::Divider ? dividerIndex_ : -1; }
    bool verticalPanEngaged() const { return verticalPanEngaged_; }
    // The last pan moved more than 12 px sideways, or the last axis drag changed the scale.
    bool moved() const { return moved_; }
    void clearMoved() { moved_ = false; }

    // Each begin is refused (false, nothing changed) while another drag runs.
    bool beginPan(int x, int y, double anchorBar, const ChartPriceRangeState& savedRange);
    bool beginPriceAxisDrag(int y, double zoom, const ChartPriceRangeState& range);
    bool beginTimeAxisDrag(int x, float spacing);
    bool beginDividerDrag(int index, int y, float unitHeight, float totalHeight, QList<quint64> studyIds,
                          QList<double> weights);
    // Any drag dropped without its release (a stale press, leaving, a menu, a new symbol).
    void cancel();

    // -- pan --
    // The view's first bar (with its fraction) for the pointer at x.
    double panPosition(int x, float barSpacing) const;
    // Engages the vertical pan once the pointer went more than 8 px up or down, more than
    // sideways, on a valid range; true on the move that engages it.
    bool engageVerticalPan(int x, int y, double low, double high);
    void disengageVerticalPan() { verticalPanEngaged_ = false; }
    // The price range the vertical pan shows for the pointer at y; none while not engaged.
    std::optional<std::pair<double, double>> verticalPanRange(int y, double plotHeight, bool inverted,
                                                              bool logScale) const;
    // The pointer's scroll speed, sampled at each move (position in bars).
    void samplePanVelocity(double nowMs, double position);
    void dropVelocitySample() { velocitySampleValid_ = false; }
    double panVelocity() const { return panVelocity_; }
    PanEnd endPan(int x, int y, double nowMs);

    // -- price axis --
    // The zoom the drag gives against its press, 0.2..8.
    double priceAxisFactor(int y) const;
    double priceAxisPressZoom() const { return priceAxisPressZoom_; }
    const ChartPriceRangeState& priceAxisPressRange() const { return priceAxisPressRange_; }
    void endPriceAxisDrag(double zoomNow);

    // -- time axis --
    double timeAxisFactor(int x) const;
    float timeAxisPressSpacing() const { return timeAxisPressSpacing_; }
    void endTimeAxisDrag(float spacingNow);

    // -- pane dividers --
    // The weights of the panes the press saw, for the pointer at y.
    QList<double> dividerWeightsAt(int y) const;
    const QList<quint64>& dividerStudyIds() const { return dividerStudyIds_; }
    void endDividerDrag();
    // Pane weights after dragging divider `index` by dy px from the press: divider 0 scales
    // every study pane, an inner one trades weight between its two neighbours; each weight
    // stays within 0.35..5.
    static QList<double> draggedPaneWeights(int index, double dy, double unitHeight, double totalHeight,
                                            QList<double> weights);

    // -- wheel --
    // Whole steps (signed) for a wheel delta: a notched wheel is one step per event, finer
    // deltas add up 120 units a step and a turn the other way drops the remainder.
    int wheelSteps(int delta, bool notched);

private:
    bool enter(Drag drag);
    void leave();

    Drag drag_ = Drag::None;
    bool moved_ = false;

    int panPressX_ = 0;
    int panRefY_ = 0;
    double panAnchorBar_ = 0;
    ChartPriceRangeState panSavedRange_;
    bool verticalPanEngaged_ = false;
    int vpanOriginY_ = 0;
    double vpanOriginLow_ = 0;
    double vpanOriginHigh_ = 0;
    bool velocitySampleValid_ = false;
    double velocitySampleMs_ = 0;
    double velocitySamplePos_ = 0;
    double panVelocity_ = 0;

    int priceAxisPressY_ = 0;
    double priceAxisPressZoom_ = 1.0;
    ChartPriceRangeState priceAxisPressRange_;

    int timeAxisPressX_ = 0;
    float timeAxisPressSpacing_ = 0;

    int dividerIndex_ = -1;
    int dividerPressY_ = 0;
    float dividerUnitHeight_ = 0;
    float dividerTotalHeight_ = 0;
    QList<quint64> dividerStudyIds_;
    QList<double> dividerWeights_;

    int wheelRemainder_ = 0;
};

} // namespace veltrane
