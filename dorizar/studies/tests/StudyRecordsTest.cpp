/*
 * Checks what a study gets from its base class and how the plain records around it behave. A small
 * study with inputs chosen by each test shows how label, inputValue and fillDefaults combine the
 * declared inputs with the stored values, where a stored value wins over a default. The other
 * tests cover how a bar is read by price source, the ready-made source input, and what clearing an
 * output resets and keeps. Nothing is shared between the tests.
 */
#include "studies/Study.h"

#include "StudyPluginTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane {
namespace {

using studies::Bar;
using studies::InputKind;
using studies::InputSpec;
using studies::InputValue;
using studies::PriceSource;
using testing_support::intValue;

InputValue realValue(double d)
{
    // The fields not named keep their defaults, so two values made from the same number compare
    // equal.
    return {.kind = InputKind::Real, .d = d};
}

// The label is the same for each input because no test here looks at it; inputs are told apart by
// key.
InputSpec input(std::string key, InputValue value)
{
    return {.key = std::move(key), .label = "Label", .defaultValue = value};
}

// A study that declares whatever inputs a test hands it.
class FixtureStudy final : public studies::Study {
public:
    FixtureStudy(std::string name, std::vector<InputSpec> inputs) : name_(std::move(name)), inputs_(std::move(inputs))
    {
    }
    std::string typeId() const override { return "fixture"; }
    std::string displayName() const override { return name_; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override { return inputs_; }
    // Computes nothing: the tests here use only the name, the inputs and the stored values.
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }

private:
    std::string name_;
    std::vector<InputSpec> inputs_;
};

TEST(StudyLabelTest, ShowsTheFirstIntInputOnly)
{
    // Its kind is Source, not Int, so the label has to pass over it: source then period 14 gives
    // "SMA(14)".
    const InputSpec source = studies::makeSourceInput();
    const struct {
        const char* name;
        std::vector<InputSpec> inputs;
        std::string expected;
    } cases[] = {
        {"period default", {input("period", intValue(20))}, "SMA(20)"},
        {"source before period", {source, input("period", intValue(14))}, "SMA(14)"},
        {"only the first int", {input("fast", intValue(12)), input("slow", intValue(26))}, "SMA(12)"},
        {"negative int", {input("shift", intValue(-3))}, "SMA(-3)"},
        {"only a real", {input("mult", realValue(2.5))}, "SMA"},
        {"no inputs", {}, "SMA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is stored in this study, so the number shown is the declared default.
        EXPECT_EQ(FixtureStudy("SMA", c.inputs).label(), c.expected);
    }
}

TEST(StudyLabelTest, ShowsTheStoredValueOverTheDefault)
{
    FixtureStudy study("SMA", {input("period", intValue(20))});
    study.values["period"] = intValue(50);
    EXPECT_EQ(study.label(), "SMA(50)");
}

TEST(StudyInputValueTest, StoredThenDeclaredThenZero)
{
    FixtureStudy study("X", {input("period", intValue(20)), input("mult", realValue(1.5))});
    study.values["mult"] = realValue(3.0);

    EXPECT_EQ(study.inputValue("mult"), realValue(3.0));
    EXPECT_EQ(study.inputValue("period"), intValue(20));
    // "Period" differs from the declared "period" in one letter's case, so neither a stored nor a
    // declared value is found and the zero value comes back.
    EXPECT_EQ(study.inputValue("Period"), InputValue{}) << "keys compare byte for byte";
    EXPECT_EQ(study.inputValue("nothing"), InputValue{});
    // The zero value is of kind Int, so the result alone does not tell an unknown key from a
    // stored integer 0.
    EXPECT_EQ(study.inputValue("nothing").kind, InputKind::Int);
}

TEST(StudyFillDefaultsTest, KeepsStoredValuesAddsTheRestAndMarksDirty)
{
    FixtureStudy study("X", {input("period", intValue(20)), input("mult", realValue(1.5))});
    study.values["period"] = intValue(7);
    // Cleared first, so that the last check shows fillDefaults setting it.
    study.dirty = false;

    study.fillDefaults();

    ASSERT_EQ(study.values.size(), 2u);
    // The stored 7 stays although the default is 20.
    EXPECT_EQ(study.values.at("period"), intValue(7));
    EXPECT_EQ(study.values.at("mult"), realValue(1.5));
    EXPECT_TRUE(study.dirty);
}

TEST(BarValueTest, ReadsTheSourceOfTheTable)
{
    // Worked from these prices: hl2 is (14 + 8) / 2 = 11, hlc3 is (14 + 8 + 12) / 3, ohlc4 is (10
    // + 14 + 8 + 12) / 4 = 11, and delta is 7 - 9 = -2.
    const Bar bar{.open = 10, .high = 14, .low = 8, .close = 12, .volume = 30, .buyVolume = 7, .sellVolume = 9};
    const struct {
        const char* name;
        // A plain int, so the table can also hold numbers past the last source. Those read as the
        // close, 12.
        int source;
        double expected;
    } cases[] = {
        {"close", 0, 12},     {"open", 1, 10},    {"high", 2, 14},     {"low", 3, 8},
        {"hl2", 4, 11},       {"hlc3", 5, 34.0 / 3}, {"ohlc4", 6, 11}, {"volume", 7, 30},
        {"buy volume", 8, 7}, {"sell volume", 9, 9}, {"delta", 10, -2}, {"out of table", 11, 12},
        {"far out of table", 200, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(studies::barValue(bar, static_cast<PriceSource>(c.source)), c.expected);
    }
}

TEST(MakeSourceInputTest, OffersThePriceSourcesOnlyWithCloseByDefault)
{
    const InputSpec source = studies::makeSourceInput();
    EXPECT_EQ(source.key, "source");
    EXPECT_EQ(source.label, "Source");
    EXPECT_EQ(source.defaultValue, (InputValue{.kind = InputKind::Source, .source = PriceSource::Close}));
    EXPECT_EQ(source.step, 1);
    // These are sources 0 to 6 of the table above, in the same order, so a position in this list
    // equals the number of its source. The volume sources are left out.
    EXPECT_EQ(source.choices, (std::vector<std::string>{"Close", "Open", "High", "Low", "HL2", "HLC3", "OHLC4"}));
    EXPECT_FALSE(source.studyRef);
}

TEST(StudyOutputTest, FreshOutputHasItsOwnPane)
{
    EXPECT_TRUE(studies::StudyOutput{}.ownPane);
}

TEST(StudyOutputTest, ClearEmptiesTheListsAndKeepsPaneAndRangeValues)
{
    studies::StudyOutput out;
    out.subgraphs.push_back({.name = "Line", .values = {1.0}});
    out.levels.push_back({.price = 70});
    // Set against its default of true; if clear reset it, the check below would see that.
    out.ownPane = false;
    out.fixedRange = true;
    out.rangeMin = -100;
    out.rangeMax = 100;

    out.clear();

    EXPECT_TRUE(out.subgraphs.empty());
    EXPECT_TRUE(out.levels.empty());
    // Only the flag is reset. The old minimum and maximum remain, but no longer count as a fixed
    // range.
    EXPECT_FALSE(out.fixedRange);
    EXPECT_FALSE(out.ownPane);
    EXPECT_EQ(out.rangeMin, -100);
    EXPECT_EQ(out.rangeMax, 100);
}

} // namespace
} // namespace veltrane
