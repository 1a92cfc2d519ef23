/*
 * Checks how studies are registered, listed and created by id. Tests with a registry of their own
 * start from an empty one and cover who may replace whom, refused entries, and how create runs the
 * factory and fills the defaults. The catalogue tests use the process-wide registry, which already
 * holds the built-ins, and compare it with a table by position. That registry is shared by the
 * whole process, so the only registrations tried on it here are ones it must refuse.
 */
#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace veltrane {
namespace {

using studies::InputKind;
using studies::InputSpec;
using studies::InputValue;
using studies::Study;
using studies::StudyRegistry;

// Carries its entry's title as display name, which lets a test see whose factory create has run.
class NamedStudy final : public Study {
public:
    explicit NamedStudy(std::string name, std::vector<InputSpec> inputs = {})
        : name_(std::move(name)), inputs_(std::move(inputs))
    {
    }
    // The same for each instance, whatever id it was registered under; the tests tell these
    // studies apart by display name.
    std::string typeId() const override { return "same"; }
    std::string displayName() const override { return name_; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override { return inputs_; }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }

private:
    std::string name_;
    std::vector<InputSpec> inputs_;
};

// The factory keeps its own copy of the title, so it can be called long after the arguments are
// gone.
StudyRegistry::Entry entry(const std::string& id, const std::string& title, bool plugin)
{
    return {.id = id,
            .title = title,
            .category = "Cat",
            .factory = [title] { return std::make_unique<NamedStudy>(title); },
            .plugin = plugin};
}

// Who holds the id first, who asks for it second, whether replacing is requested, and whether the
// second should get it.
struct RegisterCase {
    const char* name;
    bool firstIsPlugin;
    bool secondIsPlugin;
    bool replace;
    bool secondTaken;
};

class StudyRegistryTest : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(StudyRegistryTest, SameIdReplacesOnlyAPluginWithAPluginOnRequest)
{
    const RegisterCase& c = GetParam();
    StudyRegistry registry;
    // "same" gets a neighbour on each side and so sits at index 1. A replacement that removed the
    // old entry and appended the new one would move it to the end.
    ASSERT_TRUE(registry.registerStudy(entry("other", "Other", false), false));
    ASSERT_TRUE(registry.registerStudy(entry("same", "First", c.firstIsPlugin), false));
    ASSERT_TRUE(registry.registerStudy(entry("later", "Later", true), false));

    EXPECT_EQ(registry.registerStudy(entry("same", "Second", c.secondIsPlugin), c.replace), c.secondTaken);

