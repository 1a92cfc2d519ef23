// Test in the Broker Connections dialog: each page checked without storing anything, and
// the IBKR page's probe of the gateway stand-in over verified TLS.
#include "brokers/ConnectionsWindow.h"

#include "AuthTestSupport.h"
#include "BrokerStandinSupport.h"
#include "BrokersTestApp.h"
#include "VenueStandin.h"
#include "fix/BrokerConfig.h"
#include "services/ReplyBodyCap.h"
#include "services/SettingsBehind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing::GatewayStandin;
using namespace std::chrono_literals;

constexpr char kProbeGood[] = "color:#3b82f6;";
// The tone is compared as the whole style sheet, so anything added to the label's style fails
// these tests.
constexpr char kProbeBad[] = "color:#ef4444;";

class ConnectionsWindowProbeTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        // A widget needs the application object first, and the dialog is built last so that its
        // constructor already works on the isolated services.
        ensureApp();
        IsolatedServicesTest::SetUp();
        testing::VenueStandin::trustTestCa();
        dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr,
                                                     nullptr);
    }

    void TearDown() override
    {
        // The dialog goes first, while the services it was built on are still there.
        dialog.reset();
        IsolatedServicesTest::TearDown();
    }

    // Reads through the current dialog, so it stays right after a test has replaced `dialog`
    // inside a loop.
    QString status() const { return dialog->statusLine->text(); }
    QString tone() const { return dialog->statusLine->styleSheet(); }

    // Presses Test on the IBKR page and waits for the probe's answer.
    bool probe(const QString& gatewayUrl)
    {
        dialog->ibkrGatewayEdit->setText(gatewayUrl);
        dialog->testButton->click();
        // True says only that the probe ended, not that it succeeded; the caller reads status()
        // for that. A URL refused within the click leaves the button enabled, so the wait then
        // ends at once.
        return auth_test::waitUntil([this] { return dialog->testButton->isEnabled(); }, 15000);
    }

    // Tests replace it between cases, so a widget pointer taken before the swap must not be used
    // after it.
    std::unique_ptr<ConnectionsWindow> dialog;
};

// One row of the local checks. `fill` gets a fresh dialog with the page already chosen, so it sets
// only what differs from the defaults; `good` picks the expected tone.
struct LocalTestCase {
    const char* name;
    int index;
    std::function<void(ConnectionsWindow&)> fill;
    const char* text;
    bool good;
};

