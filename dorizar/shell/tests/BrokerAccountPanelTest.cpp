// The Account and Positions panels as the shell builds them, fed by a broker saved in
// Broker Connections: the session polls a local responder, and its account and positions
// reach the panels while the paper rows stay.
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "brokers/AlpacaSession.h"
#include "brokers/ConnectionsWindow.h"
#include "brokers/IbkrSession.h"
#include "brokers/MtBridgeSession.h"
#include "brokers/OandaSession.h"
#include "brokers/TastytradeSession.h"
#include "engine/EventDispatcher.h"
#include "marketdata/SnapshotStore.h"
#include "shell/ShellBrokerState.h"
#include "shell/ShellPanelState.h"
#include "zorevav/AccountWindow.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "AuthTestSupport.h"
#include "ShellTestSupport.h"
#include "TestHttpServer.h"

#include "DxlinkStandin.h"
#include "GatewayStandin.h"
#include "IbkrPortfolioRoutes.h"
#include "TestCa.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

// Fixture for a shell whose startup is skipped, with a fake keychain and an empty snapshot store.
// Tests put a broker's secrets in the keychain, stand in for the user in the connections dialog
// and read the result off the panels.
class BrokerAccountPanelTest : public testing_support::SkippedStartupShellFixture {
protected:
    // The keychain is in place before the base fixture builds the shell, so nothing reaches the
    // real one. The snapshot store is a singleton, so an account left by an earlier test would
    // otherwise show up in this one's panel.
    void SetUp() override
    {
        setKeychainBackend(&keychain);
        SnapshotStore::instance().clear();
        SkippedStartupShellFixture::SetUp();
    }

    // Undoes SetUp in reverse. The base goes first, so what it tears down can still use the store
    // and the keychain.
    void TearDown() override
    {
        SkippedStartupShellFixture::TearDown();
        SnapshotStore::instance().clear();
        setKeychainBackend(nullptr);
    }

    // Builds the panel the way the shell does and reads the window back from the shell's state.
    // The pointer can be null, which callers check.
    AccountWindow* buildAccountPanel()
    {
        shell->createAccountDock();
        return shell->panelState->accountWindow;
    }

    // Both panels as the shell builds them, with a paper position the shell holds; null
    // when a panel is missing.
    PositionsModel* buildPanelsWithPaperRow()
    {
        AccountWindow* account = buildAccountPanel();
        shell->createPositionsDock();
        if (!account || !shell->tradeDockState->positionsWindow)
            return nullptr;
        PositionsModel* positions = shell->tradeDockState->positionsWindow->model();
        // A first ES fill of 2 must return 0; any other result counts as a failed setup and gives
        // null. Callers therefore need one check for the panels and the paper row together.
        return positions->applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5000, 50) == 0 ? positions : nullptr;
    }

    // The bridge saved in Broker Connections with `token`, and an advisor connected to it over
    // loopback; null when the bridge does not listen.
    std::unique_ptr<QTcpSocket> connectBridgeAdvisor(const QString& token)
    {
        // Replaces the dialog's run with a function that emits the connect signal, as a user
        // pressing the button would. `token` is captured by value because the function is kept in
        // the shell's state after this call returns.
        shell->brokerState->runConnectionsDialog = [token](ConnectionsWindow* dialog) {
            // Port 0 lets the system choose a free port, so tests don't collide. The port really
            // in use is read back from `serverPort()` below.
            emit dialog->mtConnectRequested(0, token, {QStringLiteral("EURUSD")});
        };
        shell->showConnectionsDialog();
        if (!shell->mtBridgeSession || shell->mtBridgeSession->serverPort() == 0)
            return nullptr;
        auto advisor = std::make_unique<QTcpSocket>();
        advisor->connectToHost(QHostAddress::LocalHost, shell->mtBridgeSession->serverPort());
        // The wait blocks without running the event loop, yet it succeeds although the bridge
        // lives in the same thread: the system completes the connection for a listening socket.
        // The bridge takes it up once the test lets events run.
        return advisor->waitForConnected(2000) ? std::move(advisor) : nullptr;
    }

    // One message a line: compact JSON holds no line breaks, so the added '\n' marks the end. The
    // flush hands the bytes to the socket now instead of on the next turn of the event loop.
    static void sendLine(QTcpSocket& advisor, const QJsonObject& message)
    {
        advisor.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        advisor.flush();
    }

    // Reads what the user would see, formatting included, so the tests compare with texts such as
    // "$1,012.50". `row` has to match a row's title exactly.
    static QString shown(AccountWindow* window, const char* row)
    {
        return window->valueLabel(QString::fromLatin1(row))->text();
    }

    // Owned by the fixture and lent to the application by pointer. Tests fill `entries` before the
    // dialog runs.
    auth_test::FakeKeychain keychain;
};

