/*
 * Computes a trailing-stop level from bar data and decides whether a stop may move to it.
 * computeTrailSeries takes its average range from computeTrailAtr, trailLevelOf picks the newest
 * usable entry, and roundStopToTick puts that level on the tick grid. trailGateReason then judges
 * a filled snapshot and answers with the first obstacle, or with an empty string when the move may
 * go. The functions keep no state between calls, so the caller supplies times, prices and switches
 * each time.
 */
#include "panels/planning/TrailStopRules.h"

#include "marketdata/Symbols.h"
#include "ui/Translate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

// Seeds entry `lookback` with the plain mean of the first true ranges, then smooths each later
// entry from the one before. With lookback 14, a previous value of 2.0 and a new range of 3.4 give
// (13 * 2.0 + 3.4) / 14 = 2.1. The three vectors must be equally long: only the length of closes
// is read here, and computeTrailSeries compares the others first.
std::vector<double> computeTrailAtr(const std::vector<double>& closes, const std::vector<double>& highs,
                                    const std::vector<double>& lows, int lookback)
{
    const int n = int(closes.size());
    std::vector<double> atr(std::size_t(std::max(n, 0)), 0.0);
    if (lookback < 1 || n <= lookback)
        return atr;
    auto trueRange = [&](int k) {
        return std::max({highs[k] - lows[k], std::abs(highs[k] - closes[k - 1]), std::abs(lows[k] - closes[k - 1])});
    };
    double sum = 0.0;
    for (int k = 1; k <= lookback; ++k)
        sum += trueRange(k);
    atr[std::size_t(lookback)] = sum / lookback;
    for (int k = lookback + 1; k < n; ++k)
        atr[std::size_t(k)] = ((lookback - 1) * atr[std::size_t(k - 1)] + trueRange(k)) / lookback;
    return atr;
}

std::vector<double> computeTrailSeries(const std::vector<double>& closes, const std::vector<double>& highs,
                                       const std::vector<double>& lows, std::vector<double>& atr, int method,
                                       double k, int lookback, bool isLong)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int n = int(closes.size());
    std::vector<double> trail(std::size_t(std::max(n, 0)), nan);
    atr.assign(std::size_t(std::max(n, 0)), 0.0);
    if (lookback < 1 || int(highs.size()) != n || int(lows.size()) != n || n < std::max(lookback + 5, 20))
        return trail;
    atr = computeTrailAtr(closes, highs, lows, lookback);
    // The first average stands at index `lookback`; the walk starts two bars past it. The length
    // test above leaves at least three bars from here: with lookback 20 and 25 bars, indices 22 to
    // 24.
    const int s = lookback + 2;
    const double d = isLong ? 1.0 : -1.0;
    auto windowStart = [lookback](int i) { return std::max(0, i - lookback + 1); };
    switch (method) {
    // A ratchet: the level holds or tightens, so a wider ATR on a later bar cannot loosen it. For
    // a long with k 3, close 100 and ATR 2 the base is 94; if the entry before was 95, it stays
    // 95.
    case 0:
        for (int i = s; i < n; ++i) {
            const double base = closes[i] - d * k * atr[i];
            if (i == s)
                trail[i] = base;
            else
                trail[i] = isLong ? std::max(base, trail[i - 1]) : std::min(base, trail[i - 1]);
        }
        break;
    // Hangs k ATRs off the window's extreme without a ratchet, so the series may retreat when the
    // extreme leaves the window or the ATR grows. The gate's improvement test keeps the order from
    // following it back.
    case 1:
        for (int i = s; i < n; ++i) {
            double extreme = isLong ? -1e9 : 1e9;
            for (int j = windowStart(i); j <= i; ++j)
                extreme = isLong ? std::max(extreme, highs[j]) : std::min(extreme, lows[j]);
            trail[i] = isLong ? extreme - k * atr[i] : extreme + k * atr[i];
        }
        break;
    case 2: {
        double sar = isLong ? lows[s] : highs[s];
        double ep = isLong ? highs[s] : lows[s];
        double af = 0.02;
        for (int i = s; i < n; ++i) {
            double next = sar + af * (ep - sar);
            if (isLong && highs[i] > ep) {
                ep = highs[i];
                af = std::min(af + 0.02, 0.2);
            } else if (!isLong && lows[i] < ep) {
                ep = lows[i];
                af = std::min(af + 0.02, 0.2);
            }
            // Holds the level 0.01 beyond the bar's own low or high, so this walk stays on the
            // chosen side instead of reversing.
            if (isLong && next > lows[i])
                next = lows[i] - 0.01;
            else if (!isLong && next < highs[i])
                next = highs[i] + 0.01;
            trail[i] = next;
            sar = next;
        }
        break;
    }
    case 3:
        for (int i = s; i < n; ++i) {
            double extreme = isLong ? 1e9 : -1e9;
            for (int j = windowStart(i); j <= i; ++j)
                extreme = isLong ? std::min(extreme, lows[j]) : std::max(extreme, highs[j]);
            trail[i] = extreme;
        }
        break;
    case 4: {
        // Here k is a percentage: an extreme of 200 and k 3 put the long level at 194. The extreme
        // runs on from bar `s` without a window and moves only in the trade's favour, so the level
        // does not loosen.
        double extreme = closes[s];
        for (int i = s; i < n; ++i) {
            if (isLong) {
                extreme = std::max(extreme, highs[i]);
                trail[i] = extreme * (1.0 - k / 100.0);
            } else {
                extreme = std::min(extreme, lows[i]);
                trail[i] = extreme * (1.0 + k / 100.0);
            }
        }
        break;
    }
    default:
        break;
    }
    return trail;
}

