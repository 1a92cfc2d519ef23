// The Broker Connections dialog's frame: selector, stacks, footer, page lock, chips and
// the stored connection settings.
#include "brokers/ConnectionsWindow.h"

#include "services/SettingsBehind.h"

#include "AuthTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

// Widgets need a QApplication; made before any suite of the binary can make a core one.
class WidgetApplication : public ::testing::Environment {
public:
    // GoogleTest calls this once, after main has started and before the first suite, so every test
    // body finds the application in place.
    void SetUp() override
    {
        // Qt allows one application object per process, so an existing one is kept as it is.
        if (QCoreApplication::instance())
            return;
        // QApplication keeps a reference to argc and the argv pointer for its whole life, so these
        // are static. As locals they would dangle once SetUp returned.
        static int argc = 1;
        static char name[] = "dorizar_brokers_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // never destroyed: a static one crashes at exit
    }
};
// GoogleTest takes ownership of the environment. The variable exists so that the registration runs
// during static initialisation, ahead of RUN_ALL_TESTS.
[[maybe_unused]] const auto* const widgetApplication = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

// The tests compare whole style sheets, so this must match the dialog's text to the character:
// "#ef4444" gives "background:#ef4444;border:none;".
QString dotStyle(const char* colour) { return QStringLiteral("background:%1;border:none;").arg(QLatin1String(colour)); }

// Goes through the dialog's own key builder, so a test seeds and reads the same keys that the
// dialog uses.
QString key(const char* group, const char* name)
{
    return ConnectionsWindow::connectionKey(QLatin1String(group), QLatin1String(name));
}

class ConnectionsWindowTest : public auth_test::IsolatedServicesTest {
protected:
    // Passes default configurations and null Rithmic and FIX sessions. The IBKR session stays
    // owned by the caller; the test that passes one declares it before the dialog, so it is
    // destroyed after it.
    std::unique_ptr<ConnectionsWindow> makeDialog(IbkrSession* ibkr = nullptr)
    {
        return std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, nullptr, FixSessionConfig{}, nullptr,
                                                   ibkr);
    }
};

TEST_F(ConnectionsWindowTest, SelectorHoldsTheTenBrokersInOrderWithOnePagePerStack)
{
    const auto dialog = makeDialog();
    // The order is a contract: a broker's position here is the index that the other tests use for
    // pages, footer and saving, for example 0 for IBKR, 7 for FIX and 8 for Rithmic.
    const QStringList expected = {
        "IBKR (Equity / Futures)",  "Ironbeam (Futures)",       "Crypto (Market Data)",
        "Crypto (Account Zorevav)", "MetaTrader (MT4/5)",       "OANDA (Forex)",
        "Alpaca (Stocks / Options)", "FIX (Advanced)",          "Rithmic (Advanced / ISV-pending)",
        "Tastytrade (Options)",
    };
    // An assertion, because the lines below dereference the combo box. It also ties the member to
    // the object name that findChild looks up.
    ASSERT_EQ(dialog->brokerCombo, dialog->findChild<QComboBox*>(QStringLiteral("brokerCombo")));
    QStringList items;
    for (int i = 0; i < dialog->brokerCombo->count(); ++i) {
        items << dialog->brokerCombo->itemText(i);
        // No item carries user data, so position alone links an entry to its page. Inserting a
        // broker in the middle shifts every later index.
        EXPECT_FALSE(dialog->brokerCombo->itemData(i).isValid());
    }
    EXPECT_EQ(items, expected);
    EXPECT_EQ(dialog->brokerCombo->currentIndex(), 0);
    EXPECT_EQ(dialog->formStack->count(), 10);
    EXPECT_EQ(dialog->infoStack->count(), 10);
    EXPECT_EQ(dialog->formStack->currentIndex(), 0);
    EXPECT_EQ(dialog->infoStack->currentIndex(), 0);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("BROKER CONNECTIONS"));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->minimumSize(), QSize(820, 580));
    // The dialog is never shown, so isVisible() would be false for every child. isHidden() reports
    // the widget's own hide flag and works without showing anything.
    EXPECT_TRUE(dialog->bannerFrame->isHidden());
}

