// The brokers' accounts and positions as the engine reads them: each broker's answer
// becomes a record the engine accepts, the broker connected last owns the Account
// panel, every broker's positions share one snapshot, and a poll that changed nothing
// stores nothing.
#include "brokers/BrokerAccountFeed.h"
#include "BrokersTestApp.h"

#include "engine/AccountV2Workspace.h"
#include "engine/PositionsV2Workspace.h"
#include "marketdata/SnapshotStore.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace veltrane {
namespace {

// Text that does not parse, or is no object, gives an empty object. A typo in a sample therefore
// shows up as wrong figures further down, not as a parse error.
QJsonObject feedJson(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The engine's text fields are fixed char arrays. strnlen stops at the terminator or at the
// array's end, so a field that fills its array is still read within bounds; pass the `sizeof` of
// the array itself.
QString feedField(const char* field, size_t size)
{
    return QString::fromUtf8(field, qsizetype(strnlen(field, size)));
}

class BrokerAccountFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        // The store is one instance for the whole process. It is cleared before and after each
        // test, so no snapshot passes from one test to the next, here or in another fixture.
        SnapshotStore::instance().clear();
    }
    void TearDown() override { SnapshotStore::instance().clear(); }

    // The stored account as the Account panel has the engine read it.
    static AccountV2Workspace storedAccount()
    {
        // Going through the engine's own reader tests the JSON by what the engine makes of it, so
        // a misnamed member shows up as a missing figure.
        return AccountV2Workspace::computeFromJson(SnapshotStore::instance().accountJson());
    }

    static QStringList storedPositionSymbols()
    {
        // The workspace is held in a local while its rows are read; the symbols are copied out
        // into strings before it goes.
        const PositionsV2Workspace workspace =
            PositionsV2Workspace::computeFromJson(SnapshotStore::instance().positionsJson());
        QStringList symbols;
        for (uint64_t k = 0; k < workspace.result()->row_count; ++k)
            symbols << feedField(workspace.result()->rows[k].symbol, sizeof workspace.result()->rows[k].symbol);
        return symbols;
    }

    // A new feed for each test, so no broker is known at the start.
    BrokerAccountFeed feed;
};

