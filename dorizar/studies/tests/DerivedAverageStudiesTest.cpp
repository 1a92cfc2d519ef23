// The higher-timeframe average and the average of another study's line, computed by
// hand over derived inputs and through the compute engine.
#include "studies/DerivedAverageStudies.h"

#include "studies/HtfSeries.h"
#include "studies/StudyEngine.h"

#include "BuiltinStudyFixtures.h"
#include "StudyPluginTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

using studies::DerivedInputs;
using studies::InputKind;
using studies::StudyOutput;
using testing_support::builtinStudy;
using testing_support::closeBars;
using testing_support::expectValues;
using testing_support::intInput;
using testing_support::leadingNaNs;

// Takes 64 bits so that a test can store a study number too large for the 32-bit reference.
studies::InputValue derivedChoice(int64_t i)
{
    return {.kind = InputKind::Choice, .i = i};
}

// One-minute bars from 09:03 closing at their index.
std::vector<studies::Bar> derivedMinuteBars(size_t count)
{
    std::vector<double> closes;
    for (size_t i = 0; i < count; ++i)
        closes.push_back(double(i));
    std::vector<studies::Bar> bars = closeBars(closes);
    // Replaces the times that closeBars set. Bar i starts at 09:03 plus i minutes, which leaves
    // bars 0 and 1 in a partial five-minute bucket.
    for (size_t i = 0; i < count; ++i)
        bars[i].time = testing_support::kNineAm + 180 + 60 * int64_t(i);
    return bars;
}

// Calls compute directly, without the engine, so the test decides what the study finds in its
// derived inputs, including null. The context only points at the bars and the derived data, which
// the caller has to keep alive during the call.
StudyOutput computeWithDerived(studies::Study& study, const std::vector<studies::Bar>& bars,
                               const DerivedInputs* derived)
{
    studies::StudyContext context = testing_support::builtinContext(bars);
    context.derived = derived;
    StudyOutput out;
    study.compute(context, 0, out);
    return out;
}

// Type 0 is the simple and type 1 the exponential average. The defaults differ between the two
// studies: 21 and exponential for one, 20 and simple for the other. A missing source is told in
// the label.
TEST(DerivedAverageStudiesTest, LabelsShowTheStoredTypeAndPeriod)
{
    EXPECT_EQ(builtinStudy("htfma")->label(), "HTF EMA(21)");
    EXPECT_EQ(builtinStudy("htfma", {{"type", derivedChoice(0)}, {"period", intInput(1)}})->label(), "HTF SMA(1)");
    EXPECT_EQ(builtinStudy("studyma")->label(), "SMA(20) - pick a source study");
    EXPECT_EQ(builtinStudy("studyma", {{"src", derivedChoice(2)}, {"type", derivedChoice(1)}})->label(), "EMA(20)");
    EXPECT_FALSE(builtinStudy("htfma")->ownPane());
    EXPECT_TRUE(builtinStudy("studyma")->ownPane());
}

TEST(DerivedAverageStudiesTest, HtfMultipleIsClampedForTheEngine)
{
    // The range is 2 to 480, both included. A multiple of 1 would be the chart's own interval, and
    // 481 shows the first value that is cut at the top.
    const struct {
        int64_t mult;
        int32_t asked;
    } cases[] = {{60, 60}, {1, 2}, {0, 2}, {-5, 2}, {480, 480}, {481, 480}, {1'000'000, 480}};
    for (const auto& c : cases)
        EXPECT_EQ(builtinStudy("htfma", {{"mult", intInput(c.mult)}})->htfMultiple(), c.asked) << c.mult;
}

