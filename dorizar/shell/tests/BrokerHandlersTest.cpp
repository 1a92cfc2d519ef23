#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "alerts/AddAlertDialog.h"
#include "alerts/AlertsWindow.h"
#include "brokers/AlpacaSession.h"
#include "brokers/ConnectionsWindow.h"
#include "brokers/CryptoDepthSession.h"
#include "brokers/CryptoTradeSession.h"
#include "brokers/IbkrSession.h"
#include "brokers/IronbeamSession.h"
#include "brokers/MtBridgeSession.h"
#include "brokers/OandaSession.h"
#include "brokers/TastytradeSession.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "fix/BrokerConfig.h"
#include "fix/FixSession.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "panels/gamma/OptionsChainWindow.h"
#include "ui/ConnectionStatusBar.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"

#include "AuthTestSupport.h"
#include "brokers/tests/BrokerStandinSupport.h"
#include "shell/ShellBrokerState.h"
#include "charts/ChartGridPanel.h"
#include "shell/ShellChartState.h"
#include "shell/ShellMarketDockState.h"
#include "ExchangeAccountStandin.h"
#include "IronbeamStandin.h"
#include "ShellTestSupport.h"
#include "VenueStandin.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using namespace std::chrono_literals;

QJsonObject depthRecord(double bid, double ask)
{
    return QJsonObject{{"bids", QJsonArray{QJsonObject{{"price", bid}, {"size", 3}}}},
                       {"asks", QJsonArray{QJsonObject{{"price", ask}, {"size", 4}}}}};
}

class BrokerHandlersTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        setKeychainBackend(&keychain);
        testing::sharedTestCa();  // before any engine client: it points SSL_CERT_FILE at the test CA
        SkippedStartupShellFixture::SetUp();
    }

    void TearDown() override
    {
        SkippedStartupShellFixture::TearDown();
        setKeychainBackend(nullptr);
    }

    QString statusLine() const { return shell->statusBar()->currentMessage(); }

    // What the chip of `label` says: "<label> — <state>", empty when there is no chip.
    QString chipText(const QString& label) const
    {
        for (const QLabel* pill : shell->connectionPills->findChildren<QLabel*>()) {
            if (pill->text() == label)
                return pill->toolTip();
        }
        return {};
    }

    DomV2Window* giveShellALadder(const QString& symbol)
    {
        auto* ladder = new DomV2Window(nullptr, shell.get());
        ladder->setSymbol(symbol);
        shell->tradeDockState->domV2Window = ladder;
        return ladder;
    }

    // An extra ladder as the shell makes one.
    DomV2Window* extraLadder(const QString& symbol)
    {
        ads::CDockWidget* dock = shell->createExtraDomV2Dock(symbol, QString(), false);
        return dock ? qobject_cast<DomV2Window*>(dock->widget()) : nullptr;
    }

    // Opens the connections dialog and has it raise `requests` while it runs.
    void runDialog(const std::function<void(ConnectionsWindow*)>& requests)
    {
        shell->brokerState->runConnectionsDialog = requests;
        shell->showConnectionsDialog();
    }

    // Save hands the secrets to the keychain and goes on once it has them.
    static bool waitForSecretsStored(ConnectionsWindow* dialog)
    {
        return auth_test::waitUntil([dialog] { return !dialog->secretsPending(); });
    }

    // Connects that run off the GUI thread keep the dialog waiting; this waits for their end.
    static bool waitForConnectEnd(ConnectionsWindow* dialog)
    {
        return auth_test::waitUntil([dialog] { return dialog->pendingConnect() < 0; }, 40000);
    }

    auth_test::FakeKeychain keychain;
};

TEST_F(BrokerHandlersTest, SessionReportsSetTheChipAndWriteOneLine)
{
    struct Case {
        const char* name;
        std::function<void(MainShellWindow&)> report;
        QString line;      // empty: no line is written
        QString chipLabel;
        QString chip;      // empty: the chip keeps what it showed
    };
    const std::vector<Case> cases = {
        {"ironbeam status", [](MainShellWindow& s) { emit s.ensureIronbeamSession()->statusChanged("Connected"); },
         "Futures data: Connected", "IRONBEAM", "IRONBEAM — Connected"},
        {"ironbeam error", [](MainShellWindow& s) { emit s.ensureIronbeamSession()->errorOccurred("auth refused"); },
         "Futures data error — auth refused", "IRONBEAM", "IRONBEAM — Offline"},
        {"ibkr status",
         [](MainShellWindow& s) { emit s.ensureIbkrSession({}, "U1", "NASDAQ")->statusChanged("disconnected"); },
         "Market depth: disconnected", "IBKR", "IBKR — disconnected"},
        {"ibkr error",
         [](MainShellWindow& s) { emit s.ensureIbkrSession({}, "U1", "NASDAQ")->errorOccurred("gateway down"); },
         "Market depth error — gateway down", "IBKR", "IBKR — Offline"},
        {"tastytrade status",
         [](MainShellWindow& s) { emit s.ensureTastytradeSession("me", "pw")->statusChanged("Connected"); },
         "Options data: Connected", "TASTY", "TASTY — Connected"},
        {"tastytrade error",
         [](MainShellWindow& s) { emit s.ensureTastytradeSession("me", "pw")->errorOccurred("session expired"); },
         "Options data error — session expired", "TASTY", "TASTY — Offline"},
        {"crypto data status", [](MainShellWindow& s) { emit s.ensureCryptoDepthSession()->statusChanged("Live"); },
         "Crypto data: Live", "CRYPTO", "CRYPTO — Live"},
        {"crypto data error", [](MainShellWindow& s) { emit s.ensureCryptoDepthSession()->errorOccurred("closed"); },
         "Crypto data error — closed", "CRYPTO", "CRYPTO — Offline"},
        {"crypto account status",
         [](MainShellWindow& s) { emit s.ensureCryptoTradeSession()->statusChanged("Connected"); },
         "Crypto account: Connected", "CRYPTO TR", "CRYPTO TR — Connected"},
        {"crypto account error",
         [](MainShellWindow& s) { emit s.ensureCryptoTradeSession()->errorOccurred("bad signature"); },
         "Crypto account error — bad signature", "CRYPTO TR", "CRYPTO TR — Offline"},
        {"metatrader status", [](MainShellWindow& s) { emit s.ensureMtBridgeSession()->statusChanged("Connected"); },
         "MetaTrader: Connected", "MT", "MT — Connected"},
        {"metatrader error", [](MainShellWindow& s) { emit s.ensureMtBridgeSession()->errorOccurred("bad token"); },
         "MetaTrader bridge error — bad token", "MT", "MT — Offline"},
        {"metatrader equity with two decimals",
         [](MainShellWindow& s) {
             emit s.ensureMtBridgeSession()->accountUpdate(QJsonObject{{"equity", 10234.5}, {"currency", "USD"}});
         },
         "MetaTrader equity: 10234.50 USD", "MT", ""},
        {"metatrader equity of 0 shows nothing",
         [](MainShellWindow& s) {
             emit s.ensureMtBridgeSession()->accountUpdate(QJsonObject{{"equity", 0}, {"currency", "USD"}});
         },
         "", "MT", ""},
        {"oanda status", [](MainShellWindow& s) { emit s.ensureOandaSession()->statusChanged("Connected"); },
         "OANDA: Connected", "OANDA", "OANDA — Connected"},
        {"oanda error", [](MainShellWindow& s) { emit s.ensureOandaSession()->errorOccurred("401 Unauthorized"); },
         "OANDA error — 401 Unauthorized", "OANDA", "OANDA — Offline"},
        {"oanda balance stands in for a missing NAV",
         [](MainShellWindow& s) {
             emit s.ensureOandaSession()->accountUpdate(QJsonObject{{"balance", "1000.00"}, {"currency", "EUR"}});
         },
         "OANDA NAV: 1000.00 EUR", "OANDA", ""},
        {"oanda summary without a value shows nothing",
         [](MainShellWindow& s) { emit s.ensureOandaSession()->accountUpdate(QJsonObject{{"currency", "EUR"}}); },
         "", "OANDA", ""},
        {"alpaca status", [](MainShellWindow& s) { emit s.ensureAlpacaSession()->statusChanged("Connected"); },
         "Alpaca: Connected", "ALPACA", "ALPACA — Connected"},
        {"alpaca error", [](MainShellWindow& s) { emit s.ensureAlpacaSession()->errorOccurred("forbidden"); },
         "Alpaca error — forbidden", "ALPACA", "ALPACA — Offline"},
        {"alpaca equity without a currency is in dollars",
         [](MainShellWindow& s) { emit s.ensureAlpacaSession()->accountUpdate(QJsonObject{{"equity", "250.10"}}); },
         "Alpaca equity: 250.10 USD", "ALPACA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->statusBar()->clearMessage();
        const QString chipBefore = chipText(c.chipLabel);
        c.report(*shell);
        EXPECT_EQ(statusLine(), c.line);
        // An account line leaves the chip as it was.
        EXPECT_EQ(chipText(c.chipLabel), c.chip.isEmpty() ? chipBefore : c.chip);
    }
}

// The line speaks the user's language; the chip keeps the session's word. The compiled-in
// tables hold few phrases, so the report borrows one that has a German entry.
TEST_F(BrokerHandlersTest, StatusLineTranslatesTheWordWhileTheChipKeepsIt)
{
    IronbeamSession* ironbeam = shell->ensureIronbeamSession();
    setLanguage(QStringLiteral("de"));
    const QString word = translateOrEmpty(QStringLiteral("Buy"));
    emit ironbeam->statusChanged(QStringLiteral("Buy"));
    const QString line = statusLine();
    const QString expected = translate(QStringLiteral("Futures data: %1")).arg(word);
    setLanguage(QStringLiteral("en"));

    ASSERT_FALSE(word.isEmpty());
    ASSERT_NE(word, QStringLiteral("Buy"));
    EXPECT_EQ(line, expected);
    EXPECT_EQ(chipText(QStringLiteral("IRONBEAM")), QStringLiteral("IRONBEAM — Buy"));
}

TEST_F(BrokerHandlersTest, FeedCalloutsSpeakTheFirstConnectEachDropAndEachRecovery)
{
    struct Step {
        const char* status;
        int spoken; // -1: silent; else 0 connected, 1 dropped, 2 reconnected
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"up at the first report", {{"LIVE", -1}, {"Offline", 1}, {"Connecting…", -1}, {"LIVE", 2}}},
        {"connecting at the first report",
         {{"Connecting…", -1}, {"Connected", 0}, {"disconnected", 1}, {"Connected", 2}, {"Connected", -1}}},
        {"connecting between ups is silent", {{"Connected", -1}, {"Listening", -1}, {"Connected", -1}}},
        {"unknown words are down", {{"Live", -1}, {"STALE — 12 s", 1}, {"connection error", -1}}},
    };
    // Made first: a new session's "Connecting…" chip is itself a report.
    IronbeamSession* ironbeam = shell->ensureIronbeamSession();
    CryptoDepthSession* crypto = shell->ensureCryptoDepthSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->feedCallouts.clear();
        for (const Step& step : c.steps) {
            testing_support::SquawkTestRig squawk;
            emit ironbeam->statusChanged(QString::fromUtf8(step.status));
            const QStringList said = squawk.drain();
            if (step.spoken < 0) {
                EXPECT_TRUE(said.isEmpty()) << step.status;
                continue;
            }
            // Spoken states: 0 connected, 1 dropped, 2 reconnected.
            const char* const words[] = {"connected", "dropped", "reconnected"};
            EXPECT_EQ(said, QStringList{QStringLiteral("IRONBEAM %1.").arg(QLatin1String(words[step.spoken]))})
                << step.status;
        }
    }

    // Feeds are kept apart by key.
    shell->feedCallouts.clear();
    emit ironbeam->statusChanged(QStringLiteral("Connected"));
    emit crypto->statusChanged(QStringLiteral("Live"));
    testing_support::SquawkTestRig squawk;
    emit crypto->errorOccurred(QStringLiteral("closed"));
    EXPECT_EQ(squawk.drain(), QStringList{QStringLiteral("CRYPTO dropped.")});
    EXPECT_EQ(shell->feedCallouts.value(QStringLiteral("ironbeam")).isUp, true);
}

