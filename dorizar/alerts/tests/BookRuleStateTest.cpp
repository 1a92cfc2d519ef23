// Dealer-book rules: a change fires only after two fresh, distinct cycles agree; unusable
// readings are held with their reason and neither count nor reset.
#include "alerts/BookRuleState.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A nonzero base matters: an as-of of 0 is held as unstamped, so even minute 0 needs a real stamp.
constexpr int64_t kBookT0 = 1'760'000'000'000;

// Rules built here share one id, and the id is the key into BookRuleMemory. The metric picks the
// reading's field: 1 the regime, 2 the call wall, 5 the 0DTE share; 0 is not a book alert.
AlertEntry bookRule(int metric, double threshold, int op = 0, const char* symbol = "ES")
{
    AlertEntry entry;
    entry.id = QStringLiteral("rule-1");
    entry.symbol = QString::fromLatin1(symbol);
    entry.book_metric = metric;
    entry.threshold = threshold;
    entry.op = op;
    return entry;
}

// Reading `minute` of a series one minute apart, received a second after its as-of.
GammaReading bookReading(int minute)
{
    GammaReading reading;
    reading.symbol = QStringLiteral("ES");
    reading.asOfMs = kBookT0 + 60000 * int64_t(minute);
    // One second of age is far below the five-minute limit, so tests that leave the stamps alone
    // are never held for staleness.
    reading.receivedMs = reading.asOfMs + 1000;
    return reading;
}

// Only the call wall is filled in, so a rule on another metric finds its value absent in this
// reading.
GammaReading callWallAt(int minute, double wall)
{
    GammaReading reading = bookReading(minute);
    reading.callWall = wall;
    return reading;
}

TEST(BookRuleStateTest, CallWallMoveConfirmsThenFiresWithTheMeasuredChange)
{
    // The memory carries baseline, direction and count from one evaluation to the next, so the
    // order of the calls below is part of the test.
    BookRuleMemory memory;
    const AlertEntry rule = bookRule(2, 10);
    // The first usable reading has nothing to be compared with; it only becomes the baseline.
    EXPECT_EQ(evaluateBookRule(memory, rule, callWallAt(0, 6350)).status, QStringLiteral("baseline taken — watching from here"));
    // 6375 - 6350 = 25 points, past the 10 required, so this is the first of the two cycles.
    const BookRuleResult second = evaluateBookRule(memory, rule, callWallAt(1, 6375));
    EXPECT_FALSE(second.fired);
    EXPECT_EQ(second.status, QStringLiteral("confirming: 1 of 2 cycles"));
    EXPECT_EQ(second.confirmingCount, 1);
    // The count can also be read back from the memory without evaluating another reading.
    EXPECT_EQ(bookRuleConfirmCount(memory, rule), 1);
    // Still measured from the 6350 baseline, not from the previous reading: 6377 - 6350 = 27
    // fires, while 6377 - 6375 = 2 would not reach the threshold.
    const BookRuleResult third = evaluateBookRule(memory, rule, callWallAt(2, 6377));
    EXPECT_TRUE(third.fired);
    EXPECT_EQ(third.firedDetail, QStringLiteral("CALL WALL 6350.00 -> 6377.00  (+27.00 pts, 10.00 required)"));
    EXPECT_TRUE(third.status.isEmpty());
    EXPECT_EQ(third.confirmingCount, 0);
    // Re-based on the firing reading.
    EXPECT_EQ(memory.value(rule.id).baseline, 6377.0);
}

TEST(BookRuleStateTest, AMoveTheOtherWayRestartsTheCount)
{
    BookRuleMemory memory;
    const AlertEntry rule = bookRule(2, 10);
    evaluateBookRule(memory, rule, callWallAt(0, 6350));
    evaluateBookRule(memory, rule, callWallAt(1, 6375));
    // 6340 - 6350 = -10 meets the threshold exactly but points down, while the pending move was
    // up. The two cycles disagree, so the count starts again at 1 instead of reaching 2.
    const BookRuleResult third = evaluateBookRule(memory, rule, callWallAt(2, 6340));
    EXPECT_FALSE(third.fired);
    EXPECT_EQ(third.confirmingCount, 1);
    EXPECT_EQ(memory.value(rule.id).pendingDirection, -1);
}

