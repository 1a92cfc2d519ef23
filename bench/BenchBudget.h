// A benchmark that guards a budget prints it beside the figure and says when it missed:
// over_budget 1 for a cost above its ceiling or a rate under its floor (once any of its
// budgets missed), below_target 1 for a speed-up against a peer under its mark. A run's
// output then tells what missed without reading the sources.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::bench {

// A miss counter (over_budget, below_target) stays 1 once any check of the benchmark missed.
inline void noteMiss(benchmark::State& state, const char* counter, bool missed)
{
    const auto earlier = state.counters.find(counter);
    const bool missedBefore = earlier != state.counters.end() && earlier->second.value > 0;
    state.counters[counter] = missedBefore || missed ? 1 : 0;
}

inline void noteBudget(benchmark::State& state, bool missed)
{
    noteMiss(state, "over_budget", missed);
}

// A cost that must stay at or under its budget, the budget printed as `name`.
inline void reportCostBudget(benchmark::State& state, const char* name, double measured, double budget)
{
    state.counters[name] = budget;
    noteBudget(state, measured > budget);
}

// A cost in milliseconds that must stay at or under budgetMs.
inline void reportBudgetMs(benchmark::State& state, double measuredMs, double budgetMs)
{
    reportCostBudget(state, "budget_ms", measuredMs, budgetMs);
}

// A cost in microseconds (a per-item budget: a book, a call).
inline void reportBudgetUs(benchmark::State& state, double measuredUs, double budgetUs)
{
    reportCostBudget(state, "budget_us", measuredUs, budgetUs);
}

// A cost in nanoseconds.
inline void reportBudgetNs(benchmark::State& state, double measuredNs, double budgetNs)
{
    reportCostBudget(state, "budget_ns", measuredNs, budgetNs);
}

// A cost as a multiple of a reference measured beside it (a bare copy, an empty call).
inline void reportBudgetRatio(benchmark::State& state, double measuredRatio, double budgetRatio)
{
    reportCostBudget(state, "budget_ratio", measuredRatio, budgetRatio);
}

// A rate that must reach at least floor; `name` is the budget's counter ("budget_prints_per_s").
inline void reportRateBudget(benchmark::State& state, const char* name, double rate, double floor)
{
    state.counters[name] = floor;
    noteBudget(state, rate < floor);
}

// Heap allocations per item (a batch, a query) that must stay at or under budget.
inline void reportAllocationBudget(benchmark::State& state, double allocationsPerItem, double budget)
{
    state.counters["budget_allocs"] = budget;
    noteBudget(state, allocationsPerItem > budget);
}

// A path that must not allocate once warm: any heap allocation in the timed loop misses.
inline void reportNoAllocations(benchmark::State& state, long allocations)
{
    reportAllocationBudget(state, double(allocations), 0);
}

// A speed-up against a peer (their time over ours), printed as `name` with its mark as
// name_target; below_target is 1 once any speed-up of the benchmark misses its mark.
inline void reportTarget(benchmark::State& state, const std::string& name, double ratio, double mark)
{
    state.counters[name] = ratio;
    state.counters[name + "_target"] = mark;
    noteMiss(state, "below_target", ratio < mark);
}

// The wall clock over the part of a benchmark its budget is about: started and stopped
// around each timed section where the loop pauses for its setup, or once around the whole
// loop, then divided by the iterations or by the items they handled.
class BudgetClock {
public:
    // Keeping every section's time is for a percentile budget; it allocates as it goes.
    explicit BudgetClock(bool keepSections = false)
        : m_keepSections(keepSections)
    {
    }
    void start() { m_started = std::chrono::steady_clock::now(); }
    void stop()
    {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_started).count();
        m_totalMs += ms;
        m_slowestMs = std::max(m_slowestMs, ms);
        if (m_keepSections)
            m_sections.push_back(ms);
    }
    double totalMs() const { return m_totalMs; }
    // The longest single section, for a budget no turn or frame may go over.
    double slowestMs() const { return m_slowestMs; }
    double meanMs(double count) const { return count > 0 ? m_totalMs / count : 0.0; }
    double meanUs(double count) const { return meanMs(count) * 1e3; }
    double meanNs(double count) const { return meanMs(count) * 1e6; }
    // Items a second over the sections timed.
    double rate(double items) const { return m_totalMs > 0 ? items * 1e3 / m_totalMs : 0.0; }
    // The section time that `fraction` of the kept sections stay at or under (0.95 for a p95).
    double percentileMs(double fraction)
    {
        if (m_sections.empty())
            return 0.0;
        const auto rank = std::size_t(std::ceil(fraction * double(m_sections.size()))) - 1;
        const auto at = m_sections.begin() + std::ptrdiff_t(std::min(rank, m_sections.size() - 1));
        std::nth_element(m_sections.begin(), at, m_sections.end());
        return *at;
    }

private:
    bool m_keepSections = false;
    std::vector<double> m_sections;
    std::chrono::steady_clock::time_point m_started{};
    double m_totalMs = 0.0;
    double m_slowestMs = 0.0;
};

// The mean wall time of `count` runs of `run`: a reference measured beside a benchmark's
// own loop (a bare copy, an empty call) or the other half of a shared budget.
template <typename Run>
double meanMsOf(int64_t count, Run&& run)
{
    BudgetClock clock;
    clock.start();
    for (int64_t i = 0; i < count; ++i)
        run();
    clock.stop();
    return clock.meanMs(double(count));
}

} // namespace veltrane::bench
