// Studies registered for the alert tests: one with three output series (the last one NaN
// at the last bar), one that never gives any and one that gives the tick it was computed on.
#pragma once

#include "studies/StudyRegistry.h"

#include <cmath>
#include <memory>

namespace veltrane::test {

// Supplies studies with predictable results, so that tests can tell which series, bar and context
// value an alert output came from. Registration hands the global study registry one factory per
// study; the code under test then finds a study by its type id and calls compute, which fills the
// output with named series. The ids share the prefix "test.alert.", by which tests separate these
// studies from the others in the registry.
inline constexpr char kTripleStudyId[] = "test.alert.triple";
inline constexpr char kTripleStudyTitle[] = "Alert Triple";
inline constexpr char kSilentStudyId[] = "test.alert.silent";
inline constexpr char kTickStudyId[] = "test.alert.tick";

// "close": the close; "range": high − low; "gap": NaN on the last bar, the close before.
class AlertTripleStudy : public studies::Study {
public:
    std::string typeId() const override { return kTripleStudyId; }
    std::string displayName() const override { return kTripleStudyTitle; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        const uint64_t n = studies::barCount(context);
        studies::Subgraph close{"close"}, range{"range"}, gap{"gap"};
        for (uint64_t i = 0; i < n; ++i) {
            const studies::Bar& bar = context.bars[i];
            // Adding the session hour makes the context visible in the result: with a close of
            // 5300 and hour 22 the series gives 5322, so a caller that loses the hour is noticed.
            close.values.push_back(bar.close + context.sessionHour);
            range.values.push_back(bar.high - bar.low);
            // Earlier bars stay defined on purpose: a reader that falls back to the previous bar
            // would return a number instead of reporting the value as undefined.
            gap.values.push_back(i + 1 == n ? std::nan("") : bar.close);
        }
        out.subgraphs = {close, range, gap};
    }
};

class AlertSilentStudy : public studies::Study {
public:
    std::string typeId() const override { return kSilentStudyId; }
    std::string displayName() const override { return "Alert Silent"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    // Clearing leaves the output without series, which stands for a study that has nothing an
    // alert could watch.
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

class AlertTickStudy : public studies::Study {
public:
    std::string typeId() const override { return kTickStudyId; }
    std::string displayName() const override { return "Alert Tick"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        studies::Subgraph tick{"tick"};
        // One value per bar, so the series is as long as the bars and its last value is the tick
        // size given in the context.
        tick.values.assign(studies::barCount(context), context.tickSize);
        out.subgraphs = {tick};
    }
};

// Tests call this at their start in whatever order they run; repeated calls change nothing.
inline void registerAlertTestStudies()
{
    // The static initialiser runs once per process, and a static in an inline function is shared
    // by the source files that include it, so each id is registered a single time.
    static const bool registered = [] {
        auto& registry = studies::StudyRegistry::instance();
        registry.registerStudy({kTripleStudyId, kTripleStudyTitle, "Test", [] { return std::make_unique<AlertTripleStudy>(); }, false},
                               false);
        registry.registerStudy({kSilentStudyId, "Alert Silent", "Test", [] { return std::make_unique<AlertSilentStudy>(); }, false},
                               false);
        registry.registerStudy({kTickStudyId, "Alert Tick", "Test", [] { return std::make_unique<AlertTickStudy>(); }, false},
                               false);
        return true;
    }();
    (void)registered;
}

} // namespace veltrane::test