TEST_F(BrokerAccountPanelTest, WithNoBrokerConnectedTheAccountPanelSaysSo)
{
    AccountWindow* window = buildAccountPanel();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->footerLabel()->text(), QStringLiteral("no broker account connected"));
    // A dash, not "$0.00": an unknown amount must not look like an empty account.
    EXPECT_EQ(shown(window, "Equity"), QStringLiteral("—"));
}

// Runs the same road for two brokers that are polled over HTTP. They differ in secrets, paths,
// JSON and the signal the dialog emits, so those go in the table and the checks are shared.
TEST_F(BrokerAccountPanelTest, ABrokerSavedInConnectionsFeedsTheAccountPanelAndKeepsThePaperRows)
{
    // The first fields set the broker up and the rest are the texts the panel must show.
    // `brokerQty` is signed, below zero for a short position.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> secrets;
        std::vector<std::pair<const char*, const char*>> replies;  // path, body
        std::function<void(MainShellWindow&, const QUrl&)> pointAtResponder;
        std::function<void(ConnectionsWindow*)> save;
        const char* id;
        const char* type;
        const char* equity;
        const char* cash;
        const char* buyingPower;
        const char* openPositions;
        const char* brokerSymbol;
        int brokerQty;
    };
    // The replies give amounts as plain strings and the expected texts are the formatted ones:
    // "1000.50" becomes "$1,000.50". In the second case equity comes from `NAV`, cash from
    // `balance` and buying power from `marginAvailable`; the short side's units of "-2000" give
    // the quantity.
    const std::vector<Case> cases = {
        {"alpaca",
         {{"alpaca-paper-api-key", "PKPAPER"}, {"alpaca-paper-api-secret", "paper-secret"}},
         {{"/v2/account", R"({"account_number":"PA3Q9","cash":"1000.50","buying_power":"4001","equity":"25010.55",)"
                          R"("last_equity":"25000","currency":"USD"})"},
          {"/v2/positions", R"([{"symbol":"AAPL","qty":"10","side":"long","avg_entry_price":"180.5",)"
                            R"("current_price":"182"}])"}},
         [](MainShellWindow& s, const QUrl& url) { s.ensureAlpacaSession()->setEndpointForTesting({url, 5000, 60'000}); },
         [](ConnectionsWindow* dialog) { emit dialog->alpacaConnectRequested(true, {"AAPL"}); }, "PA3Q9", "paper",
         "$25,010.55", "$1,000.50", "$4,001.00", "1", "AAPL", 10},
        {"oanda",
         {{"oanda-practice-token", "tok"}},
         {{"/v3/accounts/001-1/summary",
           R"({"account":{"id":"001-1","balance":"1000.00","NAV":"1012.50","marginAvailable":"950.25",)"
           R"("openPositionCount":1,"currency":"EUR"}})"},
          {"/v3/accounts/001-1/openPositions",
           R"({"positions":[{"instrument":"EUR_USD","long":{"units":"0"},"short":{"units":"-2000",)"
           R"("averagePrice":"1.0850"},"unrealizedPL":"3.5"}]})"}},
         [](MainShellWindow& s, const QUrl& url) { s.ensureOandaSession()->setEndpointForTesting({url, 5000, 60'000}); },
         [](ConnectionsWindow* dialog) { emit dialog->oandaConnectRequested("001-1", true, {"EUR_USD"}); }, "001-1",
         "practice", "$1,012.50", "$1,000.00", "$950.25", "1", "EUR_USD", -2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop stays within one SetUp, so the store is emptied here too. Otherwise the first
        // broker's account could still be there when the second one's panel is built.
        SnapshotStore::instance().clear();
        // A fresh shell for each broker, so no session or paper row of the last case carries over.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The secrets have to be stored before the dialog runs, because the connect signal carries
        // none of them.
        for (const auto& [entry, secret] : c.secrets)
            keychain.entries[QString::fromLatin1(entry)] = QString::fromLatin1(secret);
        // Local to the pass, so the shell has to be gone before the end of it; the reset at the
        // bottom sees to that.
        test::TestHttpServer broker;
        ASSERT_TRUE(broker.listen());
        for (const auto& [path, body] : c.replies)
            broker.script(path, {test::replyWithBody(body)});
        // Creates the session early and gives it the local address. Done after the dialog, the
        // first poll would already have gone to the broker's own address.
        c.pointAtResponder(*shell, QUrl(broker.baseUrl()));

        // The panels as the shell builds them, with a paper position the shell holds.
        AccountWindow* account = buildAccountPanel();
        shell->createPositionsDock();
        ASSERT_TRUE(account && shell->tradeDockState->positionsWindow);
        PositionsModel* positions = shell->tradeDockState->positionsWindow->model();
        ASSERT_EQ(positions->applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5000, 50), 0);

        // Showing the dialog runs the case's `save`, which emits the connect signal, and the
        // session starts polling.
        shell->brokerState->runConnectionsDialog = c.save;
        shell->showConnectionsDialog();
        // The equity is awaited; ID, type and cash are then read without another wait, since they
        // belong to the same account.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(account, "Equity") == QLatin1String(c.equity); }, 5000))
            << shown(account, "Equity").toStdString();
        EXPECT_EQ(shown(account, "Account ID"), QLatin1String(c.id));
        EXPECT_EQ(shown(account, "Account Type"), QLatin1String(c.type));
        EXPECT_EQ(shown(account, "Cash Balance"), QLatin1String(c.cash));
        EXPECT_EQ(shown(account, "Buying Power"), QLatin1String(c.buyingPower));
        // Just the start is compared, because the time that follows changes with each run.
        EXPECT_TRUE(account->footerLabel()->text().startsWith(QLatin1String("as of ")));

        const QString brokerSymbol = QString::fromLatin1(c.brokerSymbol);
        // Positions come from a request of their own and can arrive after the account, so they get
        // their own wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return positions->rowForSymbol(brokerSymbol) >= 0; }, 5000));
        // Expects "1" although the model holds two rows: the panel counts the broker's positions
        // and leaves the paper one out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(account, "Open Positions") == QLatin1String(c.openPositions); },
                                    5000));
        const PositionRow& held = positions->row(positions->rowForSymbol(brokerSymbol));
        EXPECT_EQ(held.quantity, c.brokerQty);
        EXPECT_TRUE(held.brokerFed);
        // The row is looked up again by symbol, as the broker's snapshot may have changed the row
        // numbers.
        const int paper = positions->rowForSymbol(QStringLiteral("ES"));
        ASSERT_GE(paper, 0) << "the snapshot keeps the paper row";
        EXPECT_EQ(positions->row(paper).quantity, 2);
        EXPECT_FALSE(positions->row(paper).brokerFed);
        // Exactly one paper row and one broker row, so repeated polls must update the broker's row
        // and not add another.
        EXPECT_EQ(positions->rowCount(), 2);
        // Ends the session while the responder still exists; `broker` is destroyed at the end of
        // this pass.
        shell.reset();
    }
}

// The bridge's advisor over a real loopback socket: its account and its whole position
// list reach the panels, and a list without a symbol takes that row away.
TEST_F(BrokerAccountPanelTest, TheMetaTraderBridgeFeedsItsPositionsAndAnEmptyListClearsThemOnly)
{
    PositionsModel* positions = buildPanelsWithPaperRow();
    ASSERT_TRUE(positions);
    AccountWindow* account = shell->panelState->accountWindow;
    // The token given to the bridge is repeated in the advisor's hello below. The two have to
    // agree for the advisor to be let in.
    const std::unique_ptr<QTcpSocket> advisor = connectBridgeAdvisor(QStringLiteral("tok-1"));
    ASSERT_TRUE(advisor);
    const auto send = [&advisor](const QJsonObject& message) { sendLine(*advisor, message); };
    // The hello goes first, since it carries the token that admits the advisor. Account and
    // positions follow on the same socket and arrive in that order.
    send({{"t", "hello"}, {"token", "tok-1"}, {"mt", 5}, {"proto", 1}});
    send({{"t", "account"}, {"login", 5012345}, {"balance", 10000}, {"equity", 10120.5}, {"margin_free", 9000},
          {"currency", "USD"}});
    // The volume has no sign; the direction is in `type`. A "sell" of 3 must therefore become a
    // quantity of -3.
    send({{"t", "positions"},
          {"items", QJsonArray{QJsonObject{{"sym", "EURUSD"}, {"type", "sell"}, {"volume", 3}, {"price_open", 1.085},
                                           {"price_current", 1.084}, {"profit", 300}}}}});

    ASSERT_TRUE(QTest::qWaitFor([&] { return positions->rowForSymbol(QStringLiteral("EURUSD")) >= 0; }, 5000));
    const PositionRow& held = positions->row(positions->rowForSymbol(QStringLiteral("EURUSD")));
    EXPECT_EQ(held.quantity, -3);
    EXPECT_TRUE(held.brokerFed);
    EXPECT_EQ(shown(account, "Account ID"), QStringLiteral("5012345"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(account, "Open Positions") == QLatin1String("1"); }, 5000));

    // A list replaces the one before it, so leaving EURUSD out means that position is closed. The
    // empty list is the smallest case of that.
    send({{"t", "positions"}, {"items", QJsonArray{}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions->rowForSymbol(QStringLiteral("EURUSD")) < 0; }, 5000));
    // The count goes to "0" and not to a dash, because the advisor is still connected and has
    // reported that it holds nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(account, "Open Positions") == QLatin1String("0"); }, 5000));
    // The list speaks for the broker's rows alone, so clearing them must leave the ES fill of 2 as
    // it was.
    const int paper = positions->rowForSymbol(QStringLiteral("ES"));
    ASSERT_GE(paper, 0) << "the paper row stays";
    EXPECT_EQ(positions->row(paper).quantity, 2);
}

// The advisor that reported the account goes away: the panel says no broker account is
// connected instead of showing the last one, and the broker's rows leave while the paper
// row stays.
TEST_F(BrokerAccountPanelTest, TheAccountPanelSaysNoBrokerOnceTheBridgesAdvisorDisconnects)
{
    PositionsModel* positions = buildPanelsWithPaperRow();
    ASSERT_TRUE(positions);
    AccountWindow* account = shell->panelState->accountWindow;
    std::unique_ptr<QTcpSocket> advisor = connectBridgeAdvisor(QStringLiteral("tok-2"));
    ASSERT_TRUE(advisor);
    // Hello, account and positions in the order the bridge needs them, sent without waiting for
    // replies.
    for (const QJsonObject& message :
         {QJsonObject{{"t", "hello"}, {"token", "tok-2"}, {"mt", 5}, {"proto", 1}},
          QJsonObject{{"t", "account"}, {"login", 5012346}, {"balance", 10000}, {"equity", 10120.5}, {"currency", "USD"}},
          QJsonObject{{"t", "positions"},
                      {"items", QJsonArray{QJsonObject{{"sym", "EURUSD"}, {"type", "buy"}, {"volume", 1},
                                                       {"price_open", 1.085}, {"price_current", 1.086}}}}}})
        sendLine(*advisor, message);
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions->rowForSymbol(QStringLiteral("EURUSD")) >= 0; }, 5000));
    // No wait is needed: the account was sent ahead of the positions on the same socket, so it has
    // been handled once the EURUSD row is there.
    ASSERT_EQ(shown(account, "Account ID"), QStringLiteral("5012346"));

    // Closes the connection in the regular way and then destroys the socket. The bridge learns of
    // it when the wait below runs the event loop.
    advisor->disconnectFromHost();
    advisor.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(account, "Account ID") == QStringLiteral("—"); }, 5000))
        << shown(account, "Account ID").toStdString();
    EXPECT_EQ(account->footerLabel()->text(), QStringLiteral("no broker account connected"));
    EXPECT_EQ(shown(account, "Equity"), QStringLiteral("—"));
    // A dash here, unlike the "0" after an empty list: with no advisor the number of positions is
    // unknown.
    EXPECT_EQ(shown(account, "Open Positions"), QStringLiteral("—"));
    // The rows are waited for separately, as they may leave after the account panel has changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return positions->rowForSymbol(QStringLiteral("EURUSD")) < 0; }, 5000));
    EXPECT_GE(positions->rowForSymbol(QStringLiteral("ES")), 0) << "the paper row stays";
}

