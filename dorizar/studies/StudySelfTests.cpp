/*
 * Runs the study engine over synthetic bars, prints a verdict per check and reports failures
 * through the return value. runStudySelfTest range-checks a table of studies, then runs the
 * climaxrsi and bar-reader checks and calls the parity and context tests. runStudyParityTest
 * compares two ways of computing the same list of studies. runStudyMembersTest, which
 * runStudySelfTest does not call, checks when a study's members become ready on each of those
 * ways. The bars come from a seeded generator, so the number and order of draws are part of the
 * test data.
 */
#include "studies/StudySelfTests.h"

#include "studies/ChartStudyList.h"
#include "services/SaveFileCommit.h"
#include "studies/StudyContextSelfTest.h"
#include "studies/StudyEngine.h"
#include "studies/StudyRegistry.h"
#include "studies/VolumeStudies.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <numbers>
#include <random>

namespace veltrane::studies {

// One generator and one normal distribution (the polar method keeps its spare draw), as the
// bars and the later draws must come from the same sequence.
struct SelfTestRandom {
    // The fixed seed repeats the same draws on every run. The standard leaves the algorithm of
    // normal_distribution open, so another standard library may give other bars; the checks
    // therefore compare against rules and computed references, not stored prices.
    std::mt19937 engine{20240817u};
    std::normal_distribution<double> normal{0.0, 1.0};

