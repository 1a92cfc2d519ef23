/*
 * Pins down which report wins when live data and polls both describe one symbol, and how old or
 * early a report may be. The first tests drive SymbolFreshness directly and pass the current time
 * in. The fixture tests go through noteSymbolUpdate, which takes no current time and so depends on
 * the depth clock being set first. The last test covers msBetween, which accepts seconds and
 * milliseconds mixed.
 */
#include "zorevav/DataFreshness.h"

#include "marketdata/DepthBook.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A whole number of seconds in milliseconds, so offsets such as kNow - 900 read directly as ages.
constexpr int64_t kNow = 1'700'000'000'000;

TEST(SymbolFreshnessTest, LiveOverwritesAndPolledWaitsItsTurn)
{
    // The steps share one registry and run in order, so each expectation builds on what the
    // earlier steps left behind. Moving or removing a step changes the meaning of those after it.
    struct Step {
        const char* name;
        FreshnessKind kind;
        int64_t timeMs;
        int64_t nowMs;
        int64_t expectedMs;  // the entry's time after the step
        FreshnessKind expectedKind;
    };
    // The second step leaves a live time of kNow - 900. At kNow + 9100 that is exactly 10000 ms
    // old and still blocks a poll; at kNow + 9101 it is 10001 ms old and the poll is taken. Live
    // reports skip both the age check and the no-going-back check, but not the limit on stamps
    // ahead of now.
    const Step steps[] = {
        {"a first live book is taken", FreshnessKind::LiveBook, kNow - 500, kNow, kNow - 500, FreshnessKind::LiveBook},
        {"an older live tick still overwrites", FreshnessKind::LiveTick, kNow - 900, kNow, kNow - 900,
         FreshnessKind::LiveTick},
        {"a poll within 10 s of live data is ignored", FreshnessKind::Polled, kNow, kNow, kNow - 900,
         FreshnessKind::LiveTick},
        {"a poll while live data is exactly 10 s old is ignored", FreshnessKind::Polled, kNow + 9200, kNow + 9100,
         kNow - 900, FreshnessKind::LiveTick},
        {"a poll once live data is past 10 s old counts", FreshnessKind::Polled, kNow + 9200, kNow + 9101,
         kNow + 9200, FreshnessKind::Polled},
        {"an older poll does not go back in time", FreshnessKind::EngineBars, kNow + 9000, kNow + 9300, kNow + 9200,
         FreshnessKind::Polled},
        {"a stamp more than 2 s ahead is ignored", FreshnessKind::LiveBook, kNow + 20000, kNow + 10000, kNow + 9200,
         FreshnessKind::Polled},
        {"2 s ahead is still accepted", FreshnessKind::LiveBook, kNow + 12000, kNow + 10000, kNow + 12000,
         FreshnessKind::LiveBook},
    };
    SymbolFreshness registry;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Written as " es " and read back as "ES", so every step also relies on the key being
        // trimmed and upper-cased.
        registry.note(QStringLiteral(" es "), step.kind, step.timeMs, 0, step.nowMs);
        const FreshnessEntry entry = registry.entry(QStringLiteral("ES"));
        EXPECT_EQ(entry.lastUpdateMs, step.expectedMs);
        EXPECT_EQ(entry.kind, step.expectedKind);
    }
}

// A time of 0 means unset, so it must not create a live entry even from the strongest kind of
// report. Reading an unknown or empty symbol yields a blank entry, not a failure.
TEST(SymbolFreshnessTest, BlankSymbolsAndUnsetTimesRecordNothing)
{
    SymbolFreshness registry;
    registry.note(QStringLiteral("  "), FreshnessKind::LiveBook, kNow, 0, kNow);
    registry.note(QStringLiteral("NQ"), FreshnessKind::LiveBook, 0, 0, kNow);
    EXPECT_EQ(registry.entry(QStringLiteral("NQ")).kind, FreshnessKind::None);
    EXPECT_EQ(registry.entry(QString()).lastUpdateMs, 0);
}

// Reports go through the process-wide entry point against a pinned depth clock.
class NoteSymbolUpdateTest : public ::testing::Test {
protected:
    // The 2000 ms and 10 s limits are measured against this clock, so it has to stand still for
    // the edge cases to be exact. TearDown sets it to 0 so that kNow does not carry over into
    // later tests.
    void SetUp() override { setDepthClockMs(kNow); }
    void TearDown() override { setDepthClockMs(0); }

    SymbolFreshness registry;
};

