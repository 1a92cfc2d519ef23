// Saving a page of the Broker Connections dialog: its checks and their texts, the stored
// settings, the keychain entries, broker.json, and the request the shell receives.
#include "brokers/ConnectionsWindow.h"

#include "services/FileWriteBehind.h"
#include "services/SettingsBehind.h"

#include "AuthTestSupport.h"
#include "BrokersTestApp.h"
#include "GuiThreadWorkRecorder.h"
#include "fix/BrokerConfig.h"
#include "services/CredentialStore.h"
#include "ui/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>

#include "ScopedSettingsStore.h"
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// Saves pages of the dialog and follows what a save sets off: the page's checks, the secrets
// handed to the keychain, settings and broker.json written behind the caller, then the signal to
// the shell. Keychain and file writer answer later, so save() presses the button and waits for
// both before a test looks at the outcome. A refused page must stop before anything is stored or
// sent. A connect may end within the signal or be marked pending and finished later. Some tests
// swap in a slow, late or held keychain to look at the dialog between these steps.
class ConnectionsWindowSaveTest : public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        // The application object must exist before the first widget, and the base set-up comes
        // before the dialog because its constructor already reads stored settings and asks for the
        // kept token.
        ensureApp();
        IsolatedServicesTest::SetUp();
        dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr,
                                                     nullptr);
    }

    void TearDown() override
    {
        // Destroyed before the base class takes down the services it reads and writes.
        dialog.reset();
        IsolatedServicesTest::TearDown();
    }

    void show(int index) { dialog->brokerCombo->setCurrentIndex(index); }
    // Presses Save and lets the keychain take what the page stores, then the file writer
    // broker.json, and hears how they went.
    void save()
    {
        // click() does nothing on a disabled button, so calling save() while a save is running
        // starts no second one. A locked page has to be saved through onSave() instead.
        dialog->primaryButton->click();
        // A page refused by its checks has no secret pending, so this wait ends at once.
        EXPECT_TRUE(auth_test::waitUntil([this] { return !dialog->secretsPending(); }));
        // The order matters: the file is written only after the keychain has answered, so flushing
        // the writer earlier would find no job, and the writer's result comes back as a posted
        // event that still has to be delivered.
        waitForFilesBehind();
        QCoreApplication::sendPostedEvents();
    }
    // False says only that the save did not go through: a dialog still open and one that was
    // cancelled look the same here.
    bool accepted() const { return dialog->result() == QDialog::Accepted; }
    QString status() const { return dialog->statusLine->text(); }
    // Compares the whole style sheet, so it holds only while the label has this one colour rule.
    bool statusIsError() const { return dialog->statusLine->styleSheet() == QStringLiteral("color:#ef4444;"); }
    // As last saved: the settings writer may still have it on its way to the file.
    static QString stored(const char* group, const char* name)
    {
        // A key that was never stored gives an empty string.
        return settingValue(ConnectionsWindow::connectionKey(QLatin1String(group), QLatin1String(name))).toString();
    }
    QString entry(const char* name) const
    {
        // find() rather than operator[], which would add an empty entry and upset the tests that
        // expect an empty keychain. A missing entry and an empty one both read as blank, so a test
        // that must tell them apart uses count().
        const auto found = keychain_.entries.find(QLatin1String(name));
        return found == keychain_.entries.end() ? QString() : found->second;
    }

    static QJsonObject brokerFile()
    {
        QFile file(brokerConfigPath());
        // A missing or unreadable file gives an empty object, so the checks on its values fail
        // instead of the helper.
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    void fillRithmic()
    {
        // Fills just the required fields, leaving the gate and the time zone to the test.
        dialog->rithmicSystemCombo->setCurrentText(QStringLiteral("Rithmic Test"));
        dialog->rithmicUserEdit->setText(QStringLiteral("trader"));
        dialog->rithmicPasswordEdit->setText(QStringLiteral("r-secret"));
        dialog->rithmicOrderUrlEdit->setText(QStringLiteral("wss://order.example:443"));
    }

    std::unique_ptr<ConnectionsWindow> dialog;
};

// One page filled so that its save is refused. `fill` runs on a fresh dialog with the page shown,
// and `message` is the complete text expected.
struct RefusalCase {
    const char* name;
    int index;
    std::function<void(ConnectionsWindow&)> fill;
    const char* message;
};

