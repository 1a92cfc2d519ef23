/*
 * Checks the list of alertable study outputs and the resolver that reads one of them for an alert,
 * printing results to a stream and returning the number of failures. Expected values come from
 * computing each registered study directly on the same bars and taking the last value of each
 * series. The run first compares the list with the registry, then tests one real output and
 * several that must be refused, and finally sweeps every output over full bars and bars with side
 * volume removed. Two tallies are kept, one in the checker and one in the sweep, and the sweep's
 * enters the result as a single check.
 */
#include "alerts/AlertStudySelfTest.h"

#include "alerts/AlertableStudyOutputs.h"
#include "studies/StudyRegistry.h"

#include <cmath>
#include <memory>

namespace veltrane {
namespace {

constexpr int kStudyGapHoleStride = 5;
constexpr double kStudyMatchTolerance = 1e-9;
constexpr int kOutOfRangeOutput = 9999;

// Prints and tallies check results. The stream is borrowed: it must stay open while this object is
// used and is not closed here.
class StudyTestChecks {
public:
    explicit StudyTestChecks(std::FILE* out) : out_(out) {}

    bool check(bool passed, const char* text)
    {
        std::fprintf(out_, "ALERTSTUDYTEST %s: %s\n", passed ? "ok" : "FAIL", text);
        if (!passed)
            ++failures_;
        return passed;
    }
    // Adds to the tally without printing, for a check whose caller prints its own line with the
    // numbers.
    void count(bool passed)
    {
        if (!passed)
            ++failures_;
    }
    int failures() const { return failures_; }

private:
    std::FILE* out_;
    int failures_ = 0;
};

studies::StudyOutput computeAlertStudy(studies::Study& study, const std::vector<studies::Bar>& bars)
{
    studies::StudyOutput output;
    study.compute(alertStudyContext(bars, 0), 0, output);
    return output;
}

// An empty series gives NaN, so callers testing with isfinite treat it like a series that is
// undefined at the last bar. `series` must be a valid index.
double lastValueOf(const studies::StudyOutput& output, size_t series)
{
    const std::vector<double>& values = output.subgraphs[series].values;
    return values.empty() ? std::nan("") : values.back();
}

// Adds to `*studies` without resetting it, so the caller must start it at 0. Studies that cannot
// be created or that produce no series are not counted.
bool coversEveryOutput(const std::vector<AlertableStudyOutput>& listed, const std::vector<studies::Bar>& bars,
                       int* studies)
{
    const studies::StudyRegistry& registry = studies::StudyRegistry::instance();
    size_t series = 0;
    bool everyMatched = true;
    for (const studies::StudyRegistry::Entry& entry : registry.entries()) {
        const std::unique_ptr<studies::Study> study = registry.create(entry.id);
        if (!study)
            continue;
        const studies::StudyOutput output = computeAlertStudy(*study, bars);
        if (output.subgraphs.empty())
            continue;
        ++*studies;
        const QString id = QString::fromStdString(entry.id);
        for (size_t i = 0; i < output.subgraphs.size(); ++i) {
            ++series;
            bool matched = false;
            for (const AlertableStudyOutput& record : listed)
                matched = matched || (record.typeId == id && record.outputIndex == int(i));
            everyMatched = everyMatched && matched;
        }
    }
    // Matching alone would miss surplus records, so the totals must agree too: with 6 computed
    // series and 7 listed records, every series can match and the check still fails.
    return everyMatched && series == listed.size();
}

// The first of "rsi", "sma", "ema" whose first series ends in a finite value.
const char* chooseRealOutput(const std::vector<studies::Bar>& bars, double* expected)
{
    *expected = 0.0;
    for (const char* id : {"rsi", "sma", "ema"}) {
        const std::unique_ptr<studies::Study> study = studies::StudyRegistry::instance().create(id);
        if (!study)
            continue;
        const studies::StudyOutput output = computeAlertStudy(*study, bars);
        if (output.subgraphs.empty())
            continue;
        const double last = lastValueOf(output, 0);
        // A study still undefined at the last bar offers nothing to compare, so the next id is
        // tried.
        if (std::isfinite(last)) {
            *expected = last;
            return id;
        }
    }
    // With no usable study the caller gets a null id and an expected value of 0, and must test for
    // null before building a string.
    return nullptr;
}

bool refused(const std::vector<studies::Bar>& bars, const char* id, int index)
{
    // Starts as true so that a resolver which never writes the flag does not pass for a refusal.
    // The value must be exactly 0 as well.
    bool ok = true;
    const double value = resolveStudyOutput(bars, QString::fromLatin1(id), index, &ok, 0);
    return !ok && value == 0.0;
}

// Takes the bars by value, so the caller's set is unchanged. Zeroes every stride-th bar from
// `first`: 4 and 5 clear bars 4, 9, 14 and so on. `stride` must be above 0 or the loop would not
// advance.
std::vector<studies::Bar> withoutSideVolume(std::vector<studies::Bar> bars, size_t first, size_t stride)
{
    for (size_t k = first; k < bars.size(); k += stride) {
        bars[k].buyVolume = 0.0;
        bars[k].sellVolume = 0.0;
    }
    return bars;
}

} // namespace

// Adds to the counters in `sweep` instead of resetting them, so one struct can total several bar
// sets. Only failures are printed, tagged with `setName`.
void sweepStudyOutputGaps(const std::vector<studies::Bar>& bars, const char* setName, StudyGapSweep& sweep,
                          std::FILE* out)
{
    const studies::StudyRegistry& registry = studies::StudyRegistry::instance();
    for (const studies::StudyRegistry::Entry& entry : registry.entries()) {
        const std::unique_ptr<studies::Study> study = registry.create(entry.id);
        if (!study)
            continue;
        const studies::StudyOutput output = computeAlertStudy(*study, bars);
        const QString id = QString::fromStdString(entry.id);
        for (size_t i = 0; i < output.subgraphs.size(); ++i) {
            const double last = lastValueOf(output, i);
            ++sweep.swept;
            bool ok = true;
            const double resolved = resolveStudyOutput(bars, id, int(i), &ok, 0);
            bool passed = false;
            // An undefined last value must be refused with 0. If the resolver fell back to an
            // earlier finite value, this branch would catch it.
            if (!std::isfinite(last)) {
                ++sweep.undefined;
                passed = !ok && resolved == 0.0;
            } else {
                // Exact equality is intended here, with no tolerance: the resolver has to return
                // the very value that the direct computation left at the last bar.
                passed = ok && resolved == last;
            }
            if (passed)
                continue;
            ++sweep.failures;
            std::fprintf(out, "ALERTSTUDYTEST gap FAIL [%s] %s#%zu last=%f got=%f ok=%d\n", setName, entry.id.c_str(), i,
                         last, resolved, ok ? 1 : 0);
        }
    }
}

int runAlertStudySelfTest(std::FILE* out)
{
    StudyTestChecks checks(out);
    const std::vector<studies::Bar> full = alertSelfTestBars();
    const std::vector<AlertableStudyOutput> listed = alertableStudyOutputs();

    int studies = 0;
    const bool covered = coversEveryOutput(listed, full, &studies);
    std::fprintf(out, "ALERTSTUDYTEST: %d studies, %zu alertable outputs\n", studies, listed.size());
    checks.check(!listed.empty(), "enumeration non-empty");
    checks.check(covered, "covers every study output with >=1 subgraph");

    double expected = 0.0;
    const char* chosen = chooseRealOutput(full, &expected);
    // Starts as false, so when no study could be chosen the match counts as a failure and is not
    // skipped.
    bool ok = false;
    const double resolved = chosen ? resolveStudyOutput(full, QString::fromLatin1(chosen), 0, &ok, 0) : 0.0;
    const bool matched = chosen && ok && std::abs(resolved - expected) < kStudyMatchTolerance;
    checks.count(matched);
    std::fprintf(out, "ALERTSTUDYTEST %s: real-output match [%s] expected=%.10f resolved=%.10f\n", matched ? "ok" : "FAIL",
                 chosen ? chosen : "none", expected, resolved);

    checks.check(refused(full, "__nope__", 0), "unknown typeId -> ok=false");
    checks.check(refused(full, "rsi", kOutOfRangeOutput), "out-of-range output -> ok=false");
    // The full set must hold at least two bars for this range to be valid.
    const std::vector<studies::Bar> warmUp(full.begin(), full.begin() + 2);
    checks.check(refused(warmUp, "rsi", 0), "warmup (insufficient bars) -> ok=false");

    StudyGapSweep sweep;
    sweepStudyOutputGaps(full, "full", sweep, out);
    // Clears bars 4, 9, 14 and so on, which puts gaps inside the series.
    sweepStudyOutputGaps(withoutSideVolume(full, kStudyGapHoleStride - 1, kStudyGapHoleStride), "holes", sweep, out);
    // Starting at the last index with stride 1 clears just the final bar, the one the resolver
    // must read.
    sweepStudyOutputGaps(withoutSideVolume(full, full.size() - 1, 1), "tail", sweep, out);
    std::fprintf(out, "ALERTSTUDYTEST: gap sweep %d outputs, %d undefined at the last bar\n", sweep.swept,
                 sweep.undefined);
    checks.check(sweep.failures == 0, "resolver reads the last bar, never an older value");
    // Guards the sweep itself: if no output were undefined at the last bar, the refusal branch
    // would never have run and the check above would prove less.
    checks.check(sweep.undefined > 0, "sweep reaches a line undefined at the last bar");

    std::fprintf(out, "ALERTSTUDYTEST: %d failure(s)\n", checks.failures());
    std::fflush(out);
    // 0 means that every check passed. However many outputs fail in the sweep, they add 1 here.
    return checks.failures();
}

int runAlertStudySelfTest()
{
    return runAlertStudySelfTest(stdout);
}

} // namespace veltrane
