// The dialog's IBKR chip and Disconnect button against a session on the engine's real
// client and the gateway stand-in.
#include "brokers/ConnectionsWindow.h"

#include "AuthTestSupport.h"
#include "BrokerStandinSupport.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace veltrane {
namespace {

using testing::GatewayStandin;

class ConnectionsWindowIbkrTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        IsolatedServicesTest::SetUp();
        standin = broker_test::startStandin();
        const char* tickle = R"({"session":"s1","iserver":{"authStatus":{"authenticated":true,"connected":true}}})";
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

    std::unique_ptr<GatewayStandin> standin;
    std::unique_ptr<IbkrSession> session;
};

TEST_F(ConnectionsWindowIbkrTest, DisconnectButtonAndChipFollowTheClient)
{
    ASSERT_TRUE(broker_test::connectAndWait(*session)) << session->lastError().toStdString();
    ConnectionsWindow dialog(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, session.get());
    // The shell's handler runs inside the emit.
    QObject::connect(&dialog, &ConnectionsWindow::ibkrDisconnectRequested, session.get(),
                     &IbkrSession::disconnectFromBroker);

    EXPECT_TRUE(dialog.disconnectButton->isEnabled()) << "a connected client can be stopped from the IBKR page";
    dialog.brokerCombo->setCurrentIndex(ConnectionsWindow::CryptoMarketIndex);
    EXPECT_FALSE(dialog.disconnectButton->isEnabled());
    dialog.brokerCombo->setCurrentIndex(ConnectionsWindow::IbkrIndex);
    EXPECT_TRUE(dialog.disconnectButton->isEnabled());

    dialog.refreshIbkrStatus();
    EXPECT_EQ(dialog.ibkrChip->styleSheet(), QStringLiteral("background:#22c55e;border:none;"));
    EXPECT_EQ(dialog.ibkrStateLabel->text(), QStringLiteral("LIVE"));
    EXPECT_EQ(dialog.ibkrDetailLabel->text(), QStringLiteral("STREAMING — DU123"));

    dialog.disconnectButton->click();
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
    standin->route("POST", "/v1/api/tickle", [tickle](const GatewayStandin::Request&) {
        GatewayStandin::Reply reply{200, tickle, {{"Set-Cookie", "SBID=abc123; Path=/"}}};
        reply.delay = std::chrono::milliseconds(300);
        return reply;
    });
    ConnectionsWindow dialog(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, session.get());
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

} // namespace
} // namespace veltrane
