// The book guards on their own: the broker's hold over relay books, crossed and backward
// runs, the reconnect re-base, a new instrument, and the harness's book ageing.
#include "dom/DomBookGuards.h"

#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// A fixed start time makes every age in these tests an exact difference, independent of the
// machine's clock.
constexpr int64_t kGuardsNow = 1'700'000'000'000;

// A seq of 0 gives a book without a stamp, which takes no part in the ordering checks. A crossed
// book has its bid at 4501.0 over an ask of 4500.25 and carries the flag too, so prices and flag
// agree.
DepthBook guardsBook(int64_t seq, bool crossed = false)
{
    DepthBook book;
    book.bestBid = crossed ? 4501.0 : 4500.0;
    book.bestAsk = 4500.25;
    book.crossed = crossed;
    book.stampKind = seq > 0 ? DepthStampKind::Sequence : DepthStampKind::None;
    book.stamp = seq;
    return book;
}

// One book handed to the guards, and what they are to make of it.
struct DomBookGuardsStep {
    int64_t seq;
    bool crossed;
    bool brokerDirect;
    int64_t atMs;  // after kGuardsNow
    bool passes;
    // Looked at only when the book passes, so in the row of a refused book this value has no
    // effect.
    bool rebases;
};

struct DomBookGuardsCase {
    const char* name;
    std::vector<DomBookGuardsStep> steps;
};

// gtest finds this by argument lookup and prints a failing case by its name instead of its raw
// bytes.
void PrintTo(const DomBookGuardsCase& c, std::ostream* os)
{
    *os << c.name;
}

class DomBookGuardsRunTest : public ::testing::TestWithParam<DomBookGuardsCase> {};

TEST_P(DomBookGuardsRunTest, LetsThroughAndRebasesAsTheRunsSay)
{
    DomBookGuards guards;
    // Tells the guards whether the ladder already shows a book. It turns true with the first one
    // let through and stays so, as a refused book does not take the shown one away.
    bool hasBook = false;
    int i = 0;
    for (const DomBookGuardsStep& step : GetParam().steps) {
        // Reset for every book, so a re-base asked for by an earlier one cannot be read as this
        // one's.
        bool rebase = false;
        const bool passed = guards.pass(guardsBook(step.seq, step.crossed), step.brokerDirect,
                                        kGuardsNow + step.atMs, hasBook, QStringLiteral("ES"), rebase);
        EXPECT_EQ(passed, step.passes) << "book " << i;
        if (passed) {
            EXPECT_EQ(rebase, step.rebases) << "book " << i;
        }
        hasBook = hasBook || passed;
        ++i;
    }
}

// Starts from key 100 and goes down one key and one millisecond at a time: 99, 98 and so on. The
// first kBackwardFramesDropped books are to be refused and the next one taken with a re-base. The
// argument should be one more than that constant: a shorter run never reaches the book that is
// taken, and a longer one would expect every further book to re-base as well.
std::vector<DomBookGuardsStep> backwardRun(int backward)
{
    std::vector<DomBookGuardsStep> steps{{100, false, false, 0, true, false}};
    for (int i = 1; i <= backward; ++i) {
        const bool lastOfRun = i > DomBookGuards::kBackwardFramesDropped;
        steps.push_back({100 - i, false, false, i, lastOfRun, lastOfRun});
    }
    return steps;
}

