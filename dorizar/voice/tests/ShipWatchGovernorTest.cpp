// The narration's governor, its queue and flush: which lines may be said when, and how the
// lines of one flush become one call-out.
#include "voice/ShipWatch.h"

#include "voice/CalloutLog.h"

#include "IsolatedHomeFixture.h"
#include "SquawkTestVoice.h"
#include "VoiceTestApp.h"

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The tests use a fixed start instead of the real time, so each step's time is an exact offset in
// milliseconds and a run gives the same result on any day.
constexpr qint64 kGovernorWallMs = 1'700'000'000'000;

// The watch reads its time from wallMs, so a test moves the clock by adding to that field. Within
// one test the watch keeps its lane history from call to call, which makes the order of the calls
// part of what is tested.
class ShipWatchGovernorTest : public testing_support::IsolatedHomeFixture {
protected:
    ShipWatchGovernorTest() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // The lambda reads the field at each call rather than copying its value, so a later change
        // to wallMs takes effect without setting the clock again.
        watch.setClock([this] { return wallMs; });
    }
    // Builds a queue entry as the watch would rank it: the priority comes from lanePriority, not
    // from the test, and the time is ageMs before the present fake time. An age of 8001 gives a
    // line stamped 8001 ms ago. The time is fixed when the item is built and does not follow later
    // changes to wallMs.
    NarrationItem item(const char* lane, const char* symbol, const char* text, qint64 ageMs = 0) const
    {
        const QString laneName = QLatin1String(lane);
        return NarrationItem{laneName, QLatin1String(symbol), QLatin1String(text), ShipWatch::lanePriority(laneName),
                             wallMs - ageMs};
    }

    // Declared before the watch, so it is destroyed after it and the clock's lambda has a live
    // field to read for the whole life of the watch.
    qint64 wallMs = kGovernorWallMs;
    ShipWatch watch;
};