    double draw() { return normal(engine); }
};

namespace {

constexpr size_t kSelfTestBars = 300;
constexpr size_t kSineBars = 900;
constexpr int64_t kSelfTestStart = 1700000000;
constexpr double kSelfTestRangeTolerance = 1e-6;
// Also the index of the first RSI value: bars 0 to 29 have none, bar 30 has the first.
constexpr size_t kSelfTestClimaxPeriod = 30;

// The limits `low` and `high` are read only when `bounded` is set; otherwise any finite value
// passes.
struct SelfTestRange {
    const char* typeId;
    bool bounded;
    double low;
    double high;
};

// Each id must be in the registry: one that create doesn't know counts as a failure, not as
// skipped.
constexpr SelfTestRange kSelfTestRanges[] = {
    {"volume", false, 0, 0}, {"obv", false, 0, 0},     {"mfi", true, 0, 100},        {"cci", false, 0, 0},
    {"willr", true, -100, 0}, {"donchian", false, 0, 0}, {"adx", true, 0, 100},       {"supertrend", false, 0, 0},
    {"psar", false, 0, 0},   {"climaxrsi", true, 0, 100},
};

// Volume is at least 500, so no bar is untraded. Buys take 55%, so every bar has a positive delta:
// z4 = -1 gives volume 1300, buys 715 and sells 585.
void selfTestFillVolume(Bar& bar, double z4)
{
    bar.volume = 500 + 800 * std::abs(z4);
    bar.buyVolume = 0.55 * bar.volume;
    bar.sellVolume = 0.45 * bar.volume;
    bar.flag = 0;
}

const char* selfTestPassText(bool pass)
{
    return pass ? "PASS" : "FAIL";
}

// The reference: Wilder RSI(30) of the running sum of buy minus sell volume.
std::vector<double> selfTestCvdRsi(const std::vector<Bar>& bars)
{
    const size_t n = bars.size();
    // Entries stay NaN until the warm-up is over, so 30 bars or fewer give a line of NaN only.
    std::vector<double> rsi(n, std::nan(""));
    std::vector<double> cd(n);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += bars[i].buyVolume - bars[i].sellVolume;
        cd[i] = sum;
    }
    // A zero average loss is handled first to avoid dividing by it: no movement at all reads 50,
    // gains alone read 100. Otherwise a gain of 3 and a loss of 1 give 100 - 100 / 4 = 75.
    const auto value = [](double gain, double loss) {
        if (loss == 0)
            return gain == 0 ? 50.0 : 100.0;
        return 100 - 100 / (1 + gain / loss);
    };
    double gain = 0;
    double loss = 0;
    for (size_t i = 1; i < n; ++i) {
        const double change = cd[i] - cd[i - 1];
        const double up = change > 0 ? change : 0;
        const double down = change < 0 ? -change : 0;
        // During the warm-up `gain` and `loss` are plain sums; at bar 30 the 30 changes are
        // averaged, and from then on both hold averages.
        if (i <= kSelfTestClimaxPeriod) {
            gain += up;
            loss += down;
            if (i == kSelfTestClimaxPeriod) {
                gain /= double(kSelfTestClimaxPeriod);
                loss /= double(kSelfTestClimaxPeriod);
                rsi[i] = value(gain, loss);
            }
            continue;
        }
        // Wilder's smoothing, the same as (29 * gain + up) / 30: an average of 3 and a new rise of
        // 6 give 3.1.
        gain += (up - gain) / double(kSelfTestClimaxPeriod);
        loss += (down - loss) / double(kSelfTestClimaxPeriod);
        rsi[i] = value(gain, loss);
    }
    return rsi;
}

// Passes when every value is NaN or within `tolerance` of the reference, NaN at the same places.
bool selfTestMatches(const std::vector<double>& line, const std::vector<double>& reference, double tolerance)
{
    if (line.size() != reference.size())
        return false;
    for (size_t i = 0; i < line.size(); ++i) {
        // A comparison with NaN is false, so a NaN on one side only would slip past the tolerance
        // test below.
        if (std::isnan(line[i]) != std::isnan(reference[i]))
            return false;
        if (!std::isnan(line[i]) && std::abs(line[i] - reference[i]) > tolerance)
            return false;
    }
    return true;
}

// True for an empty vector as well, so the caller checks the length first.
bool selfTestAllNaN(const std::vector<double>& values)
{
    for (double v : values) {
        if (!std::isnan(v))
            return false;
    }
    return true;
}

// Takes the generator that made `walk`, so the shares drawn here continue its sequence; an extra
// draw before this call changes the split. Returns the number of failed checks.
int runClimaxRsiChecks(const std::vector<Bar>& walk, SelfTestRandom& random)
{
    std::vector<Bar> split = walk;
    std::uniform_real_distribution<double> share(0.3, 0.7);
    for (Bar& bar : split) {
        // The walk's own fixed split only ever raises the cumulative delta, which would pin the
        // RSI at 100. A share between 0.3 and 0.7 gives deltas of both signs.
        bar.buyVolume = share(random.engine) * bar.volume;
        bar.sellVolume = bar.volume - bar.buyVolume;
    }
    int failures = 0;
    const auto report = [&](bool ok, const char* text) {
        std::printf("STUDYTEST climaxrsi %s: %s\n", ok ? "ok" : "FAIL", text);
        failures += ok ? 0 : 1;
    };

    const std::vector<double> line = climaxRsiLine(split);
    report(line.size() == kSelfTestBars && selfTestMatches(line, selfTestCvdRsi(split), 1e-9),
           "matches the engine's Wilder RSI(30) of the cumulative delta, bar for bar");
    // Two lines stuck at the same constant would match as well, so at least one value must lie
    // clearly between the extremes.
    bool inside = false;
    for (double v : line)
        inside = inside || (v > 1 && v < 99);
    report(inside, "the parity series is not degenerate (values strictly inside 0..100)");

    std::vector<Bar> flat = walk;
    // Equal halves make every delta zero, so the average gain and loss are both zero and the 50
    // rule applies.
    for (Bar& bar : flat)
        bar.buyVolume = bar.sellVolume = 0.5 * bar.volume;
    const std::vector<double> flatLine = climaxRsiLine(flat);
    // The length is tested first because the next two terms index the line; they pin the first
    // value to bar 30 exactly.
    bool fifty = flatLine.size() > kSelfTestClimaxPeriod && std::isnan(flatLine[kSelfTestClimaxPeriod - 1])
        && !std::isnan(flatLine[kSelfTestClimaxPeriod]);
    for (size_t i = kSelfTestClimaxPeriod; fifty && i < flatLine.size(); ++i)
        fifty = std::abs(flatLine[i] - 50) <= 1e-12;
    report(fifty, "a flat cumulative delta reads 50, not the deepest buy tier");

    std::vector<Bar> gap = split;
    // Bar 200 is far past the warm-up, so a NaN there can only come from the missing split. Its
    // volume is left in place, which makes it a traded bar.
    gap[200].buyVolume = gap[200].sellVolume = 0;
    const std::vector<double> gapLine = climaxRsiLine(gap);
    report(gapLine.size() == kSelfTestBars && std::isnan(gapLine[200]) && !std::isnan(gapLine[199])
               && !std::isnan(gapLine[201]),
           "a traded bar with no split is a gap, and the line resumes after it");

    std::vector<Bar> none = walk;
    for (Bar& bar : none)
        bar.buyVolume = bar.sellVolume = 0;
    const std::vector<double> noneLine = climaxRsiLine(none);
    // The length test matters here, as an empty line would pass the all-NaN test too.
    report(noneLine.size() == kSelfTestBars && selfTestAllNaN(noneLine),
           "no split anywhere draws nothing (no RSI of invented zeroes)");
    return failures;
}

// Levels are compared by count alone; subgraphs are compared by name and by both value arrays, in
// order.
bool sameSelfTestOutputs(const StudyOutput& a, const StudyOutput& b)
{
    if (a.subgraphs.size() != b.subgraphs.size() || a.levels.size() != b.levels.size() || a.ownPane != b.ownPane
        || a.fixedRange != b.fixedRange)
        return false;
    for (size_t i = 0; i < a.subgraphs.size(); ++i) {
        const Subgraph& x = a.subgraphs[i];
        const Subgraph& y = b.subgraphs[i];
        if (x.name != y.name || !sameSelfTestValues(x.values, y.values) || !sameSelfTestValues(x.values2, y.values2))
            return false;
    }
    return true;
}

// The list's ids are unsigned and the results' ids signed, hence the cast. Null when the study has
// no result, which the parity test counts as a failure.
const StudyResult* findSelfTestResult(const std::vector<StudyResult>& results, quint64 id)
{
    for (const StudyResult& result : results) {
        if (result.id == int64_t(id))
            return &result;
    }
    return nullptr;
}

// Text beyond 255 characters is cut off, not overrun. The format reaches snprintf as a variable,
// so the caller must match the arguments to it.
std::string formatSelfTestLine(const char* format, auto... args)
{
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

} // namespace

// Each bar opens at the previous close, starting from 5300, and bars are 60 seconds apart. With a
// generator passed in, the caller can go on drawing from the same sequence; without one, a fresh
// generator gives the same walk each time.
std::vector<Bar> randomWalkTestBars(int64_t startTime, SelfTestRandom* generator)
{
    SelfTestRandom local;
    SelfTestRandom& random = generator != nullptr ? *generator : local;
    std::vector<Bar> bars(kSelfTestBars);
    double previousClose = 5300;
    for (size_t j = 0; j < kSelfTestBars; ++j) {
        // Four draws per bar, each in its own statement to fix their order; drawing them inside
        // one expression could leave the order to the compiler.
        const double z1 = random.draw();
        const double z2 = random.draw();
        const double z3 = random.draw();
        const double z4 = random.draw();
        Bar& bar = bars[j];
        bar.time = startTime + int64_t(j) * 60;
        bar.open = previousClose;
        bar.close = bar.open + 2 * z1;
        bar.altClose = bar.close;
        // The wicks only extend outwards, so high and low always enclose the body: open 5300, z1 =
        // 1 and z2 = -1 give close 5302 and high 5303.5.
        bar.high = std::max(bar.open, bar.close) + 1.5 * std::abs(z2);
        bar.low = std::min(bar.open, bar.close) - 1.5 * std::abs(z3);
        selfTestFillVolume(bar, z4);
        previousClose = bar.close;
    }
    return bars;
}

std::vector<Bar> sineWaveTestBars()
{
    SelfTestRandom random;
    std::vector<Bar> bars(kSineBars);
    // A wave of 60 bars and 40 points either way, so the 900 bars hold 15 full cycles; bar 15 is
    // at the first crest, 5340.
    const auto base = [](size_t j) { return 5300 + 40 * std::sin(2 * std::numbers::pi * double(j) / 60); };
    for (size_t j = 0; j < kSineBars; ++j) {
        const double z1 = random.draw();
        const double z2 = random.draw();
        const double z3 = random.draw();
        const double z4 = random.draw();
        Bar& bar = bars[j];
        bar.time = kSelfTestStart + 300 * int64_t(j);
        bar.open = base(j) - 1;
        bar.close = base(j) + 0.5 * z1;
        bar.altClose = bar.close;
        // The extra 0.25 keeps the high above and the low below the body even when the draw is
        // zero.
        bar.high = std::max(bar.open, bar.close) + 0.5 * std::abs(z2) + 0.25;
        bar.low = std::min(bar.open, bar.close) - 0.5 * std::abs(z3) - 0.25;
        selfTestFillVolume(bar, z4);
    }
    return bars;
}

// The context points into `bars` without copying, so the vector must outlive it and must not be
// resized meanwhile.
StudyContext selfTestContext(const std::vector<Bar>& bars)
{
    return {.bars = bars.data(),
            .count = bars.size(),
            .tickSize = 0.25,
            .lastBarClosed = true,
            .sessionHour = 0,
            .barSeconds = 0,
            .derived = nullptr};
}

// Builds the study directly instead of through the registry, so it fills the defaults itself, as
// create would. An output without subgraphs gives an empty line, which fails the callers' length
// tests.
std::vector<double> climaxRsiLine(const std::vector<Bar>& bars)
{
    ClimaxRsiStudy study;
    study.fillDefaults();
    StudyOutput out;
    study.compute(selfTestContext(bars), 0, out);
    return out.subgraphs.empty() ? std::vector<double>{} : out.subgraphs.front().values;
}

// Exact equality, unlike selfTestMatches: both sides come from the same study code on the same
// bars, so no rounding difference is allowed. NaN is matched by position, as it never equals
// itself.
bool sameSelfTestValues(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) != std::isnan(b[i]))
            return false;
        if (!std::isnan(a[i]) && a[i] != b[i])
            return false;
    }
    return true;
}

