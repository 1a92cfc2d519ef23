// The dialog's IBKR chip and Disconnect button against a session on the engine's real
// client and the gateway stand-in.
#include "brokers/ConnectionsWindow.h"

#include "ui/Translate.h"

#include "AuthTestSupport.h"
#include "BrokerStandinSupport.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace veltrane {
namespace {

using testing::GatewayStandin;

class ConnectionsWindowIbkrTest : public auth_test::IsolatedServicesTest {
protected:
    // The session is constructed here but not started, so a test can still change a route or build
    // its dialog before the client makes a request.
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        standin = broker_test::startStandin();
        const char* tickle = R"({"session":"s1","iserver":{"authStatus":{"authenticated":true,"connected":true}}})";
        // The reply reports the session as both authenticated and connected and sets a cookie
        // along with it, so a start against this route can end with a live client.
        standin->route("POST", "/v1/api/tickle",
                       GatewayStandin::Reply{200, tickle, {{"Set-Cookie", "SBID=abc123; Path=/"}}});
        standin->acceptWebSockets({});
        session = std::make_unique<IbkrSession>(
            IbkrSessionConfig{QString::fromStdString(standin->origin()) + QStringLiteral("/v1/api"),
                              QStringLiteral("du123"), QStringLiteral("SMART")},
            nullptr);
    }

    void TearDown() override
    {
        session.reset();
        standin.reset();
        IsolatedServicesTest::TearDown();
    }

    // Declared before the session on purpose of order: members are destroyed in reverse, so the
    // session goes first even where TearDown has not reset them.
    std::unique_ptr<GatewayStandin> standin;
    std::unique_ptr<IbkrSession> session;
};

