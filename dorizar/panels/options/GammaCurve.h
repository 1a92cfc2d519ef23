// The dealer hedge tape's curve: dealer gamma per point over the spot grid of a gamma
// projection (horizon 0), from which the tape reads the model-implied hedging of a move.
#pragma once

#include "marketdata/GexRecords.h"

#include <QList>

namespace veltrane {

struct GammaCurve {
    QList<double> spot;          // > 0, strictly increasing
    QList<double> gammaPerPoint; // one value per spot, in units of the book's delta per point
    double flip = 0.0;           // horizon 0's flip level, 0 when none

    // At least two points of a positive, strictly rising grid, one finite value each. The
    // empty curve means there is no grid.
    bool usable() const;

    // Empty unless the projection is valid, its first horizon is 0 minutes and its first
    // net gamma row matches a positive, strictly increasing spot axis of 2 or more points.
    static GammaCurve fromProjection(const GexProjection& projection);
    // Linear between grid points, both ends included; NaN outside the grid or without one.
    double valueAt(double x) const;
    // The units dealers trade to stay delta-flat as the price moves from a to b: minus the
    // integral of gammaPerPoint from a to b. NaN when either end is off the grid.
    double hedgeFlow(double a, double b) const;

    // The names the curve had before the tape read it.
    const QList<double>& prices() const { return spot; }
    const QList<double>& gamma() const { return gammaPerPoint; }
    bool isValid() const { return usable(); }
    // The hedge model's names in the self-tests.
    static GammaCurve fromPayload(const GexPayload& payload) { return fromProjection(payload); }
    double hedgeUnits(double a, double b) const { return hedgeFlow(a, b); }
    double gammaAt(double x) const { return valueAt(x); }
};

using HedgeCurve = GammaCurve;
using DealerHedgeModel = GammaCurve;

} // namespace veltrane
