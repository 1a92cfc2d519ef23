/*
 * Measures what price did after a study's condition fired and whether that differs from entering
 * at any tested bar. windTunnelFindFirings yields rising bar indices, windTunnelMeasureOutcomes
 * turns them into statistics per horizon beside an all-bars baseline, and windTunnelVerdict weighs
 * one such pair. windTunnelRepaintCheck separately recomputes the study on shorter histories to
 * see whether its values at the firings hold. The first `lead` bars only warm the study up, so the
 * functions that take a lead must be given the same one.
 */
#include "studies/WindTunnelOutcomes.h"

#include "studies/ThreadStudyNote.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane::studies {

namespace {
// The two-sided 95 % point of the normal distribution; the next constant is its square, so they
// must change together.
constexpr double kWindTunnelZ = 1.959963984540054;
constexpr double kWindTunnelZSquared = 3.8414588206941254;

bool windTunnelFinite(double v)
{
    return std::isfinite(v);
}

int32_t windTunnelNewYorkHour(int64_t closeTime)
{
    // Built once on first use and kept. The named zone follows daylight saving, so the hour is New
    // York wall-clock time all year.
    static const QTimeZone zone("America/New_York");
    return QDateTime::fromSecsSinceEpoch(closeTime, zone).time().hour();
}

// Price distances from the entry close, signed so that positive favourable and adverse values mean
// with and against the trade. Either extreme can be negative, as when a long never trades back up
// to its entry.
struct WindTunnelMove {
    double move = 0;
    double favourable = 0;
    double adverse = 0;
};

// A horizon across a session break, a weekend or a hole in the tape is no move.
bool windTunnelMeasurable(const std::vector<Bar>& bars, size_t entry, int horizon, int64_t barSeconds)
{
    // The bounds test must come first. Half as much time again is allowed: 5 bars of 60 seconds
    // may span up to 450 seconds.
    return entry + size_t(horizon) < bars.size() &&
           bars[entry + size_t(horizon)].time - bars[entry].time <= (3 * int64_t(horizon) * barSeconds) / 2;
}

// Call only when windTunnelMeasurable holds, because the bar at entry + horizon is read unchecked.
WindTunnelMove windTunnelMoveFrom(const std::vector<Bar>& bars, size_t entry, int horizon, bool isLong)
{
    const double close = bars[entry].close;
    double hi = -INFINITY;
    double lo = INFINITY;
    // Starts after the entry bar, whose high and low were made before its close could be traded.
    for (size_t j = entry + 1; j <= entry + size_t(horizon); ++j) {
        hi = std::max(hi, bars[j].high);
        lo = std::min(lo, bars[j].low);
    }
    const double sign = isLong ? 1.0 : -1.0;
    WindTunnelMove m;
    // A short from 100 that sees a high of 101, a low of 96 and a last close of 97 has move 3,
    // favourable 4 and adverse 1.
    m.move = (bars[entry + size_t(horizon)].close - close) * sign;
    m.favourable = isLong ? hi - close : close - lo;
    m.adverse = isLong ? close - lo : hi - close;
    return m;
}

// The three lists grow together, so one index means the same trade in each.
struct WindTunnelMoveLists {
    std::vector<double> moves, favourable, adverse;
    void add(const WindTunnelMove& m)
    {
        moves.push_back(m.move);
        favourable.push_back(m.favourable);
        adverse.push_back(m.adverse);
    }
};
} // namespace