TEST_F(ConnectionsWindowTest, EachFormPageCarriesItsCapabilityBadge)
{
    const auto dialog = makeDialog();
    for (int index = 0; index < ConnectionsWindow::BrokerCount; ++index) {
        SCOPED_TRACE(index);
        // The market data pages are IBKR, Ironbeam, Crypto (Market Data) and Tastytrade. The other
        // six, Rithmic included, must carry the execution badge.
        const bool marketData = index == 0 || index == 1 || index == 2 || index == 9;
        const QString badge =
            marketData ? QStringLiteral("MARKET DATA") : QStringLiteral("EXECUTION — COMING SOON");
        bool found = false;
        // findChildren searches the page recursively, so the badge may sit at any depth, but its
        // text must match exactly.
        for (const QLabel* label : dialog->formStack->widget(index)->findChildren<QLabel*>())
            found = found || label->text() == badge;
        EXPECT_TRUE(found);
    }
}

TEST_F(ConnectionsWindowTest, FooterFollowsTheSelectedBroker)
{
    const auto dialog = makeDialog();
    // Visits each index once and does not begin with 0. The combo box already stands at 0, and
    // selecting the current index emits no change signal, so the footer and status line would not
    // be updated.
    for (int index : {3, 7, 0, 8, 9, 1, 2, 4, 5, 6}) {
        SCOPED_TRACE(index);
        dialog->statusLine->setText(QStringLiteral("earlier error"));
        dialog->brokerCombo->setCurrentIndex(index);
        EXPECT_EQ(dialog->formStack->currentIndex(), index);
        EXPECT_EQ(dialog->infoStack->currentIndex(), index);
        const bool reconnects = index == 7 || index == 8;
        // A single ampersand marks a shortcut in button text, so a literal one is doubled. text()
        // returns both characters, while the button shows one.
        EXPECT_EQ(dialog->primaryButton->text(),
                  reconnects ? QStringLiteral("[ SAVE && RECONNECT ]") : QStringLiteral("[ CONNECT ]"));
        // Only the IBKR page offers the disconnect button. Being shown and being enabled are
        // separate: here it stays disabled even on page 0.
        EXPECT_EQ(dialog->disconnectButton->isHidden(), index != 0);
        EXPECT_FALSE(dialog->disconnectButton->isEnabled()) << "no IBKR client is connected";
        EXPECT_TRUE(dialog->statusLine->text().isEmpty()) << "switching brokers clears the status line";
    }
}

TEST_F(ConnectionsWindowTest, RithmicPageIsFadedAndLockedBehindItsBanner)
{
    const auto dialog = makeDialog();
    QWidget* rithmicPage = dialog->formStack->widget(8);

    dialog->brokerCombo->setCurrentIndex(8);
    // The cast gives null both for a missing effect and for one of another type, so the assertion
    // must come before opacity() is read.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(rithmicPage->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.35);
    // The opacity effect only changes how the page looks. The lock is the disabled state, so both
    // are checked.
    EXPECT_FALSE(rithmicPage->isEnabled());
    EXPECT_FALSE(dialog->testButton->isEnabled());
    EXPECT_FALSE(dialog->primaryButton->isEnabled());
    EXPECT_FALSE(dialog->bannerFrame->isHidden());
    EXPECT_EQ(dialog->bannerLabel->text(),
              QStringLiteral("Rithmic connectivity is in active development — pending certification. I'm working "
                             "on bringing it online; it will unlock here automatically once approved."));

    // The footer buttons and banner are shared by all pages, so leaving Rithmic has to undo the
    // lock, or FIX would inherit it.
    dialog->brokerCombo->setCurrentIndex(7);
    QWidget* fixPage = dialog->formStack->widget(7);
    EXPECT_EQ(fixPage->graphicsEffect(), nullptr);
    EXPECT_TRUE(fixPage->isEnabled());
    EXPECT_TRUE(dialog->testButton->isEnabled());
    EXPECT_TRUE(dialog->primaryButton->isEnabled());
    EXPECT_TRUE(dialog->bannerFrame->isHidden());

    // Installing a new effect on a widget deletes the old one, so a second fade would leave this
    // pointer stale. Only the addresses are compared here; effect is not dereferenced again.
    dialog->brokerCombo->setCurrentIndex(8);
    EXPECT_EQ(rithmicPage->graphicsEffect(), effect) << "the fade is reused, not stacked";
}

struct FixChipCase {
    FixSession::State state;
    const char* dot;
    const char* word;
};

