/*
 * Tests the feed's built-in self-test together with two helpers it offers, a key search through
 * nested JSON and a maker of small depth books. The helpers are checked on plain values, whereas
 * the full run works on the process-wide tracker and has its printed output captured.
 */
#include "localfeed/LocalFeedSelfTest.h"
#include "localfeed/OrderFlowTracker.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// `levels` objects nested in each other, every one inside an array, the key in the innermost.
QJsonValue keyNestedAt(int levels, const QString& key)
{
    QJsonValue value = QJsonObject{{key, 1}};
    // Starts at 1 because the innermost object is already a level: levels = 3 adds two wrappers,
    // each an object and an array.
    for (int i = 1; i < levels; ++i)
        value = QJsonObject{{QStringLiteral("next"), QJsonArray{value}}};
    return value;
}

TEST(LocalFeedSelfTestJson, AKeyIsFoundInAnyCaseAtAnyDepthUpToTheBound)
{
    const struct Case {
        const char* name;
        QJsonValue value;
        const char* key;
        bool found;
    } cases[] = {
        {"top level, other case", QJsonObject{{QStringLiteral("Authorization"), 1}}, "authorization", true},
        {"inside an array of objects", QJsonArray{1, QJsonObject{{QStringLiteral("bidSize"), 2}}}, "BIDSIZE", true},
        {"a value is not a key", QJsonObject{{QStringLiteral("k"), QStringLiteral("token")}}, "token", false},
        {"a scalar has no keys", QJsonValue(5), "x", false},
        {"sixteen objects deep (32 levels with their arrays)", keyNestedAt(16, QStringLiteral("deep")), "deep", true},
        {"past the depth bound", keyNestedAt(40, QStringLiteral("deep")), "deep", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonHasKey(c.value, QLatin1String(c.key)), c.found) << c.name;
}

TEST(LocalFeedSelfTestJson, TheTestBookStepsOneTickFromTheMid)
{
    // Bids start one tick below the mid, so the third is 5000 - 3 * 0.25 = 4999.25. Sizes grow by
    // one per level from 100, giving 102 there.
    const DepthBook book = makeTestBook(5000.0, 0.25, 3);
    ASSERT_EQ(book.bids.size(), 3u);
    ASSERT_EQ(book.asks.size(), 3u);
    EXPECT_DOUBLE_EQ(book.bids[2].price, 4999.25);
    EXPECT_EQ(book.bids[2].size, 102);
    EXPECT_DOUBLE_EQ(book.asks[0].price, 5000.25);
    EXPECT_EQ(book.asks[0].size, 120);
    EXPECT_DOUBLE_EQ(book.bestBid, 4999.75);
    EXPECT_DOUBLE_EQ(book.bestAsk, 5000.25);
}

TEST(LocalFeedSelfTest, EveryRulePassesAndTheTrackerIsLeftClosedAndEmpty)
{
    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    tracker.setCollecting(true);
    // Leaves the tracker open and holding a symbol, so that finding it closed and empty afterwards
    // is the self-test's doing.
    tracker.notePrint(QStringLiteral("GC"), 2400.0, 1.0, true, 100);
    testing::internal::CaptureStdout();
    const int failures = runLocalFeedSelfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failures, 0) << out;
    // Counts printed lines, so a self-test that skips rules without failing is noticed. Adding or
    // removing a printed line means updating 73.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 73) << out;
    EXPECT_FALSE(tracker.isCollecting());
    EXPECT_TRUE(tracker.symbols().isEmpty());
}

} // namespace
} // namespace veltrane