// The IBKR session saved in Broker Connections, on the engine's real client against the
// gateway stand-in over TLS: the gateway's portfolio reaches both panels.
TEST_F(BrokerAccountPanelTest, AnIbkrSessionFeedsTheGatewaysPortfolioToThePanels)
{
    using testing::GatewayStandin;
    const auto& ca = testing::sharedTestCa();
    // TLS is switched on with a certificate from the test's own authority, so the client goes
    // through its real handshake.
    GatewayStandin gateway(GatewayStandin::Options{true, ca.serverCert, ca.serverKey});
    // The session must read as authenticated and connected before the client goes on to the
    // portfolio, so this reply says both and sets a cookie.
    gateway.route("POST", "/v1/api/tickle",
                  GatewayStandin::Reply{200, R"({"session":"s1","iserver":{"authStatus":{"authenticated":true,"connected":true}}})",
                                        {{"Set-Cookie", "SBID=abc123; Path=/"}}});
    gateway.acceptWebSockets({});
    // Serves the account DU123 under the same "/v1/api" prefix that the dialog's address ends in.
    // The position of -7 is already signed, unlike the advisor's volume.
    testing::routeIbkrPortfolio(
        gateway, "/v1/api", "DU123",
        R"({"accountcode":{"value":"DU123"},"totalcashvalue":{"amount":5000},"buyingpower":{"amount":20000},)"
        R"("netliquidation":{"amount":10250.5,"currency":"USD"}})",
        {R"({"ticker":"AAPL","contractDesc":"AAPL","position":-7,"avgPrice":180.5,"mktPrice":182,"unrealizedPnl":-10.5})"});

    EventDispatcher dispatcher;
    // Replaces the fixture's shell with one that has a dispatcher. The panels are built after
    // this, since those of the old shell went with it.
    shell = std::make_unique<MainShellWindow>(nullptr, &dispatcher, nullptr, true);
    PositionsModel* positions = buildPanelsWithPaperRow();
    ASSERT_TRUE(positions);
    AccountWindow* account = shell->panelState->accountWindow;
    const QString url = QString::fromStdString(gateway.origin()) + QStringLiteral("/v1/api");
    shell->brokerState->runConnectionsDialog = [url](ConnectionsWindow* dialog) {
        emit dialog->ibkrConnectRequested(QStringLiteral("DU123"), url, QStringLiteral("AAPL"), 265598,
                                          QStringLiteral("SMART"));
    };
    shell->showConnectionsDialog();
    // Allows 20 seconds, as handshake, session check and portfolio all come before the row. On a
    // timeout the session's last error is printed, or "no session" if the dialog did not create
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions->rowForSymbol(QStringLiteral("AAPL")) >= 0; }, 20000))
        << (shell->ibkrSession ? shell->ibkrSession->lastError().toStdString() : std::string("no session"));
    const PositionRow& held = positions->row(positions->rowForSymbol(QStringLiteral("AAPL")));
    EXPECT_EQ(held.quantity, -7);
    EXPECT_TRUE(held.brokerFed);
    // `netliquidation` of 10250.5 is shown with a thousands separator and two decimals. It has its
    // own wait because the positions may arrive before the account does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(account, "Equity") == QLatin1String("$10,250.50"); }, 5000))
        << shown(account, "Equity").toStdString();
    EXPECT_EQ(shown(account, "Account ID"), QStringLiteral("DU123"));
    EXPECT_EQ(shown(account, "Account Type"), QStringLiteral("paper"));
    EXPECT_EQ(shown(account, "Open Positions"), QStringLiteral("1"));
    ASSERT_GE(positions->rowForSymbol(QStringLiteral("ES")), 0) << "the paper row stays";
    // The shell is a member of the fixture, while the dispatcher it points to and the gateway are
    // locals. Without this reset it would outlive both.
    shell.reset();
}