// Compares the line at the previous bar (p) with the line now (c), each against a level, a second
// line or the close. Missing data gives false, and so does bar 0, which has no previous bar.
bool firingConditionHolds(const std::vector<double>& values, const std::vector<double>& secondValues,
                          const std::vector<Bar>& bars, size_t index, const FiringCondition& condition)
{
    if (index == 0 || index >= values.size())
        return false;
    const double p = values[index - 1];
    const double c = values[index];
    const bool bothFinite = windTunnelFinite(p) && windTunnelFinite(c);
    const auto closes = [&](double& prev, double& now) {
        if (index >= bars.size())
            return false;
        prev = bars[index - 1].close;
        now = bars[index].close;
        return windTunnelFinite(prev) && windTunnelFinite(now);
    };
    const auto second = [&](double& q, double& r) {
        if (index >= secondValues.size())
            return false;
        q = secondValues[index - 1];
        r = secondValues[index];
        return windTunnelFinite(q) && windTunnelFinite(r);
    };
    const double t = condition.value;
    double q = 0, r = 0;
    switch (condition.kind) {
    // Touching the level does not count as crossed: with level 70, 70 to 71 fires and 71 to 72
    // does not.
    case FiringKind::CrossesAbove: return bothFinite && p <= t && c > t;
    case FiringKind::CrossesBelow: return bothFinite && p >= t && c < t;
    case FiringKind::CrossesAboveLine: return bothFinite && second(q, r) && p <= q && c > r;
    case FiringKind::CrossesBelowLine: return bothFinite && second(q, r) && p >= q && c < r;
    // Here q and r are closes, so the roles swap: a line steady at 100 with closes 99 and then 101
    // fires.
    case FiringKind::PriceClosesAbove: return bothFinite && closes(q, r) && p >= q && r > c;
    case FiringKind::PriceClosesBelow: return bothFinite && closes(q, r) && q >= p && c > r;
    // Unlike the other kinds, a missing previous value counts as off, so NaN to 1 fires while 1 to
    // 2 does not.
    case FiringKind::TurnsOn: return windTunnelFinite(c) && c != 0 && (!windTunnelFinite(p) || p == 0);
    }
    return false;
}

std::vector<uint64_t> windTunnelFindFirings(const WindTunnelSeries& series, const std::vector<Bar>& bars,
                                            const FiringCondition& condition, int64_t lead)
{
    std::vector<uint64_t> firings;
    const size_t end = std::min(series.values.size(), bars.size());
    // Starts at bar 1 at the earliest, since each condition looks one bar back, and stops at the
    // shorter of line and bars.
    for (size_t i = size_t(std::max<int64_t>(lead, 1)); i < end; ++i)
        if (firingConditionHolds(series.values, series.secondValues, bars, i, condition))
            firings.push_back(i);
    return firings;
}

// Works on its own copy because nth_element reorders the values.
double medianOf(std::vector<double> values)
{
    if (values.empty())
        return MoveStats::kNaN;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1)
        return upper;
    // Everything before mid is now no larger than values[mid], so the largest of that part is the
    // other middle value: 4, 1, 3, 2 gives (3 + 2) / 2 = 2.5.
    return (upper + *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(mid))) / 2;
}

// Wilson's interval stays sensible for small samples and extreme rates: 8 hits of 10 give about
// 0.49 to 0.94, and 0 of 10 still gives an upper end near 0.28 instead of a zero width.
std::pair<double, double> wilsonInterval95(int64_t hits, int64_t count)
{
    if (count <= 0)
        return {MoveStats::kNaN, MoveStats::kNaN};
    const double n = double(count);
    const double p = double(hits) / n;
    const double g = kWindTunnelZSquared / n;
    const double centre = (p + g / 2) / (1 + g);
    const double half = std::sqrt(g / (4 * n) + p * (1 - p) / n) * kWindTunnelZ / (1 + g);
    return {std::max(centre - half, 0.0), std::min(centre + half, 1.0)};
}

MoveStats summarizeMoves(const std::vector<double>& moves, const std::vector<double>& favourable,
                         const std::vector<double>& adverse)
{
    MoveStats stats;
    stats.count = int32_t(moves.size());
    // Leaves the other fields at their MoveStats defaults, as a lone move does below for the
    // interval of the mean.
    if (moves.empty())
        return stats;
    const double n = double(moves.size());
    double sum = 0;
    int64_t hits = 0;
    for (double m : moves) {
        sum += m;
        // An unchanged price is not a hit.
        hits += m > 0 ? 1 : 0;
    }
    stats.mean = sum / n;
    stats.hitRate = double(hits) / n;
    if (moves.size() > 1) {
        double squares = 0;
        for (double m : moves)
            squares += (m - stats.mean) * (m - stats.mean);
        // Normal interval from the sample deviation: moves 1 and 3 have mean 2 and standard error
        // 1, so the interval runs from 0.04 to 3.96.
        const double half = std::sqrt(squares / (n - 1)) / std::sqrt(n) * kWindTunnelZ;
        stats.ciLow = stats.mean - half;
        stats.ciHigh = stats.mean + half;
    }
    stats.median = medianOf(moves);
    std::tie(stats.hitLow, stats.hitHigh) = wilsonInterval95(hits, int64_t(moves.size()));
    stats.medianFavourable = medianOf(favourable);
    stats.medianAdverse = medianOf(adverse);
    return stats;
}

