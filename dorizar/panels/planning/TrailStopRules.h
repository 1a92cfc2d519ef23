// The pure rules behind the trailing-stop panel: trail methods, tick rounding, symbol
// roots and the gate that says whether a stop move may leave now. Free functions, so
// the self-test can call them without a panel.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

struct TrailGateInput {
    bool armed = false;
    QString offReason;
    bool killSwitch = true;
    bool riskLockout = true;
    bool zorevavArmed = false;
    bool hasPosition = false;
    int32_t positionQty = 0;
    bool hasMark = false;
    double mark = 0.0;
    int64_t markMs = 0;
    bool bookKnown = false;
    int32_t protectiveStops = 0;
    int32_t unclassifiedStops = 0;
    uint64_t inFlightOrderId = 0;
    bool isLong = true;
    bool hasBars = false;
    bool trailValid = false;
    int64_t trailComputedMs = 0;
    int64_t newestBarMs = 0;
    int64_t barIntervalMs = 0;
    bool hasTarget = false;
    double target = 0.0;
    double workingStop = 0.0;
    double tick = 0.0;
    int64_t lastMoveMs = 0;
    int64_t nowMs = 0;

    TrailGateInput() = default;
};

// Wilder's average true range; entries below `lookback` stay 0.
std::vector<double> computeTrailAtr(const std::vector<double>& closes, const std::vector<double>& highs,
                                    const std::vector<double>& lows, int lookback);

// The trail series of `method` (0..4); entries the method leaves undefined are NaN.
// `atr` is filled with the average true range. Needs n >= max(N + 5, 20).
std::vector<double> computeTrailSeries(const std::vector<double>& closes, const std::vector<double>& highs,
                                       const std::vector<double>& lows, std::vector<double>& atr, int method,
                                       double k, int lookback, bool isLong);

// The last entry that is not NaN, or NaN.
double trailLevelOf(const std::vector<double>& trail);

double roundStopToTick(double price, double tick, bool isLong);
// The trail window's symbol match: `symbolsMatch` on the trimmed, upper-cased texts (a root
// takes its dated contracts, a crypto base its canonical suffixes, never a bare prefix).
bool trailSymbolsMatch(const QString& reference, const QString& candidate);
QString trailGateReason(const TrailGateInput& in);
QString trailMethodLabel(int method);
// The trail walk's footer, in the language in force: walking a working stop, or drawing the
// back-walk only.
QString trailWalkCaption(int method, quint64 workingStopId);

} // namespace veltrane