// The tastytrade session saved in Broker Connections, on the engine's real client against
// the tastytrade stand-in: the login's account and positions reach both panels.
TEST_F(BrokerAccountPanelTest, ATastytradeSessionFeedsItsAccountToThePanels)
{
    testing::DxlinkStandin api;
    // The login is answered with 201 and a session token, which the client needs before it can ask
    // for the account.
    api.server().route("POST", "/sessions",
                       testing::GatewayStandin::Reply::with(201, R"({"data":{"session-token":"session-1"}})"));
    // Amounts and quantity are strings here, and the direction stands in a field of its own: "3"
    // with "Short" must come out as -3.
    api.routeTastytradeAccount(
        "5WT0001", R"({"account-number":"5WT0001","cash-balance":"1000.5","equity-buying-power":"4000",)"
                   R"("net-liquidating-value":"2500.25"})",
        {R"({"symbol":"AAPL","quantity":"3","quantity-direction":"Short","average-open-price":"180.5"})"});
    // Stored before the dialog runs, because the session looks the password up in the keychain.
    keychain.entries[QStringLiteral("tastytrade-password")] = QStringLiteral("pw");

    EventDispatcher dispatcher;
    shell = std::make_unique<MainShellWindow>(nullptr, &dispatcher, nullptr, true);
    shell->brokerState->tastytradeBaseUrl = QString::fromStdString(api.origin());
    PositionsModel* positions = buildPanelsWithPaperRow();
    ASSERT_TRUE(positions);
    AccountWindow* account = shell->panelState->accountWindow;
    shell->brokerState->runConnectionsDialog = [](ConnectionsWindow* dialog) {
        emit dialog->tastytradeConnectRequested(QStringLiteral("trader"), QString());
    };
    shell->showConnectionsDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return positions->rowForSymbol(QStringLiteral("AAPL")) >= 0; }, 20000))
        << (shell->tastytradeSession ? shell->tastytradeSession->lastError().toStdString() : std::string("no session"));
    EXPECT_EQ(positions->row(positions->rowForSymbol(QStringLiteral("AAPL"))).quantity, -3);
    // Equity comes from `net-liquidating-value`, 2500.25, and is awaited on its own; the ID, cash
    // and count below are then read without a wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(account, "Equity") == QLatin1String("$2,500.25"); }, 5000))
        << shown(account, "Equity").toStdString();
    EXPECT_EQ(shown(account, "Account ID"), QStringLiteral("5WT0001"));
    EXPECT_EQ(shown(account, "Cash Balance"), QStringLiteral("$1,000.50"));
    EXPECT_EQ(shown(account, "Open Positions"), QStringLiteral("1"));
    ASSERT_GE(positions->rowForSymbol(QStringLiteral("ES")), 0) << "the paper row stays";
    shell.reset();
}

} // namespace
} // namespace veltrane