TEST_F(NoteSymbolUpdateTest, ReportsAreJudgedByKindTimeAndTheClock)
{
    struct Case {
        const char* name;
        FreshnessKind seedKind; // None: no earlier report
        int64_t seedTimeMs;
        FreshnessKind kind;
        int64_t timeMs;
        int64_t cadenceMs;
        int64_t expectedMs;
        FreshnessKind expectedKind;
        int64_t expectedCadence;
    };
    // Cadence is kept only for reports that are not live: a live book sent with 20000 stores 0, a
    // poll sent with 20000 stores 20000, and -60000 is clamped to 0. With a live seed at kNow +
    // 1500 the age is -1500 ms, which does not count as recent, so the later bar report is
    // recorded. At equal times the earlier poll stays, because a poll must be strictly newer to
    // replace one.
    const Case cases[] = {
        {"kind 0 is ignored", FreshnessKind::None, 0, FreshnessKind::None, kNow, 0, 0, FreshnessKind::None, 0},
        {"a negative time is ignored", FreshnessKind::None, 0, FreshnessKind::Polled, -5, 0, 0, FreshnessKind::None,
         0},
        {"2001 ms ahead is ignored", FreshnessKind::None, 0, FreshnessKind::LiveTick, kNow + 2001, 0, 0,
         FreshnessKind::None, 0},
        {"2000 ms ahead is accepted", FreshnessKind::None, 0, FreshnessKind::LiveTick, kNow + 2000, 0, kNow + 2000,
         FreshnessKind::LiveTick, 0},
        {"a live report older than the stored poll still replaces it", FreshnessKind::Polled, kNow - 100,
         FreshnessKind::LiveBook, kNow - 5000, 20000, kNow - 5000, FreshnessKind::LiveBook, 0},
        {"a poll 9999 ms after a live report is ignored", FreshnessKind::LiveTick, kNow - 9999, FreshnessKind::Polled,
         kNow, 20000, kNow - 9999, FreshnessKind::LiveTick, 0},
        {"a poll 10001 ms after a live report is recorded", FreshnessKind::LiveTick, kNow - 10001,
         FreshnessKind::Polled, kNow, 20000, kNow, FreshnessKind::Polled, 20000},
        {"a live stamp in the future still shadows nothing", FreshnessKind::LiveTick, kNow + 1500,
         FreshnessKind::EngineBars, kNow + 1600, 60000, kNow + 1600, FreshnessKind::EngineBars, 60000},
        {"a bar report with a negative cadence stores 0", FreshnessKind::None, 0, FreshnessKind::EngineBars,
         kNow - 60000, -60000, kNow - 60000, FreshnessKind::EngineBars, 0},
        {"an equal-time poll leaves the entry", FreshnessKind::Polled, kNow - 10, FreshnessKind::EngineBars,
         kNow - 10, 60000, kNow - 10, FreshnessKind::Polled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SymbolFreshness fresh;
        // The seed is judged at its own time, so its age is 0 and it is accepted whatever its
        // offset from kNow. A fresh registry per case keeps the seeds apart.
        if (c.seedKind != FreshnessKind::None)
            fresh.note(QStringLiteral("ES"), c.seedKind, c.seedTimeMs, 0, c.seedTimeMs);
        noteSymbolUpdate(fresh, QStringLiteral("ES"), c.kind, c.timeMs, c.cadenceMs);
        const FreshnessEntry entry = fresh.entry(QStringLiteral("ES"));
        EXPECT_EQ(entry.lastUpdateMs, c.expectedMs);
        EXPECT_EQ(entry.kind, c.expectedKind);
        EXPECT_EQ(entry.cadenceMs, c.expectedCadence);
    }
}

// Both spellings must land on one entry, which then holds the newer time, kNow - 10. The blank
// symbol is a live report at the current time, so only its empty key can be the reason it adds
// nothing.
TEST_F(NoteSymbolUpdateTest, SpellingsOfOneSymbolShareOneEntryAndBlanksAddNone)
{
    noteSymbolUpdate(registry, QStringLiteral("aapl"), FreshnessKind::Polled, kNow - 20, 20000);
    noteSymbolUpdate(registry, QStringLiteral("  AAPL "), FreshnessKind::Polled, kNow - 10, 20000);
    noteSymbolUpdate(registry, QStringLiteral("   "), FreshnessKind::LiveTick, kNow, 0);
    EXPECT_EQ(registry.size(), 1);
    EXPECT_EQ(freshnessEntryFor(registry, QStringLiteral("AAPL")).lastUpdateMs, kNow - 10);

    // Unlike a plain lookup, this returns a reference into the registry and inserts a blank entry
    // for a missing key, so the size goes from 1 to 2 just by asking.
    FreshnessEntry& fresh = freshnessEntryFor(registry, QStringLiteral("MSFT"));
    EXPECT_EQ(fresh.lastUpdateMs, 0);
    EXPECT_EQ(fresh.kind, FreshnessKind::None);
    EXPECT_EQ(registry.size(), 2) << "an absent key is inserted";
}

// Each argument is scaled on its own, so the units may differ within one call: 1'700'000'000 is
// read as seconds and becomes 1'700'000'000'000, which leaves 60000 up to 1'700'000'060'000. A
// from later than to gives 0, not a negative span.
TEST(MsBetweenTest, ReadsSecondsOrMillisecondsAndNeverGoesNegative)
{
    const struct {
        const char* name;
        int64_t from;
        int64_t to;
        int64_t expected;
    } cases[] = {
        {"seconds to milliseconds", 1'700'000'000, 1'700'000'060'000, 60000},
        {"both in seconds", 1'700'000'000, 1'700'000'300, 300000},
        {"both in milliseconds", 1'700'000'000'000, 1'700'000'000'500, 500},
        {"a later from gives 0", 1'700'000'060'000, 1'700'000'000, 0},
        {"equal times give 0", 1'700'000'000, 1'700'000'000'000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(msBetween(c.from, c.to), c.expected) << c.name;
}

} // namespace
} // namespace veltrane