TEST(BookRuleStateTest, UnusableReadingsAreHeldWithTheirReason)
{
    const AlertEntry rule = bookRule(2, 10);
    GammaReading unstamped = callWallAt(0, 6350);
    unstamped.asOfMs = 0;
    GammaReading ahead = callWallAt(0, 6350);
    // Received one millisecond before its own as-of, which is enough to count as stamped ahead of
    // the clock.
    ahead.receivedMs = ahead.asOfMs - 1;
    GammaReading stale = callWallAt(0, 6350);
    // One millisecond past the limit of 300000; the age in the message is still 5 min because it
    // is cut to whole minutes.
    stale.receivedMs = stale.asOfMs + 300001;
    GammaReading staleMinutes = callWallAt(0, 6350);
    // 180000 + 400000 = 580000 ms is about 9.67 minutes, and the message says 9: the age is
    // truncated, not rounded.
    staleMinutes.receivedMs = staleMinutes.asOfMs + 3 * 60000 + 400000;
    GammaReading noWall = bookReading(0);
    const struct {
        const char* name;
        AlertEntry rule;
        GammaReading reading;
        const char* status;
        // Bad stamps and rules that are not book alerts are turned away before the memory is
        // touched. A reading that only lacks the rule's value, or a metric that is not known,
        // still leaves an entry.
        bool createsState;
    } cases[] = {
        {"no as-of", rule, unstamped, "the gamma payload carries no as-of stamp — holding", false},
        {"stamped in the future", rule, ahead, "the gamma payload is stamped ahead of this machine's clock — holding", false},
        {"older than five minutes", rule, stale, "gamma data is 5 min old — holding", false},
        {"minutes old", rule, staleMinutes, "gamma data is 9 min old — holding", false},
        {"no call wall", rule, noWall, "the payload does not publish that level this cycle — holding", true},
        {"no regime", bookRule(1, 0), bookReading(0), "the payload does not state a gamma regime — holding", true},
        {"no 0DTE share", bookRule(5, 30), bookReading(0), "the payload carries no 0DTE share — holding", true},
        {"unknown metric", bookRule(9, 1), callWallAt(0, 6350), "the payload does not publish that level this cycle — holding", true},
        {"not a book alert", bookRule(0, 1), callWallAt(0, 6350), "not a book alert", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new memory per case, since the shared rule id would otherwise let one case's entry
        // satisfy the next one's check.
        BookRuleMemory memory;
        const BookRuleResult result = evaluateBookRule(memory, c.rule, c.reading);
        EXPECT_FALSE(result.fired);
        EXPECT_EQ(result.status, QString::fromUtf8(c.status));
        EXPECT_EQ(memory.contains(c.rule.id), c.createsState);
        if (c.createsState) {
            // The entry does not record the held cycle as seen, so a held reading does not use up
            // its as-of.
            EXPECT_EQ(memory.value(c.rule.id).lastAsOfMs, 0);
        }
    }
}

TEST(BookRuleStateTest, AReadingReceivedExactlyFiveMinutesLateIsUsed)
{
    BookRuleMemory memory;
    GammaReading reading = callWallAt(0, 6350);
    // The limit is inclusive: 300000 ms passes, and the stale case above fails at 300001.
    reading.receivedMs = reading.asOfMs + 300000;
    EXPECT_EQ(evaluateBookRule(memory, bookRule(2, 10), reading).status, QStringLiteral("baseline taken — watching from here"));
}

TEST(BookRuleStateTest, RepeatedOrOlderCyclesNeverCountAsASecondCycle)
{
    // Minute 1 repeats the as-of just counted; minute 0 goes back to that of the baseline.
    for (const int lateMinute : {1, 0}) {
        SCOPED_TRACE(lateMinute);
        BookRuleMemory memory;
        const AlertEntry rule = bookRule(2, 10);
        evaluateBookRule(memory, rule, callWallAt(0, 6350));
        EXPECT_EQ(evaluateBookRule(memory, rule, callWallAt(1, 6375)).confirmingCount, 1);
        // The same cycle again, or an older one arriving late, holds with the count kept.
        const BookRuleResult repeat = evaluateBookRule(memory, rule, callWallAt(lateMinute, 6380));
        EXPECT_FALSE(repeat.fired);
        EXPECT_EQ(repeat.status, QStringLiteral("same gamma cycle as the last reading — not a second cycle"));
        EXPECT_EQ(repeat.confirmingCount, 1);
        // The count of 1 survived the held reading, so one new cycle, 27 points above the
        // baseline, completes the pair.
        EXPECT_TRUE(evaluateBookRule(memory, rule, callWallAt(2, 6377)).fired);
    }
}

TEST(BookRuleStateTest, RegimeFlipIgnoresCaseAndShowsTheNetGammaChange)
{
    BookRuleMemory memory;
    // The threshold is 0 because a flip has no distance to measure; a level rule with 0 detects
    // nothing.
    const AlertEntry rule = bookRule(1, 0);
    GammaReading first = bookReading(0);
    first.regime = QStringLiteral("positive");
    first.netGamma = 1.2e9;
    first.hasNetGamma = true;
    GammaReading second = bookReading(1);
    // This reading has no net gamma, so the flip is counted from its text alone. The fired text
    // still shows both amounts, as it takes them from the baseline and the firing reading.
    second.regime = QStringLiteral("NEGATIVE");
    GammaReading third = bookReading(2);
    third.netGamma = -2.5e9;  // no regime text: the sign decides
    third.hasNetGamma = true;
    evaluateBookRule(memory, rule, first);
    EXPECT_EQ(evaluateBookRule(memory, rule, second).confirmingCount, 1);
    const BookRuleResult fired = evaluateBookRule(memory, rule, third);
    EXPECT_TRUE(fired.fired);
    EXPECT_EQ(fired.firedDetail, QStringLiteral("net γ POSITIVE -> NEGATIVE  (Σγ +1.2B -> -2.5B)"));
}

TEST(BookRuleStateTest, ZeroDteShareCrossesDownward)
{
    BookRuleMemory memory;
    // With op 1 the share has to fall through 30.
    const AlertEntry rule = bookRule(5, 30, 1);
    // 35.0 sets the baseline above the line, and 29.5 and 29.0 are the two cycles below it. The
    // fired text runs from 35.0 to 29.0 and skips the value between.
    const double shares[] = {35.0, 29.5, 29.0};
    BookRuleResult result;
    for (int i = 0; i < 3; ++i) {
        GammaReading reading = bookReading(i);
        reading.zeroDteShare = shares[i];
        result = evaluateBookRule(memory, rule, reading);
    }
    EXPECT_TRUE(result.fired);
    EXPECT_EQ(result.firedDetail, QStringLiteral("0DTE share 35.0% -> 29.0%  (crossed 30.0%)"));
}

TEST(BookRuleStateTest, LevelRuleWithoutThresholdDetectsNothing)
{
    BookRuleMemory memory;
    // Without a distance, even the 100-point drop below is not a move; the status says so instead
    // of firing on any change.
    const AlertEntry rule = bookRule(3, 0);
    GammaReading first = bookReading(0);
    first.putWall = 6300;
    GammaReading second = bookReading(1);
    second.putWall = 6200;
    evaluateBookRule(memory, rule, first);
    const BookRuleResult result = evaluateBookRule(memory, rule, second);
    EXPECT_FALSE(result.fired);
    EXPECT_EQ(result.status, QStringLiteral("no movement threshold set — nothing to detect"));
}

TEST(BookRuleStateTest, PruneKeepsOnlyLiveIds)
{
    BookRuleMemory memory;
    // Indexing creates the entry, so both ids exist before the prune.
    memory[QStringLiteral("a")].confirmingCount = 1;
    memory[QStringLiteral("b")].confirmingCount = 1;
    pruneBookRuleStates(memory, {QStringLiteral("b")});
    EXPECT_EQ(memory.keys(), QStringList{QStringLiteral("b")});
}

TEST(BookRuleStateTest, WordingHelpers)
{
    const struct {
        bool present;
        double value;
        const char* text;
    } numbers[] = {{true, 1000, "+1K"},      {true, 1260, "+1.3K"}, {true, 2500000, "+2.5M"}, {true, -999, "-999"},
                   {true, 0, "+0"},          {true, -2.5e9, "-2.5B"}, {false, 1e9, ""},       {true, 1e9, "+1B"}};
    // One decimal is kept and a trailing zero dropped: 1260 gives +1.3K and 1000 gives +1K. Below
    // a thousand there is no suffix, and an absent value gives empty text whatever its number.
    for (const auto& c : numbers)
        EXPECT_EQ(compactSignedNumber(c.present, c.value), QString::fromLatin1(c.text)) << c.value;
    // Only the sign counts, so 3 reads the same as 1 would.
    EXPECT_EQ(gammaRegimeLabel(3), QStringLiteral("POSITIVE"));
    EXPECT_EQ(gammaRegimeLabel(-1), QStringLiteral("NEGATIVE"));
    EXPECT_EQ(gammaRegimeLabel(0), QStringLiteral("UNKNOWN"));
    // Seconds are truncated too, so 59999 ms reads 59 s; from 60000 ms on the text switches to
    // minutes.
    EXPECT_EQ(gammaStaleText(59999), QStringLiteral("gamma data is 59 s old — holding"));
    EXPECT_EQ(gammaStaleText(60000), QStringLiteral("gamma data is 1 min old — holding"));
}

TEST(BookRuleStateTest, GammaPayloadBecomesAReading)
{
    // The gexFlip given as text is not converted: zeroGamma stays 0, just like a level that is not
    // published.
    const QJsonObject payload{{"updatedAt", "2026-12-19T15:00:00.250Z"}, {"regime", "negative"}, {"totalGex", -3e9},
                              {"callWall", 6400},  {"putWall", 0},  {"gexFlip", "6300"}, {"zeroDtePct", 41.5}};
    const GammaReading reading = gammaReadingFromPayload(payload, QStringLiteral("ESZ6"), 42);
    EXPECT_EQ(reading.symbol, QStringLiteral("ESZ6"));
    EXPECT_EQ(reading.asOfMs, QDateTime::fromString("2026-12-19T15:00:00.250Z", Qt::ISODateWithMs).toMSecsSinceEpoch());
    EXPECT_EQ(reading.receivedMs, 42);
    EXPECT_EQ(reading.regime, QStringLiteral("negative"));
    EXPECT_TRUE(reading.hasNetGamma);
    EXPECT_EQ(reading.netGamma, -3e9);
    EXPECT_EQ(reading.callWall, 6400.0);
    EXPECT_EQ(reading.putWall, 0.0);
    EXPECT_EQ(reading.zeroGamma, 0.0);
    EXPECT_EQ(reading.zeroDteShare, 41.5);
    // A date that does not parse gives as-of 0, which evaluateBookRule holds as unstamped. A
    // missing share becomes -1, so it cannot be mistaken for a real share of 0.
    const GammaReading bare = gammaReadingFromPayload({{"updatedAt", "yesterday"}}, QStringLiteral("ES"), 1);
    EXPECT_EQ(bare.asOfMs, 0);
    EXPECT_FALSE(bare.hasNetGamma);
    EXPECT_EQ(bare.zeroDteShare, -1.0);
    // Stamps without milliseconds have to parse as well as those with them.
    EXPECT_EQ(gammaReadingFromPayload({{"updatedAt", "2026-12-19T15:00:00Z"}}, QStringLiteral("ES"), 1).asOfMs,
              QDateTime::fromString("2026-12-19T15:00:00Z", Qt::ISODate).toMSecsSinceEpoch());
}

} // namespace
} // namespace veltrane
