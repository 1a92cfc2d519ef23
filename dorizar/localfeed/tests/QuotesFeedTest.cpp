/*
 * Tests the "quotes" feed that the local server offers, from what the tracker holds to the rows
 * and the envelope around them. Each test notes prints or books in the shared tracker, calls the
 * registered provider directly and inspects the returned result. The depth clock is pinned, so
 * event times are written as offsets from it and the expected ages are exact.
 */
#include "localfeed/LocalDataServer.h"
#include "localfeed/OrderFlowTracker.h"
#include "marketdata/DepthBook.h"

#include "IsolatedHomeFixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace veltrane {
namespace {

constexpr int64_t kQuotesNowMs = 1'790'000'000'000;

class QuotesFeedTest : public testing_support::IsolatedHomeFixture {
protected:
    // The argument storage is static because Qt refers to it for the application's whole life. An
    // existing application is reused, since Qt allows one per process.
    QuotesFeedTest()
    {
        static int argc = 1;
        static char name[] = "dorizar_localfeed_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        setDepthClockMs(kQuotesNowMs);
        // Closing and reopening the gate empties the tracker, which the test for "nothing seen
        // yet" depends on.
        tracker.setCollecting(false);
        tracker.setCollecting(true);
    }
    void TearDown() override
    {
        tracker.setCollecting(false);
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    // `EXPECT_NE` doesn't stop the test, so a missing feed is recorded as a failure and a default
    // result is returned instead of a null entry being dereferenced.
    static LocalFeedResult quotes()
    {
        const LocalDataServer::FeedEntry* entry = LocalDataServer::instance().feed(QStringLiteral("quotes"));
        EXPECT_NE(entry, nullptr);
        return entry ? entry->provider() : LocalFeedResult{};
    }

    static QJsonObject rowOf(const LocalFeedResult& result, const char* symbol)
    {
        for (const QJsonValue& row : result.data.toArray()) {
            if (row.toObject().value(QStringLiteral("symbol")).toString() == QLatin1String(symbol))
                return row.toObject();
        }
        // Fails the test here with the symbol's name; the empty object then lets the remaining
        // checks run without a crash.
        ADD_FAILURE() << "no row for " << symbol;
        return {};
    }

    // Leaves the bids empty to show how a row looks when one side is missing.
    static DepthBook askOnlyBook()
    {
        DepthBook book;
        book.asks = {{5000.25, 12}, {5000.5, 13}};
        return book;
    }

    OrderFlowTracker& tracker = OrderFlowTracker::instance();
};

TEST_F(QuotesFeedTest, TheServerRegistersQuotesWithItsStalenessBound)
{
    const LocalDataServer::FeedEntry* entry = LocalDataServer::instance().feed(QStringLiteral("quotes"));
    ASSERT_NE(entry, nullptr);
    // The other tests rely on this bound: events 1000 ms old are fresh and those 20000 ms old are
    // stale.
    EXPECT_EQ(entry->staleAfterMs, 15000);
}

TEST_F(QuotesFeedTest, NothingSeenAndNothingPrintedSayWhy)
{
    LocalFeedResult result = quotes();
    EXPECT_FALSE(result.available);
    EXPECT_EQ(result.reason, QStringLiteral("No prints or depth have reached the terminal yet. Open a chart or a DOM "
                                            "on the symbols you want and they show up here."));

    // An empty book makes the symbol known without giving it a price, which moves the feed from
    // the first reason to the second.
    tracker.noteBook(QStringLiteral("ES"), DepthBook{}, 0);
    result = quotes();
    EXPECT_FALSE(result.available);
    EXPECT_EQ(result.reason, QStringLiteral("Nothing has printed on the symbols the terminal is watching yet."));
}

// The row is dated by its newest part. The print is 20000 ms old, past the 15000 bound, but the
// book is 1000 ms old, so the row counts as fresh. The tape keeps its own window of 20000 ms, and
// a single sell of 3 makes its delta -3.
TEST_F(QuotesFeedTest, ARowCarriesWhatIsHeldAndItsOwnVerdict)
{
    tracker.notePrint(QStringLiteral("es"), 5000.25, 3, false, kQuotesNowMs - 20000);
    tracker.noteBook(QStringLiteral("ES"), askOnlyBook(), kQuotesNowMs - 1000);

    const LocalFeedResult result = quotes();
    ASSERT_TRUE(result.available);
    EXPECT_EQ(result.count, 1);
    const QJsonObject row = rowOf(result, "ES");
    EXPECT_EQ(row.value(QStringLiteral("last")).toDouble(), 5000.25);
    EXPECT_EQ(row.value(QStringLiteral("lastAggressor")).toString(), QStringLiteral("sell"));
    EXPECT_EQ(row.value(QStringLiteral("ask")).toDouble(), 5000.25);
    EXPECT_EQ(row.value(QStringLiteral("askSize")).toDouble(), 12);
    // A side that isn't held is left out of the row; a 0 there would look like a real quote.
    EXPECT_FALSE(row.contains(QStringLiteral("bid")));
    EXPECT_FALSE(row.contains(QStringLiteral("bidSize")));
    EXPECT_EQ(row.value(QStringLiteral("asOfMs")).toInteger(), kQuotesNowMs - 1000) << "the book is newer";
    EXPECT_EQ(row.value(QStringLiteral("ageMs")).toInteger(), 1000);
    EXPECT_FALSE(row.value(QStringLiteral("stale")).toBool());
    EXPECT_FALSE(row.contains(QStringLiteral("clockDisagreement")));
    const QJsonObject tape = row.value(QStringLiteral("tape")).toObject();
    EXPECT_EQ(tape.value(QStringLiteral("delta")).toDouble(), -3);
    EXPECT_EQ(tape.value(QStringLiteral("windowMs")).toInteger(), 20000);
}

// One old symbol dates the whole result: with rows 1000 and 20000 ms old and one 500 ms ahead, the
// envelope takes the 20000. Staleness is still judged row by row, so ES stays fresh beside a stale
// NQ.
TEST_F(QuotesFeedTest, TheEnvelopeIsAsOldAsItsOldestRow)
{
    tracker.notePrint(QStringLiteral("ES"), 5000, 1, true, kQuotesNowMs - 1000);
    tracker.notePrint(QStringLiteral("NQ"), 18000, 1, true, kQuotesNowMs - 20000);
    // Stamped 500 ms ahead of the pinned clock, so this row must be marked stale and flagged for
    // clock disagreement.
    tracker.notePrint(QStringLiteral("CL"), 80, 1, true, kQuotesNowMs + 500);

    const LocalFeedResult result = quotes();
    ASSERT_TRUE(result.available);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.asOfMs, kQuotesNowMs - 20000);
    EXPECT_FALSE(result.asOfBasis.isEmpty());
    EXPECT_FALSE(rowOf(result, "ES").value(QStringLiteral("stale")).toBool());
    EXPECT_TRUE(rowOf(result, "NQ").value(QStringLiteral("stale")).toBool());
    const QJsonObject ahead = rowOf(result, "CL");
    EXPECT_TRUE(ahead.value(QStringLiteral("stale")).toBool());
    EXPECT_TRUE(ahead.value(QStringLiteral("clockDisagreement")).toBool());
    EXPECT_EQ(result.data.toArray().first().toObject().value(QStringLiteral("symbol")).toString(),
              QStringLiteral("CL"))
        << "most recently touched first";
}

} // namespace
} // namespace veltrane