// Expects firings in rising order, since the overlap test compares each one with the end of the
// last kept trial.
WindTunnelOutcomes windTunnelMeasureOutcomes(const std::vector<Bar>& bars, const std::vector<uint64_t>& firings,
                                             bool isLong, int32_t barSeconds, int64_t lead,
                                             const WindTunnelHourOf& hourOf)
{
    WindTunnelOutcomes out;
    const size_t n = bars.size();
    const int64_t bs = std::max<int32_t>(barSeconds, 1);
    // Held between 0 and the bar count, so the unsigned subtraction below cannot wrap.
    out.firstTested = std::min<uint64_t>(uint64_t(std::max<int64_t>(lead, 0)), n);
    out.barsTested = n - out.firstTested;
    for (size_t i = out.firstTested; i < n; ++i)
        out.splitBars += bars[i].buyVolume + bars[i].sellVolume > 0 ? 1 : 0;

    for (size_t h = 0; h < kWindTunnelHorizons.size(); ++h) {
        const int horizon = kWindTunnelHorizons[h];
        WindTunnelMoveLists trials;
        uint64_t next = 0;
        for (uint64_t e : firings) {
            // Trials of one horizon do not overlap: at 15 bars, firings at 100, 105 and 115 keep
            // 100 and 115. A firing that cannot be measured does not block the next one.
            if (e < out.firstTested || e < next || !windTunnelMeasurable(bars, e, horizon, bs))
                continue;
            const WindTunnelMove m = windTunnelMoveFrom(bars, e, horizon, isLong);
            trials.add(m);
            next = e + uint64_t(horizon);
            if (horizon == 15)
                out.curve15.push_back((out.curve15.empty() ? 0.0 : out.curve15.back()) + m.move);
        }
        out.firings[h] = summarizeMoves(trials.moves, trials.favourable, trials.adverse);
        WindTunnelMoveLists every;
        // The baseline takes each measurable bar on the same side, overlaps included, so it shows
        // the market's own drift over that horizon.
        for (size_t e = out.firstTested; e < n; ++e)
            if (windTunnelMeasurable(bars, e, horizon, bs))
                every.add(windTunnelMoveFrom(bars, e, horizon, isLong));
        out.allBars[h] = summarizeMoves(every.moves, every.favourable, every.adverse);
    }

    const double sign = isLong ? 1.0 : -1.0;
    std::array<double, 24> hourSum{};
    std::array<int32_t, 24> hourMoves{};
    // Rows list overlapping firings too, as well as those too near the end to measure, so there
    // can be more rows than trials.
    for (uint64_t e : firings) {
        if (e < out.firstTested || e >= n)
            continue;
        FiringRow row;
        row.barIndex = e;
        // Adding the bar length turns the bar's time into its close, the moment the firing is
        // known.
        row.closeTime = bars[e].time + bs;
        row.close = bars[e].close;
        // Fields and horizons are paired by position, so the order here must match the first three
        // entries of kWindTunnelHorizons.
        double* moves[3] = {&row.move5, &row.move15, &row.move60};
        for (size_t h = 0; h < 3; ++h)
            if (windTunnelMeasurable(bars, e, kWindTunnelHorizons[h], bs))
                *moves[h] = (bars[e + size_t(kWindTunnelHorizons[h])].close - bars[e].close) * sign;
        // A caller's hourOf replaces New York time; the clamp keeps its result inside the 24
        // slots.
        const int32_t hour = std::clamp(hourOf ? hourOf(row.closeTime) : windTunnelNewYorkHour(row.closeTime), 0, 23);
        ++out.hourCount[size_t(hour)];
        // hourCount has counted this firing already, but the mean divides by hourMoves, so a
        // missing move does not pull it towards zero.
        if (windTunnelFinite(row.move15)) {
            hourSum[size_t(hour)] += row.move15;
            ++hourMoves[size_t(hour)];
        }
        out.rows.push_back(row);
    }
    for (size_t h = 0; h < 24; ++h)
        if (hourMoves[h] > 0)
            out.hourMean15[h] = hourSum[h] / hourMoves[h];
    return out;
}

