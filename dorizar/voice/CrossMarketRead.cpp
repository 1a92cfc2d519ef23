/*
 * Compares the focus with its partners over their stored minutes and returns at most one finding.
 * percentMoveOver measures moves, and returnCorrelation pairs the two series minute by minute and
 * passes their log returns to pearsonCorrelation. computeCrossMarketRead gathers both figures per
 * partner, looks for a leader first and tests for decoupling only when there is none. Nothing is
 * kept between calls, so a result depends on the series passed in alone.
 */
#include "voice/CrossMarketRead.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace veltrane {
namespace {

// Windows are in minutes and count returns, not prices; the minimums let some minutes be missing,
// 24 of 30 and 60 of 120.
constexpr int kMoveWindowMinutes = 30;
constexpr int kShortCorrWindow = 30;
constexpr int kShortCorrMinimum = 24;
constexpr int kLongCorrWindow = 120;
constexpr int kLongCorrMinimum = 60;
constexpr int64_t kPartnerStaleSec = 180;
// Moves are in percent, so 0.25 is a quarter of one percent. The ratio compares the partner with
// the focus, the margin compares it with the next best partner.
constexpr double kLeaderMinCorr = 0.6;
constexpr double kLeaderMinMove = 0.25;
constexpr double kLeaderMoveRatio = 1.2;
constexpr double kLeaderMinMargin = 0.15;
constexpr double kDecoupleMinFocusMove = 0.25;
constexpr double kDecoupleMinLongCorr = 0.7;
constexpr double kDecoupleMaxShortCorr = 0.3;

bool allZero(const std::vector<double>& values)
{
    return std::all_of(values.cbegin(), values.cend(), [](double v) { return v == 0.0; });
}

// Leaves focusMove alone; the caller has set it by then.
void fillFrom(CrossMarketRead& read, const PartnerStat& stat, CrossMarketRead::Kind kind)
{
    read.kind = kind;
    read.partner = stat.symbol;
    read.partnerMove = stat.move;
    read.corr30 = stat.corr30;
    read.corr120 = stat.corr120;
}

} // namespace

double percentMoveOver(const MinuteSeries& series, int minutes, bool* valid)
{
    if (valid)
        *valid = false;
    if (minutes <= 0 || series.size() < 2)
        return 0.0;
    const auto newest = std::prev(series.cend());
    const int64_t t = newest.key();
    // Finds the first point after the cutoff and steps back one, so a missing minute falls back to
    // an older price. With no point that old, the series is too short and the move is invalid.
    const double p = newest.value();
    // The last point at or before t - 60N.
    auto reference = series.upperBound(t - 60 * int64_t(minutes));
    if (reference == series.cbegin())
        return 0.0;
    --reference;
    // The older price may lie at most twice the window back: for 30 minutes, between 1800 and 3600
    // seconds before the newest. Beyond that, a gap in the data would pass for a 30-minute move.
    if (reference.value() <= 0.0 || p <= 0.0 || t - reference.key() > 120 * int64_t(minutes))
        return 0.0;
    if (valid)
        *valid = true;
    return (p / reference.value() - 1.0) * 100.0;
}

double pearsonCorrelation(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    if (n <= 1)
        return 0.0;
    double meanA = 0.0;
    double meanB = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= double(n);
    meanB /= double(n);
    double sumA = 0.0;
    double sumB = 0.0;
    double cross = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double da = a[i] - meanA;
        const double db = b[i] - meanB;
        sumA += da * da;
        sumB += db * db;
        cross += da * db;
    }
    // A series that does not vary has no correlation; returning 0 avoids dividing by zero.
    if (sumA <= 0.0 || sumB <= 0.0)
        return 0.0;
    return cross / std::sqrt(sumA * sumB);
}

std::pair<double, int64_t> returnCorrelation(const MinuteSeries* focus, const MinuteSeries* partner, int window,
                                             int minimum)
{
    if (!focus || !partner || focus->size() < 2 || partner->size() < 2)
        return {0.0, 0};
    const MinuteSeries& smaller = focus->size() <= partner->size() ? *focus : *partner;
    const MinuteSeries& other = &smaller == focus ? *partner : *focus;
    std::vector<int64_t> common;
    common.reserve(std::size_t(smaller.size()));
    // Walks the shorter series and looks up in the longer one. Keys come in ascending order, so
    // the newest shared minutes end up at the back.
    for (auto it = smaller.cbegin(); it != smaller.cend(); ++it) {
        if (other.contains(it.key()))
            common.push_back(it.key());
    }
    // One price more than returns: a window of 30 keeps the last 31 shared minutes.
    const std::size_t keep = std::size_t(std::max(window, 0)) + 1;
    if (common.size() > keep)
        common.erase(common.begin(), common.end() - std::ptrdiff_t(keep));
    // A count of 0 marks "no reading", which callers must tell apart from a true correlation of 0.
    if (common.size() < std::size_t(minimum) + 1)
        return {0.0, 0};
    std::vector<double> returnsA;
    std::vector<double> returnsB;
    returnsA.reserve(common.size());
    returnsB.reserve(common.size());
    for (std::size_t i = 1; i < common.size(); ++i) {
        const double a0 = focus->value(common[i - 1]);
        const double b0 = partner->value(common[i - 1]);
        if (!(a0 > 0.0) || !(b0 > 0.0))
            continue;
        // Both returns span the same two shared minutes, even across a gap: with 10:01 and 10:05
        // as neighbours, each side contributes one four-minute return.
        returnsA.push_back(std::log(focus->value(common[i]) / a0));
        returnsB.push_back(std::log(partner->value(common[i]) / b0));
    }
    // A market that has not moved at all gives no reading instead of a correlation of 0, which
    // could look like decoupling.
    if (returnsA.size() < std::size_t(minimum) || allZero(returnsA) || allZero(returnsB))
        return {0.0, 0};
    return {pearsonCorrelation(returnsA, returnsB), int64_t(returnsA.size())};
}