TEST_F(BrokerHandlersTest, NewSessionsStartTheirChipAtTheirFirstText)
{
    shell->ensureIronbeamSession();
    shell->ensureMtBridgeSession();
    EXPECT_EQ(chipText("IRONBEAM"), QStringLiteral("IRONBEAM — Connecting…"));
    EXPECT_EQ(chipText("MT"), QStringLiteral("MT — Listening"));
    EXPECT_EQ(shell->connectionPills->tone("ironbeam"), 2);
}

TEST_F(BrokerHandlersTest, CryptoBooksLandUnderTheLaddersSpellingOfTheSameAsset)
{
    struct Case {
        const char* name;
        QString ladderSymbol;
        QString bookSymbol;
        bool lands;
    };
    const std::vector<Case> cases = {
        {"USDT pair on the perpetual ladder", "BTC-PERP", "BTCUSDT", true},
        {"dashed USDT pair on a joined ladder", "BTCUSDT", "BTC-USDT", true},
        {"another asset keeps its own symbol", "BTC-PERP", "ETHUSDT", false},
        {"a euro book keeps its own symbol", "BTC-PERP", "BTC-EUR", false},
        {"a ladder without a symbol takes the venue's", "", "SOLUSDT", true},
    };
    CryptoDepthSession* session = shell->ensureCryptoDepthSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DomV2Window* ladder = giveShellALadder(c.ladderSymbol);
        emit session->marketDepthReceived(c.bookSymbol, depthRecord(100.0, 100.5));
        ASSERT_EQ(ladder->parts().quote.hasBook, c.lands);
        if (c.lands) {
            EXPECT_DOUBLE_EQ(ladder->parts().quote.bid, 100.0);
        }
    }
}

TEST_F(BrokerHandlersTest, BrokerBooksReachEveryLadderOfTheirContract)
{
    struct Case {
        const char* name;
        std::function<void(MainShellWindow&, const QJsonObject&)> send;
    };
    const std::vector<Case> cases = {
        {"ironbeam", [](MainShellWindow& s, const QJsonObject& d) {
             emit s.ensureIronbeamSession()->marketDepthReceived("ESZ5", d);
         }},
        {"ibkr", [](MainShellWindow& s, const QJsonObject& d) {
             emit s.ensureIbkrSession({}, "U1", "CME")->marketDepthReceived("ESZ5", d);
         }},
        {"metatrader", [](MainShellWindow& s, const QJsonObject& d) {
             emit s.ensureMtBridgeSession()->marketDepthReceived("ESZ5", d);
         }},
    };
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddDomV2Panel();
    const QPointer<DomV2Window> root = shell->tradeDockState->domV2Window;
    ASSERT_TRUE(root);
    ASSERT_EQ(root->symbol(), QStringLiteral("ES"));
    double ask = 5000.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DomV2Window* month = extraLadder(QStringLiteral("ESZ5"));
        DomV2Window* otherMonth = extraLadder(QStringLiteral("ESH6"));
        DomV2Window* otherRoot = extraLadder(QStringLiteral("NQ"));
        ASSERT_TRUE(month && otherMonth && otherRoot);
        ask += 0.25;
        c.send(*shell, depthRecord(5000.25, ask));
        EXPECT_DOUBLE_EQ(root->parts().quote.ask, ask) << "the root's ladder takes its contracts";
        ASSERT_TRUE(month->parts().quote.hasBook);
        EXPECT_DOUBLE_EQ(month->parts().quote.ask, ask);
        EXPECT_FALSE(otherMonth->parts().quote.hasBook);
        EXPECT_FALSE(otherRoot->parts().quote.hasBook);
    }
}

TEST_F(BrokerHandlersTest, OptionChainsWithoutASymbolAreDropped)
{
    QSignalSpy stored(&SnapshotStore::instance(), &SnapshotStore::optionsChainIngested);
    const QByteArray chain = R"({"entries":[{"strike":500}]})";
    IbkrSession* ibkr = shell->ensureIbkrSession({}, "U1", "NASDAQ");
    TastytradeSession* tasty = shell->ensureTastytradeSession("me", "pw");

    emit ibkr->optionChainReceived(QString(), chain);
    emit tasty->optionChainReceived(QString(), chain);
    EXPECT_EQ(stored.count(), 0);

    emit ibkr->optionChainReceived("SPY", chain);
    emit tasty->optionChainReceived("QQQ", chain);
    ASSERT_EQ(stored.count(), 2);
    EXPECT_EQ(stored.at(0).at(0).toString(), QStringLiteral("SPY"));
    EXPECT_EQ(stored.at(1).at(0).toString(), QStringLiteral("QQQ"));
}