// The limits are tested from both sides. A relay book 1 ms before the end of the broker's hold is
// refused, and one exactly at its end passes. A silence of exactly kReconnectGapMs does not
// re-base. The last book of that case comes gap + 1 ms after the one before it, since the silence
// runs from the last book taken, and does. In the crossed runs a good book starts the count again,
// so the three that follow it are all refused.
INSTANTIATE_TEST_SUITE_P(
    Books, DomBookGuardsRunTest,
    ::testing::Values(
        DomBookGuardsCase{"relay books wait out the broker's hold",
                          {{1, false, true, 0, true, false},
                           {0, false, false, DomBookGuards::kBrokerDepthHoldMs - 1, false, false},
                           // Past the reconnect gap too by then.
                           {0, false, false, DomBookGuards::kBrokerDepthHoldMs, true, true}}},
        DomBookGuardsCase{"three crossed books held, the fourth re-bases",
                          {{0, false, false, 0, true, false},
                           {0, true, false, 1, false, false},
                           {0, true, false, 2, false, false},
                           {0, true, false, 3, false, false},
                           {0, true, false, 4, true, true}}},
        DomBookGuardsCase{"a good book ends the crossed run",
                          {{0, true, false, 0, false, false},
                           {0, true, false, 1, false, false},
                           {0, false, false, 2, true, false},
                           {0, true, false, 3, false, false},
                           {0, true, false, 4, false, false},
                           {0, true, false, 5, false, false}}},
        DomBookGuardsCase{"backward keys dropped, then taken as a clock step", backwardRun(21)},
        DomBookGuardsCase{"the same key again is not backward",
                          {{100, false, false, 0, true, false}, {100, false, false, 1, true, false}}},
        DomBookGuardsCase{"a key from the other source is not compared",
                          {{100, false, false, 0, true, false}, {50, false, true, 1, true, false}}},
        DomBookGuardsCase{"a silence past the gap re-bases the ladder's book",
                          {{1, false, false, 0, true, false},
                           {2, false, false, DomBookGuards::kReconnectGapMs, true, false},
                           {3, false, false, 2 * DomBookGuards::kReconnectGapMs + 1, true, true}}}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in these names and needs each to be
        // unique, so two case names must not differ in punctuation alone. The cast is there
        // because isalnum is undefined for negative values.
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(DomBookGuardsTest, CountsDropsAndNamesTheLastKeyTaken)
{
    DomBookGuards guards;
    EXPECT_EQ(guards.orderingSource(), QStringLiteral("none"));
    bool rebase = false;
    // Built without a stamp and then given a timestamp, since the helper itself makes only
    // sequence stamps.
    DepthBook stamped = guardsBook(0);
    stamped.stampKind = DepthStampKind::Timestamp;
    stamped.stamp = kGuardsNow;
    ASSERT_TRUE(guards.pass(stamped, false, kGuardsNow, false, QStringLiteral("ES"), rebase));
    EXPECT_EQ(guards.orderingSource(), QStringLiteral("timestamp"));
    EXPECT_EQ(guards.lastDepthMs(), kGuardsNow);

    // One millisecond behind the key taken is enough to be backward, and each refusal adds to the
    // count.
    stamped.stamp = kGuardsNow - 1;
    EXPECT_FALSE(guards.pass(stamped, false, kGuardsNow + 1, true, QStringLiteral("ES"), rebase));
    EXPECT_FALSE(guards.pass(stamped, false, kGuardsNow + 2, true, QStringLiteral("ES"), rebase));
    EXPECT_EQ(guards.outOfOrderDrops(), 2U);
    // A dropped book is no sign of life.
    EXPECT_EQ(guards.lastDepthMs(), kGuardsNow);

    // Key 7 is far below the timestamp taken before, yet it passes: keys of different kinds are
    // not compared.
    ASSERT_TRUE(guards.pass(guardsBook(7), false, kGuardsNow + 3, true, QStringLiteral("ES"), rebase));
    EXPECT_EQ(guards.orderingSource(), QStringLiteral("seq"));
}

TEST(DomBookGuardsTest, ANewInstrumentForgetsTheFeedButKeepsTheDrops)
{
    DomBookGuards guards;
    bool rebase = false;
    // These three books leave something of each kind to forget: a broker hold and key 100 from the
    // first, a counted drop from the second, and a crossed book refused from the relay. The last
    // is not added to the out-of-order count, which stays at 1.
    ASSERT_TRUE(guards.pass(guardsBook(100), true, kGuardsNow, false, QStringLiteral("ES"), rebase));
    ASSERT_FALSE(guards.pass(guardsBook(99), true, kGuardsNow + 1, true, QStringLiteral("ES"), rebase));
    ASSERT_FALSE(guards.pass(guardsBook(0, true), false, kGuardsNow + 2, true, QStringLiteral("ES"), rebase));

    guards.forgetFeed();
    EXPECT_EQ(guards.lastDepthMs(), 0);
    EXPECT_EQ(guards.orderingSource(), QStringLiteral("none"));
    EXPECT_EQ(guards.outOfOrderDrops(), 1U);
    // No hold over relay books, no key to be behind, no gap to re-base on.
    rebase = false;
    // Without forgetFeed this relay book, 3 ms after a broker one, would still be under the hold.
    EXPECT_TRUE(guards.pass(guardsBook(5), false, kGuardsNow + 3, true, QStringLiteral("NQ"), rebase));
    EXPECT_FALSE(rebase);
}

TEST(DomBookGuardsTest, PredicatesTable)
{
    struct Row {
        int64_t now, lastDepth;
        bool gap;
    };
    // Silences of 5000 and 4000 ms fall on either side of the limit. A last depth of 0 means no
    // book was taken yet, so it is no gap although the clocks are 10000 apart.
    for (const Row& r : {Row{10000, 5000, true}, Row{10000, 6000, false}, Row{10000, 0, false}})
        EXPECT_EQ(DomBookGuards::isPostReconnectPullGap(r.now, r.lastDepth), r.gap) << r.now << " " << r.lastDepth;

    struct Order {
        int lastKind;
        int64_t lastValue;
        int kind;
        int64_t value;
        bool backward;
    };
    // A key is backward only if both kinds are the same, the kind is not 0 and the value is
    // strictly lower: 9 after 10 is, 10 after 10 is not.
    for (const Order& o : {Order{0, 10, 0, 9, false}, Order{2, 10, 1, 9, false}, Order{2, 10, 2, 10, false},
                           Order{2, 10, 2, 9, true}})
        EXPECT_EQ(DomBookGuards::isOutOfOrder(o.lastKind, o.lastValue, o.kind, o.value), o.backward)
            << o.lastKind << " " << o.kind << " " << o.value;
}

TEST(DomBookGuardsTest, ReadsTheHarnessAgeingOnceAndOnlyOnAPinnedClock)
{
    qputenv("VELTRANE_DOMSHOT_STALEAGE", "1500");
    DomBookGuards guards;
    // Without a pinned clock the age is 0 even while the variable is set.
    EXPECT_EQ(guards.staleAgeMs(false), 0);
    EXPECT_EQ(guards.staleAgeMs(true), 1500);
    qputenv("VELTRANE_DOMSHOT_STALEAGE", "9000");
    // The value read first is kept for the life of the object, so a later change of the variable
    // has no effect on it.
    EXPECT_EQ(guards.staleAgeMs(true), 1500);
    // Cleared for the second object below, which has to find nothing, and for tests that run later
    // in the same process.
    qunsetenv("VELTRANE_DOMSHOT_STALEAGE");

    DomBookGuards unset;
    EXPECT_EQ(unset.staleAgeMs(true), 0);
}

TEST(DomBookGuardsTest, ABookOlderThanTheTradingGateAllowsIsTooOldToTrade)
{
    DomBookGuards guards;
    // Before any book the answer is false, so a caller cannot take false to mean that a fresh book
    // exists.
    EXPECT_FALSE(guards.tooOldToTrade(1'000'000)) << "no book taken yet";
    guards.setLastBookMs(1'000'000);
    // The limit itself still counts as fresh, and one millisecond more is too old.
    EXPECT_FALSE(guards.tooOldToTrade(1'000'000 + DomBookGuards::kTradingMaxAgeMs));
    EXPECT_TRUE(guards.tooOldToTrade(1'000'000 + DomBookGuards::kTradingMaxAgeMs + 1));
}

} // namespace
} // namespace veltrane