    const auto entries = registry.entries();
    ASSERT_EQ(entries.size(), 3u);
    // A replacing entry keeps the place of the one it replaces.
    EXPECT_EQ(entries[1].id, "same");
    const std::string expected = c.secondTaken ? "Second" : "First";
    EXPECT_EQ(entries[1].title, expected);
    // The list and create have to agree: the factory must be replaced, or kept, together with the
    // title.
    EXPECT_EQ(registry.create("same")->displayName(), expected);
}

// Just one combination is taken: a plug-in over a plug-in with replace set. The three cases that
// involve a built-in set replace too, to show that the flag does not help there.
INSTANTIATE_TEST_SUITE_P(Entries, StudyRegistryTest,
                         ::testing::Values(RegisterCase{"PluginOverPluginReplacing", true, true, true, true},
                                           RegisterCase{"PluginOverPluginNotReplacing", true, true, false, false},
                                           RegisterCase{"PluginOverBuiltIn", false, true, true, false},
                                           RegisterCase{"BuiltInOverPlugin", true, false, true, false},
                                           RegisterCase{"BuiltInOverBuiltIn", false, false, true, false}),
                         [](const ::testing::TestParamInfo<RegisterCase>& info) {
                             // The name becomes part of the test's name, so it has to be unique
                             // and made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(StudyRegistryEntryTest, EntryWithoutIdOrFactoryIsRefused)
{
    StudyRegistry registry;
    StudyRegistry::Entry noFactory = entry("x", "X", true);
    // An otherwise complete entry, so the missing factory is the only ground for refusing it.
    noFactory.factory = nullptr;

    EXPECT_FALSE(registry.registerStudy(entry("", "Empty", true), false));
    EXPECT_FALSE(registry.registerStudy(noFactory, false));
    // A refused entry leaves nothing behind in the list.
    EXPECT_TRUE(registry.entries().empty());
}

TEST(StudyRegistryCreateTest, FillsTheDefaultsOfTheNewStudy)
{
    StudyRegistry registry;
    // The factory below returns a study that declares this input but has no stored value for it;
    // the 20 found afterwards was put there by create.
    const InputSpec period{.key = "period", .label = "Period", .defaultValue = {.kind = InputKind::Int, .i = 20}};
    registry.registerStudy({.id = "withinputs",
                            .title = "With inputs",
                            .category = "Cat",
                            .factory = [period] { return std::make_unique<NamedStudy>("N", std::vector{period}); }},
                           false);

    const std::unique_ptr<Study> study = registry.create("withinputs");

    ASSERT_NE(study, nullptr);
    ASSERT_EQ(study->values.size(), 1u);
    EXPECT_EQ(study->values.at("period"), (InputValue{.kind = InputKind::Int, .i = 20}));
    // A new study is marked as still to be computed.
    EXPECT_TRUE(study->dirty);
}

TEST(StudyRegistryCreateTest, UnknownIdOrNullFactoryResultGivesNull)
{
    StudyRegistry registry;
    // Registering succeeds because there is a factory; that it yields no study shows only on
    // create, which must check the result before filling in defaults.
    registry.registerStudy({.id = "null", .title = "Null", .factory = [] { return std::unique_ptr<Study>(); }}, false);

    EXPECT_EQ(registry.create("never"), nullptr);
    EXPECT_EQ(registry.create(""), nullptr);
    EXPECT_EQ(registry.create("null"), nullptr);
}

TEST(StudyRegistryCreateTest, FactoryRunsOutsideTheLock)
{
    StudyRegistry registry;
    // This factory registers another type; it would never return if create still held the lock.
    registry.registerStudy({.id = "nested",
                            .title = "Nested",
                            .factory =
                                [&registry] {
                                    // Captured by reference, which holds because the registry owns
                                    // this factory and so outlives it.
                                    registry.registerStudy(entry("made.inside", "Inside", true), false);
                                    return std::make_unique<NamedStudy>("Nested");
                                }},
                           false);

    ASSERT_NE(registry.create("nested"), nullptr);
    // Shows that the registration made from inside the factory took effect.
    EXPECT_NE(registry.create("made.inside"), nullptr);
}

// The built-in catalogue, in registration order.
struct CatalogueRow {
    const char* id;
    const char* title;
    const char* category;
    bool ownPane;
};

// Compared by position, so a new built-in needs a row at the place where it is registered, and the
// count asserted below has to change with it.
constexpr CatalogueRow kCatalogue[] = {
    {"sma", "SMA — Simple MA", "Trend", false},
    {"ema", "EMA — Exponential MA", "Trend", false},
    {"rsi", "RSI (Wilder)", "Momentum", true},
    {"delta", "Bar Delta", "Order Flow", true},
    {"cvd", "Cumulative Delta", "Order Flow", true},
    {"climaxrsi", "Climax RSI", "Order Flow", true},
    {"cone", "Vol Cone", "Volatility", false},
    {"algocone", "Forecast Cone", "Volatility", false},
    {"sigma", "Sigma Bands", "Volatility", false},
    {"rr", "R:R Planner", "Trade", false},
    {"greeks", "Greeks Profile", "Options", false},
    {"payoff", "Option Payoff", "Options", false},
    {"deltacone", "Delta Cone", "Options", false},
    {"vegacone", "Vega Cone", "Options", false},
    {"bb", "Bollinger Bands", "Volatility", false},
    {"keltner", "Keltner Channels", "Volatility", false},
    {"atr", "ATR", "Volatility", true},
    {"vwap", "VWAP", "Trend", false},
    {"macd", "MACD", "Momentum", true},
    {"stoch", "Stochastic", "Momentum", true},
    {"swings", "Swing Structure", "Auto TA", false},
    {"srzones", "Auto S/R Zones", "Auto TA", false},
    {"sessions", "Session Levels", "Auto TA", false},
    {"vwapbands", "Session VWAP Bands", "Auto TA", false},
    {"trendarchitect", "Redav Uravizara", "Trend", false},
    {"volume", "Volume", "Volume", true},
    {"obv", "OBV", "Volume", true},
    {"mfi", "MFI", "Momentum", true},
    {"cci", "CCI", "Momentum", true},
    {"willr", "Williams %R", "Momentum", true},
    {"donchian", "Donchian Channels", "Volatility", false},
    {"adx", "ADX / DMI", "Trend", true},
    {"supertrend", "Supertrend", "Trend", false},
    {"psar", "Parabolic SAR", "Trend", false},
    {"htfma", "HTF Moving Average", "Derived", false},
    {"studyma", "MA of Another Study", "Derived", true},
};

TEST(StudyCatalogueTest, ListsTheBuiltInsFirstInCatalogueOrder)
{
    // Plug-ins may already have been added to this registry. They come after the built-ins, which
    // is why the size is checked as "at least".
    const auto entries = StudyRegistry::instance().entries();
    constexpr size_t count = std::size(kCatalogue);
    static_assert(count == 36);
    // Ends the test before the loop can index past the list.
    ASSERT_GE(entries.size(), count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(kCatalogue[i].id);
        EXPECT_EQ(entries[i].id, kCatalogue[i].id);
        EXPECT_EQ(entries[i].title, kCatalogue[i].title);
        EXPECT_EQ(entries[i].category, kCatalogue[i].category);
        EXPECT_FALSE(entries[i].plugin);
    }
}

TEST(StudyCatalogueTest, EachBuiltInMakesItsOwnTypeWithItsPane)
{
    // The ids expected to report members; each other row must report none.
    const std::set<std::string> withMembers = {"swings", "srzones", "sessions", "trendarchitect"};
    // Three bars with all fields zero: enough for each study to run through compute without real
    // prices.
    const studies::Bar bars[3] = {};
    const studies::StudyContext context{.bars = bars, .count = 3, .tickSize = 0.25};
    for (const CatalogueRow& row : kCatalogue) {
        SCOPED_TRACE(row.id);
        const std::unique_ptr<Study> study = StudyRegistry::instance().create(row.id);
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(study->typeId(), row.id);
        EXPECT_FALSE(study->displayName().empty());
        EXPECT_EQ(study->ownPane(), row.ownPane);
        EXPECT_EQ(study->hasMembers(), withMembers.count(row.id) == 1);

        studies::StudyOutput out;
        // Leftovers planted on purpose: a line, a level and the wrong pane setting, as if the
        // output had served another study before.
        out.subgraphs.push_back({.name = "stale"});
        out.levels.push_back({.price = 1});
        // The opposite of what is expected. Clearing an output keeps its pane setting, so compute
        // itself has to set it.
        out.ownPane = !row.ownPane;
        study->compute(context, 0, out);
        // What an earlier compute left is replaced, never added to.
        for (const studies::Subgraph& line : out.subgraphs)
            EXPECT_NE(line.name, "stale");
        for (const studies::StudyLevel& level : out.levels)
            EXPECT_NE(level.price, 1);
        EXPECT_EQ(out.ownPane, row.ownPane);
    }
}

TEST(StudyCatalogueTest, BuiltInIdCannotBeTakenWhateverTheFlags)
{
    StudyRegistry& registry = StudyRegistry::instance();
    // All four combinations of the two flags. Each must be refused, so the shared registry is the
    // same afterwards for other tests.
    for (const bool plugin : {false, true}) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "plugin " << plugin << " replace " << replace);
            EXPECT_FALSE(registry.registerStudy(entry("sma", "Impostor", plugin), replace));
        }
    }
    // The first catalogue entry still has its own title, and create still makes the built-in type.
    EXPECT_EQ(registry.entries().front().title, "SMA — Simple MA");
    EXPECT_EQ(registry.create("sma")->typeId(), "sma");
}

} // namespace
} // namespace veltrane