// Takes one client from live to stopped. Dialog and session live on the test's thread, so the
// click, the request signal and disconnectFromBroker run as one nested call, and the checks after
// the click need no event loop.
TEST_F(ConnectionsWindowIbkrTest, DisconnectButtonAndChipFollowTheClient)
{
    ASSERT_TRUE(broker_test::connectAndWait(*session)) << session->lastError().toStdString();
    // Built once the client is already up, so the button's first state has to come from the
    // session and not from a signal the dialog saw. As a local it is destroyed before TearDown
    // resets the session.
    ConnectionsWindow dialog(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, session.get());
    // The shell's handler runs inside the emit.
    QObject::connect(&dialog, &ConnectionsWindow::ibkrDisconnectRequested, session.get(),
                     &IbkrSession::disconnectFromBroker);

    EXPECT_TRUE(dialog.disconnectButton->isEnabled()) << "a connected client can be stopped from the IBKR page";
    // The client stays connected through these switches, so the button depends on the page shown
    // as well as on the client.
    dialog.brokerCombo->setCurrentIndex(ConnectionsWindow::CryptoMarketIndex);
    EXPECT_FALSE(dialog.disconnectButton->isEnabled());
    dialog.brokerCombo->setCurrentIndex(ConnectionsWindow::IbkrIndex);
    EXPECT_TRUE(dialog.disconnectButton->isEnabled());

    // Refreshes by hand so that the checks do not wait for the dialog's timer.
    dialog.refreshIbkrStatus();
    EXPECT_EQ(dialog.ibkrChip->styleSheet(), QStringLiteral("background:#22c55e;border:none;"));
    EXPECT_EQ(dialog.ibkrStateLabel->text(), QStringLiteral("LIVE"));
    // The account is configured as du123 and shown in capitals.
    EXPECT_EQ(dialog.ibkrDetailLabel->text(), QStringLiteral("STREAMING — DU123"));

    dialog.disconnectButton->click();
    // No refresh is called after the click: the chip, labels and button must already have been
    // updated by the time click() returns.
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(dialog.statusLine->text(), QStringLiteral("Disconnected."));
    EXPECT_EQ(dialog.ibkrChip->styleSheet(), QStringLiteral("background:#ef4444;border:none;"));
    EXPECT_EQ(dialog.ibkrStateLabel->text(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(dialog.ibkrDetailLabel->text().isEmpty());
    EXPECT_FALSE(dialog.disconnectButton->isEnabled()) << "within the same call";
}

// While the client starts off the GUI thread, the page says so; then it shows the client live.
TEST_F(ConnectionsWindowIbkrTest, ChipShowsTheStartUnderWayThenTheLiveClient)
{
    const char* tickle = R"({"session":"s1","iserver":{"authStatus":{"authenticated":true,"connected":true}}})";
    // Answers the same path as SetUp's route, but 300 ms late, which holds the start open while
    // the CONNECTING state is checked. The lambda copies a pointer to a string literal, so it
    // stays valid whenever the handler runs.
    standin->route("POST", "/v1/api/tickle", [tickle](const GatewayStandin::Request&) {
        GatewayStandin::Reply reply{200, tickle, {{"Set-Cookie", "SBID=abc123; Path=/"}}};
        reply.delay = std::chrono::milliseconds(300);
        return reply;
    });
    ConnectionsWindow dialog(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, session.get());
    // True here means that the start is under way, not that it succeeded. connectAndWait would run
    // the event loop until the end and skip the state under test.
    ASSERT_TRUE(session->connectToBroker());
    dialog.refreshIbkrStatus();
    EXPECT_EQ(dialog.ibkrChip->styleSheet(), QStringLiteral("background:#f59e0b;border:none;"));
    EXPECT_EQ(dialog.ibkrStateLabel->text(), QStringLiteral("CONNECTING"));
    EXPECT_TRUE(dialog.ibkrDetailLabel->text().isEmpty());
    EXPECT_FALSE(dialog.disconnectButton->isEnabled());

    // The dialog's own timer brings the live state without anyone asking.
    ASSERT_TRUE(auth_test::waitUntil([&dialog] { return dialog.ibkrStateLabel->text() == QStringLiteral("LIVE"); },
                                     40000));
    EXPECT_EQ(dialog.ibkrDetailLabel->text(), QStringLiteral("STREAMING — DU123"));
    EXPECT_TRUE(dialog.disconnectButton->isEnabled());
}

// The engine words its failures in English; the page reads its templates back in the
// language shown and keeps the network's and the broker's own words as they came.
TEST_F(ConnectionsWindowIbkrTest, TheEnginesReasonReadsInTheLanguageShown)
{
    // The language outlives the test, and a failed ASSERT returns from the middle of the loop; the
    // guard puts English back on that path too.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // The first text is a prefix to match, the other two are complete status lines. They are
    // UTF-8, unlike the plain ASCII language code.
    struct Case {
        const char* language;
        const char* unreachable;
        const char* refusedSignIn;
        const char* failedWithoutReason;
    };
    const Case cases[] = {
        {"de",
         "LETZTER FEHLER: veltrane_ibkr_client_new: IBKR-Gateway nicht erreichbar oder nicht angemeldet — starte das "
         "Client Portal Gateway und melde dich zuerst an: Übertragung: ",
         "Options-Anmeldung fehlgeschlagen — veltrane_tastytrade_client_new: Tastytrade-Anmeldung fehlgeschlagen: "
         "API-Fehler (401): invalid_credentials: bad login",
         "Verbindung fehlgeschlagen — Gateway nicht erreichbar"},
        {"ja",
         "直近のエラー: veltrane_ibkr_client_new: IBKR ゲートウェイに接続できないか、ログインしていません — 先に "
         "Client Portal Gateway を起動してログインしてください: 通信: ",
         "オプションのサインインに失敗 — veltrane_tastytrade_client_new: Tastytrade へのサインインに失敗しました: "
         "API エラー (401): invalid_credentials: bad login",
         "接続に失敗 — ゲートウェイに接続できません"},
        {"ar",
         "آخر خطأ: veltrane_ibkr_client_new: تعذّر الوصول إلى بوابة IBKR أو لم يُسجَّل الدخول — شغّل Client Portal "
         "Gateway وسجّل الدخول أولًا: النقل: ",
         "فشل تسجيل الدخول للخيارات — veltrane_tastytrade_client_new: فشل تسجيل الدخول إلى Tastytrade: "
         "خطأ API (401): invalid_credentials: bad login",
         "فشل الاتصال — تعذّر الوصول إلى البوابة"},
    };
    // closedPort's server is gone once the call returns, so a connection to this port finds no
    // listener. One address serves all three languages.
    const QString unreachableGateway = QStringLiteral("https://127.0.0.1:%1/v1/api").arg(broker_test::closedPort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));

        // Declared before the dialog, which holds its address, so it is destroyed after it at the
        // end of the pass.
        IbkrSession unreachable(IbkrSessionConfig{unreachableGateway, QStringLiteral("du123"), QString()}, nullptr);
        ASSERT_FALSE(broker_test::connectAndWait(unreachable));
        ConnectionsWindow dialog(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, &unreachable);
        dialog.refreshIbkrStatus();
        const QString detail = dialog.ibkrDetailLabel->text();
        // Only the translated start can be compared in full, since the network's message after it
        // depends on the platform. The size check then shows that something does follow.
        EXPECT_TRUE(detail.startsWith(QString::fromUtf8(c.unreachable))) << detail.toStdString();
        EXPECT_GT(detail.size(), QString::fromUtf8(c.unreachable).size()) << "the network's own words follow";

        // Plays a refused sign-in straight into the dialog, with no Tastytrade client involved:
        // the page is marked as waiting, then finished with the engine's English text.
        dialog.markConnectPending(ConnectionsWindow::TastytradeIndex);
        dialog.finishPendingConnect(ConnectionsWindow::TastytradeIndex, false,
                                    QStringLiteral("veltrane_tastytrade_client_new: Tastytrade sign-in failed: api error "
                                                   "(401): invalid_credentials: bad login"));
        EXPECT_EQ(dialog.statusLine->text().toStdString(), c.refusedSignIn);

        dialog.markConnectPending(ConnectionsWindow::IbkrIndex);
        // With an empty reason the page falls back to its own wording about the gateway.
        dialog.finishPendingConnect(ConnectionsWindow::IbkrIndex, false, QString());
        EXPECT_EQ(dialog.statusLine->text().toStdString(), c.failedWithoutReason);

        // A text the engine has no template for is shown as it came.
        dialog.markConnectPending(ConnectionsWindow::TastytradeIndex);
        // The part before the dash is translated, so the check covers just the ending.
        dialog.finishPendingConnect(ConnectionsWindow::TastytradeIndex, false, QStringLiteral("socket hung up: api"));
        EXPECT_TRUE(dialog.statusLine->text().endsWith(QStringLiteral(" — socket hung up: api")))
            << dialog.statusLine->text().toStdString();
    }
}

} // namespace
} // namespace veltrane
