/*
 * Checks the feed that stands between market data publishers and study readers, by publishing
 * depth, trades and gamma under a symbol and reading the stored entry back. The feed is one shared
 * instance, so the fixture clears it around each test and opens its gate before the body runs.
 * Publishes carry their own time, which lets the tests assert exact stamps without a wall clock.
 * The single-threaded tests cover refusal, replacement, the limits on prints, symbols, strikes and
 * levels, and clearing. The last test reads from a second thread while publishes run.
 */
#include "voice/StudyMarketFeed.h"

#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"
#include "marketdata/TradeTick.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <limits>
#include <memory>
#include <thread>

namespace veltrane::studies {
namespace {

// Must stay positive, because the feed ignores publishes whose time is zero or negative.
constexpr int64_t kFeedNowMs = 1'790'000'000'000;

TradeTick feedPrint(const char* symbol, double price, double size = 1, bool isBuy = true)
{
    return TradeTick{QString::fromUtf8(symbol), price, size, isBuy, 0};
}

// Builds rows one point apart in ascending order, with netGex equal to the index. For example,
// strikesFrom(5000, 3) gives strikes 5000, 5001 and 5002 with netGex 0, 1 and 2. The other fields
// keep their defaults, so a test sets just the ones it is about.
QList<GexStrike> strikesFrom(double first, int count)
{
    QList<GexStrike> strikes;
    for (int i = 0; i < count; ++i) {
        GexStrike row;
        row.strike = first + i;
        row.netGex = i;
        strikes.append(row);
    }
    return strikes;
}

class StudyMarketFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The instance outlives a single test, so entries and counters left by an earlier one
        // would upset the exact counts below.
        feed.reset();
        // One test closes the gate, so it is opened explicitly here instead of relying on what the
        // previous test left.
        feed.setEnabled(true);
    }
    void TearDown() override { feed.reset(); }

    StudyMarketFeed& feed = StudyMarketFeed::instance();
};

// The three publishes are ones an open gate would accept, so the gate alone explains the empty
// feed. Neither the entries nor the seen flags may change.
TEST_F(StudyMarketFeedTest, AClosedGateKeepsNothing)
{
    feed.setEnabled(false);
    feed.publishDepth(QStringLiteral("ES"), std::make_shared<const DepthBook>(), kFeedNowMs);
    feed.publishTrades({feedPrint("ES", 5000)}, kFeedNowMs);
    feed.publishGamma(QStringLiteral("ES"), strikesFrom(5000, 3), {}, GexSummary{}, kFeedNowMs);
    EXPECT_EQ(feed.entryCount(), 0);
    EXPECT_FALSE(feed.depthSeen() || feed.tradesSeen() || feed.gammaSeen());
}