CrossMarketRead computeCrossMarketRead(const MinuteSeries* focus, const QList<PartnerSeries>& partners)
{
    CrossMarketRead read;
    bool valid = false;
    const double fm = focus ? percentMoveOver(*focus, kMoveWindowMinutes, &valid) : 0.0;
    // A null focus leaves valid false, so this return also guards the use of focus below.
    if (!valid || partners.isEmpty())
        return read;
    read.focusMove = fm;
    const double sign = fm >= 0.0 ? 1.0 : -1.0;
    const int64_t tf = focus->lastKey();

    QList<PartnerStat> stats;
    stats.reserve(partners.size());
    for (const PartnerSeries& partner : partners) {
        PartnerStat stat;
        stat.symbol = partner.symbol;
        const MinuteSeries* series = partner.series.get();
        // Age is measured against the newest focus minute, not the clock. A partner more than
        // three minutes behind keeps its default figures but stays in the list.
        if (series && !series->isEmpty() && tf - series->lastKey() <= kPartnerStaleSec) {
            bool moveValid = false;
            const double move = percentMoveOver(*series, kMoveWindowMinutes, &moveValid);
            if (moveValid) {
                stat.move = move;
                // Positive when the partner moves the same way as the focus: with the focus at
                // -0.4, a partner at -0.6 scores 0.6 and one at +0.6 scores -0.6.
                stat.alignedMove = sign * move;
            }
            std::tie(stat.corr30, stat.count30) = returnCorrelation(focus, series, kShortCorrWindow, kShortCorrMinimum);
            std::tie(stat.corr120, stat.count120) = returnCorrelation(focus, series, kLongCorrWindow, kLongCorrMinimum);
        }
        stats.append(stat);
    }

    // A focus move of exactly zero has no direction to lead, so the search is skipped.
    if (std::abs(fm) > 0.0) {
        double best = 0.0;
        double runner = 0.0;
        qsizetype bestIndex = -1;
        for (qsizetype i = 0; i < stats.size(); ++i) {
            const PartnerStat& stat = stats.at(i);
            if (stat.count30 < kShortCorrMinimum || stat.corr30 < kLeaderMinCorr)
                continue;
            if (stat.alignedMove > best) {
                // The old best becomes the runner-up. An equal move lands in the other branch
                // instead, leaving a margin of 0 and therefore no leader.
                runner = best;
                best = stat.alignedMove;
                bestIndex = i;
            } else {
                runner = std::max(runner, stat.alignedMove);
            }
        }
        // Example: focus 0.20, best 0.50, runner-up 0.30. 0.50 passes 0.25 and 1.2 x 0.20 = 0.24,
        // and the margin of 0.20 passes 0.15. With a runner-up of 0.40 the margin is 0.10 and no
        // one leads.
        if (bestIndex >= 0 && best >= kLeaderMinMove && best >= kLeaderMoveRatio * std::abs(fm)
            && best - runner >= kLeaderMinMargin) {
            fillFrom(read, stats.at(bestIndex), CrossMarketRead::Leader);
            return read;
        }
    }

    if (std::abs(fm) >= kDecoupleMinFocusMove) {
        const PartnerStat* tracked = nullptr;
        for (const PartnerStat& stat : std::as_const(stats)) {
            // Only the partner with the highest long correlation is judged. If it still tracks the
            // focus, another that broke away is not reported.
            if (stat.count120 >= kLongCorrMinimum && (!tracked || stat.corr120 > tracked->corr120))
                tracked = &stat;
        }
        // Example: a focus move of 0.40 with correlations of 0.85 over 120 minutes and 0.10 over
        // 30 gives Decoupled. The count test keeps a short correlation without data from passing
        // as a low one.
        if (tracked && tracked->corr120 >= kDecoupleMinLongCorr && tracked->count30 >= kShortCorrMinimum
            && tracked->corr30 <= kDecoupleMaxShortCorr)
            fillFrom(read, *tracked, CrossMarketRead::Decoupled);
    }
    return read;
}

} // namespace veltrane
