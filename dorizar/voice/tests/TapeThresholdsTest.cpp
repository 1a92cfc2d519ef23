// Which root a symbol's tape thresholds come from, and how stored settings change them.
#include "voice/TapeThresholds.h"

#include "IsolatedHomeFixture.h"
#include "TestNumbers.h"
#include "VoiceTestApp.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// For the tests that read stored settings. Those under TapeRootTest call functions of their
// arguments alone and do without it. The constructor runs before SetUp(), so voiceTestApp() has
// been called by then.
class TapeThresholdsTest : public testing_support::IsolatedHomeFixture {
protected:
    TapeThresholdsTest() { testing_support::voiceTestApp(); }
};

// A contract ends in one month letter and a year of one or two digits, so "M2KU25" gives "M2K"
// though the root itself holds a digit. Spaces are trimmed and letters raised. A four-digit year,
// a missing year or a five-letter root leaves the symbol whole.
TEST(TapeRootTest, ADatedContractGivesItsRootAndAnythingElseStaysWhole)
{
    const std::pair<const char*, const char*> cases[] = {
        {"MNQZ6", "MNQ"},  {"esh27", "ES"},           {"NQ", "NQ"},       {"BTC-PERP", "BTC-PERP"},
        {" nqm5 ", "NQ"},  {"M2KU25", "M2K"},         {"6EH5", "6E"},     {"ESZ2025", "ESZ2025"},
        {"ESX", "ESX"},    {"ABCDEZ5", "ABCDEZ5"},    {"", ""},
    };
    for (const auto& [symbol, root] : cases)
        EXPECT_EQ(futuresRootOf(QLatin1String(symbol)), QLatin1String(root)) << symbol;
}

// The root is compared exactly, so "es" finds nothing here; raising the letters is the work of
// futuresRootOf().
TEST(TapeRootTest, OnlyNqAndEsHaveBuiltInValues)
{
    TapeThresholds es;
    ASSERT_TRUE(tapeLaneDefaults(QStringLiteral("ES"), &es));
    EXPECT_EQ(es.block_min, 150);
    EXPECT_EQ(es.sweep_min, 100);
    EXPECT_EQ(es.sweep_min_prices, 4);
    EXPECT_EQ(es.absorb_min, 500);
    EXPECT_EQ(es.absorb_window_ms, 15000);
    EXPECT_EQ(es.absorb_cooldown_ms, 180000);

    const TapeThresholds nq = nqTapeThresholds();
    EXPECT_EQ(nq.block_min, 40);
    EXPECT_EQ(nq.block_max_prices, 2);
    EXPECT_EQ(nq.sweep_min, 50);
    EXPECT_EQ(nq.sweep_min_prices, 10);
    EXPECT_EQ(nq.absorb_min, 30);
    EXPECT_EQ(nq.tick, 0.25);

    for (const char* root : {"es", "MNQ", "MES", "CL", ""}) {
        TapeThresholds untouched;
        // A marker no built-in record holds. If a failed lookup wrote defaults into the record
        // before giving up, the -1 would be gone.
        untouched.block_min = -1;
        EXPECT_FALSE(tapeLaneDefaults(QLatin1String(root), &untouched)) << root;
        EXPECT_EQ(untouched.block_min, -1) << root << ": the record is filled only for a known root";
    }
    EXPECT_EQ(tapeSettingsKey(QStringLiteral("MNQ"), QStringLiteral("block_min")), QStringLiteral("squawk/tape/MNQ/block_min"));
}