TEST_F(ConnectionsWindowProbeTest, PagesAreCheckedLocallyWithTheirOwnTexts)
{
    using W = ConnectionsWindow;
    // Several rows lean on the values a new dialog puts in its fields: "mt ready" types a token
    // but no port, and "fix ready" types nothing at all.
    const std::vector<LocalTestCase> cases = {
        {"ironbeam no user", W::IronbeamIndex, [](W&) {}, "Username required", false},
        {"ironbeam no symbols", W::IronbeamIndex,
         [](W& d) {
             d.ironbeamUserEdit->setText(QStringLiteral("t"));
             // The field is not empty as a string, yet blanks alone must count as no symbol.
             d.ironbeamSymbolsEdit->setText(QStringLiteral("  "));
         },
         "At least one symbol required", false},
        {"ironbeam without password", W::IronbeamIndex, [](W& d) { d.ironbeamUserEdit->setText(QStringLiteral("t")); },
         "Ready — press Save to authenticate + stream depth.", true},
        {"crypto data", W::CryptoMarketIndex, [](W&) {}, "Public feed — press Save to connect (no credentials).", true},
        {"crypto data no symbols", W::CryptoMarketIndex, [](W& d) { d.cryptoSymbolsEdit->clear(); },
         "At least one symbol required", false},
        {"crypto account secret of blanks", W::CryptoTradeIndex,
         [](W& d) {
             d.cryptoTradeApiKeyEdit->setText(QStringLiteral("k"));
             d.cryptoTradeSecretEdit->setText(QStringLiteral("  "));
         },
         "API key + secret required", false},
        {"okx passphrase of blanks", W::CryptoTradeIndex,
         [](W& d) {
             d.cryptoTradeVenueCombo->setCurrentText(QStringLiteral("OKX"));
             d.cryptoTradeApiKeyEdit->setText(QStringLiteral("k"));
             d.cryptoTradeSecretEdit->setText(QStringLiteral("s"));
             // Key and secret are filled, so the passphrase is the one thing left to refuse, and
             // blanks do not count as one.
             d.cryptoTradePassphraseEdit->setText(QStringLiteral("  "));
         },
         "OKX requires a passphrase", false},
        {"bybit without passphrase", W::CryptoTradeIndex,
         [](W& d) {
             // The venue stays as the constructor set it, which must be one that asks for no
             // passphrase.
             d.cryptoTradeApiKeyEdit->setText(QStringLiteral("k"));
             d.cryptoTradeSecretEdit->setText(QStringLiteral("s"));
         },
         "Ready — Save stores the secret in your OS keychain and connects (testnet/demo by default).", true},
        {"mt port 1023", W::MetaTraderIndex, [](W& d) { d.mtPortEdit->setText(QStringLiteral("1023")); },
         "Port must be 1024-65535", false},
        {"mt port 9070x", W::MetaTraderIndex, [](W& d) { d.mtPortEdit->setText(QStringLiteral("9070x")); },
         "Port must be 1024-65535", false},
        {"mt no token", W::MetaTraderIndex, [](W& d) { d.mtPortEdit->setText(QStringLiteral(" 9070 ")); },
         "Generate a token first", false},
        {"mt ready", W::MetaTraderIndex, [](W& d) { d.mtTokenEdit->setText(QStringLiteral("abc")); },
         "Ready — Save starts the loopback server; then start the EA.", true},
        {"oanda no token", W::OandaIndex, [](W&) {}, "Personal Access Token required", false},
        {"alpaca ready", W::AlpacaIndex,
         [](W& d) {
             d.alpacaKeyEdit->setText(QStringLiteral("k"));
             d.alpacaSecretEdit->setText(QStringLiteral("s"));
             // Even with paper switched off the text is the same, since it speaks of the default
             // and not of the box.
             d.alpacaPaperCheck->setChecked(false);
         },
         "Ready — Save stores the keys in your OS keychain and connects (paper by default).", true},
        {"fix no host", W::FixIndex, [](W& d) { d.fixHostEdit->clear(); },
         "FIX config invalid — host + port are required", false},
        {"fix ready", W::FixIndex, [](W&) {}, "FIX config structurally valid. Press Save to apply + reconnect.", true},
        {"tastytrade password of blanks", W::TastytradeIndex,
         [](W& d) {
             d.tastytradeLoginEdit->setText(QStringLiteral("me"));
             // Unlike the crypto account's secret, a password of blanks is taken as typed; the
             // next row shows that a login of blanks is not.
             d.tastytradePasswordEdit->setText(QStringLiteral("  "));
         },
         "Ready — Save stores your password in the OS keychain and signs in to stream the options chain.", true},
        {"tastytrade login of blanks", W::TastytradeIndex,
         [](W& d) {
             d.tastytradeLoginEdit->setText(QStringLiteral("  "));
             d.tastytradePasswordEdit->setText(QStringLiteral("pw"));
         },
         "Login + password required", false},
    };
    for (const LocalTestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Edits of one row must not reach the next. The new dialog is built before the old one is
        // destroyed, so for a moment both exist.
        dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr,
                                                     nullptr);
        dialog->brokerCombo->setCurrentIndex(c.index);
        c.fill(*dialog);
        dialog->testButton->click();
        // No wait is needed: click() runs the handler directly, and a local check sets its answer
        // there.
        EXPECT_EQ(status(), QString::fromUtf8(c.text));
        EXPECT_EQ(tone(), QLatin1String(c.good ? kProbeGood : kProbeBad));
        // Settings are written behind the caller, so a value stored by mistake could still be
        // queued; without this wait the empty store would prove nothing.
        waitForSettingsBehind();
        EXPECT_TRUE(testing_support::TestSettings().allKeys().isEmpty()) << "Test stores nothing";
        EXPECT_TRUE(keychain_.entries.empty());
        EXPECT_FALSE(QFile::exists(brokerConfigPath()));
    }
}

