/*
 * Checks the test tape of the replay feed mode and the expectation object that follows a replay.
 * The tape is parsed once and compared with known figures; the expectation is fed prints and
 * progress by hand, so each rule can be broken alone.
 */
#include "selftest/ReplayFeedMode.h"

#include "replay/ReplayFeed.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ReplayFeedModeTest, TheTapeParsesIntoItsTwoHundredPrintsAndWindow)
{
    const ReplayFeed::ParsedTape tape = ReplayFeed::parseTicks(QStringLiteral("ES"), replayTestTape());
    ASSERT_TRUE(tape.ok) << tape.error.toStdString();
    EXPECT_EQ(tape.ticks.size(), 200);
    // The window is in milliseconds and the prints in microseconds: the first print, at
    // 1781100000000 ms, comes 50 ms after the window opens.
    EXPECT_EQ(tape.fromMs, 1781099999950);
    EXPECT_EQ(tape.toMs, 1781100004030);
    EXPECT_FALSE(tape.truncated || tape.clamped);
    EXPECT_EQ(tape.ticks.first().tUs, 1781100000000000);
    EXPECT_FALSE(tape.ticks.first().isBuy);
    EXPECT_TRUE(tape.ticks.at(1).isBuy);
}

// Each failing case differs from the expected print in one field only, so a miss points to the
// comparison of that field.
struct TickCase {
    const char* name;
    const char* symbol;
    double price;
    double size;
    bool isBuy;
    int64_t tMs;
    bool inOrder;
};

// The second print of the tape (k = 1) after a first one at 1000 ms.
const TickCase kTickCases[] = {
    {"the expected print", "ES", 7000.25, 2.0, true, 1020, true},
    {"another symbol", "NQ", 7000.25, 2.0, true, 1020, false},
    {"a price off by a tick", "ES", 7000.5, 2.0, true, 1020, false},
    {"a size off by one", "ES", 7000.25, 3.0, true, 1020, false},
    {"the wrong side", "ES", 7000.25, 2.0, false, 1020, false},
    {"a time before the last print", "ES", 7000.25, 2.0, true, 999, false},
};

TEST(ReplayFeedModeTest, EachPrintIsHeldToItsPlaceOnTheTape)
{
    for (const TickCase& c : kTickCases) {
        ReplayFeedExpectation expect;
        // This is the correct opening print, so a miss can only come from the second one.
        expect.onTick(QStringLiteral("ES"), 7000.0, 1.0, false, 1000);
        expect.onTick(QString::fromLatin1(c.symbol), c.price, c.size, c.isBuy, c.tMs);
        EXPECT_EQ(expect.ticksInOrder, c.inOrder) << c.name;
        EXPECT_EQ(expect.emitted, 2) << c.name;
    }
}

TEST(ReplayFeedModeTest, ARestartCountsFromItsBaseAndKeepsAnEarlierMiss)
{
    ReplayFeedExpectation expect;
    // The opening price is 7000.0, so this print is a deliberate miss.
    expect.onTick(QStringLiteral("ES"), 7001.0, 1.0, false, 1000);
    ASSERT_FALSE(expect.ticksInOrder);
    expect.restartAt(100);
    // 7025.0 is 7000 plus a hundred steps of 0.25, to go with base 100; emitted is then 1, as the
    // restart clears the count but not the miss.
    expect.onTick(QStringLiteral("ES"), 7025.0, 1.0, true, 5);
    EXPECT_EQ(expect.emitted, 1);
    EXPECT_FALSE(expect.ticksInOrder);
}

TEST(ReplayFeedModeTest, ProgressMustNotGoBackNorLeaveTheWindow)
{
    ReplayFeedExpectation forward;
    forward.onProgress(10, 0, 100);
    // The end of the window, 100, still counts as inside; 101 below does not.
    forward.onProgress(100, 0, 100);
    EXPECT_TRUE(forward.progressInWindow);

    ReplayFeedExpectation back;
    back.onProgress(50, 0, 100);
    back.onProgress(40, 0, 100);
    EXPECT_FALSE(back.progressInWindow);

    ReplayFeedExpectation past;
    past.onProgress(101, 0, 100);
    EXPECT_FALSE(past.progressInWindow);
}

} // namespace
} // namespace veltrane