// Each row spoils one argument and keeps the others usable, so a failure points at the check that
// let it through. Nothing is reset between rows: an entry created by one row would also fail the
// rows after it.
TEST_F(StudyMarketFeedTest, UnusablePublishesAreIgnored)
{
    struct Case {
        const char* name;
        const char* symbol;
        bool book;
        int64_t nowMs;
    };
    const Case cases[] = {
        {"time zero", "ES", true, 0},
        {"negative time", "ES", true, -5},
        {"no symbol", "", true, kFeedNowMs},
        {"no book", "ES", false, kFeedNowMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed.publishDepth(QString::fromUtf8(c.symbol), c.book ? std::make_shared<const DepthBook>() : nullptr, c.nowMs);
        // Trades have no book to leave out, so the row without a book passes time zero here to
        // make this batch unusable as well.
        feed.publishTrades({feedPrint(c.symbol, 5000)}, c.book ? c.nowMs : 0);
        EXPECT_EQ(feed.entryCount(), 0);
    }
    // An empty batch and a print without a symbol both come with a good time, so they are refused
    // for their content. The seen flag must stay down too, not just the entry count.
    feed.publishTrades({}, kFeedNowMs);
    feed.publishTrades({feedPrint("", 5000)}, kFeedNowMs);
    EXPECT_FALSE(feed.tradesSeen());
}

TEST_F(StudyMarketFeedTest, BookIsStoredWithItsTimeAndReplacedWhole)
{
    auto first = std::make_shared<DepthBook>();
    first->bestBid = 4999.75;
    auto second = std::make_shared<DepthBook>();
    second->bestBid = 5000;
    feed.publishDepth(QStringLiteral("ES"), first, kFeedNowMs);
    feed.publishDepth(QStringLiteral("ES"), second, kFeedNowMs + 10);

    const auto entry = feed.findEntry(QStringLiteral("ES"));
    ASSERT_TRUE(entry);
    int64_t at = 0;
    // Comparing addresses proves that the feed hands back the very book that was published last,
    // with no merging of the two. The time comes out of the same call, so it belongs to that book.
    EXPECT_EQ(entry->depthCopy(&at).get(), second.get());
    EXPECT_EQ(at, kFeedNowMs + 10);
    EXPECT_TRUE(entry->hasDepth);
    EXPECT_TRUE(feed.depthSeen());
    EXPECT_FALSE(feed.findEntry(QStringLiteral("es"))) << "keys are case-sensitive";
}

// The batch splits into the runs ES, NQ and ES again. The second ES run must append to the tape
// the first one began, giving prices 1, 2 and 4 in arrival order, and all prints take the time
// passed with the batch.
TEST_F(StudyMarketFeedTest, RunsOfOneSymbolShareTheBatchTime)
{
    feed.publishTrades({feedPrint("ES", 1), feedPrint("ES", 2, 3, false), feedPrint("NQ", 10), feedPrint("ES", 4)},
                       kFeedNowMs);
    EXPECT_TRUE(feed.tradesSeen());
    const auto es = feed.findEntry(QStringLiteral("ES"))->newestPrints(StudyMarketFeed::kTapeSlots);
    ASSERT_EQ(es.prints.size(), 3);
    EXPECT_EQ(es.prints[0].price, 1);
    EXPECT_EQ(es.prints[1].size, 3);
    EXPECT_FALSE(es.prints[1].isBuy);
    EXPECT_EQ(es.prints[2].price, 4);
    for (const TapePrint& print : es.prints)
        EXPECT_EQ(print.timeMs, kFeedNowMs);
    EXPECT_EQ(feed.findEntry(QStringLiteral("NQ"))->newestPrints(10).count, 1u);
}

TEST_F(StudyMarketFeedTest, TheRingOverwritesItsOldestPrintWhenFull)
{
    QList<TradeTick> batch;
    // The loop includes its upper bound, so the batch is one print larger than the ring. Prices
    // run from 1 to kTapeSlots + 1, which makes each price tell its position.
    for (std::size_t i = 0; i <= StudyMarketFeed::kTapeSlots; ++i)
        batch.append(feedPrint("ES", double(i + 1)));
    feed.publishTrades(batch, kFeedNowMs);

    const auto entry = feed.findEntry(QStringLiteral("ES"));
    const auto tape = entry->newestPrints(StudyMarketFeed::kTapeSlots);
    EXPECT_EQ(tape.count, StudyMarketFeed::kTapeSlots);
    EXPECT_EQ(tape.overwritten, 1u);
    EXPECT_EQ(tape.prints.first().price, 2) << "the first print was overwritten";
    EXPECT_EQ(tape.prints.last().price, double(StudyMarketFeed::kTapeSlots + 1));
    // A smaller request returns the newest prints but still lists them oldest first. Asking for
    // two gives prices kTapeSlots and kTapeSlots + 1, in that order.
    EXPECT_EQ(entry->newestPrints(2).prints.first().price, double(StudyMarketFeed::kTapeSlots));
}

// OLD plus S1 and its successors up to kMaxEntries - 1 fill the feed exactly. Publish times rise
// with each symbol, so OLD is the first to go and S1 the second. OLD is the one entry with a
// print, which is why only its eviction is counted.
TEST_F(StudyMarketFeedTest, AThirtyThirdSymbolEvictsTheOldestAndReportsALostTape)
{
    feed.publishTrades({feedPrint("OLD", 1)}, kFeedNowMs);
    for (int i = 1; i < StudyMarketFeed::kMaxEntries; ++i)
        feed.publishDepth(QStringLiteral("S%1").arg(i), std::make_shared<const DepthBook>(), kFeedNowMs + i);
    EXPECT_FALSE(feed.findEntry(QStringLiteral("S1"))->tapeEvictionSeen);

    feed.publishDepth(QStringLiteral("NEW"), std::make_shared<const DepthBook>(), kFeedNowMs + 100);
    EXPECT_EQ(feed.entryCount(), StudyMarketFeed::kMaxEntries);
    EXPECT_FALSE(feed.findEntry(QStringLiteral("OLD")));
    EXPECT_EQ(feed.evictedWithTape(), 1u);
    // The entry created by the eviction carries the flag, so a reader of a new symbol can learn
    // that some tape has been lost.
    EXPECT_TRUE(feed.findEntry(QStringLiteral("NEW"))->tapeEvictionSeen);

    // Evicting an entry without prints counts nothing.
    feed.publishDepth(QStringLiteral("NEWER"), std::make_shared<const DepthBook>(), kFeedNowMs + 101);
    EXPECT_FALSE(feed.findEntry(QStringLiteral("S1")));
    EXPECT_EQ(feed.evictedWithTape(), 1u);
}

// There are 1000 strikes, 1000 to 1999, and 512 are kept, so 488 are dropped in each row. With
// spot 1500 the windows starting at 1244 and 1245 have midpoints 1499.5 and 1500.5, equally near,
// and the lower one wins. With spot above every strike the window stops at the top end, 1488 to
// 1999.
TEST_F(StudyMarketFeedTest, GammaKeepsTheStrikeWindowNearestSpot)
{
    struct Case {
        const char* name;
        double spot;
        double firstKept;
    };
    const Case cases[] = {
        {"spot in the middle", 1500, 1244},  // midpoint of 1244..1755 is 1499.5, nearest 1500
        {"no spot keeps the lowest", 0, 1000},
        {"spot below every strike", 10, 1000},
        {"spot above every strike", 99999, 1488},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GexSummary summary;
        summary.spot = c.spot;
        QList<GexStrike> strikes = strikesFrom(1000, 1000);
        std::reverse(strikes.begin(), strikes.end());  // any order is sorted first
        feed.publishGamma(QStringLiteral("ES"), strikes, {}, summary, kFeedNowMs);
        const auto gamma = feed.findEntry(QStringLiteral("ES"))->gammaCopy();
        ASSERT_TRUE(gamma);
        EXPECT_EQ(gamma->strikes.size(), StudyMarketFeed::kMaxStrikes);
        EXPECT_EQ(gamma->droppedStrikes, 488);
        EXPECT_EQ(gamma->strikes.first().strike, c.firstKept);
        EXPECT_TRUE(std::is_sorted(gamma->strikes.begin(), gamma->strikes.end(),
                                   [](const auto& a, const auto& b) { return a.strike < b.strike; }));
    }
}

TEST_F(StudyMarketFeedTest, GammaSummaryFlagsAndLevelsAreRead)
{
    QList<GexStrike> strikes = strikesFrom(5000, 2);
    // A single row with a value is enough to raise a flag. Call/put and zero-DTE values sit on
    // different rows here, and no row has a volume value, so that flag stays down.
    strikes[1].putGex = std::numeric_limits<double>::quiet_NaN();
    strikes[0].zeroDteGex = 2;
    QList<DorizarGexLevel> levels;
    // Six levels more than the limit of 64. The first ones are kept in the order given, so index 3
    // still holds L3.
    for (int i = 0; i < 70; ++i)
        levels.append(DorizarGexLevel{5000.0 + i, QStringLiteral("L%1").arg(i), DorizarGexLevel::Vanna});
    GexSummary summary;
    summary.regime = QStringLiteral("negative");
    summary.updatedAt = QStringLiteral("2026-12-18T10:00:00.250Z");
    summary.totalGex = -3.5;
    summary.hasTotalGex = true;
    summary.zeroDtePct = 41;
    feed.publishGamma(QStringLiteral("ES"), strikes, levels, summary, kFeedNowMs);

    const auto gamma = feed.findEntry(QStringLiteral("ES"))->gammaCopy();
    ASSERT_TRUE(gamma);
    EXPECT_EQ(gamma->regime, 2);
    EXPECT_EQ(gamma->asOfMs, QDateTime::fromString(QStringLiteral("2026-12-18T10:00:00.250Z"), Qt::ISODateWithMs)
                                 .toMSecsSinceEpoch());
    // Guards the fraction of the second, which a parse without milliseconds would lose. The
    // source's time is kept apart from publishedMs, the time of the publish.
    EXPECT_EQ(gamma->asOfMs % 1000, 250);
    EXPECT_TRUE(gamma->hasCallPutGex) << "NaN counts as non-zero";
    EXPECT_FALSE(gamma->hasVolumeGex);
    EXPECT_TRUE(gamma->hasZeroDteGex);
    EXPECT_EQ(gamma->levels.size(), StudyMarketFeed::kMaxLevels);
    EXPECT_EQ(gamma->droppedLevels, 6);
    EXPECT_EQ(gamma->levels[3].label, QStringLiteral("L3"));
    EXPECT_EQ(gamma->levels[3].kind, int32_t(DorizarGexLevel::Vanna));
    EXPECT_EQ(gamma->publishedMs, kFeedNowMs);
    EXPECT_EQ(gamma->totalGex, -3.5);
    EXPECT_TRUE(feed.gammaSeen());

    struct Regime {
        const char* text;
        int32_t regime;
    };
    // Matching is exact: "Positive" with a capital reads as 0, like empty or unknown text. An
    // unreadable date gives an asOfMs of 0 and does not fall back to the publish time.
    for (const Regime& r : {Regime{"positive", 1}, Regime{"Positive", 0}, Regime{"", 0}, Regime{"flat", 0}}) {
        summary.regime = QString::fromUtf8(r.text);
        summary.updatedAt = QStringLiteral("not a date");
        feed.publishGamma(QStringLiteral("ES"), strikes, {}, summary, kFeedNowMs);
        const auto again = feed.findEntry(QStringLiteral("ES"))->gammaCopy();
        EXPECT_EQ(again->regime, r.regime) << r.text;
        EXPECT_EQ(again->asOfMs, 0);
    }
}

// A publish without strikes and levels removes the held picture but leaves the entry itself
// findable. For a symbol the feed does not hold, it must not create an entry, which would take up
// one of the limited slots.
TEST_F(StudyMarketFeedTest, EmptyGammaClearsAHeldPictureAndCreatesNoEntry)
{
    feed.publishGamma(QStringLiteral("ES"), strikesFrom(5000, 3), {}, GexSummary{}, kFeedNowMs);
    feed.publishGamma(QStringLiteral("ES"), {}, {}, GexSummary{}, kFeedNowMs + 1);
    const auto entry = feed.findEntry(QStringLiteral("ES"));
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->gammaCopy());
    EXPECT_FALSE(entry->hasGamma);

    feed.publishGamma(QStringLiteral("NQ"), {}, {}, GexSummary{}, kFeedNowMs);
    EXPECT_FALSE(feed.findEntry(QStringLiteral("NQ")));
}

