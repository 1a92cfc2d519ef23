/*
 * Checks how a depth message becomes a book of bid and ask levels with best prices, mid, price
 * step and stamp, and how the depth clock can be pinned. The parts are also tested alone: the
 * filtering of levels, the step between prices and the reading of timestamps. Zero stands for a
 * missing price, step or time, which works because levels priced at 0 are dropped. The pinned
 * clock is process-wide state that the dense panels read too, so a test that sets it has to
 * release it.
 */
#include "marketdata/DepthBook.h"
#include "ui/dense/DenseFormats.h"

#include <QDateTime>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using Prices = std::initializer_list<double>;

// Levels keep the order of the given prices, which lets the cases send unsorted sides.
QJsonArray side(Prices prices, double size = 10) {
    QJsonArray levels;
    for (const double price : prices)
        levels.append(QJsonObject{{QStringLiteral("price"), price}, {QStringLiteral("size"), size}});
    return levels;
}

QJsonObject message(Prices bids, Prices asks) {
    return QJsonObject{{QStringLiteral("bids"), side(bids)}, {QStringLiteral("asks"), side(asks)}};
}

QJsonObject withMember(QJsonObject object, const char* key, const QJsonValue& value) {
    object.insert(QLatin1String(key), value);
    return object;
}

// Goes through the JSON parser so that large integers keep all their digits. Malformed text would
// give an empty object without a failure here.
QJsonObject fromJson(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

std::vector<double> pricesOf(const std::vector<DepthLevel>& levels) {
    std::vector<double> prices;
    for (const DepthLevel& level : levels)
        prices.push_back(level.price);
    return prices;
}

TEST(DepthBookTest, EmptyMessageGivesAnAllZeroBook) {
    // Absent bids and asks read as empty sides, not as an error.
    const DepthBook book = parseDepthBook(QJsonObject());
    EXPECT_TRUE(book.bids.empty());
    EXPECT_TRUE(book.asks.empty());
    EXPECT_EQ(book.bestBid, 0);
    EXPECT_EQ(book.bestAsk, 0);
    EXPECT_EQ(book.mid, 0);
    EXPECT_EQ(book.tickSize, 0);
    EXPECT_FALSE(book.swapped);
    EXPECT_FALSE(book.crossed);
    EXPECT_EQ(book.stampKind, DepthStampKind::None);
    EXPECT_EQ(book.stamp, 0);
}

TEST(DepthBookTest, BestPricesFlagsAndStepFollowFromBothSides) {
    struct Case {
        const char* name;
        QJsonObject message;
        std::vector<double> bids;
        std::vector<double> asks;
        double bestBid;
        double bestAsk;
        double mid;
        double tickSize;
        bool swapped;
        bool crossed;
    };
    // Sides are exchanged when the whole bid side lies above the whole ask side: the lowest bid of
    // 100 is over the highest ask of 99, so best bid and ask become 99 and 100. Bids 100, 99
    // against asks 99.5, 101 would still overlap after an exchange, so that book stays as sent and
    // is flagged crossed. With one side empty, the mid is the best price of the other.
    const std::vector<Case> cases = {
        {"inverted sides are exchanged", message({101, 100}, {99, 98}), {99, 98}, {101, 100}, 99, 100, 99.5, 1,
         true, false},
        {"locked book stays and is crossed", message({100}, {100}), {100}, {100}, 100, 100, 100, 0, false, true},
        {"overlapping sides are crossed, not exchanged", message({100, 99}, {99.5, 101}), {100, 99}, {99.5, 101},
         100, 99.5, 99.75, 1, false, true},
        {"bids only", message({100, 99.5}, {}), {100, 99.5}, {}, 100, 0, 100, 0.5, false, false},
        {"asks only", message({}, {101, 102}), {}, {101, 102}, 0, 101, 101, 1, false, false},
        {"quarter-point ladder", message({100.00, 99.75, 99.50}, {100.25, 100.50}), {100.00, 99.75, 99.50},
         {100.25, 100.50}, 100, 100.25, 100.125, 0.25, false, false},
        {"one level a side has no step", message({100}, {100.25}), {100}, {100.25}, 100, 100.25, 100.125, 0, false,
         false},
        {"smaller step of the two sides", message({100, 99}, {100.5, 100.6}), {100, 99}, {100.5, 100.6}, 100, 100.5,
         100.25, 0.1, false, false},
        {"best prices scan the whole unsorted side", message({99, 100.5, 100}, {102, 101, 103}), {99, 100.5, 100},
         {102, 101, 103}, 100.5, 101, 100.75, 0.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DepthBook book = parseDepthBook(c.message);
        // Levels stay in the order received, so the best price needs a scan: bids 99, 100.5, 100
        // give 100.5, not the first entry.
        EXPECT_EQ(pricesOf(book.bids), c.bids);
        EXPECT_EQ(pricesOf(book.asks), c.asks);
        EXPECT_DOUBLE_EQ(book.bestBid, c.bestBid);
        EXPECT_DOUBLE_EQ(book.bestAsk, c.bestAsk);
        EXPECT_DOUBLE_EQ(book.mid, c.mid);
        // The step is the smaller non-zero one of the two sides: 1 for bids and 0.1 for asks gives
        // 0.1. The difference 100.6 - 100.5 is not exactly 0.1 in binary, hence the tolerance.
        EXPECT_NEAR(book.tickSize, c.tickSize, 1e-12);
        EXPECT_EQ(book.swapped, c.swapped);
        EXPECT_EQ(book.crossed, c.crossed);
    }
}

TEST(DepthBookTest, LevelsWithoutAPositiveFinitePriceOrWithUnreadableSizeAreDropped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QJsonValue level;
        bool kept;
        int32_t size;
    };
    // A price has to be a positive finite number, whereas a missing or textual size reads as 0 and
    // keeps the level. A size of 0.4 becomes 1, so a small amount does not turn into 0, and 1e12
    // is held at the 32-bit maximum. JSON text cannot spell NaN or infinity, so those rows build
    // the values in memory.
    const std::vector<Case> cases = {
        {"fractional size rounds up to 1", QJsonObject{{"price", 100}, {"size", 0.4}}, true, 1},
        {"half rounds away from zero", QJsonObject{{"price", 100}, {"size", 2.5}}, true, 3},
        {"negative size drops the level", QJsonObject{{"price", 100}, {"size", -5}}, false, 0},
        {"missing size reads as 0", QJsonObject{{"price", 100}}, true, 0},
        {"size as text reads as 0", QJsonObject{{"price", 100}, {"size", "7"}}, true, 0},
        {"huge size saturates", QJsonObject{{"price", 100}, {"size", 1e12}}, true,
         std::numeric_limits<int32_t>::max()},
        {"zero price", QJsonObject{{"price", 0}, {"size", 1}}, false, 0},
        {"negative price", QJsonObject{{"price", -1}, {"size", 1}}, false, 0},
        {"missing price", QJsonObject{{"size", 1}}, false, 0},
        {"price as text", QJsonObject{{"price", "100"}, {"size", 1}}, false, 0},
        {"not an object", QJsonValue(100), false, 0},
        {"price not a number", QJsonObject{{"price", nan}, {"size", 1}}, false, 0},
        {"infinite price", QJsonObject{{"price", inf}, {"size", 1}}, false, 0},
        {"size not a number", QJsonObject{{"price", 100}, {"size", nan}}, false, 0},
        {"infinite size", QJsonObject{{"price", 100}, {"size", inf}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DepthLevel> levels{{50, 2}};  // appended to, never replaced
        parseDepthLevels(QJsonArray{c.level}, levels);
        // One level was there beforehand, so a kept level makes two and a dropped one leaves one.
        ASSERT_EQ(levels.size(), c.kept ? 2u : 1u);
        EXPECT_EQ(levels.front().price, 50);
        if (c.kept) {
            EXPECT_EQ(levels.back().price, 100);
            EXPECT_EQ(levels.back().size, c.size);
        }
    }
}

TEST(DepthBookTest, LevelStepIgnoresRepeatedPricesAndKeepsVectorOrder) {
    struct Case {
        const char* name;
        std::vector<DepthLevel> levels;
        double step;
    };
    // The step is the smallest gap between neighbours, taken as a magnitude: 100, 98, 99 has gaps
    // 2 and 1, so 1. Prices 1e-10 apart count as a repeat, or rounding noise would become the
    // step.
    const std::vector<Case> cases = {
        {"no levels", {}, 0},
        {"one level", {{100, 1}}, 0},
        {"repeated price skipped", {{100, 1}, {100, 1}, {99.75, 1}}, 0.25},
        {"only repeats", {{100, 1}, {100 + 1e-10, 1}}, 0},
        {"neighbours only, not sorted", {{100, 1}, {98, 1}, {99, 1}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(depthLevelStep(c.levels), c.step) << c.name;
}

TEST(DepthBookTest, StampIsTheSequenceWhenNumericElseAReadableTimestamp) {
    const QJsonObject base = message({100}, {100.25});
    struct Case {
        const char* name;
        QJsonObject message;
        DepthStampKind kind;
        int64_t stamp;
    };
    // Sequence 0 is valid, so the kind, not a non-zero stamp, tells whether there is one.
    // 4611686018427387905 is 2^62 + 1, where doubles lie at least 512 apart, so it must be read as
    // an integer to stay exact. 1e30 is held at the 64-bit limit, since C++ leaves the conversion
    // of an out-of-range double undefined.
    const std::vector<Case> cases = {
        {"sequence zero", withMember(base, "seq", 0), DepthStampKind::Sequence, 0},
        {"sequence truncated toward zero", withMember(base, "seq", 41.9), DepthStampKind::Sequence, 41},
        {"sequence beyond double precision stays exact", fromJson(R"({"seq": 4611686018427387905})"),
         DepthStampKind::Sequence, 4611686018427387905},
        {"huge sequence saturates", withMember(base, "seq", 1e30), DepthStampKind::Sequence,
         std::numeric_limits<int64_t>::max()},
        {"hugely negative sequence saturates", withMember(base, "seq", -1e30), DepthStampKind::Sequence,
         std::numeric_limits<int64_t>::min()},
        {"sequence as text falls back to the timestamp",
         withMember(withMember(base, "seq", "12"), "timestamp", 1700000000), DepthStampKind::Timestamp,
         1700000000000},
        {"sequence wins over timestamp", withMember(withMember(base, "seq", 7), "timestamp", 1700000000),
         DepthStampKind::Sequence, 7},
        {"ISO timestamp", withMember(base, "timestamp", "2026-09-30T18:26:21.129Z"), DepthStampKind::Timestamp,
         1790792781129},
        {"unreadable timestamp", withMember(base, "timestamp", "soon"), DepthStampKind::None, 0},
        {"timestamp before the epoch", withMember(base, "timestamp", "1969-12-31T23:59:59Z"), DepthStampKind::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DepthBook book = parseDepthBook(c.message);
        EXPECT_EQ(book.stampKind, c.kind);
        EXPECT_EQ(book.stamp, c.stamp);
    }
}

TEST(DepthBookTest, TimestampsReadAsMillisecondsSecondsOrIsoText) {
    struct Case {
        const char* name;
        QJsonValue value;
        int64_t ms;
    };
    // The magnitude of a number decides its unit: 1700000000 is seconds and is multiplied by 1000,
    // 1700000000000 is already milliseconds, and 1.7e11 or 1e14 fits neither and gives 0. In text,
    // 20:26:21 at +02:00 is the same instant as 18:26:21Z. The row without a zone needs the test
    // process to run in UTC.
    const std::vector<Case> cases = {
        {"seconds", 1700000000, 1700000000000},
        {"fractional seconds", 1700000000.5, 1700000000500},
        {"milliseconds", 1700000000000.0, 1700000000000},
        {"fractional milliseconds truncated", 1700000000000.9, 1700000000000},
        {"between seconds and milliseconds", 170000000000.0, 0},
        {"below seconds", 999999999, 0},
        {"microseconds", 1e14, 0},
        {"negative", -1700000000, 0},
        {"ISO with milliseconds", "2026-09-30T18:26:21.129Z", 1790792781129},
        {"ISO with offset", "2026-09-30T20:26:21.129+02:00", 1790792781129},
        {"ISO without fraction", "2026-09-30T18:26:21Z", 1790792781000},
        {"ISO with a long fraction", "2026-09-30T18:26:21.129004Z", 1790792781129},
        {"no zone reads as local time (UTC here)", "2026-09-30T18:26:21.129", 1790792781129},
        {"not a time", "not a time at all, honest", 0},
        {"empty text", "", 0},
        {"boolean", true, 0},
        {"null", QJsonValue(), 0},
        {"object", QJsonObject{{"t", 1}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseTimestampMs(c.value), c.ms) << c.name;
}

class DepthClockTest : public ::testing::Test {
protected:
    // The pin is global, so without this reset a test that stops early would leave a frozen clock
    // to later ones.
    void TearDown() override { setDepthClockMs(0); }
};

TEST_F(DepthClockTest, PinnedInstantHoldsUntilCleared) {
    setDepthClockMs(1719705600000);
    EXPECT_EQ(depthClockMs(), 1719705600000);
    EXPECT_EQ(depthClockMs(), 1719705600000);

    // Zero releases the pin, so the epoch itself cannot be pinned. Two readings of the system
    // clock then bracket the result, which needs no tolerance.
    setDepthClockMs(0);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const int64_t now = depthClockMs();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST_F(DepthClockTest, PinnedInstantDatesTheDensePanelsObservations) {
    setDepthClockMs(1719705600000);  // 2024-06-30
    EXPECT_EQ(dense::nowMs(), 1719705600000);
    // On the pinned date this daily observation is ten days old and overdue; the one below, five
    // days old, is not yet.
    EXPECT_TRUE(dense::observationLabel(QStringLiteral("2024-06-20"), QStringLiteral("Daily"))
                    .text.endsWith(QString::fromUtf8(dense::kOverdueSuffix)));
    EXPECT_FALSE(dense::observationLabel(QStringLiteral("2024-06-25"), QStringLiteral("Daily"))
                     .text.endsWith(QString::fromUtf8(dense::kOverdueSuffix)));

    setDepthClockMs(0);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // A pin still in force would give the 2024 instant and fall below the system time.
    EXPECT_GE(dense::nowMs(), before);
}

}  // namespace
}  // namespace veltrane