TEST_F(BrokerAccountFeedTest, EachBrokersAccountAnswerBecomesARecordTheEngineReads)
{
    // One account answer, already turned into a record, and the figures the engine should read
    // from it.
    struct Case {
        const char* name;
        QJsonObject record;
        // Alpaca's account number wins over its id, which serves only when there is no number.
        // Oanda without an id falls back to "OANDA", a crypto venue uses its name, and
        // MetaTrader's numeric login becomes text.
        const char* id;
        // Empty where the record names no type, as for MetaTrader and tastytrade. For IBKR the
        // account code decides: DU123 is paper, U777 is live.
        const char* type;
        double cash;
        double buyingPower;
        // The broker's own net value: NAV for Oanda, net liquidation for IBKR and tastytrade.
        // Without a NAV the balance of 80 stands in for it.
        double equity;
        double dayPnl;
        // A fraction, not a percentage: 10.55 / 25000 is 0.000422. It stays 0 where the answer has
        // no earlier equity to compare with.
        double dayPnlFraction;
        // Oanda's 2 comes from the answer's own count. The others read 0, as no positions are
        // given to the feed in this test.
        int64_t openPositions;
        // USD when the answer names no currency. IBKR's is taken from the net liquidation entry,
        // hence EUR in the first of its two cases.
        const char* currency;
    };
    const CryptoWallet kraken =
        readCryptoWallet(CryptoExchange::Kraken, feedJson(R"({"result":{"ZUSD":"5300.1200"}})")).value();
    // Figures arrive as numbers or as text, and both must read alike. "NaN", null and missing
    // members all become 0, so a bad answer still gives a record that the engine takes. The
    // summary's DU123 beats the session's DU999; without a code, the session's " U777 " is used
    // and trimmed.
    const std::vector<Case> cases = {
        {"alpaca: the day runs from the last close's equity",
         alpacaAccountRecord(feedJson(R"({"id":"904837e3-3b76-47ec-b432-046db621571b","account_number":"PA3Q9",)"
                                      R"("cash":"1000.50","buying_power":"4001","equity":"25010.55",)"
                                      R"("last_equity":"25000","currency":"USD"})"),
                             true),
         "PA3Q9", "paper", 1000.5, 4001, 25010.55, 10.55, 10.55 / 25000, 0, "USD"},
        {"alpaca without figures it can read",
         alpacaAccountRecord(feedJson(R"({"id":"acc-1","equity":"NaN","cash":null})"), false), "acc-1", "live", 0, 0,
         0, 0, 0, 0, "USD"},
        {"oanda",
         oandaAccountRecord(feedJson(R"({"id":"001-001-1234567-001","balance":"1000.00","NAV":"1012.50",)"
                                     R"("marginAvailable":"950.25","openPositionCount":2,"currency":"EUR"})"),
                            true),
         "001-001-1234567-001", "practice", 1000, 950.25, 1012.5, 0, 0, 2, "EUR"},
        {"oanda without a NAV shows its balance",
         oandaAccountRecord(feedJson(R"({"balance":"80","currency":"USD"})"), false), "OANDA", "live", 80, 0, 80, 0, 0,
         0, "USD"},
        {"metatrader",
         mtBridgeAccountRecord(feedJson(R"({"t":"account","login":5012345,"balance":10000,"equity":10120.5,)"
                                        R"("margin_free":9000,"currency":"USD"})")),
         "5012345", "", 10000, 9000, 10120.5, 0, 0, 0, "USD"},
        {"ibkr: the gateway's summary, a DU account is paper",
         ibkrAccountRecord(feedJson(R"({"accountcode":{"value":"DU123"},"totalcashvalue":{"amount":5000.25},)"
                                    R"("buyingpower":{"amount":20001},"netliquidation":{"amount":10250.5,"currency":"EUR"}})"),
                           QStringLiteral("DU999")),
         "DU123", "paper", 5000.25, 20001, 10250.5, 0, 0, 0, "EUR"},
        {"ibkr without an account code takes the session's",
         ibkrAccountRecord(feedJson(R"({"netliquidation":{"amount":"NaN"}})"), QStringLiteral(" U777 ")), "U777",
         "live", 0, 0, 0, 0, 0, 0, "USD"},
        {"tastytrade: the balances record",
         tastytradeAccountRecord(feedJson(R"({"account-number":"5WT0001","cash-balance":"1000.5",)"
                                          R"("equity-buying-power":"4000","net-liquidating-value":"2500.25"})"),
                                 QString()),
         "5WT0001", "", 1000.5, 4000, 2500.25, 0, 0, 0, "USD"},
        {"a crypto venue", cryptoAccountRecord(CryptoExchange::Kraken, kraken, false), "Kraken", "live", 0, 0, 5300.12,
         0, 0, 0, "USD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same broker name each time, so every case replaces the record of the one before it.
        feed.setAccount(QStringLiteral("broker"), c.record);
        const AccountV2Workspace workspace = storedAccount();
        const AccountV2Result& account = *workspace.result();
        EXPECT_EQ(feedField(account.id, sizeof account.id), QString::fromLatin1(c.id));
        EXPECT_EQ(feedField(account.type, sizeof account.type), QString::fromLatin1(c.type));
        EXPECT_DOUBLE_EQ(account.cash_balance, c.cash);
        EXPECT_DOUBLE_EQ(account.buying_power, c.buyingPower);
        EXPECT_DOUBLE_EQ(account.equity, c.equity);
        // A difference of two doubles: 25010.55 - 25000 is not exactly 10.55, so the day's figures
        // get a small tolerance while the values passed straight through do not.
        EXPECT_NEAR(account.day_pnl_dollars, c.dayPnl, 1e-9);
        EXPECT_NEAR(account.day_pnl_pct, c.dayPnlFraction, 1e-12);
        EXPECT_EQ(account.open_positions, c.openPositions);
        EXPECT_EQ(feedField(account.currency, sizeof account.currency), QString::fromLatin1(c.currency));
    }
}

// Brokers mark a short in different ways: by a side, by a direction, by a type or by a negative
// amount. All must end as one signed quantity.
TEST_F(BrokerAccountFeedTest, EachBrokersPositionsBecomeSignedRowsAndFlatOnesAreLeftOut)
{
    struct Row {
        const char* symbol;
        // Negative for a short. Alpaca's "5" with side "short" is -5, while OKX's "-4" on a "net"
        // position already has its sign and must not be turned again.
        double qty;
        double avg;
        // 0 where the broker sends no price; tastytrade's comes from the close price.
        double mark;
        double pnl;
    };
    struct Case {
        const char* name;
        QJsonArray rows;
        std::vector<Row> expected;
    };
    // The flat rows are there to be dropped: a qty of "0", Binance's "0.000", Oanda's 500 long
    // against 500 short. Kraken's two entries of one pair become one row: the first has 3 - 1 = 2
    // still open, the second 2, so -4 in all. The costs, 130000 + 130000, over those 4 give an
    // average of 65000, and the net results -20 and -30 add up to -50.
    const std::vector<Case> cases = {
        {"alpaca: a short by its side",
         alpacaPositionRows(feedJson(R"({"items":[{"symbol":"AAPL","qty":"10","side":"long","avg_entry_price":"180.5",)"
                                     R"("current_price":"182","unrealized_pl":"15"},)"
                                     R"({"symbol":"TSLA","qty":"5","side":"short","avg_entry_price":"250"},)"
                                     R"({"symbol":"MSFT","qty":"0"}]})")),
         {{"AAPL", 10, 180.5, 182, 15}, {"TSLA", -5, 250, 0, 0}}},
        {"oanda: long and short units net out",
         oandaPositionRows(feedJson(R"({"positions":[{"instrument":"EUR_USD","unrealizedPL":"12.5",)"
                                    R"("long":{"units":"1000","averagePrice":"1.0850"},"short":{"units":"0"}},)"
                                    R"({"instrument":"USD_JPY","long":{"units":"0"},)"
                                    R"("short":{"units":"-2000","averagePrice":"151.2"}},)"
                                    R"({"instrument":"GBP_USD","long":{"units":"500"},"short":{"units":"-500"}}]})")),
         {{"EUR_USD", 1000, 1.085, 0, 12.5}, {"USD_JPY", -2000, 151.2, 0, 0}}},
        {"bybit: a sell side",
         cryptoPositionRows(CryptoExchange::Bybit,
                            feedJson(R"({"result":{"list":[{"symbol":"BTCUSDT","side":"Sell","size":"2",)"
                                     R"("avgPrice":"65000","markPrice":"64000","unrealisedPnl":"2000"}]}})")),
         {{"BTCUSDT", -2, 65000, 64000, 2000}}},
        {"okx: a short position side",
         cryptoPositionRows(CryptoExchange::Okx,
                            feedJson(R"({"data":[{"instId":"BTC-USDT-SWAP","pos":"3","posSide":"short","avgPx":"65000"},)"
                                     R"({"instId":"ETH-USDT-SWAP","pos":"-4","posSide":"net","avgPx":"3000"}]})")),
         {{"BTC-USDT-SWAP", -3, 65000, 0, 0}, {"ETH-USDT-SWAP", -4, 3000, 0, 0}}},
        {"binance: the amount carries its sign",
         cryptoPositionRows(CryptoExchange::Binance,
                            feedJson(R"({"data":[{"symbol":"BTCUSDT","positionAmt":"-1","entryPrice":"65000.0",)"
                                     R"("markPrice":"64500","unRealizedProfit":"500"},{"symbol":"ETHUSDT","positionAmt":"0.000"}]})")),
         {{"BTCUSDT", -1, 65000, 64500, 500}}},
        {"deribit",
         cryptoPositionRows(CryptoExchange::Deribit,
                            feedJson(R"({"result":[{"instrument_name":"BTC-PERPETUAL","size":-100.0,"average_price":65000,)"
                                     R"("mark_price":64000,"floating_profit_loss":0.01}]})")),
         {{"BTC-PERPETUAL", -100, 65000, 64000, 0.01}}},
        {"ibkr: signed positions, the ticker or else the description",
         ibkrPositionRows(feedJson(R"({"rows":[{"ticker":"AAPL","contractDesc":"AAPL NASDAQ","position":10,)"
                                   R"("avgPrice":180.5,"mktPrice":182,"unrealizedPnl":15},)"
                                   R"({"contractDesc":"ES DEC25","position":-2,"avgPrice":5000},)"
                                   R"({"ticker":"MSFT","position":0}]})")[u"rows"]
                              .toArray()),
         {{"AAPL", 10, 180.5, 182, 15}, {"ES DEC25", -2, 5000, 0, 0}}},
        {"tastytrade: a short by its direction",
         tastytradePositionRows(feedJson(R"({"items":[{"symbol":"AAPL","quantity":"3","quantity-direction":"Short",)"
                                         R"("average-open-price":"180.5","close-price":"182"},)"
                                         R"({"symbol":"/ESZ5","quantity":"1","quantity-direction":"Long",)"
                                         R"("average-open-price":"5000"},{"symbol":"SPY","quantity":"0"}]})")[u"items"]
                                    .toArray()),
         {{"AAPL", -3, 180.5, 182, 0}, {"/ESZ5", 1, 5000, 0, 0}}},
        {"metatrader: a sell type, a closed one left out",
         mtBridgePositionRows(feedJson(R"({"items":[{"sym":"EURUSD","type":"sell","volume":0.5,"price_open":1.085,)"
                                       R"("price_current":1.084,"profit":50},{"sym":"XAUUSD","type":"buy","volume":2,)"
                                       R"("price_open":2400},{"sym":"GBPUSD","type":"buy","volume":0}]})")[u"items"]
                                  .toArray()),
         {{"EURUSD", -0.5, 1.085, 1.084, 50}, {"XAUUSD", 2, 2400, 0, 0}}},
        {"kraken: entries of one pair add up",
         cryptoPositionRows(CryptoExchange::Kraken,
                            feedJson(R"({"result":{"T1":{"pair":"XXBTZUSD","type":"sell","vol":"3","vol_closed":"1",)"
                                     R"("cost":"130000","net":"-20"},"T2":{"pair":"XXBTZUSD","type":"sell","vol":"2",)"
                                     R"("cost":"130000","net":"-30"}}})")),
         {{"XXBTZUSD", -4, 65000, 0, -50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed.setPositions(QStringLiteral("broker"), c.rows);
        const PositionsV2Workspace workspace =
            PositionsV2Workspace::computeFromJson(SnapshotStore::instance().positionsJson());
        // Stops the case on a wrong count, as the loop below indexes the engine's rows by the
        // expected ones.
        ASSERT_EQ(workspace.result()->row_count, c.expected.size());
        for (size_t k = 0; k < c.expected.size(); ++k) {
            // Rows are compared by position, so the order of the broker's answer has to be kept as
            // well.
            const PositionsV2Row& row = workspace.result()->rows[k];
            const Row& expected = c.expected[k];
            EXPECT_EQ(feedField(row.symbol, sizeof row.symbol), QString::fromLatin1(expected.symbol)) << k;
            EXPECT_DOUBLE_EQ(row.qty, expected.qty) << k;
            EXPECT_DOUBLE_EQ(row.avg, expected.avg) << k;
            EXPECT_DOUBLE_EQ(row.mark, expected.mark) << k;
            EXPECT_DOUBLE_EQ(row.pnl_u, expected.pnl) << k;
        }
    }
}

// Connecting and reporting are two steps: the first sets which broker is to be shown, the second
// gives it something to show.
TEST_F(BrokerAccountFeedTest, TheBrokerConnectedLastShowsItsAccountOnceItReports)
{
    const QJsonObject alpaca = alpacaAccountRecord(feedJson(R"({"account_number":"PA1","equity":"100"})"), true);
    const QJsonObject oanda = oandaAccountRecord(feedJson(R"({"id":"001-1","NAV":"200"})"), true);
    feed.setAccount(QStringLiteral("alpaca"), alpaca);
    // Oanda is now the newer broker but has no record yet. Switching here would leave the panel
    // empty until its first answer.
    feed.brokerConnecting(QStringLiteral("oanda"));
    EXPECT_EQ(feed.shownBroker(), QStringLiteral("alpaca")) << "until the newer broker reports";
    feed.setAccount(QStringLiteral("oanda"), oanda);
    EXPECT_EQ(feed.shownBroker(), QStringLiteral("oanda"));
    // Polls go on for every connected broker. If the last report won, the panel would flip between
    // accounts with each poll.
    feed.setAccount(QStringLiteral("alpaca"), alpaca);
    EXPECT_EQ(storedAccount().result()->equity, 200) << "the older broker's polls do not take the panel back";

    // Had this record been accepted, the equity would have dropped from 200 to 0.
    feed.setAccount(QStringLiteral("oanda"), QJsonObject{{QStringLiteral("id"), QString()}});
    EXPECT_EQ(storedAccount().result()->equity, 200) << "a record without an id is refused";
}

TEST_F(BrokerAccountFeedTest, AllBrokersPositionsShareTheSnapshotAndCountForTheirAccount)
{
    // The account is reported before any positions, so the count checked below has to be brought
    // up to date by setPositions.
    feed.setAccount(QStringLiteral("alpaca"), alpacaAccountRecord(feedJson(R"({"account_number":"PA1"})"), true));
    feed.setPositions(QStringLiteral("alpaca"),
                      alpacaPositionRows(feedJson(R"({"items":[{"symbol":"AAPL","qty":"1"},{"symbol":"MSFT","qty":"2"}]})")));
    feed.setPositions(QStringLiteral("oanda"), oandaPositionRows(feedJson(
                                                   R"({"positions":[{"instrument":"EUR_USD","long":{"units":"10"}}]})")));
    // Each setPositions call replaces the rows of its own broker only, so Oanda's list joins
    // Alpaca's two rows.
    EXPECT_EQ(storedPositionSymbols(), (QStringList{"AAPL", "MSFT", "EUR_USD"}));
    // 2 and not 3: EUR_USD is in the snapshot but belongs to Oanda, whose account is not shown.
    EXPECT_EQ(storedAccount().result()->open_positions, 2) << "the shown broker's own list";

    // The spies are made after the first reports, so they count only what the repeated list below
    // sets off.
    QSignalSpy accounts(&SnapshotStore::instance(), &SnapshotStore::accountIngested);
    QSignalSpy positions(&SnapshotStore::instance(), &SnapshotStore::positionsIngested);
    // The same list as before, built anew: the feed has to compare contents, not objects.
    feed.setPositions(QStringLiteral("oanda"), oandaPositionRows(feedJson(
                                                   R"({"positions":[{"instrument":"EUR_USD","long":{"units":"10"}}]})")));
    EXPECT_EQ(positions.count(), 0) << "a poll that changed nothing stores nothing";
    EXPECT_EQ(accounts.count(), 0);

    // An empty list is a report too: it removes Alpaca's two rows, leaves Oanda's and takes the
    // shown account's count from 2 to 0.
    feed.setPositions(QStringLiteral("alpaca"), {});
    EXPECT_EQ(storedPositionSymbols(), QStringList{"EUR_USD"}) << "a broker's closed positions leave the snapshot";
    EXPECT_EQ(storedAccount().result()->open_positions, 0);
}

// Two brokers report, then leave one after the other, the shown one first.
TEST_F(BrokerAccountFeedTest, ADisconnectedBrokerLeavesTheSnapshotAndTheOneBeforeItIsShownAgain)
{
    feed.setAccount(QStringLiteral("alpaca"), alpacaAccountRecord(feedJson(R"({"account_number":"PA1","equity":"100"})"), true));
    feed.setPositions(QStringLiteral("alpaca"), alpacaPositionRows(feedJson(R"({"items":[{"symbol":"AAPL","qty":"1"}]})")));
    feed.brokerConnecting(QStringLiteral("oanda"));
    feed.setAccount(QStringLiteral("oanda"), oandaAccountRecord(feedJson(R"({"id":"001-1","NAV":"200"})"), true));
    feed.setPositions(QStringLiteral("oanda"), oandaPositionRows(feedJson(
                                                   R"({"positions":[{"instrument":"EUR_USD","long":{"units":"10"}}]})")));
    // Oanda has to be on show before it leaves, or the step back to Alpaca would prove nothing.
    ASSERT_EQ(storedAccount().result()->equity, 200);

    feed.brokerDisconnected(QStringLiteral("oanda"));
    EXPECT_EQ(feed.shownBroker(), QStringLiteral("alpaca"));
    // Alpaca has not reported again, so the feed must have kept its record while Oanda was shown.
    EXPECT_EQ(storedAccount().result()->equity, 100);
    // Oanda's rows go with it, in the same call.
    EXPECT_EQ(storedPositionSymbols(), QStringList{"AAPL"});

    // Made just before the last broker leaves, so the count of one below belongs to that step
    // alone.
    QSignalSpy accounts(&SnapshotStore::instance(), &SnapshotStore::accountIngested);
    feed.brokerDisconnected(QStringLiteral("alpaca"));
    EXPECT_TRUE(feed.shownBroker().isEmpty());
    // Removing the last account clears the stored text and still signals it; without the signal
    // the panel would go on showing 100.
    EXPECT_TRUE(SnapshotStore::instance().accountJson().isEmpty()) << "no stale account once none is connected";
    EXPECT_EQ(accounts.count(), 1) << "the panel hears that the account went";
    EXPECT_TRUE(storedPositionSymbols().isEmpty());

    // No brokerConnecting call comes first: a report alone is enough to show a broker when no
    // other is connected. 150 instead of the earlier 100 proves that the new record is read, not
    // one left from before the disconnect.
    feed.setAccount(QStringLiteral("alpaca"), alpacaAccountRecord(feedJson(R"({"account_number":"PA1","equity":"150"})"), true));
    EXPECT_EQ(storedAccount().result()->equity, 150) << "a broker that comes back is shown from its next report";
}

} // namespace
} // namespace veltrane