// The lane listens only when it isn't switched off, has a tick above 0 and has at least one
// minimum above 0. Turning it on by setting is therefore not enough for CL, which has no minimums,
// while one stored minimum is enough for MNQ.
TEST_F(TapeThresholdsTest, StoredSettingsOverrideTheRootAndDecideWhetherTheLaneListens)
{
    struct Case {
        const char* name;
        const char* symbol;
        std::vector<std::pair<const char*, QVariant>> stored;
        bool active;
        double blockMin;
        int blockMaxPrices;
        int sweepMinPrices;
        double absorbMin;
        double tick;
    };
    // Without a built-in record the minimums are 0, with 2 block prices and 10 sweep prices. The
    // tick still depends on the symbol: 0.25 for MNQ, 0.01 for CL and for shares such as ESTC.
    // Counts go from 3.9 to 3, text "6" is read as a number, and 1e12 stops at the largest 32-bit
    // integer, since a plain conversion of such a value would be undefined. NaN, infinity and
    // words leave the root's value in place.
    const Case cases[] = {
        {"micro without values or settings", "MNQZ6", {}, false, 0, 2, 10, 0, 0.25},
        {"ES contract takes the ES values", "esh27", {}, true, 150, 2, 4, 500, 0.25},
        {"a stored minimum switches a micro on", "MNQZ6", {{"MNQ/block_min", 20}}, true, 20, 2, 10, 0, 0.25},
        {"a stored minimum of 0 still counts as set, but listens to nothing", "MESH6", {{"MES/absorb_min", 0}},
         false, 0, 2, 10, 0, 0.25},
        {"switched off", "ESZ5", {{"ES/enabled", false}}, false, 150, 2, 4, 500, 0.25},
        {"switched on without minimums", "CLZ5", {{"CL/enabled", true}}, false, 0, 2, 10, 0, 0.01},
        {"a tick of 0 silences the lane", "ES", {{"ES/tick", 0}}, false, 150, 2, 4, 500, 0},
        {"counts are truncated", "NQM6", {{"NQ/block_max_prices", 3.9}, {"NQ/sweep_min_prices", QStringLiteral("6")}},
         true, 40, 3, 6, 30, 0.25},
        {"counts saturate", "NQ", {{"NQ/block_max_prices", 1e12}}, true, 40, std::numeric_limits<int32_t>::max(), 10,
         30, 0.25},
        {"unreadable numbers keep the root's values", "ES",
         {{"ES/block_min", QStringLiteral("lots")}, {"ES/tick", QStringLiteral("nan")}, {"ES/absorb_min", kInf}},
         true, 150, 2, 4, 500, 0.25},
        {"another root's settings do not leak", "NQ", {{"ES/block_min", 1}}, true, 40, 2, 10, 30, 0.25},
        {"a share spelled like ES plus letters keeps a share's tick", "ESTC", {{"ESTC/block_min", 10}}, true, 10, 2, 10,
         0, 0.01},
        {"a share spelled like NQ plus letters", "NQLX", {{"NQLX/sweep_min", 5}}, true, 0, 2, 10, 0, 0.01},
    };
    for (const Case& c : cases) {
        testing_support::TestSettings settings;
        // The cases share one settings store, so a value left from the case before would change
        // the next result.
        settings.clear();
        for (const auto& [field, value] : c.stored)
            settings.setValue(QStringLiteral("squawk/tape/") + QLatin1String(field), value);
        // Starts as the opposite of the expected answer. If tapeLaneThresholds() left the flag
        // unwritten, the comparison below would fail instead of passing by chance.
        bool active = !c.active;
        const TapeThresholds t = tapeLaneThresholds(QLatin1String(c.symbol), &active);
        EXPECT_EQ(active, c.active) << c.name;
        EXPECT_EQ(t.block_min, c.blockMin) << c.name;
        EXPECT_EQ(t.block_max_prices, c.blockMaxPrices) << c.name;
        EXPECT_EQ(t.sweep_min_prices, c.sweepMinPrices) << c.name;
        EXPECT_EQ(t.absorb_min, c.absorbMin) << c.name;
        EXPECT_DOUBLE_EQ(t.tick, c.tick) << c.name;
    }
}

// The three times keep their built-in values although 1000 is stored for each. The through
// distance next to them does follow its setting, so a stored 4 comes back as 4; this also shows
// that the keys were spelled for the right root.
TEST_F(TapeThresholdsTest, TheAbsorptionTimesHaveNoSettings)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("squawk/tape/NQ/absorb_window_ms"), 1000);
    settings.setValue(QStringLiteral("squawk/tape/NQ/absorb_hold_ms"), 1000);
    settings.setValue(QStringLiteral("squawk/tape/NQ/absorb_cooldown_ms"), 1000);
    settings.setValue(QStringLiteral("squawk/tape/NQ/absorb_through_ticks"), 4);
    const TapeThresholds t = tapeLaneThresholds(QStringLiteral("NQZ6"));
    EXPECT_EQ(t.absorb_window_ms, 15000);
    EXPECT_EQ(t.absorb_hold_ms, 15000);
    EXPECT_EQ(t.absorb_cooldown_ms, 180000);
    EXPECT_EQ(t.absorb_through_ticks, 4);
}

} // namespace
} // namespace veltrane