TEST_F(BrokerHandlersTest, IronbeamRequestsStreamDepthIntoTheLadderAndReuseTheSession)
{
    testing::IronbeamStandin ironbeam;
    testing::IronbeamStandin::trustTestCaInQt();
    IronbeamSession::Endpoint endpoint;
    endpoint.host = QString::fromStdString(ironbeam.host());
    shell->ensureIronbeamSession()->setEndpointForTesting(endpoint);
    QPointer<IronbeamSession> session = shell->ironbeamSession;
    QPointer<DomV2Window> ladder = giveShellALadder("ES");
    DomV2Window* december = extraLadder(QStringLiteral("ESZ5"));
    DomV2Window* march = extraLadder(QStringLiteral("ESH6"));
    ASSERT_TRUE(december && march);

    runDialog([](ConnectionsWindow* dialog) {
        emit dialog->ironbeamConnectRequested("trader", "pa55word", "key-1", true, {"XCME:ES.Z25", "XCME:ES.H26"});
    });
    EXPECT_EQ(session->symbols, (QStringList{"XCME:ES.Z25", "XCME:ES.H26"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chipText("IRONBEAM") == QStringLiteral("IRONBEAM — Live"); }, 5000));
    ASSERT_TRUE(ironbeam.waitForSubscriptions(1, 5000ms));
    ASSERT_TRUE(ironbeam.sendStreamText(
        R"({"d":[{"s":"XCME:ES.Z25","b":[{"p":5000.25,"sz":3}],"a":[{"p":5000.5,"sz":4}]}]})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ladder->parts().quote.hasBook; }, 5000));
    EXPECT_DOUBLE_EQ(ladder->parts().quote.bid, 5000.25);
    EXPECT_DOUBLE_EQ(ladder->parts().quote.ask, 5000.5);
    ASSERT_TRUE(december->parts().quote.hasBook) << "the month's own ladder";
    EXPECT_DOUBLE_EQ(december->parts().quote.bid, 5000.25);
    EXPECT_FALSE(march->parts().quote.hasBook);

    // Another month is another book: it leaves December's ladder as it was.
    ASSERT_TRUE(ironbeam.sendStreamText(
        R"({"d":[{"s":"XCME:ES.H26","b":[{"p":5060.25,"sz":1}],"a":[{"p":5060.5,"sz":2}]}]})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return march->parts().quote.hasBook; }, 5000));
    EXPECT_DOUBLE_EQ(march->parts().quote.bid, 5060.25);
    EXPECT_DOUBLE_EQ(december->parts().quote.bid, 5000.25);

    // An open stream takes the new list at once, and the request still signs in again.
    runDialog([](ConnectionsWindow* dialog) {
        emit dialog->ironbeamConnectRequested("trader", "pa55word", "key-1", true, {"XCME:NQ.H26"});
    });
    EXPECT_EQ(shell->ironbeamSession, session) << "one session per run";
    ASSERT_TRUE(ironbeam.waitForSubscriptions(3, 5000ms));
    EXPECT_EQ(ironbeam.subscriptions().at(1), "XCME:NQ.H26");
    EXPECT_EQ(ironbeam.signIns(), 2);
}

TEST_F(BrokerHandlersTest, AnIronbeamLoginRefusedByTheBrokerIsShownAndNotSentAgain)
{
    testing::IronbeamStandin ironbeam;
    testing::IronbeamStandin::trustTestCaInQt();
    ironbeam.failSignIn(401);
    IronbeamSession::Endpoint endpoint;
    endpoint.host = QString::fromStdString(ironbeam.host());
    int reconnects = 0;
    endpoint.scheduleReconnect = [&reconnects](int, std::function<void()>) { ++reconnects; };
    shell->ensureIronbeamSession()->setEndpointForTesting(endpoint);

    runDialog([](ConnectionsWindow* dialog) {
        emit dialog->ironbeamConnectRequested("trader", "wrong", "key-1", true, {"XCME:ES.Z25"});
    });
    const QString refused = QStringLiteral("Futures data error — Ironbeam refused the login — check user and password");
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine() == refused; }, 5000)) << statusLine().toStdString();
    EXPECT_EQ(chipText("IRONBEAM"), QStringLiteral("IRONBEAM — Offline"));
    EXPECT_EQ(reconnects, 0);
    EXPECT_EQ(ironbeam.signIns(), 1);
}

TEST_F(BrokerHandlersTest, AlpacaRequestsPollTheAccountWithTheKeysOfTheirModeAndShowItsEquity)
{
    keychain.entries[QStringLiteral("alpaca-paper-api-key")] = QStringLiteral("PKPAPER");
    keychain.entries[QStringLiteral("alpaca-paper-api-secret")] = QStringLiteral("paper-secret");
    keychain.entries[QStringLiteral("alpaca-api-key")] = QStringLiteral("AKLIVE");
    keychain.entries[QStringLiteral("alpaca-api-secret")] = QStringLiteral("live-secret");
    test::TestHttpServer alpaca;
    ASSERT_TRUE(alpaca.listen());
    alpaca.script("/v2/account", {test::replyWithBody(R"({"equity":"25010.55","currency":"USD"})")});
    alpaca.script("/v2/positions", {test::replyWithBody("[]")});
    shell->ensureAlpacaSession()->setEndpointForTesting({QUrl(alpaca.baseUrl()), 5000, 60'000});

    runDialog([](ConnectionsWindow* dialog) { emit dialog->alpacaConnectRequested(true, {"AAPL"}); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine() == QStringLiteral("Alpaca equity: 25010.55 USD"); }, 5000));
    EXPECT_EQ(chipText("ALPACA"), QStringLiteral("ALPACA — Live"));
    ASSERT_FALSE(alpaca.requestsTo("/v2/account").isEmpty());
    EXPECT_EQ(alpaca.requestsTo("/v2/account").front().header("APCA-API-KEY-ID"), QByteArray("PKPAPER"));
    EXPECT_EQ(alpaca.requestsTo("/v2/account").front().header("APCA-API-SECRET-KEY"), QByteArray("paper-secret"));
    EXPECT_EQ(shell->alpacaSession->requestedSymbols(), QStringList{"AAPL"});
}

// The whole road over real sockets: the dialog's request starts the venue session, and the
// venue's books reach the ladders showing their coins, extra ladders included.
class CryptoLadderRoadTest : public BrokerHandlersTest {
protected:
    void SetUp() override
    {
        BrokerHandlersTest::SetUp();
        testing::VenueStandin::trustTestCa();
        venue = std::make_unique<testing::VenueStandin>();
        // The session the dialog's request reuses: its venue hosts point at the stand-in.
        session = shell->ensureCryptoDepthSession();
        session->setHostOverride(venue->authority());
        session->setRestHostOverride(venue->restAuthority());
    }

    void TearDown() override
    {
        venue.reset();
        BrokerHandlersTest::TearDown();
    }

    DomV2Window* giveShellAnExtraLadder(const QString& symbol)
    {
        auto* ladder = new DomV2Window(nullptr, shell.get());
        ladder->setSymbol(symbol);
        shell->domWindows.append(ladder);
        return ladder;
    }

    bool waitForLive()
    {
        return QTest::qWaitFor([&] { return chipText("CRYPTO") == QStringLiteral("CRYPTO — Live"); }, 5000);
    }

    std::unique_ptr<testing::VenueStandin> venue;
    CryptoDepthSession* session = nullptr;
};

TEST_F(CryptoLadderRoadTest, ChosenVenueStreamsItsBooksIntoTheLaddersOfTheirSymbols)
{
    DomV2Window* btc = giveShellALadder("BTCUSDT");
    DomV2Window* eth = giveShellAnExtraLadder("ETHUSDT");
    runDialog([](ConnectionsWindow* dialog) { emit dialog->cryptoConnectRequested(0, {" btcusdt", "ethusdt "}); });
    ASSERT_EQ(shell->cryptoDepthSession, session);
    ASSERT_TRUE(waitForLive()) << chipText("CRYPTO").toStdString();
    EXPECT_EQ(venue->requestPaths(), QStringList{"/stream?streams=btcusdt@depth20@100ms/ethusdt@depth20@100ms"});

    venue->sendText(R"({"stream":"btcusdt@depth20@100ms","data":{"s":"BTCUSDT","b":[["37000.10","1.25"],["37000.00","0.3"]],"a":[["37000.20","0.8"]]}})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return btc->parts().quote.hasBook; }, 5000));
    EXPECT_DOUBLE_EQ(btc->parts().quote.bid, 37000.1);
    EXPECT_DOUBLE_EQ(btc->parts().quote.ask, 37000.2);
    EXPECT_FALSE(eth->parts().quote.hasBook) << "another coin's book stays off this ladder";

    venue->sendText(R"({"stream":"ethusdt@depth20@100ms","data":{"s":"ETHUSDT","b":[["2000.5","3"]],"a":[["2000.6","2"]]}})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return eth->parts().quote.hasBook; }, 5000));
    EXPECT_DOUBLE_EQ(eth->parts().quote.bid, 2000.5);
    EXPECT_DOUBLE_EQ(btc->parts().quote.bid, 37000.1);
}

TEST_F(CryptoLadderRoadTest, AVenueThatCallsBitcoinXbtFeedsTheBitcoinLadder)
{
    DomV2Window* btc = extraLadder(QStringLiteral("BTC"));
    DomV2Window* eth = extraLadder(QStringLiteral("ETH"));
    ASSERT_TRUE(btc && eth);
    runDialog([](ConnectionsWindow* dialog) { emit dialog->cryptoConnectRequested(11, {"PF_XBTUSD", "PF_ETHUSD"}); });
    ASSERT_TRUE(waitForLive()) << chipText("CRYPTO").toStdString();

    venue->sendText(R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","bids":[{"price":34892.5,"qty":2}],"asks":[{"price":34911.5,"qty":3}]})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return btc->parts().quote.hasBook; }, 5000));
    EXPECT_DOUBLE_EQ(btc->parts().quote.bid, 34892.5);
    EXPECT_DOUBLE_EQ(btc->parts().quote.ask, 34911.5);
    EXPECT_FALSE(eth->parts().quote.hasBook);
}

TEST_F(CryptoLadderRoadTest, ContractVenueBookLandsInCoinsOnTheLadderOfThatCoin)
{
    venue->routeRest("GET", "/api/v4/futures/usdt/contracts", {200, R"([{"name":"BTC_USDT","quanto_multiplier":"0.0001"}])"});
    DomV2Window* ladder = giveShellALadder("BTCUSDT");
    QSignalSpy depths(session, &CryptoDepthSession::marketDepthReceived);
    runDialog([](ConnectionsWindow* dialog) { emit dialog->cryptoConnectRequested(14, {"BTC_USDT"}); });
    ASSERT_TRUE(waitForLive());
    EXPECT_EQ(venue->restRequests(), QStringList{"GET /api/v4/futures/usdt/contracts"});
    EXPECT_EQ(venue->requestPaths(), QStringList{"/v4/ws/usdt"});

    venue->sendText(R"({"channel":"futures.order_book","event":"all","result":{"contract":"BTC_USDT","bids":[{"p":"97000.5","s":500}],"asks":[{"p":"97001","s":"20"}]}})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ladder->parts().quote.hasBook; }, 5000));
    EXPECT_DOUBLE_EQ(ladder->parts().quote.bid, 97000.5);
    EXPECT_DOUBLE_EQ(ladder->parts().quote.ask, 97001.0);
    ASSERT_EQ(depths.size(), 1);
    const QJsonObject depth = depths.first().at(1).toJsonObject();
    EXPECT_DOUBLE_EQ(depth["bids"].toArray().first().toObject()["size"].toDouble(), 500 * 0.0001) << "contracts to coins";
}

// Each venue's own spelling of bitcoin, from the session connected to that venue, on the
// charts and ladders the shell made: the coin's perpetual and a chart of the same pair in
// the terminal's spelling take it; another coin, and that venue's book of another quote,
// stay off.
TEST_F(CryptoLadderRoadTest, EveryVenuesSpellingReachesTheChartsAndLaddersOfItsCoinAndQuote)
{
    struct Case {
        const char* venue;
        const char* book;
        const char* pair;
        const char* otherQuoteBook;
    };
    const std::vector<Case> cases = {
        {"Binance", "BTCUSDT", "BTC-USDT", "BTCUSDC"},
        {"Bybit", "BTCUSDT", "BTC-USDT", "BTCUSDC"},
        {"OKX", "BTC-USDT-SWAP", "BTC-USDT", "BTC-USD-SWAP"},
        {"Kraken", "BTC/USD", "BTC-USD", "BTC/EUR"},
        {"Hyperliquid", "BTC", "BTC-PERP", "BTC/USDC"},
        {"Deribit", "BTC-PERPETUAL", "BTC-PERP", "BTC_USDC-PERPETUAL"},
        {"Bitget", "BTCUSDT", "BTC-USDT", "BTCUSDC"},
        {"Crypto.com", "BTCUSD-PERP", "BTC-USD", "BTCUSDT-PERP"},
        {"Bitstamp", "btcusd", "BTC-USD", "btceur"},
        {"Gemini", "BTCUSD", "BTC-USD", "BTCUSDT"},
        {"Coinbase", "BTC-USD", "BTC-USD", "BTC-USDC"},
        {"Kraken Futures", "PF_XBTUSD", "BTC-USD", "PF_XBTEUR"},
        {"dYdX", "BTC-USD", "BTC-USD", "BTC-USDT"},
        {"Bitfinex", "tBTCF0:USTF0", "BTC-USDT", "tBTCUSD"},
        {"Gate", "BTC_USDT", "BTC-USDT", "BTC_USD"},
        {"MEXC", "BTC_USDT", "BTC-USDT", "BTC_USDC"},
        {"KuCoin", "XBTUSDTM", "BTC-USDT", "XBTUSDCM"},
        {"HTX", "BTC-USDT", "BTC-USDT", "BTC-USD"},
        {"Backpack", "BTC_USDC_PERP", "BTC-USDC", "BTC_USDT_PERP"},
        {"WOO X", "PERP_BTC_USDT", "BTC-USDT", "PERP_BTC_USDC"},
        {"BitMEX", "XBTUSDT", "BTC-USDT", "XBTUSD"},
    };
    ASSERT_EQ(int(cases.size()), kCryptoDepthVenueCount);
    // The main chart and a grid cell stay open across the venues; each venue's books come
    // at prices of their own, so what a chart took shows as the heat it gained.
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* mainChart = shell->chartCanvas;
    shell->onAddChartGridPanel();
    ChartCanvasV3* gridCell = shell->chartState->chartGridPanel ? shell->chartState->chartGridPanel->cells().value(0) : nullptr;
    ASSERT_TRUE(mainChart && gridCell);
    mainChart->setSymbol(QStringLiteral("BTC-PERP"));
    const auto openChart = [this](const char* symbol) {
        ads::CDockWidget* dock = shell->openExtraChartDock(QString::fromLatin1(symbol), QString());
        shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return qobject_cast<ChartCanvasV3*>(dock->widget());
    };
    for (int venue = 0; venue < kCryptoDepthVenueCount; ++venue) {
        const Case& c = cases.at(venue);
        SCOPED_TRACE(c.venue);
        ChartCanvasV3* extraChart = openChart("BTC");
        ChartCanvasV3* otherCoinChart = openChart("ETH");
        DomV2Window* perpetualLadder = extraLadder(QStringLiteral("BTC"));
        DomV2Window* otherCoinLadder = extraLadder(QStringLiteral("ETH"));
        ASSERT_TRUE(extraChart && otherCoinChart && perpetualLadder && otherCoinLadder);
        ASSERT_EQ(extraChart->symbol(), QStringLiteral("BTC-PERP"));
        gridCell->setSymbol(QLatin1String(c.pair));
        session->connectToVenue(venue, {QLatin1String(c.book)});
        const int mainHeat = mainChart->parts().heatLayer.store().size();
        const int cellHeat = gridCell->parts().heatLayer.store().size();
        const double bid = 1000.0 + 10.0 * venue;

        emit session->marketDepthReceived(QLatin1String(c.book), depthRecord(bid, bid + 0.5));
        EXPECT_EQ(mainChart->parts().heatLayer.store().size(), mainHeat + 2) << "the main chart of the perpetual";
        EXPECT_EQ(extraChart->parts().heatLayer.store().size(), 2) << "an extra chart of the perpetual";
        EXPECT_EQ(gridCell->parts().heatLayer.store().size(), cellHeat + 2) << "a grid cell of the pair " << c.pair;
        EXPECT_EQ(otherCoinChart->parts().heatLayer.store().size(), 0);
        ASSERT_TRUE(perpetualLadder->parts().quote.hasBook);
        EXPECT_DOUBLE_EQ(perpetualLadder->parts().quote.bid, bid);
        EXPECT_FALSE(otherCoinLadder->parts().quote.hasBook);

        emit session->marketDepthReceived(QLatin1String(c.otherQuoteBook), depthRecord(bid + 5.0, bid + 5.5));
        EXPECT_EQ(mainChart->parts().heatLayer.store().size(), mainHeat + 2) << c.otherQuoteBook;
        EXPECT_EQ(extraChart->parts().heatLayer.store().size(), 2) << c.otherQuoteBook;
        EXPECT_EQ(gridCell->parts().heatLayer.store().size(), cellHeat + 2) << c.otherQuoteBook;
        EXPECT_DOUBLE_EQ(perpetualLadder->parts().quote.bid, bid) << c.otherQuoteBook;
    }
}

TEST_F(BrokerHandlersTest, DialogRequestsReachTheirSessions)
{
    keychain.entries[QStringLiteral("okx-testnet-api-secret")] = QStringLiteral("s3cret");
    keychain.entries[QStringLiteral("okx-testnet-api-passphrase")] = QStringLiteral("phrase");
    keychain.entries[QStringLiteral("OKX-api-secret")] = QStringLiteral("upper");
    keychain.entries[QStringLiteral("oanda-practice-token")] = QStringLiteral("tok");
    test::TestHttpServer oanda;
    ASSERT_TRUE(oanda.listen());
    shell->ensureOandaSession()->setEndpointForTesting({QUrl(oanda.baseUrl())});

    // The venue session may dial out: point it at a loopback port nothing listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString refused = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    CryptoDepthSession* depthSession = shell->ensureCryptoDepthSession();
    depthSession->setHostOverride(refused);
    QSignalSpy depthStatuses(depthSession, &CryptoDepthSession::statusChanged);

    testing::VenueStandin::trustTestCa();
    testing::ExchangeAccountStandin exchange;
    exchange.setCredentials("key", "s3cret", "phrase");
    CryptoTradeSession* tradeSession = shell->ensureCryptoTradeSession();
    tradeSession->setEndpointOverride(exchange.baseUrl(), exchange.baseUrl());

    runDialog([](ConnectionsWindow* dialog) {
        emit dialog->cryptoConnectRequested(2, {" btc-usdt-swap "});
        emit dialog->cryptoTradeConnectRequested("okx", "key", true, {"BTC-USDT"});
        emit dialog->cryptoTradeConnectRequested("OKX", "key", false, {"BTC-USDT"});
        emit dialog->oandaConnectRequested("001-1", true, {"EUR_USD"});
    });

    ASSERT_EQ(shell->cryptoDepthSession, depthSession) << "one depth session per run";
    ASSERT_FALSE(depthStatuses.isEmpty());
    EXPECT_EQ(depthStatuses.first().at(0).toString(), QStringLiteral("Connecting\u2026"));
    EXPECT_EQ(depthSession->venueUrl(), QStringLiteral("wss://%1/ws/v5/public").arg(refused)) << "venue 2 is OKX";

    ASSERT_EQ(shell->cryptoTradeSession, tradeSession) << "one account session per run";
    // The OKX demo account's polls, signed with its keychain secret and passphrase, then
    // the exactly-matched "OKX", which is the default venue: Bybit asks the time first.
    // The second connect replaces the demo session, so how many of its polls went out
    // before it did depends on the machine's speed: at least one.
    QList<testing::ExchangeAccountStandin::Request> okx;
    bool bybitTimeAsked = false;
    const auto read = [&] {
        okx.clear();
        bybitTimeAsked = false;
        for (const auto& request : exchange.requests()) {
            if (request.path.startsWith("/api/v5/"))
                okx << request;
            bybitTimeAsked = bybitTimeAsked || request.path == "/v5/market/time";
        }
        return !okx.isEmpty() && bybitTimeAsked;
    };
    ASSERT_TRUE(QTest::qWaitFor(read, 5000));
    ASSERT_GE(okx.size(), 1);
    for (const auto& request : okx) {
        EXPECT_TRUE(request.verified) << request.path.data();
        EXPECT_EQ(request.headers.value("ok-access-passphrase"), QByteArray("phrase"));
        EXPECT_EQ(request.headers.value("x-simulated-trading"), QByteArray("1"));
    }
    EXPECT_TRUE(bybitTimeAsked);
    EXPECT_EQ(tradeSession->currentExchange(), CryptoExchange::Bybit) << "venue names are matched exactly";

    ASSERT_TRUE(shell->oandaSession);
    ASSERT_TRUE(oanda.waitForRequests(1));
    EXPECT_EQ(oanda.requests().front().header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_TRUE(oanda.requests().front().path.startsWith("/v3/accounts/001-1/"));
}

TEST_F(BrokerHandlersTest, CryptoAccountConnectFromTheDialogShowsItsBalanceAndPositions)
{
    const QByteArray secret = "cGxpbnRob3hzZWNyZXQ=";
    keychain.entries[QStringLiteral("kraken-testnet-api-secret")] = QString::fromLatin1(secret);
    testing::VenueStandin::trustTestCa();
    testing::ExchangeAccountStandin kraken;
    kraken.setCredentials("kraken-key", secret);
    shell->ensureCryptoTradeSession()->setEndpointOverride(kraken.baseUrl(), kraken.baseUrl());

    runDialog([](ConnectionsWindow* dialog) {
        emit dialog->cryptoTradeConnectRequested("kraken", "kraken-key", true, {"xbtusd"});
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return chipText("CRYPTO TR") == QStringLiteral("CRYPTO TR — Live"); }, 5000))
        << chipText("CRYPTO TR").toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return statusLine() == QStringLiteral("Crypto balance: 5300.1200 USD · open positions: 1"); }, 5000))
        << statusLine().toStdString();
    ASSERT_EQ(kraken.requests().size(), 2);
    for (const auto& request : kraken.requests()) {
        EXPECT_TRUE(request.verified) << request.path.data();
    }
    EXPECT_FALSE(shell->cryptoTradeSession->usesTestnet()) << "Kraken has no test network";

    // A failed poll of a live account is reported; the account stays live.
    kraken.setAnswer("/0/private/OpenPositions", 200, R"({"error":["EService:Busy"]})");
    shell->cryptoTradeSession->fetchPositions();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return statusLine() == QStringLiteral("Crypto account error — EService:Busy"); }, 5000))
        << statusLine().toStdString();
    EXPECT_EQ(chipText("CRYPTO TR"), QStringLiteral("CRYPTO TR — Live"));
}

