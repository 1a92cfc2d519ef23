// The two live cues: a print across a level raises "Price cross" once per crossing, and the
// session bell rings when a steered clock passes an opening.
#include "audio/LiveCues.h"

#include "CueRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// Each row runs on a fresh cue and recorder, so no side or event carries over from the row before.
TEST(PriceCrossCueTest, EachCrossingRaisesTheCueOnce)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QList<double> levels;
        std::vector<double> prints;
        std::vector<bool> crossed;  // per print
    };
    // In the third row 5302 takes the upper side, 5299 lands below and 5301 above again, which
    // makes two crossings. In the fourth, 5300 equals the level and leaves the side as it was, so
    // only the closing 5299 crosses.
    const Case cases[] = {
        {"the first print only takes a side", {5300}, {5302}, {false}},
        {"a cross, then more prints on the new side", {5300}, {5302, 5299, 5298, 5297}, {false, true, false, false}},
        {"back across is a second crossing", {5300}, {5302, 5299, 5301}, {false, true, true}},
        {"a print at the level keeps the side", {5300}, {5302, 5300, 5301, 5300, 5299}, {false, false, false, false, true}},
        {"one cue for two levels crossed by one print", {5300, 5305}, {5310, 5295, 5296}, {false, true, false}},
        {"unreadable prints change nothing", {5300}, {5302, kNaN, 0, -5299, 5299}, {false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        testing_support::CueRecorder counter;
        PriceCrossCue cue(counter.player());
        std::vector<bool> crossed;
        for (const double price : c.prints)
            crossed.push_back(cue.onPrint(QStringLiteral("ES"), price, c.levels));
        EXPECT_EQ(crossed, c.crossed) << c.name;
        // The expected number of events comes from the expected flags, so the return value and the
        // player must agree: a cue that played without returning true, or the reverse, fails here.
        const auto crossings = std::count(c.crossed.begin(), c.crossed.end(), true);
        EXPECT_EQ(counter.played, std::vector<SoundEvent>(std::size_t(crossings), SoundEvent::price_cross)) << c.name;
    }
}

// A side belongs to a symbol and a level together, and lasts only while the level is in the list
// handed in with each print.
TEST(PriceCrossCueTest, SymbolsKeepTheirOwnSidesAndALevelDrawnAgainStartsAfresh)
{
    testing_support::CueRecorder counter;
    PriceCrossCue cue(counter.player());
    EXPECT_FALSE(cue.onPrint(QStringLiteral("ES"), 5302, {5300}));
    EXPECT_FALSE(cue.onPrint(QStringLiteral("NQ"), 5299, {5300})) << "NQ's first print, not a cross of ES's level";
    EXPECT_TRUE(cue.onPrint(QStringLiteral("es"), 5299, {5300})) << "prints of any case reach the symbol";

    // The last side was below, from 5299. Had it outlived the level's removal, 5301 on the next
    // line would count as a cross.
    EXPECT_FALSE(cue.onPrint(QStringLiteral("ES"), 5301, {})) << "the level was removed";
    EXPECT_FALSE(cue.onPrint(QStringLiteral("ES"), 5301, {5300})) << "drawn again: a first sight";
    EXPECT_TRUE(cue.onPrint(QStringLiteral("ES"), 5298, {5300}));
    EXPECT_EQ(counter.played.size(), 2u);
}

TEST(SessionBellCueTest, TheClockPassingTheOpenRingsOncePerSession)
{
    // Sessions open from 1,000,000 to 2,000,000 ms and from 5,000,000 to 6,000,000 ms.
    const auto openAt = [](int64_t ms) { return (ms >= 1'000'000 && ms < 2'000'000) || (ms >= 5'000'000 && ms < 6'000'000); };
    // The bell reads this variable by reference, so assigning to it is how the test moves the
    // clock. It starts one second before the first opening.
    int64_t now = 999'000;
    testing_support::CueRecorder counter;
    SessionBellCue bell([&now] { return now; }, openAt, counter.player());

    EXPECT_FALSE(bell.tick()) << "the first look only notes the clock";
    now = 1'000'000;
    EXPECT_TRUE(bell.tick()) << "closed at the last tick, open now";
    // The clock variable is itself the loop counter: nine ticks, from 1,001,000 to 1,009,000 ms,
    // stay inside the open session.
    for (now = 1'001'000; now < 1'010'000; now += 1000)
        EXPECT_FALSE(bell.tick()) << "inside the session at " << now;
    now = 2'500'000;
    EXPECT_FALSE(bell.tick()) << "the close rings nothing";
    // The last tick saw the clock closed at 2,500,000, and this one is 400 seconds into the second
    // session. Comparing with the last tick, not with the opening instant, makes a late tick ring.
    now = 5'400'000;
    EXPECT_TRUE(bell.tick()) << "ticks missed across the next open still ring it once";
    EXPECT_FALSE(bell.tick()) << "the same instant again";
    EXPECT_EQ(counter.played, std::vector<SoundEvent>(2, SoundEvent::session_open));
}

TEST(SessionBellCueTest, AStartInsideASessionOrAClockGoingBackRingsNothing)
{
    const auto openAt = [](int64_t ms) { return ms >= 1'000'000; };
    int64_t now = 1'500'000;
    testing_support::CueRecorder counter;
    SessionBellCue bell([&now] { return now; }, openAt, counter.player());
    EXPECT_FALSE(bell.tick());
    now = 1'501'000;
    EXPECT_FALSE(bell.tick()) << "started inside the session";
    // The clock moves from inside the session to before its opening, and the tick after that goes
    // back once more; neither move is from closed to open.
    now = 900'000;
    EXPECT_FALSE(bell.tick()) << "the clock went back";
    now = 899'000;
    EXPECT_FALSE(bell.tick());
    EXPECT_TRUE(counter.played.empty());
}

} // namespace
} // namespace veltrane