// Every refusal leaves the dialog open with its text in the negative tone, and stores and
// emits nothing.
TEST_F(ConnectionsWindowSaveTest, RefusedPagesSayWhyAndStoreNothing)
{
    using W = ConnectionsWindow;
    // A row with two faults shows which one is reported first: with port 1023 and no token it is
    // the port. Fields that a row leaves alone keep the defaults of a new dialog.
    const std::vector<RefusalCase> cases = {
        {"ibkr without account", W::IbkrIndex, [](W& d) { d.ibkrAccountEdit->setText(QStringLiteral("   ")); },
         "Cannot connect: account ID required"},
        {"ibkr conid 12a", W::IbkrIndex,
         [](W& d) {
             d.ibkrAccountEdit->setText(QStringLiteral("DU1"));
             // The whole text has to be a number: 12 followed by a letter is refused, not read as
             // 12. The account is filled so that the check gets this far.
             d.ibkrConidEdit->setText(QStringLiteral("12a"));
         },
         "Contract ID must be numeric — leave blank to auto-resolve a listed stock"},
        {"ironbeam without user", W::IronbeamIndex, [](W&) {}, "Cannot save: username required"},
        {"crypto symbols only commas", W::CryptoMarketIndex,
         [](W& d) { d.cryptoSymbolsEdit->setText(QStringLiteral(" , ,, ")); }, "Cannot save: at least one symbol required"},
        {"crypto account without secret", W::CryptoTradeIndex,
         [](W& d) { d.cryptoTradeApiKeyEdit->setText(QStringLiteral("key")); }, "Cannot save: API key + secret required"},
        {"okx without passphrase", W::CryptoTradeIndex,
         [](W& d) {
             // Key and secret are present, so the venue's passphrase is the only thing missing.
             d.cryptoTradeVenueCombo->setCurrentText(QStringLiteral("OKX"));
             d.cryptoTradeApiKeyEdit->setText(QStringLiteral("key"));
             d.cryptoTradeSecretEdit->setText(QStringLiteral("secret"));
         },
         "Cannot save: OKX requires a passphrase"},
        {"mt port 1023 and no token", W::MetaTraderIndex, [](W& d) { d.mtPortEdit->setText(QStringLiteral("1023")); },
         "Cannot save: port must be 1024-65535"},
        {"mt port 65536", W::MetaTraderIndex,
         [](W& d) {
             // One above the largest 16-bit port number. The token is set, so the port is the only
             // possible reason.
             d.mtPortEdit->setText(QStringLiteral("65536"));
             d.mtTokenEdit->setText(QStringLiteral("abc"));
         },
         "Cannot save: port must be 1024-65535"},
        {"mt port abc", W::MetaTraderIndex, [](W& d) { d.mtPortEdit->setText(QStringLiteral("abc")); },
         "Cannot save: port must be 1024-65535"},
        {"mt without token", W::MetaTraderIndex, [](W&) {}, "Cannot save: Generate a token first"},
        {"oanda without token", W::OandaIndex, [](W& d) { d.oandaTokenEdit->setText(QStringLiteral("  ")); },
         "Cannot save: Personal Access Token required"},
        {"alpaca secret of blanks", W::AlpacaIndex,
         [](W& d) {
             d.alpacaKeyEdit->setText(QStringLiteral("id"));
             // Blanks are trimmed before the check, so this counts as no secret.
             d.alpacaSecretEdit->setText(QStringLiteral("  "));
         },
         "Cannot save: API key + secret required"},
        {"fix without host", W::FixIndex, [](W& d) { d.fixHostEdit->setText(QStringLiteral("  ")); },
         "Cannot save: FIX host + port are required"},
        {"tastytrade without password", W::TastytradeIndex,
         [](W& d) { d.tastytradeLoginEdit->setText(QStringLiteral("me")); }, "Cannot save: login + password required"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr,
                                                     nullptr);
        // Made after the dialog is replaced, since a spy listens to one object only; being local
        // to the loop, the spies are gone before the next dialog takes over.
        QSignalSpy ibkr(dialog.get(), &ConnectionsWindow::ibkrConnectRequested);
        QSignalSpy fix(dialog.get(), &ConnectionsWindow::fixConfigSaved);
        QSignalSpy mt(dialog.get(), &ConnectionsWindow::mtConnectRequested);
        show(c.index);
        c.fill(*dialog);
        save();
        EXPECT_EQ(status(), QString::fromUtf8(c.message));
        EXPECT_TRUE(statusIsError());
        EXPECT_FALSE(accepted());
        EXPECT_TRUE(ibkr.isEmpty() && fix.isEmpty() && mt.isEmpty());
        // Settings reach the store through a writer running behind, so it is emptied first; a
        // value written by mistake would otherwise be missed.
        waitForSettingsBehind();
        EXPECT_TRUE(testing_support::TestSettings().allKeys().isEmpty()) << testing_support::TestSettings().allKeys().join(',').toStdString();
        EXPECT_TRUE(keychain_.entries.empty());
        EXPECT_FALSE(QFile::exists(brokerConfigPath()));
    }
}

TEST_F(ConnectionsWindowSaveTest, IbkrSavesItsFieldsTrimmedThenAsksTheShell)
{
    show(ConnectionsWindow::IbkrIndex);
    dialog->ibkrAccountEdit->setText(QStringLiteral(" DU123 "));
    dialog->ibkrSymbolEdit->setText(QStringLiteral(" aapl "));
    dialog->ibkrConidEdit->setText(QStringLiteral("  "));
    dialog->ibkrExchangeEdit->setText(QString());
    // Filled inside the signal, so it holds what could be read at the moment the shell was asked
    // and not what was stored by the end of the save.
    QString storedWhenAsked;
    QSignalSpy requests(dialog.get(), &ConnectionsWindow::ibkrConnectRequested);
    // Sender and receiver live on the same thread, so the handler runs within the emit.
    QObject::connect(dialog.get(), &ConnectionsWindow::ibkrConnectRequested, dialog.get(),
                     [&] { storedWhenAsked = stored("ibkr", "accountId"); });
    save();
    ASSERT_EQ(requests.size(), 1);
    const QList<QVariant> args = requests.first();
    EXPECT_EQ(args.at(0).toString(), QStringLiteral("DU123"));
    // The URL was not typed; it is the default of a new dialog.
    EXPECT_EQ(args.at(1).toString(), QStringLiteral("https://127.0.0.1:5000/v1/api"));
    // Trimmed but left in lower case, as typed.
    EXPECT_EQ(args.at(2).toString(), QStringLiteral("aapl"));
    EXPECT_EQ(args.at(3).toLongLong(), 0) << "a blank conid is 0";
    EXPECT_EQ(args.at(4).toString(), QString());
    EXPECT_EQ(storedWhenAsked, QStringLiteral("DU123")) << "settings are written before the connect";
    EXPECT_TRUE(accepted()) << "nobody answered: counts as success";
}

// What the shell's handler reports back within the signal. A null `shown` means that the save must
// be accepted; otherwise it is the text that keeps the dialog open.
struct IbkrReplyCase {
    const char* name;
    int result;
    const char* error;
    const char* shown;  // nullptr: the dialog closes
};

