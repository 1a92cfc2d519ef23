/*
 * Each step takes one bar through the three candidates in a fixed order: rails and signals, then
 * the paper trades, then the scores whose blend becomes the chosen length. Rails, remembered
 * directions, open trades and grades live in the candidates between calls, so bars must arrive one
 * by one in rising order. The pick and its two flags are rewritten at each step, and publish
 * copies them out, so the panel shows the latest step.
 */
#include "studies/TrendAutoOptimizer.h"

#include "studies/TrendArchitectKernels.h"

#include <algorithm>
#include <cmath>

namespace veltrane::studies {

namespace {

constexpr double kOptimizerFastRailMultiplier = 0.2;
constexpr double kOptimizerSlowRailMultiplier = 0.5;
// A trade opened at bar 100 can be graded on bars 101 to 107; at bar 107 the difference reaches 7
// and the trade closes.
constexpr int32_t kOptimizerMaxTradeBars = 7;
constexpr int32_t kOptimizerTopGrade = 3;

} // namespace

// With a base of 40 and a spread of 50 the outer lengths are 20 and 60 before lengthInFives. The
// pick starts at the base, so publish has a usable length before the first step.
TrendAutoOptimizer::TrendAutoOptimizer(const Settings& settings) : settings_(settings)
{
    const double share = settings.spread / 100.0;
    candidates_[0].length = lengthInFives((1.0 - share) * settings.scaledBase);
    candidates_[1].length = settings.scaledBase;
    candidates_[2].length = lengthInFives((1.0 + share) * settings.scaledBase);
    chosen_ = settings.scaledBase;
}

int32_t TrendAutoOptimizer::step(size_t k, const Bar* bars, const double* closesNewestFirst, double atr)
{
    // Reset before the early return, so a disabled optimizer or bar 0 reports the plain base and
    // no leftover flags.
    chosen_ = settings_.scaledBase;
    active_ = false;
    scored_ = false;
    if (!settings_.enabled || k == 0)
        return chosen_;

    // Both rails wait for the longer of the two lengths: with 10 and 20 they start at bar 20.
    const bool due = k >= size_t(settings_.fastRailLength) && k >= size_t(settings_.slowRailLength);
    for (Candidate& candidate : candidates_)
        stepRails(candidate, k, bars, closesNewestFirst, due);
    // Grading reads the signals that stepRails has just set for this same bar, so this loop must
    // come second.
    for (Candidate& candidate : candidates_)
        gradeTrade(candidate, k, bars[k], atr);

    double total = 0;
    for (Candidate& candidate : candidates_) {
        candidate.score = recencyWeightedMean(candidate.grades.data(), candidate.gradeCount);
        // Cubing the score favours quality over quantity: ten grades with score 2 weigh 80, ten
        // with score 1 weigh 10.
        candidate.weight = std::max(std::pow(candidate.score, 3) * double(candidate.gradeCount), 0.0);
        total += candidate.weight;
    }
    scored_ = true;
    // Without any weight the base stays chosen, with scored_ set but active_ off.
    if (total > 0) {
        // Lengths 20, 40 and 60 with weights 0, 10 and 80 give 5200 / 90 = 57.8, rounded to 58.
        const double blended = (double(settings_.scaledBase) * candidates_[1].weight
                                + double(candidates_[0].length) * candidates_[0].weight
                                + double(candidates_[2].length) * candidates_[2].weight)
            / total;
        chosen_ = int32_t(std::lround(blended));
        active_ = true;
    }
    return chosen_;
}

void TrendAutoOptimizer::stepRails(Candidate& candidate, size_t k, const Bar* bars, const double* closesNewestFirst,
                                   bool due) const
{
    candidate.bullSignal = false;
    candidate.bearSignal = false;
    if (!due || k + 1 < size_t(candidate.length)) {
        // Remembering the bear pair means that a first reading of two bull rails counts as a
        // signal, while a first reading of two bear rails does not.
        candidate.rememberedFast = 1;
        candidate.rememberedSlow = 1;
        return;
    }
    const size_t m = std::min(k + 1, size_t(candidate.length));
    double price = closesNewestFirst[0];
    // A quartic has five coefficients, so fewer than five closes cannot fix it; then, or when the
    // fit fails, the raw close drives the rails.
    if (m >= 5) {
        double fitted = 0;
        if (quarticFitLast(closesNewestFirst, m, fitted))
            price = fitted;
    }
    const int32_t fast = railStep(candidate.fast, price, meanTrueRange(bars, k, settings_.fastRailLength),
                                  kOptimizerFastRailMultiplier)
                             .direction;
    const int32_t slow = railStep(candidate.slow, price, meanTrueRange(bars, k, settings_.slowRailLength),
                                  kOptimizerSlowRailMultiplier)
                             .direction;
    // Direction -1 is the bull side. Moving from (-1, 1) to (-1, -1) signals once; staying at (-1,
    // -1) does not signal again.
    const bool wasBull = candidate.rememberedFast == -1 && candidate.rememberedSlow == -1;
    const bool wasBear = candidate.rememberedFast == 1 && candidate.rememberedSlow == 1;
    candidate.bullSignal = fast == -1 && slow == -1 && !wasBull;
    candidate.bearSignal = fast == 1 && slow == 1 && !wasBear;
    candidate.rememberedFast = fast;
    candidate.rememberedSlow = slow;
}

void TrendAutoOptimizer::gradeTrade(Candidate& candidate, size_t k, const Bar& bar, double atr)
{
    const bool signal = candidate.bullSignal || candidate.bearSignal;
    TestTrade& trade = candidate.trade;
    // The open trade is graded before a new one may start, so an entry bar's own high and low
    // never count towards its trade.
    if (trade.entryPrice != 0) {
        const double excursion = trade.side == 1 ? bar.high - trade.entryPrice : trade.entryPrice - bar.low;
        // Thresholds use the ATR at entry. A long from 100 with ATR 2 whose bar reaches 103 has
        // run 1.5 ATR and gets grade 2; max keeps an earlier, better grade.
        if (excursion >= 2.5 * trade.entryAtr)
            trade.grade = kOptimizerTopGrade;
        else if (excursion >= 1.5 * trade.entryAtr)
            trade.grade = std::max(trade.grade, 2);
        else if (excursion >= 0.75 * trade.entryAtr)
            trade.grade = std::max(trade.grade, 1);
        const bool stays = trade.grade < kOptimizerTopGrade && int64_t(k) - trade.entryBar < kOptimizerMaxTradeBars && !signal;
        if (!stays) {
            keepGrade(candidate, trade.grade);
            trade = TestTrade{};
        }
    }
    // A signal has already closed any open trade above, so a reversal exits and re-enters at the
    // same bar's close.
    if (signal && trade.entryPrice == 0)
        trade = TestTrade{bar.close, atr, candidate.bullSignal ? 1 : -1, int32_t(k), 0};
}

void TrendAutoOptimizer::keepGrade(Candidate& candidate, int32_t grade)
{
    // Grades run from oldest to newest. A full history drops its front entry, which frees the last
    // slot for the new grade.
    if (candidate.gradeCount == kGradeHistory) {
        std::move(candidate.grades.begin() + 1, candidate.grades.end(), candidate.grades.begin());
        --candidate.gradeCount;
    }
    candidate.grades[candidate.gradeCount++] = grade;
}

void TrendAutoOptimizer::publish(TrendPanelState& state) const
{
    state.testLengthLow = candidates_[0].length;
    state.scaledBase = settings_.scaledBase;
    state.testLengthHigh = candidates_[2].length;
    state.chosenLength = chosen_;
    state.optimizerActive = active_;
    // Scores from an earlier bar stay in the candidates after an early return, so they read as 0
    // unless the last step scored; the grade counts below follow the same rule.
    const auto pick = [this](size_t i, auto Candidate::*field) { return scored_ ? candidates_[i].*field : 0; };
    state.scoreShort = pick(0, &Candidate::score);
    state.scoreMid = pick(1, &Candidate::score);
    state.scoreLong = pick(2, &Candidate::score);
    state.weightShort = pick(0, &Candidate::weight);
    state.weightMid = pick(1, &Candidate::weight);
    state.weightLong = pick(2, &Candidate::weight);
    state.gradedShort = scored_ ? int32_t(candidates_[0].gradeCount) : 0;
    state.gradedMid = scored_ ? int32_t(candidates_[1].gradeCount) : 0;
    state.gradedLong = scored_ ? int32_t(candidates_[2].gradeCount) : 0;
}

} // namespace veltrane::studies