// Asks where the baseline mean lies against the firings' interval: for 0.2 to 1.0, a baseline of
// 0.1 gives Beats, 0.5 Noise and 1.2 Worse. Fewer than 30 trials or a missing figure gives TooFew.
int32_t windTunnelVerdict(const MoveStats& firings, const MoveStats& allBars)
{
    if (firings.count < 30)
        return TooFew;
    if (!windTunnelFinite(allBars.mean) || !windTunnelFinite(firings.ciLow) || !windTunnelFinite(firings.ciHigh))
        return TooFew;
    if (allBars.mean < firings.ciLow)
        return Beats;
    if (allBars.mean > firings.ciHigh)
        return Worse;
    return Noise;
}

bool nearlyEqual(double a, double b)
{
    // The tolerance grows with the values but not below 1e-6: 20000 and 20000.01 match because up
    // to 0.02 is allowed there. Two missing values also match, so a gap that stays a gap is no
    // change.
    if (windTunnelFinite(a) && windTunnelFinite(b))
        return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)});
    return !windTunnelFinite(a) && !windTunnelFinite(b);
}

// Returns how many firings were recomputed and how many of those came out different. A study that
// uses later bars gives itself away here, because each recomputation ends at the firing bar.
std::pair<int32_t, int32_t> windTunnelRepaintCheck(const WindTunnelJob& job, const std::vector<Bar>& bars,
                                                   const WindTunnelSeries& series,
                                                   const std::vector<uint64_t>& firings, int32_t samples,
                                                   const std::atomic<bool>* cancel)
{
    const auto f = int64_t(firings.size());
    if (f == 0 || samples < 1)
        return {0, 0};
    const int64_t k = std::min<int64_t>(samples, f);
    const auto lead = uint64_t(windTunnelLead(int64_t(bars.size())));
    const StudyNoteScope noSymbol{QString()};
    const bool withSecond = job.secondLine >= 0;
    int32_t sampled = 0;
    int32_t changed = 0;
    int64_t previous = -1;
    std::vector<double> values, secondValues;
    std::vector<std::string> names;
    std::string message;
    // Cancelling takes effect between samples and returns the counts so far; a null pointer means
    // the run cannot be cancelled.
    for (int64_t i = 0; i < k && !(cancel != nullptr && cancel->load()); ++i) {
        // Spreads the samples from first to last firing: 11 firings and 5 samples pick 0, 2, 5, 7
        // and 10. A single sample is handled apart because k - 1 would be zero.
        const int64_t j = k == 1 ? 0 : i * (f - 1) / (k - 1);
        if (j == previous)
            continue;
        previous = j;
        const uint64_t b = firings[size_t(j)];
        // The firing needs a full lead of bars before it, or the recomputation would start with
        // less history than intended.
        if (b < lead || b < 1 || b >= bars.size())
            continue;
        // The firing bar is the last bar of the history it is recomputed on.
        const auto from = int64_t(b - lead);
        // A chunk that fails to compute counts neither as sampled nor as changed.
        if (!windTunnelComputeChunk(job, bars, from, int64_t(b) + 1, values, withSecond ? &secondValues : nullptr, names,
                                    message))
            continue;
        ++sampled;
        // Recomputed values are indexed from the chunk's start, so the firing bar sits `lead`
        // places in.
        const size_t at = size_t(int64_t(b) - from);
        const auto recomputed = [&](const std::vector<double>& v, size_t idx) {
            // An output that is too short reads as missing, which differs from a finite original.
            return idx < v.size() ? v[idx] : MoveStats::kNaN;
        };
        bool same = nearlyEqual(recomputed(values, at), series.values[b]) &&
                    (at == 0 || nearlyEqual(recomputed(values, at - 1), series.values[b - 1]));
        if (withSecond && b < series.secondValues.size())
            same = same && nearlyEqual(recomputed(secondValues, at), series.secondValues[b]) &&
                   (at == 0 || nearlyEqual(recomputed(secondValues, at - 1), series.secondValues[b - 1]));
        changed += same ? 0 : 1;
    }
    return {sampled, changed};
}

} // namespace veltrane::studies