TEST_F(ConnectionsWindowSaveTest, IbkrFailureReportedByTheShellKeepsTheDialogOpen)
{
    // An empty error still needs a reason on screen, so the first row expects the general "gateway
    // unreachable"; the second expects the shell's own text after the same opening words.
    const IbkrReplyCase cases[] = {
        {"failure without text", 0, "", "Connect failed — gateway unreachable"},
        {"failure with text", 0, "veltrane_ibkr_client_new: refused", "Connect failed — veltrane_ibkr_client_new: refused"},
        {"connected", 1, "", nullptr},
    };
    for (const IbkrReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr,
                                                     nullptr);
        // No page is chosen in this test, so it relies on a new dialog opening on the IBKR page.
        dialog->ibkrAccountEdit->setText(QStringLiteral("U1"));
        dialog->ibkrConidEdit->setText(QStringLiteral("-265598"));
        qint64 conid = 0;
        // The handler runs within the emit, so result and error are already set when the save goes
        // on to decide whether to close.
        QObject::connect(dialog.get(), &ConnectionsWindow::ibkrConnectRequested, dialog.get(),
                         [&](const QString&, const QString&, const QString&, qint64 id, const QString&) {
                             conid = id;
                             dialog->setIbkrConnectResult(c.result);
                             dialog->setIbkrConnectError(QString::fromUtf8(c.error));
                         });
        // Taken before the save, so that the check below counts just the refresh caused by the
        // failure.
        const int refreshes = dialog->ibkrStatusRefreshes();
        save();
        EXPECT_EQ(conid, -265598) << "a sign is allowed";
        // A failed connect does not undo the save: the dialog stays open while the settings remain
        // stored, as checked below.
        EXPECT_EQ(accepted(), c.shown == nullptr);
        if (c.shown) {
            EXPECT_EQ(status(), QString::fromUtf8(c.shown));
            EXPECT_TRUE(statusIsError());
            EXPECT_EQ(dialog->ibkrStatusRefreshes(), refreshes + 1);
            EXPECT_EQ(stored("ibkr", "accountId"), QStringLiteral("U1")) << "the settings stay written";
        }
    }
}

// The shell's connect runs off the GUI thread: the dialog waits, then closes or says why.
TEST_F(ConnectionsWindowSaveTest, ConnectThatOutlivesTheEmitKeepsTheDialogWaitingUntilItEnds)
{
    // `waitingText` is expected while the connect is under way and `failedText` after it has
    // failed; null means that the dialog closes instead.
    struct WaitCase {
        const char* name;
        int index;
        bool connected;
        const char* waitingText;
        const char* failedText;
    };
    // IBKR and Tastytrade have their own wording. The Alpaca row shows the general one, used here
    // for a page whose handler also chooses to wait.
    const WaitCase cases[] = {
        {"ibkr connected", ConnectionsWindow::IbkrIndex, true, "Connecting to the IBKR gateway…", nullptr},
        {"ibkr failed", ConnectionsWindow::IbkrIndex, false, "Connecting to the IBKR gateway…",
         "Connect failed — gateway down"},
        {"tastytrade signed in", ConnectionsWindow::TastytradeIndex, true, "Signing in to Tastytrade…", nullptr},
        {"tastytrade refused", ConnectionsWindow::TastytradeIndex, false, "Signing in to Tastytrade…",
         "Options sign-in failed — gateway down"},
        {"another page's handler may wait too", ConnectionsWindow::AlpacaIndex, false, "Connecting…",
         "Connect failed — gateway down"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr,
                                                     nullptr);
        show(c.index);
        // All three pages are filled in every row to keep the loop simple; only the page that is
        // shown gets saved.
        dialog->ibkrAccountEdit->setText(QStringLiteral("DU1"));
        dialog->tastytradeLoginEdit->setText(QStringLiteral("me"));
        dialog->tastytradePasswordEdit->setText(QStringLiteral("pw"));
        dialog->alpacaKeyEdit->setText(QStringLiteral("k"));
        dialog->alpacaSecretEdit->setText(QStringLiteral("s"));
        // Runs within the emit and tells the dialog that the outcome comes later. Without it, a
        // request that nobody answers counts as success and the dialog would close at once.
        const auto markPending = [this, &c] { dialog->markConnectPending(c.index); };
        QObject::connect(dialog.get(), &ConnectionsWindow::ibkrConnectRequested, dialog.get(), markPending);
        QObject::connect(dialog.get(), &ConnectionsWindow::tastytradeConnectRequested, dialog.get(), markPending);
        QObject::connect(dialog.get(), &ConnectionsWindow::alpacaConnectRequested, dialog.get(), markPending);
        // Returns while the connect is still open, because save() waits for the keychain and the
        // file writer but not for the shell.
        save();
        EXPECT_FALSE(accepted());
        EXPECT_EQ(status(), QString::fromUtf8(c.waitingText));
        // Whatever could start a second request or change the page is off; Cancel stays on so that
        // the user can leave a connect that hangs.
        EXPECT_FALSE(dialog->primaryButton->isEnabled());
        EXPECT_FALSE(dialog->testButton->isEnabled());
        EXPECT_FALSE(dialog->brokerCombo->isEnabled());
        EXPECT_TRUE(dialog->cancelButton->isEnabled());

        dialog->finishPendingConnect(ConnectionsWindow::FixIndex, true, {});  // another page's end: ignored
        EXPECT_FALSE(accepted());
        // The page has to match the pending one for the end to count; FixIndex above did not.
        dialog->finishPendingConnect(c.index, c.connected, QStringLiteral("gateway down"));
        // -1 stands for no connect pending, on success and on failure alike.
        EXPECT_EQ(dialog->pendingConnect(), -1);
        EXPECT_EQ(accepted(), c.connected);
        if (c.failedText) {
            EXPECT_EQ(status(), QString::fromUtf8(c.failedText));
            EXPECT_TRUE(statusIsError());
            // After a failure the controls must come back, or the user could not correct the page
            // and try again.
            EXPECT_TRUE(dialog->primaryButton->isEnabled());
            EXPECT_TRUE(dialog->testButton->isEnabled());
            EXPECT_TRUE(dialog->brokerCombo->isEnabled());
        }
    }
}

