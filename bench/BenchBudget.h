// A benchmark that guards a budget prints it beside the figure and says when it missed:
// over_budget 1 for a cost above its ceiling or a rate under its floor, below_target 1 for
// a speed-up against a peer under its mark. A run's output then tells what missed without
// reading the sources.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace veltrane::bench {

// A cost in milliseconds that must stay at or under budgetMs.
inline void reportBudgetMs(benchmark::State& state, double measuredMs, double budgetMs)
{
    state.counters["budget_ms"] = budgetMs;
    state.counters["over_budget"] = measuredMs > budgetMs ? 1 : 0;
}

// A rate that must reach at least floor; `name` is the budget's counter ("budget_prints_per_s").
inline void reportRateBudget(benchmark::State& state, const char* name, double rate, double floor)
{
    state.counters[name] = floor;
    state.counters["over_budget"] = rate < floor ? 1 : 0;
}

// A speed-up against a peer (their time over ours), printed as `name` with its mark as
// name_target; below_target is 1 once any speed-up of the benchmark misses its mark.
inline void reportTarget(benchmark::State& state, const std::string& name, double ratio, double mark)
{
    state.counters[name] = ratio;
    state.counters[name + "_target"] = mark;
    const auto earlier = state.counters.find("below_target");
    const bool missedBefore = earlier != state.counters.end() && earlier->second.value > 0;
    state.counters["below_target"] = missedBefore || ratio < mark ? 1 : 0;
}

} // namespace veltrane::bench