TEST_F(ConnectionsWindowTest, FixChipFollowsTheSessionState)
{
    const auto dialog = makeDialog();
    dialog->applyFixStatus(FixSession::Online);  // no chip yet: nothing to paint, nothing breaks
    // Assigned by hand so the test can reach the painting code directly. The dialog is their
    // parent and deletes them.
    dialog->fixChip = new QFrame(dialog.get());
    dialog->fixStateLabel = new QLabel(dialog.get());
    // Only Online reads LIVE, and the three states on the way up share the amber dot. The last row
    // casts a raw 42 to the enum and expects OFFLINE, so the mapping needs a fallback.
    const FixChipCase cases[] = {
        {FixSession::Online, "#22c55e", "LIVE"},
        {FixSession::Connecting, "#f59e0b", "RECONNECTING"},
        {FixSession::LoggingIn, "#f59e0b", "RECONNECTING"},
        {FixSession::Reconnecting, "#f59e0b", "RECONNECTING"},
        {FixSession::OffLine, "#ef4444", "OFFLINE"},
        {FixSession::LoggingOut, "#ef4444", "OFFLINE"},
        {FixSession::CircuitOpen, "#ef4444", "OFFLINE"},
        {static_cast<FixSession::State>(42), "#ef4444", "OFFLINE"},
    };
    for (const FixChipCase& c : cases) {
        SCOPED_TRACE(c.word);
        dialog->applyFixStatus(c.state);
        EXPECT_EQ(dialog->fixChip->styleSheet(), dotStyle(c.dot));
        EXPECT_EQ(dialog->fixStateLabel->text(), QLatin1String(c.word));
    }
}