TEST(DerivedAverageStudiesTest, StudyMaReadsTheChosenStudyAndLine)
{
    const auto study = builtinStudy("studyma", {{"src", derivedChoice(3)}, {"line", intInput(2)}});
    const std::vector<studies::SourceRef> refs = study->sourceRefs();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].key, "src");
    EXPECT_EQ(refs[0].study, 3);
    EXPECT_EQ(refs[0].line, 2);
    // 2^32 + 1 keeps just its lowest bit when cut to 32 bits, which would turn it into a valid
    // reference to study 1. The line number of -1 is passed on unchanged.
    const auto wide = builtinStudy("studyma", {{"src", derivedChoice((int64_t(1) << 32) + 1)}, {"line", intInput(-1)}});
    EXPECT_EQ(wide->sourceRefs()[0].study, std::numeric_limits<int32_t>::max()) << "saturates, never wraps to study 1";
    EXPECT_EQ(wide->sourceRefs()[0].line, -1);
    const std::vector<studies::InputSpec> specs = study->inputs();
    ASSERT_EQ(specs.size(), 4u);
    EXPECT_TRUE(specs[0].studyRef);
}

// Two cases are kept apart. With no derived inputs at all, the output has no subgraph; with
// derived inputs that lack a higher-timeframe series, the line exists but holds NaN for each bar.
TEST(DerivedAverageStudiesTest, WithoutDerivedInputsNothingIsDrawn)
{
    const std::vector<studies::Bar> bars = derivedMinuteBars(10);
    for (const char* type : {"htfma", "studyma"}) {
        const StudyOutput out = computeWithDerived(*builtinStudy(type), bars, nullptr);
        EXPECT_TRUE(out.subgraphs.empty()) << type;
        EXPECT_FALSE(out.fixedRange);
    }
    const DerivedInputs noHtf;
    const StudyOutput failed = computeWithDerived(*builtinStudy("htfma"), bars, &noHtf);
    ASSERT_EQ(failed.subgraphs.size(), 1u);
    EXPECT_EQ(failed.subgraphs[0].name, "HTF MA");
    EXPECT_EQ(failed.subgraphs[0].style, studies::SubgraphStyle::Step);
    EXPECT_EQ(leadingNaNs(failed.subgraphs[0].values), bars.size());
}

TEST(DerivedAverageStudiesTest, HtfMaShowsTheAverageOfTheLastClosedBucket)
{
    // Buckets of five from 09:05 (the 09:00 one is partial and dropped) close at 6, 11, 16, 21, 26.
    const std::vector<studies::Bar> bars = derivedMinuteBars(27);
    const studies::StudySpec spec{
        .id = 7,
        .typeId = "htfma",
        .inputs = {{"mult", intInput(5)}, {"period", intInput(2)}, {"type", derivedChoice(0)}}};
    const std::vector<studies::StudyResult> results =
        studies::computeStudyOutputs({spec}, testing_support::builtinContext(bars));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].statusText, "HTF SMA(2) 5m derived");
    ASSERT_EQ(results[0].output.subgraphs.size(), 1u);
    // A bar sees the buckets that closed before its own. Bars 7 to 11 form the second bucket, so
    // the first average, (6 + 11) / 2 = 8.5, appears at bar 12. Bar 17 gets (11 + 16) / 2 = 13.5
    // and bar 22 gets (16 + 21) / 2 = 18.5. The bucket closing at 26 ends on the last bar, so no
    // bar shows it.
    std::vector<double> expected(27, kNaN);
    for (size_t i = 12; i < 27; ++i)
        expected[i] = i < 17 ? 8.5 : i < 22 ? 13.5 : 18.5;
    expectValues(results[0].output.subgraphs[0].values, expected);
}