double trailLevelOf(const std::vector<double>& trail)
{
    for (auto it = trail.rbegin(); it != trail.rend(); ++it)
        if (!std::isnan(*it))
            return *it;
    return std::numeric_limits<double>::quiet_NaN();
}

// With a tick of 0.01, 101.237 becomes 101.23 for a long and 101.24 for a short. The 1e-9 keeps a
// price already on the grid from shifting a whole tick when the division lands just beside the
// integer.
double roundStopToTick(double price, double tick, bool isLong)
{
    if (!(tick > 0.0) || !std::isfinite(price))
        return price;
    // A long stop never rounds up towards the market, a short one never down.
    return isLong ? std::floor(price / tick + 1e-9) * tick : std::ceil(price / tick - 1e-9) * tick;
}

bool trailSymbolsMatch(const QString& reference, const QString& candidate)
{
    return symbolsMatch(reference.trimmed().toUpper(), candidate.trimmed().toUpper());
}

// The order decides which reason is read, and later tests lean on earlier ones: the quantity is
// known to be nonzero before its sign is compared, and the working stop is compared only once
// exactly one classified stop is established.
QString trailGateReason(const TrailGateInput& in)
{
    if (!in.armed)
        return in.offReason.isEmpty() ? QStringLiteral("off - trailing is opt-in")
                                      : QStringLiteral("off - %1").arg(in.offReason);
    if (in.killSwitch)
        return QStringLiteral("kill switch engaged");
    if (in.riskLockout)
        return QStringLiteral("risk lockout - nothing leaves the terminal");
    if (!in.zorevavArmed)
        return QStringLiteral("zorevav is SAFE - arm the ladder first");
    if (!in.hasPosition || in.positionQty == 0)
        return QStringLiteral("flat - nothing to protect");
    if (!in.bookKnown)
        return QStringLiteral("waiting for the working book");
    if (in.protectiveStops == 0)
        return QStringLiteral("no protective stop working on this position");
    if (in.protectiveStops >= 2)
        return QStringLiteral("%1 protective stops working - trailing needs exactly one").arg(in.protectiveStops);
    if (in.unclassifiedStops >= 1)
        return QStringLiteral("cannot tell this resting stop from a stop-entry order");
    if (in.inFlightOrderId != 0)
        return QStringLiteral("modify in flight - waiting for the answer");
    const bool positionLong = in.positionQty > 0;
    if (positionLong != in.isLong)
        return QStringLiteral("side does not match the open position");
    if (!in.hasBars || !in.trailValid || in.trailComputedMs <= 0)
        return QStringLiteral("no trail level computed yet");
    if (in.nowMs - in.trailComputedMs > 20000)
        return QStringLiteral("trail is %1s old - too stale to move a stop on").arg((in.nowMs - in.trailComputedMs) / 1000);
    // An interval of 0 means unknown and skips this test; bars of 60 s are allowed an age of 180
    // s.
    if (in.barIntervalMs > 0 && in.nowMs - in.newestBarMs > 3 * in.barIntervalMs)
        return QStringLiteral("newest bar is %1s old - the feed is behind").arg((in.nowMs - in.newestBarMs) / 1000);
    if (!in.hasMark || in.markMs <= 0)
        return QStringLiteral("no mark - cannot test the level against the market");
    if (in.nowMs - in.markMs > 30000)
        return QStringLiteral("mark is %1s old - cannot test the level against it").arg((in.nowMs - in.markMs) / 1000);
    if (!in.hasTarget)
        return QStringLiteral("no usable level for this side");
    const bool improves = positionLong ? in.target > in.workingStop : in.workingStop > in.target;
    if (!improves)
        return QStringLiteral("trail has not improved on the working stop");
    // The tolerance lets a move of exactly one tick pass, although the subtraction may come out a
    // hair short.
    if (in.tick - 1e-9 > std::abs(in.target - in.workingStop))
        return QStringLiteral("move is under one tick");
    // The level must keep at least a tick from the mark: with mark 100.00 and tick 0.25 a long
    // stop may go to 99.75 but not to 99.80.
    const bool throughMarket = positionLong ? in.target > in.mark - in.tick : in.mark + in.tick > in.target;
    if (throughMarket)
        return QStringLiteral("level is at or through the market - it would fire on arrival");
    if (in.lastMoveMs > 0 && in.nowMs - in.lastMoveMs < 2000)
        return QStringLiteral("cooling down after the last move");
    return {};
}

// The numbering must match the rows of the panel's method box, whose current index arrives here as
// `method`.
QString trailMethodLabel(int method)
{
    switch (method) {
    case 0: return QStringLiteral("ATR x K");
    case 1: return QStringLiteral("CHANDELIER");
    case 2: return QStringLiteral("PARABOLIC SAR");
    case 3: return QStringLiteral("SWING-LOW (N)");
    case 4: return QStringLiteral("% RETRACE");
    default: return QStringLiteral("-");
    }
}

QString trailWalkCaption(int method, quint64 workingStopId)
{
    // The template is the phrase: translated first, then filled.
    if (workingStopId != 0)
        return translate(QStringLiteral("%1 - walking working stop #%2, protective direction only"))
            .arg(trailMethodLabel(method), QString::number(workingStopId));
    return translate(QStringLiteral("%1 stop back-walk - not moving any order")).arg(trailMethodLabel(method));
}

} // namespace veltrane