TEST_F(ConnectionsWindowTest, StatusTimerRefreshesTheIbkrChipEverySecond)
{
    const auto dialog = makeDialog();
    EXPECT_EQ(dialog->ibkrStatusRefreshes(), 1) << "one refresh at construction";
    ASSERT_NE(dialog->statusTimer, nullptr);
    // As a child of the dialog the timer is destroyed with it and cannot fire into a dead window.
    EXPECT_EQ(dialog->statusTimer->parent(), dialog.get());
    EXPECT_TRUE(dialog->statusTimer->isActive());
    EXPECT_FALSE(dialog->statusTimer->isSingleShot());
    EXPECT_EQ(dialog->statusTimer->interval(), 1000);

    // Emits the signal by name instead of waiting a second. The slot runs within the call, so the
    // count has gone from 1 to 2 by the next line.
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog->statusTimer, "timeout"));
    EXPECT_EQ(dialog->ibkrStatusRefreshes(), 2);
    // With no session at all the chip reads OFFLINE and the detail stays empty, as there is no
    // error to report.
    EXPECT_EQ(dialog->ibkrChip->styleSheet(), dotStyle("#ef4444"));
    EXPECT_EQ(dialog->ibkrStateLabel->text(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(dialog->ibkrDetailLabel->text().isEmpty());
}

TEST_F(ConnectionsWindowTest, IbkrSessionThatFailedShowsItsLastError)
{
    IbkrSession session(IbkrSessionConfig{QStringLiteral("https://127.0.0.1:5000/v1/api"), QStringLiteral(" "),
                                          QStringLiteral("NASDAQ")},
                        nullptr);
    // The attempt has to fail first, because the label is later compared with the session's own
    // lastError(). That keeps the error's wording out of this test.
    ASSERT_FALSE(session.connectToBroker());
    const auto dialog = makeDialog(&session);
    dialog->refreshIbkrStatus();
    EXPECT_EQ(dialog->ibkrChip->styleSheet(), dotStyle("#ef4444"));
    EXPECT_EQ(dialog->ibkrStateLabel->text(), QStringLiteral("OFFLINE"));
    EXPECT_EQ(dialog->ibkrDetailLabel->text(), QStringLiteral("LAST ERROR: ") + session.lastError());
    EXPECT_FALSE(dialog->disconnectButton->isEnabled());
}

TEST_F(ConnectionsWindowTest, DisconnectAsksTheShellAndSaysSoInThePositiveTone)
{
    const auto dialog = makeDialog();
    QSignalSpy requests(dialog.get(), &ConnectionsWindow::ibkrDisconnectRequested);
    // Starts at -1 so that a signal that never arrives fails the check below: the sum would be 0,
    // while construction alone already counts one refresh.
    int refreshesSeenByShell = -1;
    // The connection is direct, so the lambda runs inside the emit and records the count while the
    // shell is acting. If it sees 1, the click must leave 2; refreshing before the emit would
    // break this.
    QObject::connect(dialog.get(), &ConnectionsWindow::ibkrDisconnectRequested, dialog.get(),
                     [&] { refreshesSeenByShell = dialog->ibkrStatusRefreshes(); });
    dialog->onDisconnectClicked();
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(dialog->ibkrStatusRefreshes(), refreshesSeenByShell + 1) << "refreshed after the shell acted";
    EXPECT_EQ(dialog->statusLine->text(), QStringLiteral("Disconnected."));
    EXPECT_EQ(dialog->statusLine->styleSheet(), QStringLiteral("color:#3b82f6;"));
    EXPECT_EQ(dialog->ibkrStateLabel->text(), QStringLiteral("OFFLINE"));

    // The error colour must replace the positive one on the same label, so an earlier success does
    // not tint a later failure.
    dialog->paintStatusError();
    EXPECT_EQ(dialog->statusLine->styleSheet(), QStringLiteral("color:#ef4444;"));
}

TEST_F(ConnectionsWindowTest, ShellRepliesLandInTheReplySlots)
{
    const auto dialog = makeDialog();
    // -1 stands for no reply yet, which keeps it distinct from a reply of 0.
    EXPECT_EQ(dialog->ibkrConnectResult(), -1);
    EXPECT_TRUE(dialog->ibkrConnectError().isEmpty());
    // The signal returns nothing, so the shell answers through the setters. This works because the
    // slot runs before the emit returns; a queued connection would leave the slots unfilled when
    // they are read.
    QObject::connect(dialog.get(), &ConnectionsWindow::ibkrConnectRequested, dialog.get(), [&dialog] {
        dialog->setIbkrConnectResult(0);
        dialog->setIbkrConnectError(QStringLiteral("gateway down"));
    });
    emit dialog->ibkrConnectRequested(QStringLiteral("DU1"), {}, QStringLiteral("AAPL"), 0, {});
    EXPECT_EQ(dialog->ibkrConnectResult(), 0);
    EXPECT_EQ(dialog->ibkrConnectError(), QStringLiteral("gateway down"));
}

struct BadgeCase {
    const char* account;
    const char* text;
    bool bold;
};

TEST_F(ConnectionsWindowTest, AccountBadgeTellsPaperFromLive)
{
    const auto dialog = makeDialog();
    dialog->updateAccountBadge();  // without the field and badge it does nothing
    dialog->ibkrAccountEdit = new QLineEdit(dialog.get());
    dialog->accountBadge = new QLabel(dialog.get());
    // The account is trimmed and compared without regard to case: "  DU1  " is paper and " u9 " is
    // live. A lone "U" has nothing after the prefix and, like "X123", gets no badge.
    const BadgeCase cases[] = {
        {"du123456", "PAPER ACCOUNT", false},
        {"  DU1  ", "PAPER ACCOUNT", false},
        {"U1234567", "LIVE ACCOUNT", true},
        {" u9 ", "LIVE ACCOUNT", true},
        {"U", "", false},
        {"X123", "", false},
        {"", "", false},
    };
    for (const BadgeCase& c : cases) {
        SCOPED_TRACE(c.account);
        // Seeds old text so that the rows expecting an empty badge prove it is cleared, not merely
        // left alone.
        dialog->accountBadge->setText(QStringLiteral("stale"));
        dialog->ibkrAccountEdit->setText(QLatin1String(c.account));
        dialog->updateAccountBadge();
        EXPECT_EQ(dialog->accountBadge->text(), QLatin1String(c.text));
        // Colour and weight matter only when the badge has text, so rows with an empty text skip
        // them.
        if (*c.text) {
            EXPECT_EQ(dialog->accountBadge->styleSheet().contains(QLatin1String("font-weight:bold;")), c.bold);
            EXPECT_TRUE(dialog->accountBadge->styleSheet().startsWith(
                c.bold ? QLatin1String("color:#ff6b35;") : QLatin1String("color:#8a8a92;")));
        }
    }
}

TEST_F(ConnectionsWindowTest, EmptyStoreLeavesEveryFieldAtItsInitialValue)
{
    testing_support::TestSettings().setValue(key("ironbeam", "symbols"), QString());  // a stored empty text counts as none
    const auto dialog = makeDialog();
    dialog->loadStoredSettings();
    // The demo, practice and paper boxes start checked, so an empty store selects live trading on
    // none of those three pages.
    EXPECT_TRUE(dialog->ironbeamDemoCheck->isChecked());
    // The empty text stored above gives way to this default instead of blanking the field.
    EXPECT_EQ(dialog->ironbeamSymbolsEdit->text(), QStringLiteral("XCME:ES.Z25"));
    EXPECT_EQ(dialog->cryptoVenueCombo->currentIndex(), 0);
    EXPECT_EQ(dialog->cryptoSymbolsEdit->text(), QStringLiteral("BTCUSDT,ETHUSDT"));
    EXPECT_EQ(dialog->mtPortEdit->text(), QStringLiteral("9070"));
    EXPECT_TRUE(dialog->mtTokenEdit->text().isEmpty());
    EXPECT_TRUE(dialog->oandaPracticeCheck->isChecked());
    EXPECT_TRUE(dialog->alpacaPaperCheck->isChecked());
    EXPECT_EQ(dialog->alpacaSymbolsEdit->text(), QStringLiteral("AAPL,MSFT"));
    EXPECT_TRUE(dialog->tastytradeLoginEdit->text().isEmpty());
}

TEST_F(ConnectionsWindowTest, SavedSettingsComeBackTrimmedOnTheNextOpening)
{
    const auto first = makeDialog();
    first->ibkrAccountEdit->setText(QStringLiteral(" DU42 "));
    first->ibkrExchangeEdit->setText(QStringLiteral("  "));
    first->ironbeamUserEdit->setText(QStringLiteral(" trader "));
    first->ironbeamDemoCheck->setChecked(false);
    first->cryptoVenueCombo->setCurrentIndex(10);
    first->cryptoSymbolsEdit->setText(QStringLiteral(" BTC-USD "));
    first->cryptoTradeVenueCombo->setCurrentIndex(1);
    first->cryptoTradeTestnetCheck->setChecked(false);
    first->mtPortEdit->setText(QStringLiteral(" 9100 "));
    first->oandaAccountEdit->setText(QStringLiteral("001-1"));
    first->oandaPracticeCheck->setChecked(false);
    first->alpacaPaperCheck->setChecked(false);
    first->tastytradeLoginEdit->setText(QStringLiteral(" me@example.com "));
    // Saving is per broker, so each index is saved in turn. FIX and Rithmic are included although
    // they add no keys here.
    for (int index = 0; index < ConnectionsWindow::BrokerCount; ++index)
        first->saveBrokerSettings(index);

    // The writes are carried out behind the caller, so they must be finished before the store is
    // read.
    waitForSettingsBehind();
    testing_support::TestSettings settings;
    EXPECT_EQ(settings.value(key("ibkr", "accountId")).toString(), QStringLiteral("DU42"));
    // Compares the variant itself, because toString() would turn a missing key into the same empty
    // text.
    EXPECT_EQ(settings.value(key("ibkr", "exchange")), QVariant(QString())) << "an emptied exchange is stored empty";
    EXPECT_EQ(settings.value(key("ibkr", "gatewayUrl")).toString(), QStringLiteral("https://127.0.0.1:5000/v1/api"));
    EXPECT_EQ(settings.value(key("mt", "port")).toString(), QStringLiteral("9100"));
    EXPECT_EQ(settings.value(key("cryptoMkt", "venue")).toInt(), 10);
    EXPECT_EQ(settings.value(key("ironbeam", "demo")).toBool(), false);
    // childGroups() lists only what lies under the current group. The group is closed again so
    // that allKeys() below counts the whole store.
    settings.beginGroup(QStringLiteral("brokerConnections"));
    const QStringList groups = settings.childGroups();
    settings.endGroup();
    // Ten brokers less FIX and Rithmic leave eight groups. The failure message lists the groups
    // found.
    EXPECT_EQ(groups.size(), 8) << groups.join(QLatin1Char(',')).toStdString();
    // An exact total, so storing one more field means raising this number.
    EXPECT_EQ(settings.allKeys().size(), 21) << "only the listed keys are stored";

    const auto second = makeDialog();
    second->loadStoredSettings();
    EXPECT_EQ(second->ironbeamUserEdit->text(), QStringLiteral("trader"));
    EXPECT_FALSE(second->ironbeamDemoCheck->isChecked());
    EXPECT_EQ(second->cryptoVenueCombo->currentIndex(), 10);
    EXPECT_EQ(second->cryptoSymbolsEdit->text(), QStringLiteral("BTC-USD")) << "stored symbols beat venue defaults";
    EXPECT_EQ(second->cryptoTradeVenueCombo->currentIndex(), 1);
    EXPECT_FALSE(second->cryptoTradeTestnetCheck->isChecked());
    // Never edited in the first dialog, so its initial text was saved and must survive the
    // restored venue.
    EXPECT_EQ(second->cryptoTradeSymbolsEdit->text(), QStringLiteral("BTCUSDT"));
    EXPECT_EQ(second->mtPortEdit->text(), QStringLiteral("9100"));
    EXPECT_EQ(second->oandaAccountEdit->text(), QStringLiteral("001-1"));
    EXPECT_FALSE(second->oandaPracticeCheck->isChecked());
    EXPECT_FALSE(second->alpacaPaperCheck->isChecked());
    EXPECT_EQ(second->tastytradeLoginEdit->text(), QStringLiteral("me@example.com"));
}

TEST_F(ConnectionsWindowTest, FixAndRithmicStoreNothingUnderTheConnectionKeys)
{
    const auto dialog = makeDialog();
    dialog->saveBrokerSettings(ConnectionsWindow::FixIndex);
    dialog->saveBrokerSettings(ConnectionsWindow::RithmicIndex);
    // An index outside the broker range must be ignored without storing anything.
    dialog->saveBrokerSettings(-1);
    // Needed even though nothing should be written: without the wait a late write would go
    // unnoticed.
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().allKeys().isEmpty());
}