TEST(DerivedAverageStudiesTest, HtfMaExponentialSeedsWithTheMeanOfTheFirstBuckets)
{
    const std::vector<studies::Bar> bars = derivedMinuteBars(27);
    studies::StudyContext context = testing_support::builtinContext(bars);
    studies::HtfCache cache;
    // Stores a pointer to the series held by the cache, so the cache has to outlive the derived
    // inputs and both computations below.
    const DerivedInputs derived{.htf = &cache.series(5, context)};
    // No type is given, and the default is the exponential average.
    const auto ema = builtinStudy("htfma", {{"mult", intInput(5)}, {"period", intInput(2)}});
    const std::vector<double> values = computeWithDerived(*ema, bars, &derived).subgraphs[0].values;
    // Buckets close 6, 11, 16, 21: seed 8.5 at bucket 1, then 8.5 + 7.5 x 2/3 = 13.5, then 18.5.
    EXPECT_EQ(leadingNaNs(values), 12u);
    EXPECT_DOUBLE_EQ(values[12], 8.5);
    EXPECT_DOUBLE_EQ(values[17], 13.5);
    EXPECT_DOUBLE_EQ(values[26], 18.5);

    // There are five buckets and the period is 6, so the average never gets its first value.
    const auto longer = builtinStudy("htfma", {{"mult", intInput(5)}, {"period", intInput(6)}});
    EXPECT_EQ(leadingNaNs(computeWithDerived(*longer, bars, &derived).subgraphs[0].values), bars.size())
        << "fewer buckets than the period";
}

// The two averages treat the inner gap differently. The simple one needs two neighbouring values,
// so after the gap it starts again at index 5 with (5 + 7) / 2 = 6. The exponential one keeps its
// state: 2 from the first pair, nothing at the gap, then 2 + (5 - 2) x 2/3 = 4 at index 4.
TEST(DerivedAverageStudiesTest, StudyMaStepsOverLeadingAndInnerGaps)
{
    const std::vector<double> line = {kNaN, 1, 3, kNaN, 5, 7, 9};
    const std::vector<studies::Bar> bars = closeBars(std::vector<double>(line.size(), 1.0));
    DerivedInputs derived;
    // Keys and bindings belong together by index, so the one key names the one binding set on the
    // next line.
    derived.keys = {"src"};
    derived.bindings = {{.sourceId = 1, .sourceLabel = "SMA(2)", .lineName = "SMA", .values = &line}};
    const auto sma = builtinStudy("studyma", {{"src", derivedChoice(1)}, {"period", intInput(2)}});
    expectValues(computeWithDerived(*sma, bars, &derived).subgraphs[0].values, {kNaN, kNaN, 2, kNaN, kNaN, 6, 8});
    const auto ema =
        builtinStudy("studyma", {{"src", derivedChoice(1)}, {"period", intInput(2)}, {"type", derivedChoice(1)}});
    expectValues(computeWithDerived(*ema, bars, &derived).subgraphs[0].values, {kNaN, kNaN, 2, kNaN, 4, 6, 8});

    // Three values for seven bars can't be matched up bar by bar, so the result is NaN throughout,
    // with the length of the bars.
    const std::vector<double> shorter = {1, 2, 3};
    derived.bindings[0].values = &shorter;
    EXPECT_EQ(leadingNaNs(computeWithDerived(*sma, bars, &derived).subgraphs[0].values), bars.size())
        << "a line of another length";
}

TEST(DerivedAverageStudiesTest, StudyMaThroughTheEngineAveragesTheOtherStudysLine)
{
    const std::vector<studies::Bar> bars = closeBars({1, 3, 5, 7, 9});
    // Study 1 reads study 2, which comes later, and the results still come back in the order of
    // the specs. The closes 1, 3, 5, 7, 9 average to 2, 4, 6, 8 from index 1, and those average to
    // 3, 5, 7 from index 2. Study 3 has no inputs, so its source is the unset default.
    const std::vector<studies::StudySpec> specs = {
        {.id = 1, .typeId = "studyma", .inputs = {{"src", derivedChoice(2)}, {"period", intInput(2)}}},
        {.id = 2, .typeId = "sma", .inputs = {{"period", intInput(2)}}},
        {.id = 3, .typeId = "studyma"},
    };
    const std::vector<studies::StudyResult> results =
        studies::computeStudyOutputs(specs, testing_support::builtinContext(bars));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].statusText, "SMA(2) of SMA(2)");
    expectValues(results[0].output.subgraphs[0].values, {kNaN, kNaN, 3, 5, 7});
    EXPECT_EQ(results[2].statusText, "SMA(20) - pick a source study");
    EXPECT_EQ(leadingNaNs(results[2].output.subgraphs[0].values), bars.size());
}

} // namespace
} // namespace veltrane