TEST_F(ConnectionsWindowSaveTest, SecretsGoToTheKeychainOfTheChosenModeOnly)
{
    // Live entries that exist beforehand. The saves below run in test or practice mode, which use
    // other entry names, and must leave these two as they are.
    keychain_.entries[QStringLiteral("oanda-token")] = QStringLiteral("live-kept");
    keychain_.entries[QStringLiteral("okx-api-key")] = QStringLiteral("live-okx-kept");

    show(ConnectionsWindow::CryptoTradeIndex);
    dialog->cryptoTradeVenueCombo->setCurrentText(QStringLiteral("OKX"));
    // Blanks surround every field on purpose: the key and the symbols are trimmed, while secret
    // and passphrase keep theirs, because a blank may belong to them.
    dialog->cryptoTradeApiKeyEdit->setText(QStringLiteral(" okx-key "));
    dialog->cryptoTradeSecretEdit->setText(QStringLiteral(" okx secret "));
    dialog->cryptoTradePassphraseEdit->setText(QStringLiteral(" phrase "));
    dialog->cryptoTradeSymbolsEdit->setText(QStringLiteral(" btcusdt , ethusdt "));
    QSignalSpy crypto(dialog.get(), &ConnectionsWindow::cryptoTradeConnectRequested);
    save();
    ASSERT_EQ(crypto.size(), 1);
    // The shell gets the venue in lower case, not as the combo box shows it.
    EXPECT_EQ(crypto.first().at(0).toString(), QStringLiteral("okx"));
    EXPECT_EQ(crypto.first().at(1).toString(), QStringLiteral("okx-key"));
    // The testnet box was not touched, so this is its default, and it puts "testnet" in the entry
    // names below.
    EXPECT_TRUE(crypto.first().at(2).toBool());
    EXPECT_EQ(crypto.first().at(3).toStringList(), (QStringList{"btcusdt", "ethusdt"}));
    EXPECT_EQ(entry("okx-testnet-api-secret"), QStringLiteral(" okx secret ")) << "the secret as typed";
    EXPECT_EQ(entry("okx-testnet-api-key"), QStringLiteral("okx-key"));
    EXPECT_EQ(entry("okx-testnet-api-passphrase"), QStringLiteral(" phrase "));
    EXPECT_EQ(entry("okx-api-key"), QStringLiteral("live-okx-kept"));

    // A new dialog for the next page. The old one takes its connections with it, so each section
    // makes its own spy.
    dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, nullptr);
    show(ConnectionsWindow::CryptoTradeIndex);
    EXPECT_EQ(dialog->cryptoTradeVenueCombo->currentText(), QStringLiteral("OKX")) << "the saved venue comes back";
    dialog->cryptoTradeVenueCombo->setCurrentText(QStringLiteral("Bybit"));
    dialog->cryptoTradeApiKeyEdit->setText(QStringLiteral("by-key"));
    dialog->cryptoTradeSecretEdit->setText(QStringLiteral("by-secret"));
    // With testnet off the entry names lose that part: "bybit-api-secret" rather than
    // "bybit-testnet-api-secret".
    dialog->cryptoTradeTestnetCheck->setChecked(false);
    save();
    EXPECT_TRUE(accepted()) << "Bybit needs no passphrase";
    EXPECT_EQ(entry("bybit-api-secret"), QStringLiteral("by-secret"));
    // Counted and not read through entry(), since a passphrase stored as an empty string must fail
    // as well.
    EXPECT_EQ(keychain_.entries.count(QStringLiteral("bybit-api-passphrase")), 0u);

    dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, nullptr);
    show(ConnectionsWindow::OandaIndex);
    dialog->oandaTokenEdit->setText(QStringLiteral(" pat "));
    // The empty piece between the two commas is dropped, which leaves two symbols.
    dialog->oandaSymbolsEdit->setText(QStringLiteral("EUR_USD,,USD_JPY"));
    QSignalSpy oanda(dialog.get(), &ConnectionsWindow::oandaConnectRequested);
    save();
    ASSERT_EQ(oanda.size(), 1);
    EXPECT_EQ(oanda.first().at(0).toString(), QString()) << "the account may stay blank";
    EXPECT_TRUE(oanda.first().at(1).toBool());
    EXPECT_EQ(oanda.first().at(2).toStringList(), (QStringList{"EUR_USD", "USD_JPY"}));
    EXPECT_EQ(entry("oanda-practice-token"), QStringLiteral("pat"));
    EXPECT_EQ(entry("oanda-token"), QStringLiteral("live-kept"));

    dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, nullptr);
    show(ConnectionsWindow::AlpacaIndex);
    dialog->alpacaKeyEdit->setText(QStringLiteral(" AK "));
    // This page trims its secret, unlike the crypto account page: " AS " is stored as "AS".
    dialog->alpacaSecretEdit->setText(QStringLiteral(" AS "));
    QSignalSpy alpaca(dialog.get(), &ConnectionsWindow::alpacaConnectRequested);
    save();
    ASSERT_EQ(alpaca.size(), 1);
    EXPECT_TRUE(alpaca.first().at(0).toBool());
    // No symbols were typed, so these are the page's defaults.
    EXPECT_EQ(alpaca.first().at(1).toStringList(), (QStringList{"AAPL", "MSFT"}));
    EXPECT_EQ(entry("alpaca-paper-api-secret"), QStringLiteral("AS"));
    EXPECT_EQ(entry("alpaca-paper-api-key"), QStringLiteral("AK"));

    dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, nullptr);
    show(ConnectionsWindow::TastytradeIndex);
    dialog->tastytradeLoginEdit->setText(QStringLiteral(" me@example.com "));
    // The password keeps its blanks while the login loses them. The login goes to the keychain and
    // to the settings, the password to the keychain alone.
    dialog->tastytradePasswordEdit->setText(QStringLiteral(" pw "));
    dialog->tastytradeSymbolEdit->setText(QStringLiteral(" qqq "));
    QSignalSpy tasty(dialog.get(), &ConnectionsWindow::tastytradeConnectRequested);
    save();
    ASSERT_EQ(tasty.size(), 1);
    EXPECT_EQ(tasty.first().at(0).toString(), QStringLiteral("me@example.com"));
    EXPECT_EQ(tasty.first().at(1).toString(), QStringLiteral("qqq"));
    EXPECT_EQ(entry("tastytrade-password"), QStringLiteral(" pw "));
    EXPECT_EQ(entry("tastytrade-login"), QStringLiteral("me@example.com"));
    EXPECT_EQ(stored("tastytrade", "login"), QStringLiteral("me@example.com"));

    // The OKX secret is searched without its outer blanks, so the search finds it in the log
    // whether it was trimmed or not.
    for (const char* secret : {"okx secret", "by-secret", "pat", "AS", " pw "})
        EXPECT_FALSE(logged(secret)) << secret;
    waitForSettingsBehind();
    // Goes by the names of the keys: no setting may be kept under a name with "secret" or "token"
    // in it.
    for (const QString& key : testing_support::TestSettings().allKeys())
        EXPECT_FALSE(key.contains(QLatin1String("secret")) || key.contains(QLatin1String("token"))) << key.toStdString();
}