// Book and time advance together, so a reader that gets a stamp different from the time returned
// with it has seen half of an update. Mismatches are counted in an atomic and asserted on the main
// thread after the join.
TEST_F(StudyMarketFeedTest, ReadersOnAnotherThreadSeeWholeBooksWhilePublishesRun)
{
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    auto firstBook = std::make_shared<DepthBook>();
    firstBook->stamp = kFeedNowMs;
    // Published before the reader starts, so there is a book to check from its first pass.
    feed.publishDepth(QStringLiteral("ES"), firstBook, kFeedNowMs);
    std::thread reader([&] {
        while (!stop.load()) {
            const auto entry = feed.findEntry(QStringLiteral("ES"));
            if (!entry)
                continue;
            int64_t at = 0;
            const auto book = entry->depthCopy(&at);
            // Each published book carries its publish time as its stamp.
            if (book && book->stamp != at)
                ++torn;
            // The result is dropped; the call is there to read the tape while publishTrades writes
            // to it.
            entry->newestPrints(64);
        }
    });
    for (int i = 1; i <= 2000; ++i) {
        // A fresh book each round, because the reader may still hold the previous one and changing
        // its stamp would itself cause a mismatch.
        auto book = std::make_shared<DepthBook>();
        book->stamp = kFeedNowMs + i;
        feed.publishDepth(QStringLiteral("ES"), book, kFeedNowMs + i);
        feed.publishTrades({feedPrint("ES", i)}, kFeedNowMs + i);
    }
    // Must come before the join, since the reader loops until it sees the flag. The join in turn
    // must come before the locals it captured by reference go away.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
} // namespace veltrane::studies