TEST_F(BrokerHandlersTest, CryptoAccountLineReadsEachExchangesAnswer)
{
    struct Case {
        const char* name;
        CryptoExchange exchange;
        QByteArray wallet;
        QByteArray positions;
        QString line;  // empty: no line
    };
    const std::vector<Case> cases = {
        {"bybit", CryptoExchange::Bybit, R"({"result":{"list":[{"totalEquity":"12.5"}]}})",
         R"({"result":{"list":[{"size":"0.01"},{"size":"0"}]}})", "Crypto balance: 12.5 USD · open positions: 1"},
        {"okx", CryptoExchange::Okx, R"({"data":[{"totalEq":"7"}]})", R"({"data":[]})",
         "Crypto balance: 7 USD · open positions: 0"},
        {"binance picks USDT", CryptoExchange::Binance,
         R"({"data":[{"asset":"BNB","balance":"3"},{"asset":"USDT","balance":"99.5"}]})",
         R"({"data":[{"positionAmt":"-0.5"},{"positionAmt":"0.000"},{"positionAmt":"NaN"}]})",
         "Crypto balance: 99.5 USDT · open positions: 1"},
        {"deribit in its currency", CryptoExchange::Deribit, R"({"result":{"equity":1.25,"currency":"BTC"}})",
         R"({"result":[{"size":100.0}]})", "Crypto balance: 1.25 BTC · open positions: 1"},
        {"a balance it cannot read shows nothing", CryptoExchange::Kraken, R"({"result":{"XXBT":"1"}})",
         R"({"result":{}})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->statusBar()->clearMessage();
        testing::ExchangeAccountStandin unused;  // the session needs a place to send its polls
        CryptoTradeSession* session = shell->ensureCryptoTradeSession();
        session->setEndpointOverride(unused.baseUrl(), unused.baseUrl());
        session->connectToBroker(c.exchange, "k", "s", {}, false, {});
        shell->statusBar()->clearMessage();
        emit session->walletUpdate(QJsonDocument::fromJson(c.wallet).object());
        emit session->positionUpdate(QJsonDocument::fromJson(c.positions).object());
        EXPECT_EQ(statusLine(), c.line);
    }
}

TEST_F(BrokerHandlersTest, RequestsWithoutTheirSecretsStopBeforeAnySession)
{
    struct Case {
        const char* name;
        std::function<void(ConnectionsWindow*)> request;
        QString line;
        std::function<bool(const MainShellWindow&)> sessionMade;
    };
    keychain.entries[QStringLiteral("alpaca-paper-api-key")] = QStringLiteral("id-only");
    keychain.entries[QStringLiteral("tastytrade-password")] = QStringLiteral("pw");
    keychain.entries[QStringLiteral("oanda-token")] = QStringLiteral("live-only");
    const std::vector<Case> cases = {
        {"crypto account without a secret",
         [](ConnectionsWindow* d) { emit d->cryptoTradeConnectRequested("okx", "key", true, {}); },
         "okx: no secret found in keychain", [](const MainShellWindow& s) { return !s.cryptoTradeSession.isNull(); }},
        {"oanda practice reads only its own token",
         [](ConnectionsWindow* d) { emit d->oandaConnectRequested("001", true, {}); },
         "OANDA: no token found in keychain", [](const MainShellWindow& s) { return !s.oandaSession.isNull(); }},
        {"alpaca key id without a secret", [](ConnectionsWindow* d) { emit d->alpacaConnectRequested(true, {}); },
         "Alpaca: no keys found in keychain", [](const MainShellWindow& s) { return !s.alpacaSession.isNull(); }},
        {"tastytrade without a login",
         [](ConnectionsWindow* d) { emit d->tastytradeConnectRequested(QString(), "SPY"); },
         "Tastytrade: no password found in keychain",
         [](const MainShellWindow& s) { return !s.tastytradeSession.isNull(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runDialog(c.request);
        // The shell asks the keychain and goes on; the answer says what is missing.
        EXPECT_TRUE(auth_test::waitUntil([&] { return statusLine() == c.line; })) << statusLine().toStdString();
        EXPECT_FALSE(c.sessionMade(*shell));
    }
}

TEST_F(BrokerHandlersTest, FailedConnectsAreReportedAsFailures)
{
    runDialog([](ConnectionsWindow* dialog) {
        const int refreshesBefore = dialog->ibkrStatusRefreshes();
        emit dialog->ibkrConnectRequested("U1", QString(), "NQ", 42, QString());
        EXPECT_EQ(dialog->ibkrConnectResult(), ConnectionsWindow::ConnectPending) << "the start runs off the GUI thread";
        EXPECT_EQ(dialog->pendingConnect(), ConnectionsWindow::IbkrIndex);
        EXPECT_NE(dialog->ibkrSession(), nullptr) << "the dialog is told which session it shows";
        EXPECT_EQ(dialog->ibkrStatusRefreshes(), refreshesBefore + 1);
        ASSERT_TRUE(waitForConnectEnd(dialog));
        EXPECT_EQ(dialog->ibkrConnectResult(), 0);
        EXPECT_FALSE(dialog->ibkrConnectError().isEmpty());
    });
    ASSERT_TRUE(shell->ibkrSession);
    EXPECT_EQ(shell->ibkrSession->config().gatewayUrl, QStringLiteral("https://127.0.0.1:5000/v1/api"));
    EXPECT_TRUE(shell->ibkrSession->config().exchange.isEmpty()) << "no venue of the session's own";
    EXPECT_EQ(statusLine(), QStringLiteral("Market depth connect failed — ") + shell->ibkrSession->lastError());
    EXPECT_TRUE(shell->ibkrSession->lastError().startsWith(
        QStringLiteral("veltrane_ibkr_client_new: IBKR gateway not reachable or not logged in")))
        << shell->ibkrSession->lastError().toStdString();
    EXPECT_EQ(chipText("IBKR"), QStringLiteral("IBKR — Offline"));

    QTcpServer holder;  // another program already has the bridge's port
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const quint16 busy = holder.serverPort();
    runDialog([busy](ConnectionsWindow* dialog) { emit dialog->mtConnectRequested(busy, "tok", {"EURUSD"}); });
    ASSERT_TRUE(shell->mtBridgeSession);
    EXPECT_EQ(statusLine(), QStringLiteral("MetaTrader bridge: couldn't bind 127.0.0.1:%1 (port in use?)").arg(busy));
}

TEST_F(BrokerHandlersTest, IbkrSessionIsReplacedOnlyForAnotherAccount)
{
    IbkrSession* first = shell->ensureIbkrSession({}, "U1", "NASDAQ");
    EXPECT_EQ(shell->ensureIbkrSession("https://gw.example/v1/api", "U1", "ARCA"), first);

    IbkrSession* second = shell->ensureIbkrSession({}, "U2", "NASDAQ");
    EXPECT_NE(second, first);
    emit first->errorOccurred("late report");  // the dropped session no longer moves the chip
    EXPECT_EQ(chipText("IBKR"), QStringLiteral("IBKR — Connecting…"));

    shell->onIbkrDisconnectRequested();
    EXPECT_EQ(statusLine(), QStringLiteral("Market depth disconnected"));
    EXPECT_EQ(chipText("IBKR"), QStringLiteral("IBKR — Offline"));
    EXPECT_TRUE(second->lastError().isEmpty()) << "a session without a client has nothing to unsubscribe";
}

// The whole road on the engine's real client: connect, depth and options, then disconnect.
TEST_F(BrokerHandlersTest, IbkrConnectSubscribesAndDisconnectUnsubscribesFirst)
{
    auto standin = broker_test::startStandin();
    standin->route("POST", "/v1/api/tickle",
                   testing::GatewayStandin::Reply{200, R"({"session":"s1"})", {{"Set-Cookie", "SBID=abc; Path=/"}}});
    standin->acceptWebSockets({});
    const QString gateway = QString::fromStdString(standin->origin()) + QStringLiteral("/v1/api");

    runDialog([&gateway](ConnectionsWindow* dialog) {
        emit dialog->ibkrConnectRequested("DU123", gateway, "AAPL", 265598, QString());
        ASSERT_TRUE(waitForConnectEnd(dialog));
        EXPECT_EQ(dialog->ibkrConnectResult(), 1);
        EXPECT_TRUE(dialog->ibkrConnectError().isEmpty());
        EXPECT_NE(dialog->ibkrSession(), nullptr);
    });
    ASSERT_TRUE(shell->ibkrSession);
    EXPECT_EQ(shell->ibkrSession->connectionState(), 2) << shell->ibkrSession->lastError().toStdString();
    EXPECT_TRUE(standin->waitForText("sbd+DU123+265598", 5s)) << "a blank exchange asks for the aggregated book";
    EXPECT_TRUE(standin->waitForRequests("/v1/api/trsrv/stocks", 1, 5s)) << "options follow the requested symbol";

    shell->onIbkrDisconnectRequested();
    EXPECT_EQ(shell->ibkrSession->connectionState(), 0);
    EXPECT_EQ(statusLine(), QStringLiteral("Market depth disconnected"));
    EXPECT_EQ(chipText("IBKR"), QStringLiteral("IBKR — Offline"));
}

// The whole road with the engine's events: the dialog's request connects the client and
// the gateway's book reaches the ladder of that symbol.
TEST_F(BrokerHandlersTest, IbkrBooksFromTheGatewayReachTheLadderOfTheirSymbol)
{
    EventDispatcher dispatcher;
    shell = std::make_unique<MainShellWindow>(nullptr, &dispatcher, nullptr, true);
    auto standin = broker_test::startStandin();
    standin->route("POST", "/v1/api/tickle",
                   testing::GatewayStandin::Reply{200, R"({"session":"s1"})", {{"Set-Cookie", "SBID=abc; Path=/"}}});
    standin->acceptWebSockets({});
    const QString gateway = QString::fromStdString(standin->origin()) + QStringLiteral("/v1/api");
    QPointer<DomV2Window> ladder = giveShellALadder("AAPL");

    runDialog([&gateway](ConnectionsWindow* dialog) {
        emit dialog->ibkrConnectRequested("DU123", gateway, "AAPL", 265598, "NASDAQ");
        ASSERT_TRUE(waitForConnectEnd(dialog));
        EXPECT_EQ(dialog->ibkrConnectResult(), 1);
    });
    ASSERT_TRUE(standin->waitForText("sbd+DU123+265598+NASDAQ", 5s));
    ASSERT_TRUE(standin->sendText(
        R"({"topic":"sbd+265598","data":[{"row":0,"price":"190.05","ask":"3"},{"row":1,"price":"190.04","bid":"2"}]})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ladder && ladder->parts().quote.hasBook; }, 5000));
    EXPECT_DOUBLE_EQ(ladder->parts().quote.bid, 190.04);
    EXPECT_DOUBLE_EQ(ladder->parts().quote.ask, 190.05);
    shell.reset();  // before the dispatcher it holds
}

// The chain panel's symbol wins over the depth symbol, and only a connected client is asked.
TEST_F(BrokerHandlersTest, IbkrOptionsFollowTheChainPanelOnceTheClientIsConnected)
{
    auto standin = broker_test::startStandin();
    standin->route("POST", "/v1/api/tickle", testing::GatewayStandin::Reply{200, R"({"session":"s1"})", {}});
    standin->acceptWebSockets({});
    const QString gateway = QString::fromStdString(standin->origin()) + QStringLiteral("/v1/api");

    shell->subscribeIbkrOptionsFor(QStringLiteral("SPY"));  // no session: nothing, silently
    IbkrSession* idle = shell->ensureIbkrSession(gateway, "DU123", "CME");
    shell->subscribeIbkrOptionsFor(QStringLiteral("SPY"));
    EXPECT_TRUE(idle->lastError().isEmpty()) << "a session without a client is not asked";

    auto* chain = new OptionsChainWindow(nullptr, shell.get());
    chain->setSymbol(QStringLiteral("SPY"));
    shell->marketDockState->optionsChainWindow = chain;
    runDialog([&gateway](ConnectionsWindow* dialog) {
        emit dialog->ibkrConnectRequested("DU123", gateway, "NQ", 11004968, "CME");
        ASSERT_TRUE(waitForConnectEnd(dialog));
    });
    ASSERT_EQ(shell->ibkrSession, idle) << "the same account keeps its session";
    ASSERT_EQ(idle->connectionState(), 2) << idle->lastError().toStdString();
    EXPECT_TRUE(standin->waitForText("sbd+DU123+11004968+CME", 5s)) << "depth for the requested symbol";
    ASSERT_TRUE(standin->waitForRequests("/v1/api/trsrv/stocks", 1, 5s));
    bool askedForSpy = false;
    for (const auto& request : standin->requests()) {
        if (request.path == "/v1/api/trsrv/stocks")
            askedForSpy = askedForSpy || request.query.find("SPY") != std::string::npos;
    }
    EXPECT_TRUE(askedForSpy) << "options for the chain panel's symbol";

    const std::size_t before = standin->countOf("/v1/api/trsrv/stocks");
    shell->subscribeIbkrOptionsFor(QStringLiteral("  "));
    EXPECT_EQ(standin->countOf("/v1/api/trsrv/stocks"), before) << "a blank symbol asks for nothing";
    shell->onIbkrDisconnectRequested();
}

// An IBKR error leaves the chip where the engine's client is; the others always go offline.
TEST_F(BrokerHandlersTest, IbkrErrorChipFollowsTheEngineClient)
{
    shell->onIbkrError(QStringLiteral("no session yet"));
    EXPECT_EQ(chipText("IBKR"), QStringLiteral("IBKR — Offline")) << "no session";
    EXPECT_EQ(statusLine(), QStringLiteral("Market depth error — no session yet"));

    IbkrSession* session = shell->ensureIbkrSession({}, "U1", "NASDAQ");
    emit session->errorOccurred(QStringLiteral("gateway down"));
    EXPECT_EQ(chipText("IBKR"), QStringLiteral("IBKR — Offline")) << "no engine client";

    auto standin = broker_test::startStandin();
    standin->route("POST", "/v1/api/tickle", testing::GatewayStandin::Reply{200, R"({"session":"s1"})", {}});
    standin->acceptWebSockets({});
    const QString gateway = QString::fromStdString(standin->origin()) + QStringLiteral("/v1/api");
    runDialog([&gateway](ConnectionsWindow* dialog) {
        emit dialog->ibkrConnectRequested("U2", gateway, "AAPL", 265598, QString());
        ASSERT_TRUE(waitForConnectEnd(dialog));
    });
    ASSERT_TRUE(shell->ibkrSession);
    ASSERT_EQ(shell->ibkrSession->connectionState(), 2) << shell->ibkrSession->lastError().toStdString();
    emit shell->ibkrSession->statusChanged(QStringLiteral("Connected"));

    testing_support::SquawkTestRig squawk;
    emit shell->ibkrSession->errorOccurred(QStringLiteral("depth request refused"));
    EXPECT_EQ(chipText("IBKR"), QStringLiteral("IBKR — Connected"));
    EXPECT_TRUE(squawk.drain().isEmpty()) << "no drop is spoken for a client still up";
    EXPECT_EQ(statusLine(), QStringLiteral("Market depth error — depth request refused"));
    shell->onIbkrDisconnectRequested();
}

// Quitting while connected: the session says "disconnected" as it goes, and the shell must
// still be whole to hear it.
TEST_F(BrokerHandlersTest, ShellClosesWithAConnectedIbkrSession)
{
    auto standin = broker_test::startStandin();
    standin->route("POST", "/v1/api/tickle", testing::GatewayStandin::Reply{200, R"({"session":"s1"})", {}});
    standin->acceptWebSockets({});
    const QString gateway = QString::fromStdString(standin->origin()) + QStringLiteral("/v1/api");
    runDialog([&gateway](ConnectionsWindow* dialog) {
        emit dialog->ibkrConnectRequested("DU123", gateway, "AAPL", 265598, QString());
        ASSERT_TRUE(waitForConnectEnd(dialog));
    });
    ASSERT_TRUE(shell->ibkrSession);
    ASSERT_EQ(shell->ibkrSession->connectionState(), 2) << shell->ibkrSession->lastError().toStdString();
    QPointer<IbkrSession> session = shell->ibkrSession;

    shell.reset();
    EXPECT_TRUE(session.isNull());
}

// The shell reuses a session for the same login, so one aimed at the stand-in takes the request.
TEST_F(BrokerHandlersTest, TastytradeConnectSignsInOrReportsTheRefusal)
{
    struct Case {
        const char* name;
        testing::GatewayStandin::Reply reply;
        QString line;  // empty: no line
    };
    const std::vector<Case> cases = {
        {"signed in", {201, R"({"data":{"session-token":"t"}})", {}}, QString()},
        {"refused", {401, "nope", {}},
         "Options sign-in failed — veltrane_tastytrade_client_new: Tastytrade sign-in failed: auth error: session "
         "create failed (401): nope"},
    };
    keychain.entries[QStringLiteral("tastytrade-password")] = QStringLiteral("pw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto standin = broker_test::startStandin();
        standin->route("POST", "/sessions", c.reply);
        auto session =
            std::make_unique<TastytradeSession>("me", "pw", QString::fromStdString(standin->origin()), nullptr);
        shell->tastytradeSession = session.get();
        shell->statusBar()->clearMessage();

        runDialog([](ConnectionsWindow* dialog) {
            emit dialog->tastytradeConnectRequested(" me ", " spy ");
            EXPECT_EQ(dialog->pendingConnect(), ConnectionsWindow::TastytradeIndex) << "the sign-in runs off the GUI thread";
            ASSERT_TRUE(waitForConnectEnd(dialog));
        });
        EXPECT_EQ(shell->tastytradeSession, session.get()) << "the same login keeps its session";
        EXPECT_EQ(standin->countOf("/sessions"), 1u);
        EXPECT_EQ(statusLine(), c.line);
        EXPECT_EQ(session->hasClient(), c.line.isEmpty());
        if (c.line.isEmpty()) {
            EXPECT_TRUE(session->lastError().isEmpty()) << "the chain subscription was taken";
        }
    }
}

// The engine's reason for a failed connect or a refused sign-in reads in the language shown;
// the broker's and the network's own words and the engine function's name stay as they came.
TEST_F(BrokerHandlersTest, AFailedBrokerConnectReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* language;
        const char* line;
        const char* unreachable;
    };
    const Case cases[] = {
        {"de", "Options-Anmeldung fehlgeschlagen — veltrane_tastytrade_client_new: Tastytrade-Anmeldung fehlgeschlagen: "
               "Anmeldefehler: Anlegen der Sitzung fehlgeschlagen (401): nope",
         "Verbindung zur Markttiefe fehlgeschlagen — veltrane_ibkr_client_new: IBKR-Gateway nicht erreichbar oder nicht "
         "angemeldet — starte das Client Portal Gateway und melde dich zuerst an: Übertragung: "},
        {"ja", "オプションのサインインに失敗 — veltrane_tastytrade_client_new: Tastytrade へのサインインに失敗しました: "
               "認証エラー: セッションを作成できませんでした (401): nope",
         "板情報の接続に失敗 — veltrane_ibkr_client_new: IBKR ゲートウェイに接続できないか、ログインしていません — 先に "
         "Client Portal Gateway を起動してログインしてください: 通信: "},
        {"ar", "فشل تسجيل الدخول للخيارات — veltrane_tastytrade_client_new: فشل تسجيل الدخول إلى Tastytrade: "
               "خطأ في المصادقة: تعذّر إنشاء الجلسة (401): nope",
         "فشل اتصال عمق السوق — veltrane_ibkr_client_new: تعذّر الوصول إلى بوابة IBKR أو لم يُسجَّل الدخول — شغّل "
         "Client Portal Gateway وسجّل الدخول أولًا: النقل: "},
    };
    keychain.entries[QStringLiteral("tastytrade-password")] = QStringLiteral("pw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        auto standin = broker_test::startStandin();
        standin->route("POST", "/sessions", testing::GatewayStandin::Reply{401, "nope", {}});
        auto session =
            std::make_unique<TastytradeSession>("me", "pw", QString::fromStdString(standin->origin()), nullptr);
        shell->tastytradeSession = session.get();
        shell->statusBar()->clearMessage();

        runDialog([](ConnectionsWindow* dialog) {
            emit dialog->tastytradeConnectRequested(" me ", " spy ");
            ASSERT_TRUE(waitForConnectEnd(dialog));
        });
        EXPECT_EQ(statusLine().toStdString(), c.line);
        EXPECT_TRUE(session->lastError().endsWith(QStringLiteral("auth error: session create failed (401): nope")))
            << "the session keeps the engine's English for the log";

        runDialog([](ConnectionsWindow* dialog) {
            emit dialog->ibkrConnectRequested("U1", QString(), "NQ", 42, QString());
            ASSERT_TRUE(waitForConnectEnd(dialog));
        });
        EXPECT_TRUE(statusLine().startsWith(QString::fromUtf8(c.unreachable))) << statusLine().toStdString();
    }
}

// The user's road: fill a page of Broker ▸ Connections, press its button, and the session
// it names starts; secrets reach the shell only through the keychain.
TEST_F(BrokerHandlersTest, PagesSavedByTheUserStartTheirSessions)
{
    auto standin = broker_test::startStandin();
    standin->route("POST", "/v1/api/tickle",
                   testing::GatewayStandin::Reply{200, R"({"session":"s1"})", {{"Set-Cookie", "SBID=abc; Path=/"}}});
    standin->route("POST", "/sessions", testing::GatewayStandin::Reply{201, R"({"data":{"session-token":"t"}})", {}});
    standin->acceptWebSockets({});
    const QString origin = QString::fromStdString(standin->origin());
    // The shell keeps a session per login; this one is aimed at the stand-in.
    auto tasty = std::make_unique<TastytradeSession>("me@example.com", "old", origin, nullptr);
    shell->tastytradeSession = tasty.get();

    const auto saveIbkr = [&origin](ConnectionsWindow* dialog) {
        dialog->brokerCombo->setCurrentIndex(ConnectionsWindow::IbkrIndex);
        dialog->ibkrAccountEdit->setText(QStringLiteral(" DU77 "));
        dialog->ibkrGatewayEdit->setText(origin + QStringLiteral("/v1/api"));
        dialog->ibkrConidEdit->setText(QStringLiteral("265598"));
        dialog->primaryButton->click();
        EXPECT_EQ(dialog->statusLine->text(), QStringLiteral("Connecting to the IBKR gateway…"));
        EXPECT_EQ(dialog->ibkrStateLabel->text(), QStringLiteral("CONNECTING"));
        ASSERT_TRUE(waitForConnectEnd(dialog));
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << dialog->statusLine->text().toStdString();
    };
    runDialog(saveIbkr);
    ASSERT_TRUE(shell->ibkrSession);
    EXPECT_EQ(shell->ibkrSession->connectionState(), 2) << shell->ibkrSession->lastError().toStdString();
    EXPECT_TRUE(standin->waitForText("sbd+DU77+265598+NASDAQ", 5s));

    runDialog([](ConnectionsWindow* dialog) {
        dialog->brokerCombo->setCurrentIndex(ConnectionsWindow::TastytradeIndex);
        dialog->tastytradeLoginEdit->setText(QStringLiteral("me@example.com"));
        dialog->tastytradePasswordEdit->setText(QStringLiteral("typed-pw"));
        dialog->primaryButton->click();
        ASSERT_TRUE(waitForSecretsStored(dialog));
        EXPECT_EQ(dialog->statusLine->text(), QStringLiteral("Signing in to Tastytrade…"));
        ASSERT_TRUE(waitForConnectEnd(dialog));
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << dialog->statusLine->text().toStdString();
    });
    EXPECT_EQ(keychain.entries[QStringLiteral("tastytrade-password")], QStringLiteral("typed-pw"));
    EXPECT_TRUE(tasty->hasClient());
    EXPECT_EQ(standin->countOf("/sessions"), 1u);

    QTcpServer probe;  // a free port for the bridge
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    runDialog([port](ConnectionsWindow* dialog) {
        dialog->brokerCombo->setCurrentIndex(ConnectionsWindow::MetaTraderIndex);
        dialog->mtPortEdit->setText(QString::number(port));
        dialog->mtGenerateButton->click();
        dialog->primaryButton->click();
        ASSERT_TRUE(waitForSecretsStored(dialog));
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    });
    ASSERT_TRUE(shell->mtBridgeSession);
    EXPECT_EQ(shell->mtBridgeSession->serverPort(), port);
    EXPECT_FALSE(keychain.entries[QStringLiteral("mt-bridge-token")].isEmpty());
    shell->onIbkrDisconnectRequested();
}

TEST_F(BrokerHandlersTest, SavedSettingsReachTheFixAndRithmicHandlers)
{
    FixSessionConfig config;
    config.host = QStringLiteral("fix.example");
    runDialog([&config](ConnectionsWindow* dialog) { emit dialog->fixConfigSaved(config); });
    ASSERT_TRUE(shell->fixSession);
    EXPECT_EQ(shell->fixSession->config().host, QStringLiteral("fix.example"));
    EXPECT_EQ(shell->fixSession->connectAttempts(), 1);
    EXPECT_EQ(statusLine(), QStringLiteral("Broker configuration saved — reconnecting with new settings"));

    FixSession* fix = shell->fixSession;
    QString dialogHost;
    runDialog([&dialogHost](ConnectionsWindow* dialog) {
        dialogHost = dialog->fixConfig().host;
        emit dialog->configSaved(RithmicSessionConfig{});
    });
    EXPECT_EQ(dialogHost, QStringLiteral("fix.example")) << "the dialog opens on the live FIX settings";
    EXPECT_EQ(shell->fixSession, fix) << "a Rithmic save connects nothing";
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Broker configuration saved")));
}

TEST_F(BrokerHandlersTest, BrokerMenuOpensTheConnectionsDialog)
{
    int runs = 0;
    shell->brokerState->runConnectionsDialog = [&runs](ConnectionsWindow*) { ++runs; };
    ASSERT_TRUE(shell->connectionsAction);
    shell->connectionsAction->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_NE(statusLine(), QStringLiteral("Broker connections are not available in this build"));
}

TEST_F(BrokerHandlersTest, AcceptedAlertDialogArmsTheAlertOnlyWhileThePanelExists)
{
    struct Case {
        const char* name;
        double price;
        bool panelGoneFirst;
        bool accept;
        double threshold;  // of the added alert; unused when none is added
    };
    const std::vector<Case> cases = {
        {"accepted with the panel", 5000.25, false, true, 5000.25},
        {"a price of 0 or less leaves the threshold at 0", -3.0, false, true, 0.0},
        {"cancelled", 5000.25, false, false, 0.0},
        {"accepted after the panel went", 5000.25, true, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->statusBar()->clearMessage();
        shell->openNewAlertDialog("ES", c.price);
        ASSERT_TRUE(shell->marketDockState->alertsWindow) << "the alerts panel is opened for the dialog";
        QPointer<AlertsWindow> panel = shell->marketDockState->alertsWindow;
        const int before = int(panel->model()->entries().size());
        AddAlertDialog* dialog = nullptr;
        for (AddAlertDialog* shown : shell->findChildren<AddAlertDialog*>())
            dialog = shown->isVisible() ? shown : dialog;
        ASSERT_NE(dialog, nullptr) << "shown without blocking";

        if (c.panelGoneFirst)
            delete panel.data();
        if (c.accept)
            dialog->accept();
        else
            dialog->reject();
        testing_support::deliverQueuedCalls();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const bool added = c.accept && !c.panelGoneFirst;
        EXPECT_EQ(statusLine(), added ? QStringLiteral("Alert armed.") : QString());
        if (!panel)
            continue;
        ASSERT_EQ(int(panel->model()->entries().size()), before + (added ? 1 : 0));
        if (added) {
            EXPECT_EQ(panel->model()->entries().front().symbol, QStringLiteral("ES"));
            EXPECT_DOUBLE_EQ(panel->model()->entries().front().threshold, c.threshold);
        }
    }
}

// The Rithmic password the keychain holds is read without a wait that holds the window: the
// dialog opens once it came, once however often it was asked for meanwhile.
TEST_F(BrokerHandlersTest, ConnectionsDialogOpensOnceTheKeychainGaveTheRithmicPassword)
{
    const QString path = brokerConfigPath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"rithmic":{"system_name":"Rithmic Test","user":"trader","password_keychain":true,)"
               R"("order_url":"wss://127.0.0.1:1"}})");
    file.close();
    auth_test::HeldKeychain held;
    held.answers.entries[QStringLiteral("rithmic")] = QStringLiteral("r-stored");
    setKeychainBackend(&held);
    const auth_test::ShutOutCounter shutOuts;
    QStringList shownPasswords;
    runDialog([&](ConnectionsWindow* dialog) { shownPasswords << dialog->rithmicPasswordEdit->text(); });
    shell->showConnectionsDialog();

    EXPECT_TRUE(shownPasswords.isEmpty()) << "opened before the keychain answered";
    ASSERT_EQ(held.held.size(), 1u) << "asked once";
    EXPECT_EQ(held.held.front().key, QStringLiteral("rithmic"));
    held.answerOldest();
    EXPECT_EQ(shownPasswords, QStringList{QStringLiteral("r-stored")});
    EXPECT_EQ(shutOuts.began, 0);

    shell->showConnectionsDialog();
    ASSERT_EQ(held.held.size(), 1u) << "the next opening asks again";
    held.answerOldest();
    EXPECT_EQ(shownPasswords.size(), 2);
    setKeychainBackend(&keychain);
    QFile::remove(path);
}

} // namespace
} // namespace veltrane