TEST_F(ConnectionsWindowSaveTest, MetaTraderTokenIsKeptAndComesBackOnTheNextOpening)
{
    show(ConnectionsWindow::MetaTraderIndex);
    dialog->mtPortEdit->setText(QStringLiteral(" 9070 "));
    dialog->mtGenerateButton->click();
    // Read before the save, to have the generated value to compare with the signal, the keychain
    // and the reopened dialog.
    const QString token = dialog->mtTokenEdit->text();
    QSignalSpy mt(dialog.get(), &ConnectionsWindow::mtConnectRequested);
    save();
    ASSERT_EQ(mt.size(), 1);
    // The blanks round 9070 are trimmed both for the shell and for the stored text.
    EXPECT_EQ(mt.first().at(0).value<quint16>(), 9070);
    EXPECT_EQ(mt.first().at(1).toString(), token);
    EXPECT_EQ(mt.first().at(2).toStringList(), QStringList{QStringLiteral("EURUSD")});
    EXPECT_EQ(entry("mt-bridge-token"), token);
    EXPECT_EQ(stored("mt", "port"), QStringLiteral("9070"));

    // The constructor only starts the keychain read. Until the answer comes the field is off, so
    // its text must not be read before it is enabled.
    const ConnectionsWindow reopened(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, nullptr);
    EXPECT_FALSE(reopened.mtTokenEdit->isEnabled()) << "the stored token is still on its way";
    ASSERT_TRUE(auth_test::waitUntil([&] { return reopened.mtTokenEdit->isEnabled(); }));
    EXPECT_EQ(reopened.mtTokenEdit->text(), token);
}

TEST_F(ConnectionsWindowSaveTest, IronbeamAndCryptoDataPassTheirCredentialsAndListsWithoutStoringSecrets)
{
    show(ConnectionsWindow::IronbeamIndex);
    dialog->ironbeamUserEdit->setText(QStringLiteral(" trader "));
    dialog->ironbeamPasswordEdit->setText(QStringLiteral(" ib-pass "));
    dialog->ironbeamDemoCheck->setChecked(false);
    QSignalSpy ironbeam(dialog.get(), &ConnectionsWindow::ironbeamConnectRequested);
    save();
    ASSERT_EQ(ironbeam.size(), 1);
    // The login is trimmed while the password is handed over as typed; the signal is the
    // password's only way out of the dialog.
    EXPECT_EQ(ironbeam.first().at(0).toString(), QStringLiteral("trader"));
    EXPECT_EQ(ironbeam.first().at(1).toString(), QStringLiteral(" ib-pass ")) << "as typed";
    EXPECT_EQ(ironbeam.first().at(2).toString(), QString());
    EXPECT_FALSE(ironbeam.first().at(3).toBool());
    // The default list, as no symbol was typed on this page.
    EXPECT_EQ(ironbeam.first().at(4).toStringList(), QStringList{QStringLiteral("XCME:ES.Z25")});
    EXPECT_TRUE(keychain_.entries.empty()) << "the Ironbeam password is never stored";

    dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr, nullptr);
    show(ConnectionsWindow::CryptoMarketIndex);
    // The venue travels as its position in the combo box, so 2 is expected in the signal and in
    // the settings. Reordering the box would change what a stored number means.
    dialog->cryptoVenueCombo->setCurrentIndex(2);
    QSignalSpy crypto(dialog.get(), &ConnectionsWindow::cryptoConnectRequested);
    save();
    ASSERT_EQ(crypto.size(), 1);
    EXPECT_EQ(crypto.first().at(0).toInt(), 2);
    // The symbol was not typed: it is what the dialog itself offers with this venue chosen.
    EXPECT_EQ(crypto.first().at(1).toStringList(), QStringList{QStringLiteral("BTC-USDT-SWAP")});
    EXPECT_EQ(settingValue(ConnectionsWindow::connectionKey("cryptoMkt", "venue")).toInt(), 2);
}

// The keychain may take seconds, while its wait turns the event loop: Save must not send
// the connect a second time meanwhile.
TEST_F(ConnectionsWindowSaveTest, SaveIsOffWhileTheKeychainStoresTheSecret)
{
    auth_test::PendingKeychain slow;
    setKeychainBackend(&slow);
    show(ConnectionsWindow::OandaIndex);
    dialog->oandaTokenEdit->setText(QStringLiteral("pat"));
    QSignalSpy oanda(dialog.get(), &ConnectionsWindow::oandaConnectRequested);
    // Starts as true, so the check below also fails if the step never ran.
    bool enabledWhilePending = true;
    slow.whilePending = [&] {
        enabledWhilePending = dialog->primaryButton->isEnabled();
        // A second press while the first save is under way. The button is off, so the click is
        // lost, while the waits inside save() keep the event loop turning.
        save();
    };
    save();
    EXPECT_FALSE(enabledWhilePending);
    // One signal and one keychain job for two presses.
    EXPECT_EQ(oanda.size(), 1);
    EXPECT_EQ(slow.jobs, 1);
    EXPECT_TRUE(accepted());
    EXPECT_TRUE(dialog->primaryButton->isEnabled()) << "the dialog may be shown again";
}

// Fails its job only after the event loop has gone round a number of times, so that
// anything the wait lets through has had its chance to run.
class LateKeychain final : public KeychainBackend {
public:
    // Returns at once and answers later from the event loop, so the caller sees a keychain that
    // really is slow.
    void start(KeychainOperation, const QString&, const QString&, const QString&, Done done) override
    {
        ++jobs;
        waiting = true;
        // Taken out before it is used, so the step runs once even if it leads to another job. The
        // zero timer makes it run after start() has returned.
        if (auto step = std::exchange(whilePending, {}))
            QTimer::singleShot(0, std::move(step));
        answerAfter(20, std::move(done));
    }