TEST_F(ConnectionsWindowProbeTest, RithmicCheckTakesTheZoneOnlyWithTheGateOn)
{
    dialog->brokerCombo->setCurrentIndex(ConnectionsWindow::RithmicIndex);
    dialog->onTestConnection();  // the locked page's button is disabled; the check itself still runs
    // The missing fields are reported before the zone is looked at.
    EXPECT_EQ(status(), QStringLiteral("Missing required field (system / user / password / order URL)"));

    dialog->rithmicUserEdit->setText(QStringLiteral("u"));
    dialog->rithmicPasswordEdit->setText(QStringLiteral("p"));
    dialog->rithmicOrderUrlEdit->setText(QStringLiteral("wss://o"));
    dialog->rithmicGateCheck->setChecked(true);
    // The system is not typed, so it must have a default; with the other fields filled the check
    // gets as far as the blank zone, which the text quotes as "".
    dialog->rithmicTimezoneEdit->clear();
    dialog->onTestConnection();
    EXPECT_EQ(status(), QStringLiteral("Invalid timezone \"\" — use an IANA name like America/New_York"));
    EXPECT_EQ(tone(), QLatin1String(kProbeBad));

    dialog->rithmicTimezoneEdit->setText(QStringLiteral("America/New_York"));
    dialog->onTestConnection();
    EXPECT_EQ(status(), QStringLiteral("Config structurally valid. Press Save to apply + reconnect."));

    // A zone that would be refused is put in before the gate goes off, so the pass shows that the
    // gate decides whether the zone counts.
    dialog->rithmicTimezoneEdit->setText(QStringLiteral("Nowhere/At_All"));
    dialog->rithmicGateCheck->setChecked(false);
    dialog->onTestConnection();
    EXPECT_EQ(status(), QStringLiteral("Config structurally valid. Press Save to apply + reconnect."));
    EXPECT_FALSE(QFile::exists(brokerConfigPath()));
}

struct ProbeCase {
    const char* name;
    GatewayStandin::Reply reply;
    const char* symbol;
    const char* text;  // exact, or the start when `prefixOnly`
    bool good;
    bool prefixOnly;
};