TEST_F(ShipWatchGovernorTest, TheGovernorHoldsEachLanesGapCooldownAndHourlyCap)
{
    struct Step {
        const char* name;
        const char* lane;
        const char* key;
        qint64 atMs;  // after the start
        bool ready;
    };
    // The steps run in order against one watch, and a granted line counts against those after it.
    // ES at 0 and NQ at 12000 are granted, so ES at 29999 is past the 12 s gap (17999 ms since NQ)
    // but still within its own 30 s cooldown, which ends at 30000. Both limits are inclusive. The
    // refused NQ at 11999 does not restart the gap, or 12000 would fail too. The "print" steps can
    // go back to 0 because each lane keeps its own times.
    const Step steps[] = {
        {"a lane's first line", "level", "ES", 0, true},
        {"another symbol inside the gap", "level", "NQ", 11999, false},
        {"another symbol after the gap", "level", "NQ", 12000, true},
        {"the same symbol after the gap, inside its cooldown", "level", "ES", 29999, false},
        {"the same symbol after its cooldown", "level", "ES", 30000, true},
        {"econ has no gap", "econ", "", 30000, true},
        {"econ again at once", "econ", "", 30000, true},
        {"news has no cooldown, only its gap", "news", "", 30000, true},
        {"news inside its gap", "news", "", 54999, false},
        {"news after its gap, same key", "news", "", 55000, true},
        {"an unknown lane takes the other policy", "print", "ES", 0, true},
        {"an unknown lane's gap", "print", "NQ", 14999, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(watch.laneReady(QLatin1String(step.lane), QLatin1String(step.key), kGovernorWallMs + step.atMs),
                  step.ready);
    }

    // Ten "dom" lines an hour; the window re-arms an hour after it began.
    const qint64 start = kGovernorWallMs + 10'000'000;
    // Each line has its own key and comes a minute after the last, so neither a cooldown nor a gap
    // decides the result and only the count is tested. An early refusal would leave the cap
    // unfilled, hence the assertion that stops the test.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(watch.laneReady(QStringLiteral("dom"), QString::number(i), start + i * 60000)) << i;
    // The tenth line went out at 540000 ms, long before this, so the refusal comes from the hourly
    // count. One millisecond later the window that began with the first line is over.
    EXPECT_FALSE(watch.laneReady(QStringLiteral("dom"), QStringLiteral("eleventh"), start + 3'599'999));
    EXPECT_TRUE(watch.laneReady(QStringLiteral("dom"), QStringLiteral("eleventh"), start + 3'600'000));
    EXPECT_EQ(ShipWatch::lanePolicy(QStringLiteral("quiet")).minGapMs, 600000);
}

TEST_F(ShipWatchGovernorTest, OneFlushSaysTheHeaviestLineWithOneClauseAboutTheSameMarket)
{
    struct Case {
        const char* name;
        QList<NarrationItem> items;
        const char* line;
    };
    // The order within a list matters only as a tie-break: the imbalance line comes first in the
    // first case, yet the level line leads. In the last case priority and time are equal and the
    // later entry wins. A closing verdict follows where the two lines point in a direction:
    // lifting the offer against heavier offers disagrees, while two upward lines agree. The MAG7
    // line joins an ES line although the symbols differ.
    const Case cases[] = {
        {"a level line and an imbalance line of one symbol; the print is dropped",
         {item("imbalance", "ES", "Bids are stacking."), item("level", "ES", "ES crossed the call wall."),
          item("print", "ES", "Heavy print.")},
         "ES crossed the call wall. Bids are stacking."},
        {"another symbol's line is not joined",
         {item("level", "ES", "ES crossed the call wall."), item("imbalance", "NQ", "NQ bids are stacking.")},
         "ES crossed the call wall."},
        {"a cross-market line joins another symbol",
         {item("level", "ES", "ES crossed the call wall."), item("cross", "NQ", "The Nasdaq leads.")},
         "ES crossed the call wall. The Nasdaq leads."},
        {"equal priorities: the later line leads",
         {item("level", "ES", "First.", 100), item("extreme", "ES", "Second.")}, "Second. First."},
        {"stale lines are dropped", {item("econ", "ES", "Old.", 8001), item("move", "ES", "Fresh.")}, "Fresh."},
        {"all stale", {item("level", "ES", "Old.", 9000)}, ""},
        {"two lanes disagree",
         {item("level", "ES", "ES buyers lifting the offer."), item("imbalance", "ES", "Offers outweigh bids.")},
         "ES buyers lifting the offer. Offers outweigh bids. These disagree. This is a pass."},
        {"two lanes agree, one of them about the megacaps",
         {item("level", "ES", "ES crossed above the wall."), item("leadership", "MAG7", "Megacaps are up today.")},
         "ES crossed above the wall. Megacaps are up today. They agree."},
        {"two bullish lines of one lane add nothing",
         {item("level", "ES", "ES crossed above the wall."), item("level", "ES", "Bids outweigh offers.")},
         "Bids outweigh offers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(watch.composeNarration(c.items, wallMs), QLatin1String(c.line));
    }
}

TEST_F(ShipWatchGovernorTest, QueuedLinesGoOutAsOneCallOutSixHundredMsAfterTheFirst)
{
    testing_support::SquawkTestRig rig;
    // The log is shared by the whole process and may already hold entries, so the test compares
    // against this count and not against zero.
    const int logged = CalloutLog::instance().count();
    watch.queueNarration(QStringLiteral("level"), QStringLiteral("es"), QStringLiteral("ES crossed the call wall."));
    watch.queueNarration(QStringLiteral("imbalance"), QStringLiteral("ES"), QStringLiteral("Bids are stacking."));
    watch.queueNarration(QStringLiteral("dom"), QStringLiteral("ES"), QString());
    EXPECT_EQ(watch.narrationQueue().size(), 2) << "an empty line is not queued";
    // The flush comes from the event loop in real time, while the fake clock stands still, so the
    // queued lines do not age during the wait. The 3000 ms are only an upper limit.
    ASSERT_TRUE(QTest::qWaitFor([this] { return watch.narrationQueue().isEmpty(); }, 3000));
    const QString line = QStringLiteral("ES crossed the call wall. Bids are stacking.");
    ASSERT_EQ(CalloutLog::instance().count(), logged + 1);
    const CalloutLog::Entry& entry = CalloutLog::instance().entries().back();
    EXPECT_EQ(entry.lane, QStringLiteral("watch"));
    EXPECT_EQ(entry.symbol, QStringLiteral("ES"));
    EXPECT_EQ(entry.text, line);
    ASSERT_EQ(rig.drain(), QStringList{line});
    EXPECT_EQ(rig.voice->lines.last().tier, int(SquawkEngine::P1)) << "a crossing goes out at P1";

    // The next flush inside the "narrate" lane's 20 s gap says nothing.
    watch.queueNarration(QStringLiteral("move"), QStringLiteral("ES"), QStringLiteral("ES is up a percent."));
    // Called directly, so the test need not wait for the timer. The fake time has not moved since
    // the first call-out, so the governor refuses, and the queue is emptied all the same: a
    // refused line is dropped, not kept for the next flush.
    watch.flushNarration();
    EXPECT_TRUE(watch.narrationQueue().isEmpty());
    EXPECT_EQ(CalloutLog::instance().count(), logged + 1);
    wallMs += 20000;
    watch.queueNarration(QStringLiteral("move"), QStringLiteral("NQ"), QStringLiteral("NQ is up a percent."));
    watch.flushNarration();
    ASSERT_EQ(rig.drain(), QStringList{QStringLiteral("NQ is up a percent.")});
    EXPECT_EQ(rig.voice->lines.last().tier, int(SquawkEngine::P2));
}

} // namespace
} // namespace veltrane