// For the stored port, null and "" differ: null writes no key, while "" writes an empty one. Both
// must leave the token field empty.
struct TokenCase {
    const char* name;
    const char* storedPort;  // nullptr: none stored
    const char* keychainToken;  // nullptr: no entry
    const char* typedToken;
    const char* shown;
};

TEST_F(ConnectionsWindowTest, BridgeTokenComesFromTheKeychainOnceAPortWasSaved)
{
    // The keychain token appears only when a non-empty port is stored and the field is still
    // empty; typed text is never replaced.
    const TokenCase cases[] = {
        {"port stored, token kept", "9070", "abc123", "", "abc123"},
        {"no port stored", nullptr, "abc123", "", ""},
        {"empty port stored", "", "abc123", "", ""},
        {"port stored, keychain empty", "9070", nullptr, "", ""},
        {"field already filled", "9070", "abc123", "typed", "typed"},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All five rows run in one test body and share the fixture, so the store and keychain are
        // emptied before each.
        testing_support::TestSettings().clear();
        keychain_.entries.clear();
        if (c.storedPort)
            testing_support::TestSettings().setValue(key("mt", "port"), QLatin1String(c.storedPort));
        if (c.keychainToken)
            keychain_.entries[QStringLiteral("mt-bridge-token")] = QLatin1String(c.keychainToken);
        const auto dialog = makeDialog();
        // Set before loading, so that the load meets a field that is already filled.
        dialog->mtTokenEdit->setText(QLatin1String(c.typedToken));
        dialog->loadStoredSettings();
        // The field being enabled is taken as the sign that the lookup is over. Reading the text
        // sooner could find the first row still empty.
        ASSERT_TRUE(auth_test::waitUntil([&] { return dialog->mtTokenEdit->isEnabled(); }));
        EXPECT_EQ(dialog->mtTokenEdit->text(), QLatin1String(c.shown));
    }
}

TEST_F(ConnectionsWindowTest, ADestroyedRithmicSessionIsNotDangling)
{
    // Held by pointer so the session can be destroyed while the dialog lives on. The dialog is
    // built directly because makeDialog passes no Rithmic session.
    auto rithmic = std::make_unique<RithmicSession>(RithmicSessionConfig{});
    const auto dialog = std::make_unique<ConnectionsWindow>(RithmicSessionConfig{}, rithmic.get(), FixSessionConfig{},
                                                            nullptr, nullptr);
    EXPECT_EQ(dialog->rithmicSession(), rithmic.get());
    // Emitted on the session's behalf to show that the dialog is listening: "Connected" for the
    // order plant becomes LIVE.
    emit rithmic->plantStateChanged(QStringLiteral("Order"), QStringLiteral("Connected"), 0);
    EXPECT_EQ(dialog->rithmicOrderLabel->text(), QStringLiteral("LIVE"));
    // Nothing tells the dialog about this, so it has to notice the destruction itself and report
    // null.
    rithmic.reset();
    EXPECT_EQ(dialog->rithmicSession(), nullptr);
    // Has no expectation of its own; the refresh only has to get through with the session gone.
    dialog->refreshIbkrStatus();
}

} // namespace
} // namespace veltrane