// The relative name resolves against the working directory. QSaveFile holds the text in a
// temporary file until the commit; if it can't be opened, the function returns silently, and the
// callers have printed their verdict by then.
void writeSelfTestVerdict(const char* fileName, const std::string& line)
{
    QSaveFile file(QString::fromLatin1(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(line.data(), qint64(line.size()));
    file.write("\n", 1);
    commitSaveFile(file, "writeSelfTestVerdict");
}

// Checks which slot the reader takes each price from, with the flag on and off. A null reader
// fails the check.
bool displayedSeriesHolds(DisplayedBarReader reader)
{
    if (reader == nullptr)
        return false;
    // Every slot its own value, so a price read from the wrong slot shows.
    constexpr double kSlots[13] = {1700000000, 101, 104, 99, 102, 202, 201, 204, 199, 900, 500, 400, 3};
    // With the flag set, open, high and low come from slots 6 to 8 and the close from slot 5;
    // without it, all four come from slots 1 to 4.
    const Bar plain = reader(kSlots, true);
    const Bar smoothed = reader(kSlots, false);
    double noPlainLow[13];
    std::copy(std::begin(kSlots), std::end(kSlots), noPlainLow);
    // A zero plain low must fall back to slot 3 (99) on its own, while the high still comes from
    // slot 7 (204).
    noPlainLow[8] = 0;
    const Bar partial = reader(noPlainLow, true);
    // These fields must come out the same whichever prices are asked for; altClose stays at slot 5
    // even for the smoothed bar.
    const auto carried = [](const Bar& bar) {
        return bar.time == 1700000000 && bar.altClose == 202 && bar.volume == 900 && bar.buyVolume == 500 &&
               bar.sellVolume == 400 && bar.flag == 3;
    };
    return plain.open == 201 && plain.high == 204 && plain.low == 199 && plain.close == 202 && carried(plain) &&
           smoothed.open == 101 && smoothed.high == 104 && smoothed.low == 99 && smoothed.close == 102 &&
           carried(smoothed) && partial.low == 99 && partial.high == 204;
}

// Returns 0 when everything passed and 1 otherwise, whatever the number of failures.
int runStudySelfTest(DisplayedBarReader reader)
{
    SelfTestRandom random;
    const std::vector<Bar> bars = randomWalkTestBars(kSelfTestStart, &random);
    const StudyContext context = selfTestContext(bars);
    int failures = 0;
    for (const SelfTestRange& range : kSelfTestRanges) {
        const std::unique_ptr<Study> study = StudyRegistry::instance().create(range.typeId);
        StudyOutput out;
        if (study)
            study->compute(context, 0, out);
        // A missing study or an empty output has failed already, but the loop still runs so that
        // its line is printed.
        bool pass = study != nullptr && !out.subgraphs.empty();
        int finite = 0;
        for (const Subgraph& line : out.subgraphs) {
            pass = pass && line.values.size() == kSelfTestBars;
            for (double v : line.values) {
                if (std::isnan(v))
                    continue;
                // NaN stands for a bar without a value and is skipped; infinity is never
                // acceptable, even for an unbounded study.
                if (std::isinf(v)) {
                    pass = false;
                    continue;
                }
                ++finite;
                if (range.bounded && (v < range.low - kSelfTestRangeTolerance || v > range.high + kSelfTestRangeTolerance))
                    pass = false;
            }
        }
        // A line of NaN only would pass every test above, so at least one finite value is
        // required.
        pass = pass && finite > 0;
        std::printf("STUDYTEST %-11s %s (subgraphs=%zu finite=%d)\n", range.typeId, selfTestPassText(pass),
                    out.subgraphs.size(), finite);
        failures += pass ? 0 : 1;
    }
    // Must follow randomWalkTestBars on the same `random`, as it continues that sequence.
    failures += runClimaxRsiChecks(bars, random);
    const bool displayed = displayedSeriesHolds(reader);
    std::printf("STUDYTEST %-11s %s (displayed-series contract)\n", "candlesrc", selfTestPassText(displayed));
    failures += displayed ? 0 : 1;
    std::printf("STUDYTEST %s (%d failures)\n", failures == 0 ? "PASSED" : "FAILED", failures);
    // Pushes the lines out now, so they aren't lost if a later test ends the process.
    std::fflush(stdout);

    // Both tests run even after earlier failures, so one run reports on all of them.
    const int parity = runStudyParityTest();
    const int contextResult = runStudyContextTest();
    return failures != 0 || parity != 0 || contextResult != 0 ? 1 : 0;
}

// Puts every registered type in one list, computes it once in place and once from its specs, and
// requires identical outputs. Returns the number of differing studies, or 1 when the list is empty
// or incomplete.
int runStudyParityTest()
{
    const std::vector<Bar> bars = randomWalkTestBars();
    const StudyContext context = selfTestContext(bars);
    ChartStudyList list;
    const std::vector<StudyRegistry::Entry> catalogue = StudyRegistry::instance().entries();
    for (const StudyRegistry::Entry& entry : catalogue)
        list.add(QString::fromStdString(entry.id));
    for (const ChartStudyList::Entry& entry : list.entries()) {
        // Moves the first integer input of each study off its current value, so a path that
        // ignored the inputs and used the defaults would show up as a difference.
        for (const ChartStudyList::InputRow& row : list.inputRows(entry.id)) {
            if (row.spec.defaultValue.kind != InputKind::Int)
                continue;
            InputValue moved = row.value;
            // Small values go up and others go down, so the change never yields a value below 3
            // from a larger one: 3 becomes 4, 14 becomes 13.
            moved.i = row.value.i <= 3 ? row.value.i + 1 : row.value.i - 1;
            list.setInput(entry.id, row.spec.key, moved);
            break;
        }
    }
    const size_t count = list.entries().size();
    if (count == 0) {
        std::printf("STUDYPARITY FAILED: 0 studies registered\n");
        std::fflush(stdout);
        return 1;
    }
    // A type the list didn't take would otherwise go uncompared without notice.
    if (count < catalogue.size()) {
        std::printf("STUDYPARITY FAILED: covered %zu of %zu catalog studies\n", count, catalogue.size());
        std::fflush(stdout);
        return 1;
    }

    list.computeAll(context);
    // The specs are taken after the inputs were moved, so both computations start from the same
    // settings.
    const std::vector<StudyResult> results = computeStudyOutputs(list.specs(), context);
    int failures = 0;
    for (const ChartStudyList::Entry& entry : list.entries()) {
        const StudyResult* result = findSelfTestResult(results, entry.id);
        const bool pass = result != nullptr && sameSelfTestOutputs(entry.output, result->output);
        // Falls back to the entry's own id when it holds no study object, so the failure can still
        // be named.
        const std::string typeId = entry.study ? entry.study->typeId() : entry.typeId.toStdString();
        std::printf("STUDYPARITY %-11s %s\n", typeId.c_str(), selfTestPassText(pass));
        failures += pass ? 0 : 1;
    }
    const char* verdict = failures == 0 ? "PASSED" : "FAILED";
    std::printf("STUDYPARITY %s (%zu studies, %d failures)\n", verdict, count, failures);
    std::fflush(stdout);
    writeSelfTestVerdict("studyparity_diag.txt",
                         formatSelfTestLine("STUDYPARITY %s: %zu studies checked, %d failures", verdict, count,
                                            failures));
    return failures;
}

// For each type with members, checks that computing in place readies them, that installing outputs
// computed from specs does not, and that computeMemberStudies then does. Returns the failure
// count, or 1 when no such type exists.
int runStudyMembersTest()
{
    const std::vector<Bar> bars = sineWaveTestBars();
    const StudyContext context = selfTestContext(bars);
    int studied = 0;
    int failures = 0;
    for (const StudyRegistry::Entry& catalogued : StudyRegistry::instance().entries()) {
        // A throwaway instance, made only to ask whether the type has members; the lists below
        // create their own.
        const std::unique_ptr<Study> probe = StudyRegistry::instance().create(catalogued.id);
        if (!probe || !probe->hasMembers())
            continue;
        ++studied;
        const QString typeId = QString::fromStdString(catalogued.id);

        ChartStudyList onThread;
        const quint64 first = onThread.add(typeId);
        onThread.computeAll(context);
        const ChartStudyList::Entry* firstEntry = onThread.entry(first);
        const bool computedHere = firstEntry != nullptr && firstEntry->study && firstEntry->study->membersReady();

        ChartStudyList worker;
        const quint64 second = worker.add(typeId);
        // Follows the worker's route without starting a thread: outputs are computed from the
        // specs alone and then installed, so the list's own study object hasn't been computed.
        worker.installResults(computeStudyOutputs(worker.specs(), context));
        const ChartStudyList::Entry* secondEntry = worker.entry(second);
        const bool leftBlank = secondEntry != nullptr && secondEntry->study && !secondEntry->study->membersReady();
        // `leftBlank` has to be read before this call, which readies the members. `secondEntry` is
        // read again afterwards, so the call must leave the entries where they are.
        worker.computeMemberStudies(context);
        const bool repaired = secondEntry != nullptr && secondEntry->study && secondEntry->study->membersReady();

        const bool pass = computedHere && leftBlank && repaired;
        std::printf("STUDYMEMBERS %-10s onthread=%d left-blank=%d repaired=%d %s\n", catalogued.id.c_str(),
                    int(computedHere), int(leftBlank), int(repaired), selfTestPassText(pass));
        failures += pass ? 0 : 1;
    }
    // With nothing to test the failure count would be zero and look like a pass.
    if (studied == 0) {
        std::printf("STUDYMEMBERS FAILED: 0 bespoke-member studies in registry\n");
        std::fflush(stdout);
        return 1;
    }
    const char* verdict = failures == 0 ? "PASSED" : "FAILED";
    std::printf("STUDYMEMBERS %s (%d bespoke studies, %d failures)\n", verdict, studied, failures);
    std::fflush(stdout);
    writeSelfTestVerdict("studymembers_diag.txt",
                         formatSelfTestLine("STUDYMEMBERS %s: %d bespoke studies checked, %d failures", verdict,
                                            studied, failures));
    return failures;
}

} // namespace veltrane::studies
