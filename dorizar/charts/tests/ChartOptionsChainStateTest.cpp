/*
 * Drives the options chain state by hand, without a backend: a body is parsed into a result, and
 * install() takes that result only with the ticket handed out last by beginParse(). Starting a
 * fetch, failing, installing and dropping the points each move a generation counter by one, by
 * which an owner can tell that something changed. Dropping the points also outdates the tickets
 * handed out before it, for parses and reply reads alike. The tests build small JSON bodies and
 * check points, spot, expiry, status and generation after such steps.
 */
#include "charts/ChartOptionsChain.h"
#include "ChartOwnerFixture.h"
#include "marketdata/PanelDataFetcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace veltrane {
namespace {

TEST(ChartOptionsChainStateTest, AFetchRunsOnlyWhileAStudyWantsOneAndRefusesAControlByte)
{
    testing_support::chartTestApp();
    struct Case {
        const char* name;
        bool wanted;
        QString symbol;
        QString status;
        int changes;
    };
    // The first case carries the same control byte as the last but ends with no status, so the
    // question whether a study wants a chain comes before the look at the symbol. An empty symbol
    // is dropped just as quietly, while a control byte leaves an error behind.
    const std::vector<Case> cases = {
        {"no study wants a chain", false, QStringLiteral("ES\x01"), QString(), 0},
        {"no symbol", true, QString(), QString(), 0},
        {"a control byte fails before the query", true, QStringLiteral("ES\x01"),
         QStringLiteral("error: control character in symbol"), 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QObject context;
        ChartOptionsChain chain;
        chain.fetcher = new PanelDataFetcher(&context);
        int changes = 0;
        // The owner is a context object plus two callbacks: one is asked whether a chain is
        // wanted, the other is told of a change. Both capture locals of this loop by reference, so
        // the chain must not outlive the iteration.
        chain.owner = {&context, [&] { return k.wanted; }, [&] { ++changes; }};
        chain.fetch(k.symbol);
        EXPECT_EQ(chain.status, k.status);
        EXPECT_EQ(changes, k.changes);
        EXPECT_EQ(chain.generation, uint64_t(k.changes)) << "every change the owner hears of moves the generation";
    }
}

// Strikes 490, 500, 510 around a spot of 500; the middle call has no quote,
// only a last.
QByteArray chainStateBody(double spot, bool withExpiry = true)
{
    // Missing keys stand for missing quotes. The 500 call and the 510 put carry just a last price,
    // which has to serve as their mid: 7 and 11.
    QJsonArray entries;
    entries.append(QJsonObject{{"strike", 490},
                               {"call_bid", 12},
                               {"call_ask", 14},
                               {"put_bid", 1},
                               {"put_ask", 2},
                               {"call_delta", 0.8},
                               {"call_vega", 0.2}});
    entries.append(QJsonObject{{"strike", 500}, {"call_last", 7}, {"put_bid", 5}, {"put_ask", 6}});
    entries.append(QJsonObject{{"strike", 510}, {"call_bid", 2}, {"call_ask", 3}, {"put_last", 11}});
    QJsonObject chain{{"underlying", "SPY"}, {"underlying_price", spot}, {"entries", entries}};
    if (withExpiry)
        chain.insert("expiries", QJsonArray{"2026-03-06"});
    return QJsonDocument(chain).toJson(QJsonDocument::Compact);
}

constexpr int64_t kChainStateFridaySec = 1'772'755'200; // 2026-03-06 00:00 UTC

// Prices are scaled by reference / spot. With 5000 over 500 the scale is 10, so strike 490 becomes
// 4900 and the call mid (12 + 14) / 2 = 13 becomes 130. Delta is a ratio and stays 0.8. A
// reference of 0 means none is known and leaves the prices as they came.
TEST(ChartOptionsChainStateTest, AChainReadsIntoTheChartsPricesByReferenceOverSpot)
{
    struct Case {
        const char* name;
        double reference;
        double scale;
    };
    const Case cases[] = {
        {"ten times the spot", 5000.0, 10.0}, {"no reference", 0.0, 1.0}, {"at the spot", 500.0, 1.0}};
    for (const Case& c : cases) {
        const ChartOptionsChain::Parsed parsed =
            ChartOptionsChain::parse(QStringLiteral("SPY"), chainStateBody(500), c.reference);
        ASSERT_TRUE(parsed.read) << c.name;
        EXPECT_TRUE(parsed.failure.isNull()) << c.name;
        EXPECT_DOUBLE_EQ(parsed.spot, 500 * c.scale) << c.name;
        // Expiry day at midnight plus the 20 hours its options still trade.
        EXPECT_EQ(parsed.expirySec, kChainStateFridaySec + 72'000) << c.name;
        ASSERT_EQ(parsed.points.size(), 3) << c.name;
        EXPECT_DOUBLE_EQ(parsed.points[0].strike, 490 * c.scale) << c.name;
        EXPECT_DOUBLE_EQ(parsed.points[0].callMid, 13 * c.scale) << c.name;
        EXPECT_DOUBLE_EQ(parsed.points[0].callDelta, 0.8) << c.name;
        EXPECT_DOUBLE_EQ(parsed.points[1].callMid, 7 * c.scale) << c.name;
        EXPECT_DOUBLE_EQ(parsed.points[1].putMid, 5.5 * c.scale) << c.name;
        EXPECT_DOUBLE_EQ(parsed.points[2].putMid, 11 * c.scale) << c.name;
    }
}

TEST(ChartOptionsChainStateTest, EveryChangeMovesTheGenerationAndAFailedFetchKeepsThePoints)
{
    ChartOptionsChain chain;
    chain.startFetch(QStringLiteral("SPY"));
    EXPECT_EQ(chain.underlying, QStringLiteral("SPY"));
    EXPECT_EQ(chain.status, QStringLiteral("fetching SPY..."));
    EXPECT_EQ(chain.generation, 1u);

    // Taking a ticket with beginParse() does not count as a change: the generation goes from 1 to
    // 2 through install() alone.
    chain.install(chain.beginParse(), QStringLiteral("SPY"), true,
                  ChartOptionsChain::parse(QStringLiteral("SPY"), chainStateBody(500), 500));
    EXPECT_EQ(chain.status, QStringLiteral("3 strikes (SPY)"));
    EXPECT_EQ(chain.spot, 500.0);
    EXPECT_EQ(chain.generation, 2u);

    // The status keeps the first 40 characters of the reason after "error: ", here up to "at the".
    // The points stay, so a failed refresh does not empty a chart that already has a chain.
    chain.fail(QStringLiteral("connection refused by the backend at the given address"));
    EXPECT_EQ(chain.status, QStringLiteral("error: connection refused by the backend at the"));
    EXPECT_EQ(chain.points.size(), 3);
    EXPECT_EQ(chain.generation, 3u);

    chain.dropPoints();
    EXPECT_TRUE(chain.points.isEmpty());
    EXPECT_EQ(chain.spot, 0.0);
    EXPECT_EQ(chain.generation, 4u);
}

TEST(ChartOptionsChainStateTest, AnUnreadableBodyDropsThePointsButKeepsTheExpiry)
{
    ChartOptionsChain chain;
    chain.install(chain.beginParse(), QStringLiteral("SPY"), true,
                  ChartOptionsChain::parse(QStringLiteral("SPY"), chainStateBody(500), 500));
    ASSERT_EQ(chain.expirySec, kChainStateFridaySec + 72'000);

    // A null strike makes the whole body unreadable: read is false and failure holds a text. Such
    // a result is still installed, because that is what clears the old points and sets the error
    // status.
    ChartOptionsChain::Parsed broken = ChartOptionsChain::parse(
        QStringLiteral("SPY"), QByteArray(R"({"underlying":"SPY","entries":[{"strike":null}]})"), 500);
    EXPECT_FALSE(broken.read);
    EXPECT_FALSE(broken.failure.isNull());
    chain.install(chain.beginParse(), QStringLiteral("SPY"), true, std::move(broken));
    EXPECT_TRUE(chain.points.isEmpty());
    EXPECT_EQ(chain.spot, 0.0);
    EXPECT_EQ(chain.expirySec, kChainStateFridaySec + 72'000);
    EXPECT_EQ(chain.status, QStringLiteral("SPY parse error"));
}

// A default Parsed holds no points and no failure. The "chain empty" text appears when the body
// was stored and the status is still blank; a text already shown, such as the fetching one, is
// left alone.
TEST(ChartOptionsChainStateTest, AnEmptyChainSaysSoUnlessATextIsShown)
{
    struct Case {
        const char* name;
        bool fetching;
        bool stored;
        const char* status;
    };
    const Case cases[] = {
        {"stored, nothing shown", false, true, "SPY chain empty"},
        {"stored while fetching", true, true, "fetching SPY..."},
        {"nothing stored", false, false, ""},
    };
    for (const Case& c : cases) {
        ChartOptionsChain chain;
        if (c.fetching)
            chain.startFetch(QStringLiteral("SPY"));
        chain.install(chain.beginParse(), QStringLiteral("SPY"), c.stored, ChartOptionsChain::Parsed{});
        EXPECT_EQ(chain.status, QString::fromLatin1(c.status)) << c.name;
        EXPECT_TRUE(chain.points.isEmpty()) << c.name;
    }
}

TEST(ChartOptionsChainStateTest, OnlyTheParseStartedLastIsTakenAndANewSymbolOutdatesEveryOne)
{
    ChartOptionsChain chain;
    // Two tickets are open at once, and the second outdates the first even though neither has been
    // installed. A slow older parse therefore cannot overwrite a newer one.
    const uint64_t older = chain.beginParse();
    const uint64_t newer = chain.beginParse();
    EXPECT_FALSE(chain.install(older, QStringLiteral("SPY"), true,
                               ChartOptionsChain::parse(QStringLiteral("SPY"), chainStateBody(500), 500)));
    EXPECT_TRUE(chain.points.isEmpty());
    EXPECT_EQ(chain.generation, 0u) << "a refused parse changes nothing";
    EXPECT_TRUE(chain.install(newer, QStringLiteral("SPY"), true,
                              ChartOptionsChain::parse(QStringLiteral("SPY"), chainStateBody(400), 400)));
    EXPECT_EQ(chain.spot, 400.0);

    // Parses and reply reads have tickets of their own. dropPoints() outdates both kinds, so work
    // begun for the old symbol is refused when it arrives late.
    const uint64_t beforeDrop = chain.beginParse();
    const uint64_t readBeforeDrop = chain.beginReplyRead();
    EXPECT_TRUE(chain.isCurrentReplyRead(readBeforeDrop));
    chain.dropPoints();
    EXPECT_FALSE(chain.install(beforeDrop, QStringLiteral("SPY"), true,
                               ChartOptionsChain::parse(QStringLiteral("SPY"), chainStateBody(500), 500)));
    EXPECT_TRUE(chain.points.isEmpty()) << "the old symbol's chain stays out";
    EXPECT_FALSE(chain.isCurrentReplyRead(readBeforeDrop));
    // A fresh ticket must not make the outdated one valid again, hence the second look at
    // readBeforeDrop.
    const uint64_t read = chain.beginReplyRead();
    EXPECT_FALSE(chain.isCurrentReplyRead(readBeforeDrop));
    EXPECT_TRUE(chain.isCurrentReplyRead(read));
}

// The name is taken from a string "underlying" at the top of a JSON object. A missing key, a
// number, a top-level array and text that is not JSON give an empty name instead of an error.
TEST(ChartOptionsChainStateTest, AReplyNamesItsUnderlyingUpperCasedOrNone)
{
    struct Case {
        const char* body;
        const char* named;
    } const cases[] = {
        {R"({"underlying":"spx","entries":[]})", "SPX"},
        {R"({"entries":[]})", ""},
        {R"({"underlying":7})", ""},
        {R"(["SPX"])", ""},
        {"not json", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ChartOptionsChain::replyUnderlying(QByteArray(k.body)), QString::fromLatin1(k.named)) << k.body;
}

} // namespace
} // namespace veltrane
