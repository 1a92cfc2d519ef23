// The studies the chart draws itself: their inputs, labels and empty computes.
#include "studies/ChartDrawnStudies.h"

#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

using studies::InputKind;
using studies::InputValue;

// Each call hands over its own study, so an input set in one case does not carry into the next.
std::unique_ptr<studies::Study> chartDrawn(const char* typeId)
{
    return studies::StudyRegistry::instance().create(typeId);
}

// Besides ordinary choices, the table pins what an index outside the list does, and the studies
// differ: algocone falls back to GARCH at 2, rr reads 5 as SHORT, and the structure studies show a
// dash for 9 and -1 instead of reading past their choices.
TEST(ChartDrawnStudiesTest, LabelsFollowTheInputs)
{
    struct Case {
        const char* typeId;
        const char* key;
        InputValue value;
        const char* label;
    };
    const Case cases[] = {
        {"cone", "", {}, "Vol Cone"},
        {"sigma", "", {}, "Sigma Bands"},
        {"greeks", "delta", {.kind = InputKind::Bool, .b = false}, "Greeks Profile"},
        {"algocone", "model", {.kind = InputKind::Choice, .i = 0}, "Forecast Cone: GARCH"},
        {"algocone", "model", {.kind = InputKind::Choice, .i = 1}, "Forecast Cone: EWMA"},
        {"algocone", "model", {.kind = InputKind::Choice, .i = 2}, "Forecast Cone: GARCH"},
        {"rr", "dir", {.kind = InputKind::Choice, .i = 0}, "R:R LONG"},
        {"rr", "dir", {.kind = InputKind::Choice, .i = 5}, "R:R SHORT"},
        {"payoff", "structure", {.kind = InputKind::Choice, .i = 0}, "Payoff: Long Call"},
        {"payoff", "structure", {.kind = InputKind::Choice, .i = 6}, "Payoff: Iron Condor"},
        {"payoff", "structure", {.kind = InputKind::Choice, .i = 9}, "Payoff: —"},
        {"deltacone", "structure", {.kind = InputKind::Choice, .i = 2}, "Delta Cone: Straddle"},
        {"vegacone", "structure", {.kind = InputKind::Choice, .i = -1}, "Vega Cone: —"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typeId) + " " + c.label);
        const std::unique_ptr<studies::Study> study = chartDrawn(c.typeId);
        // ASSERT leaves the whole test at a null study, before it is dereferenced below; the trace
        // above tells which row it was.
        ASSERT_NE(study, nullptr);
        // A row whose key has no characters sets nothing, so its label is checked against the
        // study's own defaults.
        if (c.key[0] != '\0')
            study->values[c.key] = c.value;
        EXPECT_EQ(study->label(), c.label);
        EXPECT_FALSE(study->ownPane());
        EXPECT_FALSE(study->hasMembers());
    }
}

TEST(ChartDrawnStudiesTest, InputsAreDeclaredWithTheirDefaults)
{
    const auto rr = chartDrawn("rr");
    // The size is asserted first because the next lines index entry 1; a failed EXPECT would carry
    // on and read out of range.
    ASSERT_EQ(rr->inputs().size(), 2u);
    EXPECT_EQ(rr->inputs()[1].label, "Reward ratio");
    // Nothing was written to this study's values, so the result is the declared default.
    EXPECT_EQ(rr->inputValue("ratio").d, 2.0);
    EXPECT_EQ(rr->inputs()[1].max, 10.0);
    const auto greeks = chartDrawn("greeks");
    EXPECT_TRUE(greeks->inputValue("delta").b);
    EXPECT_FALSE(greeks->inputValue("vega").b);
    const auto payoff = chartDrawn("payoff");
    ASSERT_EQ(payoff->inputs().size(), 1u);
    // Seven choices make 0 to 6 the valid indexes, which is why the label table treats 6 as the
    // last structure and 9 as none.
    EXPECT_EQ(payoff->inputs()[0].choices.size(), 7u);
    // The lists must match in order as well as content, since a structure is stored as its index.
    EXPECT_EQ(payoff->inputs()[0].choices, chartDrawn("vegacone")->inputs()[0].choices);
    // The choice text carries the model's order, "GARCH(1,1)", while the label in the table above
    // says just "GARCH"; the two strings are separate.
    EXPECT_EQ(chartDrawn("algocone")->inputs()[0].choices, (std::vector<std::string>{"GARCH(1,1)", "EWMA"}));
    EXPECT_TRUE(chartDrawn("cone")->inputs().empty());
    EXPECT_TRUE(chartDrawn("sigma")->inputs().empty());
}

TEST(ChartDrawnStudiesTest, ComputeLeavesAnEmptyPriceOutputWhateverTheBars)
{
    std::vector<studies::Bar> bars(20);
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i] = {.time = int64_t(i) * 60, .open = 1, .high = 2, .low = 0, .close = 1};
    const studies::StudyContext context{.bars = bars.data(), .count = bars.size(), .lastBarClosed = true};
    for (const char* id : {"cone", "algocone", "sigma", "rr", "greeks", "payoff", "deltacone", "vegacone"}) {
        SCOPED_TRACE(id);
        const auto study = chartDrawn(id);
        studies::StudyOutput out;
        // The output is filled with leftovers on purpose. Starting from an empty one, the test
        // would pass even if compute never touched it; this way compute has to clear the lines,
        // the levels and the fixed range itself.
        out.subgraphs.resize(2);
        out.levels.resize(1);
        out.fixedRange = true;
        study->compute(context, 0, out);
        EXPECT_TRUE(out.subgraphs.empty());
        EXPECT_TRUE(out.levels.empty());
        EXPECT_FALSE(out.ownPane);
        EXPECT_FALSE(out.fixedRange);
    }
}

} // namespace
} // namespace veltrane