TEST_F(ConnectionsWindowProbeTest, GatewayProbeTellsRunningSignedInAndBrokenApart)
{
    // The row past the cap sends "{}" and kAnswerReplyCap blanks, two bytes too many; trailing
    // blanks keep it valid JSON, so its size is the reason it fails. The symbol " aapl " is shown
    // trimmed and in capitals, and an empty one becomes "contract".
    const std::vector<ProbeCase> cases = {
        {"live", GatewayStandin::Reply::with(200, "{}"), " aapl ",
         "Gateway session live — Connect streams AAPL depth into the DOM.", true, false},
        {"live without symbol", GatewayStandin::Reply::with(200, "{}"), "",
         "Gateway session live — Connect streams contract depth into the DOM.", true, false},
        {"not signed in", GatewayStandin::Reply::with(401, "login"), "AAPL",
         "Gateway is running but not signed in — finish the browser login, then retry.", false, false},
        {"forbidden", GatewayStandin::Reply::with(403, ""), "AAPL",
         "Gateway is running but not signed in — finish the browser login, then retry.", false, false},
        {"server error", GatewayStandin::Reply::with(500, "boom"), "AAPL", "Gateway probe failed — ", false, true},
        {"an answer past its cap", GatewayStandin::Reply::with(200, "{}" + std::string(kAnswerReplyCap, ' ')), "AAPL",
         "Gateway probe failed — reply larger than 4 MiB", false, false},
        {"never answers", GatewayStandin::Reply::hung(), "AAPL",
         "No response from the gateway — check the URL and port.", false, false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto standin = broker_test::startStandin();
        standin->route("GET", "/v1/api/tickle", c.reply);
        // Keeps the row that never answers short. The other rows have to answer within the same
        // 500 ms.
        dialog->setGatewayProbeTimeoutMs(500);
        dialog->ibkrSymbolEdit->setText(QString::fromUtf8(c.symbol));
        dialog->ibkrGatewayEdit->setText(QString::fromStdString(standin->origin()) + QStringLiteral("/v1/api"));
        dialog->testButton->click();
        // Read before the event loop turns again, so the probe has begun but its answer cannot
        // have been handled.
        EXPECT_EQ(status(), QStringLiteral("TESTING…"));
        EXPECT_FALSE(dialog->testButton->isEnabled()) << "one probe at a time";
        ASSERT_TRUE(auth_test::waitUntil([this] { return dialog->testButton->isEnabled(); }, 15000));
        if (c.prefixOnly) {
            EXPECT_TRUE(status().startsWith(QString::fromUtf8(c.text))) << status().toStdString();
            // Longer than the prefix, so a failure with no reason after the dash does not pass.
            EXPECT_GT(status().size(), QString::fromUtf8(c.text).size()) << "with the reply's own error";
        } else {
            EXPECT_EQ(status(), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(tone(), QLatin1String(c.good ? kProbeGood : kProbeBad));
        // One request for each press, with no retry after an error or a timeout.
        EXPECT_EQ(standin->countOf("/v1/api/tickle"), 1u);
    }
}

TEST_F(ConnectionsWindowProbeTest, GatewayProbeWithoutAGatewayOrAUsableUrl)
{
    // Nothing listens on this port, so the connection is refused, which has a text of its own
    // apart from the timeout's.
    ASSERT_TRUE(probe(QStringLiteral("https://127.0.0.1:%1/v1/api").arg(broker_test::closedPort())));
    EXPECT_EQ(status(), QStringLiteral("Gateway not running — start your local gateway, sign in, then retry."));
    EXPECT_EQ(tone(), QLatin1String(kProbeBad));

    dialog->ibkrGatewayEdit->setText(QStringLiteral("127.0.0.1:5000"));
    dialog->testButton->click();
    EXPECT_EQ(status(), QStringLiteral("Gateway URL invalid")) << "no scheme: nothing is sent";
    // The URL is refused within the click, so the button can be checked without waiting.
    EXPECT_TRUE(dialog->testButton->isEnabled());
}

TEST_F(ConnectionsWindowProbeTest, GatewayProbeKeepsTheUrlAsTypedAndVerifiesTheCertificate)
{
    auto standin = broker_test::startStandin();
    ASSERT_TRUE(probe(QString::fromStdString(standin->origin()) + QStringLiteral("/v1/api/ ")));
    ASSERT_EQ(standin->requests().size(), 1u);
    EXPECT_EQ(standin->requests().front().method, "GET");
    EXPECT_EQ(standin->requests().front().path, "/v1/api//tickle") << "no slash added or removed";

    // The same kind of server with a self-signed certificate, which the trusted test CA did not
    // issue.
    GatewayStandin untrusted(GatewayStandin::Options{true, testing::sharedTestCa().selfSignedCert,
                                                     testing::sharedTestCa().selfSignedKey});
    // The route would answer 200, so a probe that accepted the certificate would report a live
    // session.
    untrusted.route("GET", "/v1/api/tickle", GatewayStandin::Reply::with(200, "{}"));
    ASSERT_TRUE(probe(QString::fromStdString(untrusted.origin()) + QStringLiteral("/v1/api")));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Gateway probe failed — "))) << status().toStdString();
    EXPECT_EQ(untrusted.countOf("/v1/api/tickle"), 0u) << "a certificate error ends the request";
}

} // namespace
} // namespace veltrane