    // What a test wants done while the job is open; set it before the save.
    std::function<void()> whilePending;
    // True from the start of a job until just before its answer, so a click can be told to have
    // come during the wait.
    bool waiting = false;
    int jobs = 0;

private:
    void answerAfter(int rounds, Done done)
    {
        // Each zero timer fires on a later turn of the event loop and starts the next with one
        // round less: from 20 down to 0 that makes 21 timers before the answer. They hold `this`
        // and have no context object to cancel them, so the keychain must live until it has
        // answered.
        QTimer::singleShot(0, [this, rounds, done = std::move(done)] {
            if (rounds > 0)
                return answerAfter(rounds - 1, done);
            // Cleared before done() is called, so whatever the answer sets off no longer counts as
            // waiting.
            waiting = false;
            done(KeychainResult{kKeychainOtherError, QStringLiteral("keychain locked"), {}});
        });
    }
};

// A press and release as the window system hands them in: queued, not sent.
void clickThroughWindowSystem(QWidget* widget)
{
    // A window has its handle only once it has been created, so the dialog must have been shown
    // before this is called.
    QWindow* window = widget->window()->windowHandle();
    // The position is measured in the top-level window, because the event goes to the window and
    // Qt finds the widget under it.
    const QPointF local = widget->mapTo(widget->window(), widget->rect().center());
    const QPointF global = widget->mapToGlobal(widget->rect().center());
    // The button state is the one after the event: left is down after the press, and none is down
    // after the release.
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                             QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                                             QEvent::MouseButtonRelease);
}

// No loop holds the window while the keychain works: Cancel pressed meanwhile closes the
// dialog at once, and the save's late answer then sends and says nothing.
TEST_F(ConnectionsWindowSaveTest, CancelDuringTheKeychainWaitClosesAtOnceAndTheSaveSendsNothing)
{
    LateKeychain late;
    setKeychainBackend(&late);
    // The save has to fail completely. If the fallback took the token there would be no failure to
    // show, and the silence checked at the end would prove nothing.
    ASSERT_TRUE(QDir().mkpath(credential_detail::fallbackStorePath()));  // the fallback cannot take it either
    show(ConnectionsWindow::OandaIndex);
    dialog->oandaTokenEdit->setText(QStringLiteral("pat"));
    dialog->show();
    // The click is sent to the native window, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    int clicksDuringWait = 0;
    // Counts only clicks served while the job is open, so one delivered after the answer would
    // leave it at zero.
    QObject::connect(dialog->cancelButton, &QPushButton::clicked, [&] { clicksDuringWait += late.waiting ? 1 : 0; });
    QSignalSpy oanda(dialog.get(), &ConnectionsWindow::oandaConnectRequested);
    // Must exist before the save for its count of zero to mean anything.
    const auth_test::ShutOutCounter shutOuts;
    late.whilePending = [&] { clickThroughWindowSystem(dialog->cancelButton); };
    // Cancel is pressed in the middle of this call, yet it returns only when no secret is pending,
    // so the checks below see the dialog after the late answer.
    save();
    EXPECT_EQ(late.jobs, 1);
    EXPECT_EQ(shutOuts.began, 0);
    EXPECT_EQ(clicksDuringWait, 1) << "the click is served while the keychain works";
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(oanda.isEmpty());
    // The late answer is a failure. On an open dialog it would show "Cannot save", as in the next
    // test; after Cancel it must show nothing.
    EXPECT_FALSE(status().startsWith(QStringLiteral("Cannot save"))) << status().toStdString();
}

// A secret that neither the keychain nor its fallback file took must not pass as saved.
TEST_F(ConnectionsWindowSaveTest, SecretKeptNowhereStopsTheSave)
{
    // The keychain refuses and the folder below blocks the fallback, so no place is left for the
    // token.
    keychain_.mode = auth_test::FakeKeychain::Mode::Fails;
    ASSERT_TRUE(QDir().mkpath(credential_detail::fallbackStorePath()));  // a folder where the file should be
    show(ConnectionsWindow::OandaIndex);
    dialog->oandaTokenEdit->setText(QStringLiteral("pat"));
    QSignalSpy oanda(dialog.get(), &ConnectionsWindow::oandaConnectRequested);
    save();
    EXPECT_TRUE(oanda.isEmpty());
    EXPECT_FALSE(accepted());
    // The text names the entry, including the practice mode that a new dialog starts in.
    EXPECT_EQ(status(), QStringLiteral("Cannot save: oanda-practice-token could not be stored in the keychain or its "
                                       "fallback file"));
    EXPECT_TRUE(statusIsError());
    EXPECT_TRUE(dialog->primaryButton->isEnabled()) << "a refused save can be tried again";
}

TEST_F(ConnectionsWindowSaveTest, FixSaveWritesBrokerJsonAndHandsTheSettingsOn)
{
    show(ConnectionsWindow::FixIndex);
    dialog->fixHostEdit->setText(QStringLiteral(" fix.example "));
    dialog->fixPortSpin->setValue(9999);
    dialog->fixSenderEdit->setText(QStringLiteral(" ME "));
    dialog->fixPasswordEdit->setText(QStringLiteral(" fix pass "));
    QSignalSpy saved(dialog.get(), &ConnectionsWindow::fixConfigSaved);
    save();
    ASSERT_EQ(saved.size(), 1);
    // The signal carries the password, so the shell can use it without asking the keychain.
    const auto config = saved.first().at(0).value<FixSessionConfig>();
    EXPECT_EQ(config.host, QStringLiteral("fix.example"));
    EXPECT_EQ(config.port, 9999);
    EXPECT_EQ(config.senderCompId, QByteArray("ME"));
    EXPECT_EQ(config.password, QStringLiteral(" fix pass ")) << "saved as typed";
    EXPECT_TRUE(accepted());
    const QJsonObject file = brokerFile();
    EXPECT_EQ(file.value("host").toString(), QStringLiteral("fix.example"));
    EXPECT_EQ(file.value("port").toInt(), 9999);
    // The file holds no password, only a mark that the keychain has it.
    EXPECT_FALSE(file.contains("password"));
    EXPECT_TRUE(file.value("password_keychain").toBool());
    EXPECT_EQ(entry("fix"), QStringLiteral(" fix pass "));
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().allKeys().isEmpty()) << "FIX stores nothing under the connection keys";
}

