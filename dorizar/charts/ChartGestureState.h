// What the chart's mouse gestures hold from the press to the release: the pan and its
// scroll speed, the price- and time-axis drags, a pane divider's drag and the wheel's
// remainder.
#pragma once

#include "charts/ChartPriceScale.h"

#include <QList>
#include <QtGlobal>

namespace veltrane {

struct ChartGestureState {
    int panPressX = 0;
    int panRefY = 0;
    double panAnchorBar = 0;
    ChartPriceRangeState panSavedRange;
    int vpanOriginY = 0;
    double vpanOriginLow = 0;
    double vpanOriginHigh = 0;
    // The pointer's scroll speed (bars/s) sampled during a pan.
    bool velocitySampleValid = false;
    double velocitySampleMs = 0;
    double velocitySamplePos = 0;
    double panVelocity = 0;
    int priceAxisPressY = 0;
    double priceAxisPressZoom = 1.0;
    ChartPriceRangeState priceAxisPressRange;
    int timeAxisPressX = 0;
    float timeAxisPressSpacing = 0;
    int dividerPressY = 0;
    float dividerUnitHeight = 0;
    float dividerTotalHeight = 0;
    QList<quint64> dividerStudyIds;
    QList<double> dividerWeights;
    // High-resolution wheel deltas not yet worth a step.
    int wheelRemainder = 0;
};

} // namespace veltrane