// The keychain refused, the fallback file took the password: the save goes on and says so.
// The keychain may take seconds: the FIX page stores the password without a loop that holds
// the window, keeps its buttons off meanwhile, and writes broker.json only once the password
// is kept. Cancel pressed meanwhile closes at once, and the late answer writes and sends nothing.
TEST_F(ConnectionsWindowSaveTest, FixSaveStoresThePasswordFirstWithoutHoldingTheWindow)
{
    // The two runs differ only in whether Cancel is pressed before the keychain answers.
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled while the keychain works" : "answered");
        // The first run writes broker.json; left in place, it would break the second run's checks
        // that the file is absent.
        QFile::remove(brokerConfigPath());
        dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr,
                                                     nullptr);
        auth_test::HeldKeychain held;
        setKeychainBackend(&held);
        show(ConnectionsWindow::FixIndex);
        dialog->fixHostEdit->setText(QStringLiteral("fix.example"));
        dialog->fixPasswordEdit->setText(QStringLiteral("late-pw"));
        QSignalSpy saved(dialog.get(), &ConnectionsWindow::fixConfigSaved);
        const auth_test::ShutOutCounter shutOuts;

        // Not through save(), which would wait for an answer that this test gives only further
        // down.
        dialog->primaryButton->click();
        // Asserted and not just expected, as front() on an empty list is undefined.
        ASSERT_EQ(held.held.size(), 1u);
        EXPECT_EQ(held.held.front().key, QStringLiteral("fix"));
        EXPECT_EQ(held.held.front().value, QStringLiteral("late-pw"));
        EXPECT_FALSE(QFile::exists(brokerConfigPath())) << "the password goes first";
        EXPECT_TRUE(saved.isEmpty());
        // While the password is under way no second save may start and no field may change, so
        // what is written later is what was checked.
        EXPECT_FALSE(dialog->primaryButton->isEnabled());
        EXPECT_FALSE(dialog->testButton->isEnabled());
        EXPECT_FALSE(dialog->brokerCombo->isEnabled());
        EXPECT_FALSE(dialog->fixHostEdit->isEnabled()) << "the page is off too";
        if (cancelled) {
            dialog->cancelButton->click();
            EXPECT_EQ(dialog->result(), QDialog::Rejected) << "closed before the keychain answered";
        }

        // Now the password is kept. The file job follows from that answer and its result from a
        // posted event, hence the two calls below.
        held.answerOldest();
        waitForFilesBehind();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(shutOuts.began, 0);
        // Holds for the cancelled run too: a store already begun is not taken back, while the file
        // and the signal do not follow.
        EXPECT_EQ(held.answers.entries[QStringLiteral("fix")], QStringLiteral("late-pw"));
        if (cancelled) {
            EXPECT_TRUE(saved.isEmpty());
            EXPECT_FALSE(QFile::exists(brokerConfigPath()));
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        } else {
            ASSERT_EQ(saved.size(), 1);
            EXPECT_EQ(saved.first().at(0).value<FixSessionConfig>().password, QStringLiteral("late-pw"));
            EXPECT_TRUE(brokerFile().value("password_keychain").toBool());
            EXPECT_EQ(brokerFile().value("host").toString(), QStringLiteral("fix.example"));
            EXPECT_TRUE(accepted());
        }
        // The dialog goes and the usual backend returns before `held` leaves its scope, so nothing
        // is left pointing at it.
        dialog.reset();
        setKeychainBackend(&keychain_);
    }
}

// broker.json is read and rewritten on the file writer's thread, and the window closes once
// it is on disk.
TEST_F(ConnectionsWindowSaveTest, FixSaveWritesBrokerJsonOffTheGuiThread)
{
    show(ConnectionsWindow::FixIndex);
    dialog->fixHostEdit->setText(QStringLiteral("fix.example"));
    QSignalSpy saved(dialog.get(), &ConnectionsWindow::fixConfigSaved);
    const QByteArray folder = QFile::encodeName(QFileInfo(brokerConfigPath()).absolutePath());
    {
        // Recording ends with this block, so the test's own reading of broker.json further down is
        // not counted.
        const testing_support::FileCallRecorder recorder;
        // Not through save(), which would also wait for the file writer and hide the moment
        // between the keychain's answer and the finished file.
        dialog->primaryButton->click();
        EXPECT_TRUE(auth_test::waitUntil([this] { return !dialog->secretsPending(); }));
        EXPECT_EQ(recorder.callsOn(folder), 0) << "broker.json was written on the GUI thread";
    }
    // The password is settled but the writer's result has not been delivered yet, so the dialog
    // must still be open.
    EXPECT_FALSE(accepted()) << "closed before broker.json was on disk";
    waitForFilesBehind();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(brokerFile().value("host").toString(), QStringLiteral("fix.example"));
    EXPECT_TRUE(accepted());
}

TEST_F(ConnectionsWindowSaveTest, FixPasswordInTheFallbackFileLeavesANotice)
{
    // Only the keychain fails here; the fallback path is free, so the save succeeds.
    keychain_.mode = auth_test::FakeKeychain::Mode::Fails;
    show(ConnectionsWindow::FixIndex);
    dialog->fixPasswordEdit->setText(QStringLiteral("pw"));
    save();
    EXPECT_TRUE(accepted());
    // The reason in brackets comes from the keychain and is passed on, so the user learns why the
    // fallback was used.
    EXPECT_TRUE(
        dialog->saveNotice().contains(QStringLiteral("fallback file rather than the keychain (No keyring daemon)")))
        << dialog->saveNotice().toStdString();
    // Read back from the fallback file itself, to show that the notice is true.
    EXPECT_EQ(credential_detail::fallbackRead(QStringLiteral("fix")), QStringLiteral("pw"));
}

TEST_F(ConnectionsWindowSaveTest, FixSaveThatCannotWriteSaysSoAndStaysOpen)
{
    // broker.json names a place in a folder that does not exist: it cannot be opened for writing.
    const QString missing = temp_.filePath(QStringLiteral("no-such-folder/broker.json"));
    // link() takes the target first and the link's name second: broker.json becomes a link into
    // the missing folder.
    ASSERT_TRUE(QFile::link(missing, brokerConfigPath()));
    show(ConnectionsWindow::FixIndex);
    QSignalSpy saved(dialog.get(), &ConnectionsWindow::fixConfigSaved);
    save();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(accepted());
    // The path shown is that of broker.json, not of the place the link leads to.
    EXPECT_EQ(status(), QStringLiteral("Save failed: could not open %1 for write").arg(brokerConfigPath()));
    EXPECT_TRUE(statusIsError());
    EXPECT_TRUE(logged("ConnectionsWindow FIX save failed -- could not open")) << logText();
}

// The file layer's reason and notice read in the language shown, the path as it is; the log
// keeps the English.
TEST_F(ConnectionsWindowSaveTest, TheSavesReasonAndNoticeReadInTheLanguageShown)
{
    // The language outlives a single dialog. The guard puts English back on every way out, also
    // when an ASSERT ends the test early, so later tests can compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* language;
        const char* failed; // %1: the path
        const char* notice;
    };
    // The part in brackets stays English in all three rows, because it is the keychain's own text
    // and is not translated.
    const Case cases[] = {
        {"de", "Speichern fehlgeschlagen: %1 konnte nicht zum Schreiben geöffnet werden",
         "Das Passwort wurde statt im Schlüsselbund in der geschützten Ersatzdatei gespeichert (No keyring daemon)."},
        {"ja", "保存に失敗: %1 を書き込み用に開けませんでした",
         "パスワードはキーチェーンではなく、保護された予備ファイルに保存しました (No keyring daemon)。"},
        {"ar", "فشل الحفظ: تعذّر فتح %1 للكتابة",
         "حُفظت كلمة المرور في ملف الاحتياط المحمي بدلًا من سلسلة المفاتيح (No keyring daemon)."},
    };
    const QString missing = temp_.filePath(QStringLiteral("no-such-folder/broker.json"));
    ASSERT_TRUE(QFile::link(missing, brokerConfigPath()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The dialog was built before the language changed, so the save must pick its texts when
        // it reports and not when the window is made.
        setLanguage(QString::fromLatin1(c.language));
        show(ConnectionsWindow::FixIndex);
        // The log grows from row to row. Searching from here on keeps an earlier row's line from
        // passing for this one.
        const std::size_t logFrom = logText().size();
        save();
        EXPECT_FALSE(accepted());
        EXPECT_EQ(status(), QString::fromUtf8(c.failed).arg(brokerConfigPath()));
        EXPECT_TRUE(logged("FIX save failed -- could not open", logFrom)) << logText().substr(logFrom);
    }
    // Removes the link itself, so the saves of the second loop can create a real file.
    ASSERT_TRUE(QFile::remove(brokerConfigPath()));
    keychain_.mode = auth_test::FakeKeychain::Mode::Fails;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // A save that succeeds closes the dialog, so each row needs a new one; it also starts
        // without the notice of the row before.
        dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr,
                                                     nullptr);
        show(ConnectionsWindow::FixIndex);
        dialog->fixPasswordEdit->setText(QStringLiteral("pw"));
        save();
        EXPECT_TRUE(accepted());
        EXPECT_EQ(dialog->saveNotice(), QString::fromUtf8(c.notice));
    }
}

TEST_F(ConnectionsWindowSaveTest, RithmicSaveChecksTheZoneOnlyWithTheGateOn)
{
    show(ConnectionsWindow::RithmicIndex);
    EXPECT_FALSE(dialog->primaryButton->isEnabled()) << "the page is locked";
    QSignalSpy saved(dialog.get(), &ConnectionsWindow::configSaved);

    // Called directly, because a click on the locked page's disabled button would do nothing. The
    // checks still have to hold.
    dialog->onSave();
    EXPECT_EQ(status(), QStringLiteral("Cannot save: missing required field (system / user / password / order URL)"));

    fillRithmic();
    // With the required fields filled and the gate on, the zone is the only thing left to refuse.
    dialog->rithmicGateCheck->setChecked(true);
    dialog->rithmicTimezoneEdit->setText(QStringLiteral("Mars/Olympus"));
    dialog->onSave();
    EXPECT_EQ(status(),
              QStringLiteral("Cannot save: invalid timezone \"Mars/Olympus\" — use an IANA name like America/New_York"));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(QFile::exists(brokerConfigPath()));

    // The unknown zone stays in its field. Switching the gate off is the only change, and it is
    // enough for the save to pass.
    dialog->rithmicGateCheck->setChecked(false);
    dialog->onSave();
    // The same waits as in save(), written out because that helper presses the button.
    ASSERT_TRUE(auth_test::waitUntil([this] { return !dialog->secretsPending(); }));
    waitForFilesBehind();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(accepted());
    const QJsonObject block = brokerFile().value("rithmic").toObject();
    EXPECT_EQ(block.value("user").toString(), QStringLiteral("trader"));
    EXPECT_EQ(block.value("order_url").toString(), QStringLiteral("wss://order.example:443"));
    // With the gate off no schedule is written, so the unknown zone does not reach the file.
    EXPECT_FALSE(block.contains("session_schedule"));
    // As on the FIX page, the password goes to the keychain, here under "rithmic", and stays out
    // of the file.
    EXPECT_FALSE(block.contains("password"));
    EXPECT_EQ(entry("rithmic"), QStringLiteral("r-secret"));
}

TEST_F(ConnectionsWindowSaveTest, CommaListsAreTrimmedWithEmptyPiecesDropped)
{
    EXPECT_EQ(ConnectionsWindow::splitCommaList(QStringLiteral(" btcusdt , ethusdt ")),
              (QStringList{"btcusdt", "ethusdt"}));
    // Five pieces, of which one is empty and one is blank; a, b and a remain. The order is kept
    // and duplicates are not merged.
    EXPECT_EQ(ConnectionsWindow::splitCommaList(QStringLiteral("a,,b, ,a")), (QStringList{"a", "b", "a"}));
    // Separators and blanks alone give an empty list, which is how a field holding only commas
    // comes to be refused for having no symbol.
    EXPECT_TRUE(ConnectionsWindow::splitCommaList(QStringLiteral(" , , ")).isEmpty());
}

} // namespace
} // namespace veltrane
