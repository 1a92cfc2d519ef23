// The Broker Connections dialog's pages: what each shows (offscreen render included), their
// defaults and stored values, the small actions inside them and how the FIX and Rithmic
// forms are read back.
#include "brokers/ConnectionsWindow.h"

#include "AuthTestSupport.h"
#include "BrokersTestApp.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

// Builds ConnectionsWindow without live clients and checks its pages through their widgets: texts,
// rendered pixels, defaults, toggles and the configs read back from the forms. Tests get a dialog
// from makePagesDialog, set widgets or emit a session's signal, and then read the widgets, the
// clipboard or the config. Form edits reach the FIX and Rithmic configs through readFixPage and
// readRithmicPage, so those calls come before the config is checked. Stored values are checked by
// saving a page and building a second dialog.
class ConnectionsWindowPagesTest : public auth_test::IsolatedServicesTest {
protected:
    // ensureApp does nothing once an application object exists, so it goes first: the widgets need
    // the QApplication it creates.
    void SetUp() override
    {
        ensureApp();
        IsolatedServicesTest::SetUp();
    }

    // The FIX and IBKR sessions are null, so their pages show the state without a client. A
    // Rithmic session passed here is a raw pointer, which the caller keeps alive longer than the
    // dialog. Returning a unique_ptr lets a test replace the dialog to see what was stored.
    static std::unique_ptr<ConnectionsWindow> makePagesDialog(const RithmicSessionConfig& rithmic = {},
                                                              const FixSessionConfig& fix = {},
                                                              RithmicSession* rithmicSession = nullptr)
    {
        return std::make_unique<ConnectionsWindow>(rithmic, rithmicSession, fix, nullptr, nullptr);
    }

    // The texts of the labels on the form page at `index`, as shown.
    static QStringList pageTexts(ConnectionsWindow& dialog, int index, bool info = false)
    {
        // The form stack and the info stack share the same page index, so one broker index finds
        // both.
        QWidget* page = info ? dialog.infoStack->widget(index) : dialog.formStack->widget(index);
        QStringList texts;
        // The search goes through nested widgets and does not look at visibility, so a page can be
        // read without being selected. Labels come first, then check boxes, then buttons, not in
        // the order on screen.
        for (const QLabel* label : page->findChildren<QLabel*>())
            texts << label->text();
        for (const QCheckBox* box : page->findChildren<QCheckBox*>())
            texts << box->text();
        for (const QPushButton* button : page->findChildren<QPushButton*>())
            texts << button->text();
        return texts;
    }

    // Pixels of `colour` (within a small tolerance, for antialiased text) inside `widget` as
    // the dialog's render shows it.
    static int pixelsOf(const QImage& shot, const QWidget& dialog, const QWidget* widget, const QColor& colour)
    {
        // The widget's place in dialog coordinates is used directly as image pixels, so `shot`
        // must be a grab of this same dialog at a device pixel ratio of 1.
        const QRect area(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
        int count = 0;
        // Clipping to the image keeps pixelColor within range. A widget wholly outside leaves an
        // empty rectangle, the loops do not run and the count is 0. QRect's bottom and right are
        // inclusive, hence the <= below.
        const QRect inside = area.intersected(shot.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // The three channel differences are added up and must stay under 40. For the
                // accent (255, 107, 53), a pixel of (245, 117, 63) differs by 30 and counts, while
                // the amber (245, 158, 11) differs by 10 + 51 + 42 = 103 and does not.
                if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                        + qAbs(pixel.blue() - colour.blue())
                    < 40)
                    ++count;
            }
        }
        return count;
    }
};

// One page and the texts it must contain; `info` picks the info stack instead of the form stack.
// The list may be a part of what the page shows.
struct PageTextsCase {
    int index;
    bool info;
    std::vector<const char*> texts;
};

// A text has to equal a widget's whole text, not just occur inside it. Further texts on the page
// do not fail the test, so a new field needs no change here until it should be checked.
TEST_F(ConnectionsWindowPagesTest, EveryPageShowsItsSectionsFieldsAndNotes)
{
    const auto dialog = makePagesDialog();
    // Without a session the two status pages differ: IBKR reads OFFLINE while FIX shows a dash.
    // The render test expects the matching red and grey chips.
    const std::vector<PageTextsCase> cases = {
        {ConnectionsWindow::IbkrIndex, false, {"ACCOUNT", "ACCOUNT ID", "GATEWAY URL", "CONTRACT", "SYMBOL", "CONID",
                                               "EXCHANGE", "NOTES", "MARKET DATA"}},
        {ConnectionsWindow::IbkrIndex, true, {"SESSION STATUS", "IBKR", "OFFLINE", "NOTES"}},
        {ConnectionsWindow::IronbeamIndex, false, {"CREDENTIALS", "USERNAME", "PASSWORD", "API KEY", "CONNECTION",
                                                   "Demo account (demo.ironbeamapi.com)", "SUBSCRIPTIONS", "SYMBOLS"}},
        {ConnectionsWindow::CryptoMarketIndex, false, {"EXCHANGE", "VENUE", "SUBSCRIPTIONS", "SYMBOLS"}},
        {ConnectionsWindow::CryptoTradeIndex, false, {"API CREDENTIALS", "API KEY", "API SECRET", "PASSPHRASE",
                                                      "Show secret", "ZOREVAV",
                                                      "Testnet / demo (where the venue offers one)"}},
        {ConnectionsWindow::MetaTraderIndex, false, {"BRIDGE", "LISTEN PORT", "TOKEN", "Generate", "Copy",
                                                     "INSTALL THE EA", "Copy bundled EA path"}},
        {ConnectionsWindow::OandaIndex, false, {"ACCOUNT", "TOKEN", "ACCOUNT ID", "Practice (api-fxpractice.oanda.com)",
                                                "INSTRUMENTS"}},
        {ConnectionsWindow::AlpacaIndex, false, {"API CREDENTIALS", "Show secret", "Paper (paper-api.alpaca.markets)"}},
        {ConnectionsWindow::FixIndex, false, {"CONNECTION", "HOST", "PORT", "SENDER COMP ID", "TARGET COMP ID",
                                              "HEARTBEAT", "CREDENTIALS", "Show password", "RECOVERY TUNABLES",
                                              "INITIAL BACKOFF", "MAX BACKOFF", "CIRCUIT FAILURES", "CIRCUIT WINDOW"}},
        {ConnectionsWindow::FixIndex, true, {"SESSION STATUS", "FIX", "\u2014", "NOTES",
                                             "Single FIX 4.4 session. Sequence numbers persist across reconnects on "
                                             "disk. Credentials stored locally in broker.json."}},
        {ConnectionsWindow::RithmicIndex, true, {"PLANT STATUS", "ORDER", "ACCOUNT", "MARKET", "HISTORY", "NOTES"}},
        {ConnectionsWindow::RithmicIndex, false, {"IDENTITY", "SYSTEM NAME", "PLANT URLS", "REFERENCE",
                                                  "ACCOUNT ROUTING", "DEFAULT EXCHANGE",
                                                  "SESSION SCHEDULE (OFF-HOURS GATE)", "Enable off-hours reconnect gate",
                                                  "Monday–Thursday continuous (00:00–24:00)", "SUNDAY OPEN",
                                                  "FRIDAY CLOSE", "CAP (MAX ATTEMPTS)", "GATE POLL INTERVAL"}},
        {ConnectionsWindow::TastytradeIndex, false, {"TASTYTRADE SIGN-IN", "LOGIN", "PASSWORD", "Show password",
                                                     "OPTIONS CHAIN", "SYMBOL"}},
    };
    for (const PageTextsCase& c : cases) {
        // An index can occur twice, once for each stack, so a failure needs both traces to name
        // its page.
        SCOPED_TRACE(c.index);
        SCOPED_TRACE(c.info);
        const QStringList texts = pageTexts(*dialog, c.index, c.info);
        for (const char* text : c.texts)
            EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << " in " << texts.join('|').toStdString();
    }
}

// Works on real pixels, so it also catches a style that is set but not drawn. The thresholds are
// low minimums rather than exact counts, because fonts and antialiasing change how many pixels a
// text covers.
TEST_F(ConnectionsWindowPagesTest, OffscreenRenderShowsTitlesChipsBadgesAndButtons)
{
    const auto dialog = makePagesDialog();
    // The fixed size keeps the layout the same from run to run, and the position limit for titles
    // below relies on it. Showing the dialog and processing events lets the layout settle before
    // the first grab.
    dialog->resize(1100, 780);
    dialog->show();
    QCoreApplication::processEvents();
    // The same colour as the #ff6b35 by which the section titles are recognised below.
    const QColor accent(0xff, 0x6b, 0x35);

    // What a page must draw. A null chip marks a page on which no status dot is checked, and its
    // colour is then left unset.
    struct RenderCase {
        int index;
        const QWidget* chip;
        QColor chipColour;
        const char* badge;
        QColor badgeColour;
    };
    const RenderCase cases[] = {
        {ConnectionsWindow::IbkrIndex, dialog->ibkrChip, QColor(0xef, 0x44, 0x44), "MARKET DATA", QColor(0xa0, 0xa5, 0xaa)},
        {ConnectionsWindow::FixIndex, dialog->fixChip, QColor(0xa0, 0xa5, 0xaa), "EXECUTION — COMING SOON",
         QColor(0xf5, 0x9e, 0x0b)},
        {ConnectionsWindow::OandaIndex, nullptr, {}, "EXECUTION — COMING SOON", QColor(0xf5, 0x9e, 0x0b)},
        {ConnectionsWindow::TastytradeIndex, nullptr, {}, "MARKET DATA", QColor(0xa0, 0xa5, 0xaa)},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.index);
        // The page is switched first and events are processed after it, so that the grab shows the
        // new page laid out and not the previous one.
        dialog->brokerCombo->setCurrentIndex(c.index);
        QCoreApplication::processEvents();
        const QImage shot = dialog->grab().toImage();
        if (c.chip) {
            EXPECT_GE(pixelsOf(shot, *dialog, c.chip, c.chipColour), 40) << "the status dot in its colour";
        }
        QWidget* form = dialog->formStack->currentWidget();
        int titles = 0;
        for (const QLabel* label : form->findChildren<QLabel*>()) {
            // The badge is found by its text and each title by the start of its style sheet, so no
            // title needs a name of its own. isVisible() stays true for a label that is merely
            // scrolled out of view; the limit of 600 in the 780 high dialog leaves out titles near
            // or below the lower edge.
            if (label->text() == QString::fromUtf8(c.badge)) {
                EXPECT_GT(pixelsOf(shot, *dialog, label, c.badgeColour), 10) << "the capability badge";
            } else if (label->styleSheet().startsWith(QLatin1String("color:#ff6b35")) && label->isVisible()
                       && label->mapTo(dialog.get(), QPoint(0, 0)).y() < 600) {
                ++titles;
                EXPECT_GT(pixelsOf(shot, *dialog, label, accent), 5) << label->text().toStdString();
            }
        }
        // Without this count a page with no matching title would pass, as the pixel check in the
        // loop would never run.
        EXPECT_GE(titles, 1) << "section titles are drawn in the accent colour";
        EXPECT_GT(pixelsOf(shot, *dialog, dialog->primaryButton, accent), 10) << "the primary button";
    }

    // Handled apart from the table because this page is locked without further setup: a banner
    // lies over it and the form is faded.
    dialog->brokerCombo->setCurrentIndex(ConnectionsWindow::RithmicIndex);
    QCoreApplication::processEvents();
    const QImage locked = dialog->grab().toImage();
    EXPECT_GT(pixelsOf(locked, *dialog, dialog->bannerLabel, accent), 20) << "the banner over the locked page";
    // Zero holds for the whole form stack, so fading must move the accent by 40 or more in summed
    // channels, out of pixelsOf's tolerance.
    EXPECT_EQ(pixelsOf(locked, *dialog, dialog->formStack, accent), 0) << "the faded page shows no full accent";
}

// Separates three cases for a field: never stored, which shows the default; stored with a value;
// and stored empty, which must not turn back into the default.
TEST_F(ConnectionsWindowPagesTest, IbkrPageShowsItsDefaultsAndStoredValuesAsStored)
{
    auto dialog = makePagesDialog();
    EXPECT_TRUE(dialog->ibkrAccountEdit->text().isEmpty());
    EXPECT_EQ(dialog->ibkrGatewayEdit->text(), QStringLiteral("https://127.0.0.1:5000/v1/api"));
    EXPECT_EQ(dialog->ibkrSymbolEdit->text(), QStringLiteral("AAPL"));
    EXPECT_TRUE(dialog->ibkrConidEdit->text().isEmpty());
    EXPECT_EQ(dialog->ibkrExchangeEdit->text(), QStringLiteral("NASDAQ"));
    EXPECT_EQ(dialog->ibkrAccountEdit->placeholderText(), QStringLiteral("U1234567 (live) / DU123456 (paper)"));
    EXPECT_TRUE(dialog->ibkrExchangeEdit->toolTip().startsWith(QStringLiteral("Equities need a real venue")));

    // setText emits the change signal just as typing does, so the badge is updated without a save.
    // Lower-case du is recognised as a paper account, and the text itself keeps its case.
    dialog->ibkrAccountEdit->setText(QStringLiteral("du123"));
    EXPECT_EQ(dialog->accountBadge->text(), QStringLiteral("PAPER ACCOUNT")) << "the badge follows typing";
    // The default is NASDAQ, so an empty field after reopening can only come from the stored empty
    // value.
    dialog->ibkrExchangeEdit->clear();
    dialog->saveBrokerSettings(ConnectionsWindow::IbkrIndex);

    // The new dialog is built before the assignment destroys the old one, so what it shows comes
    // from the explicit save above and not from anything done on closing.
    dialog = makePagesDialog();
    EXPECT_EQ(dialog->ibkrAccountEdit->text(), QStringLiteral("du123"));
    EXPECT_EQ(dialog->accountBadge->text(), QStringLiteral("PAPER ACCOUNT")) << "set when the page is built";
    EXPECT_TRUE(dialog->ibkrExchangeEdit->text().isEmpty()) << "a stored empty exchange stays empty";
}

// Follows a config into the widgets and back. Three numbers start outside their ranges: a
// heartbeat of 0 becomes 1, a circuit window of 5 becomes 10 and a maximum backoff of 900 becomes
// 600.
TEST_F(ConnectionsWindowPagesTest, FixPageShowsTheConfigClampedAndReadsItBack)
{
    FixSessionConfig config;
    config.host = QStringLiteral("fix.example");
    config.heartBtIntSecs = 0;
    config.circuitWindowSecs = 5;
    config.reconnectMaxBackoffSecs = 900;
    config.password = QStringLiteral(" pw ");
    // This and the broker account have no widget on the page, so they show whether reading the
    // form updates the config it was given or starts from an empty one.
    config.useTls = true;
    config.brokerAccount = QStringLiteral("ACC");
    const auto dialog = makePagesDialog({}, config);
    EXPECT_EQ(dialog->fixHostEdit->text(), QStringLiteral("fix.example"));
    EXPECT_EQ(dialog->fixHeartbeatSpin->value(), 1) << "shown clamped";
    EXPECT_EQ(dialog->fixHeartbeatSpin->suffix(), QStringLiteral(" seconds"));
    EXPECT_EQ(dialog->fixCircuitFailuresSpin->suffix(), QStringLiteral(" attempts"));
    EXPECT_EQ(dialog->fixPortSpin->minimum(), 1);
    EXPECT_EQ(dialog->fixPasswordEdit->echoMode(), QLineEdit::Password);

    // The sender ID and the password both carry outer spaces. The ID is trimmed on reading, while
    // in the password a space may be part of the secret and has to stay.
    dialog->fixSenderEdit->setText(QStringLiteral(" ME "));
    // The config follows the widgets at this call. The clamped numbers are written as well,
    // although nobody edited those fields.
    dialog->readFixPage();
    const FixSessionConfig& read = dialog->fixConfig();
    EXPECT_EQ(read.heartBtIntSecs, 1) << "and saved clamped";
    EXPECT_EQ(read.circuitWindowSecs, 10);
    EXPECT_EQ(read.reconnectMaxBackoffSecs, 600);
    EXPECT_EQ(read.senderCompId, QByteArray("ME"));
    EXPECT_EQ(read.password, QStringLiteral(" pw ")) << "the password as typed";
    EXPECT_TRUE(read.useTls) << "fields without a widget keep their values";
    EXPECT_EQ(read.brokerAccount, QStringLiteral("ACC"));
}

TEST_F(ConnectionsWindowPagesTest, ShowTogglesUnmaskOnlyTheirOwnFields)
{
    const auto dialog = makePagesDialog();
    // A toggle, the fields it reveals and, where listed, fields behind another toggle that must
    // stay masked meanwhile.
    struct ToggleCase {
        QCheckBox* toggle;
        std::vector<QLineEdit*> shown;
        std::vector<QLineEdit*> untouched;
    };
    // The crypto trading toggle reveals two fields, the secret and the passphrase. Tastytrade
    // lists no other field to compare with.
    const ToggleCase cases[] = {
        {dialog->fixShowPasswordCheck, {dialog->fixPasswordEdit}, {dialog->rithmicPasswordEdit}},
        {dialog->rithmicShowPasswordCheck, {dialog->rithmicPasswordEdit}, {dialog->fixPasswordEdit}},
        {dialog->tastytradeShowPasswordCheck, {dialog->tastytradePasswordEdit}, {}},
        {dialog->alpacaShowSecretCheck, {dialog->alpacaSecretEdit}, {dialog->cryptoTradeSecretEdit}},
        {dialog->cryptoTradeShowSecretCheck, {dialog->cryptoTradeSecretEdit, dialog->cryptoTradePassphraseEdit},
         {dialog->alpacaSecretEdit}},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.toggle->text().toStdString());
        EXPECT_FALSE(c.toggle->isChecked());
        c.toggle->setChecked(true);
        for (QLineEdit* field : c.shown)
            EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
        for (QLineEdit* field : c.untouched)
            EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        // Masks the fields again, which the next case depends on: the first case reveals the FIX
        // password, and the second expects that same field to be masked.
        c.toggle->setChecked(false);
        for (QLineEdit* field : c.shown)
            EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    }
    // These fields have no toggle in the table. The bridge token is the one shown in plain text,
    // and the token test copies it as shown.
    EXPECT_EQ(dialog->ironbeamPasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->ironbeamApiKeyEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->oandaTokenEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->mtTokenEdit->echoMode(), QLineEdit::Normal);
}

// On the market data page a change of venue overwrites the symbols, typed ones included. On the
// trading page the symbols stay as they are.
TEST_F(ConnectionsWindowPagesTest, CryptoVenueFillsItsDefaultSymbols)
{
    const auto dialog = makePagesDialog();
    // Fixes the length of the list, so that the first and last entries checked next are indices 0
    // and 20.
    ASSERT_EQ(dialog->cryptoVenueCombo->count(), 21);
    EXPECT_EQ(dialog->cryptoVenueCombo->itemText(0), QStringLiteral("Binance"));
    EXPECT_EQ(dialog->cryptoVenueCombo->itemText(20), QStringLiteral("BitMEX"));
    EXPECT_EQ(dialog->cryptoSymbolsEdit->text(), QStringLiteral("BTCUSDT,ETHUSDT"));

    dialog->cryptoSymbolsEdit->setText(QStringLiteral("typed"));
    // Index 0 is already current, so the combo box reports no change and the typed text survives.
    // Refilling on any selection, changed or not, would lose it.
    dialog->cryptoVenueCombo->setCurrentIndex(0);
    EXPECT_EQ(dialog->cryptoSymbolsEdit->text(), QStringLiteral("typed")) << "the current venue again changes nothing";
    dialog->cryptoVenueCombo->setCurrentIndex(2);
    EXPECT_EQ(dialog->cryptoSymbolsEdit->text(), QStringLiteral("BTC-USDT-SWAP")) << "typed symbols are replaced";
    // Selecting by name keeps this check independent of the venue's position in the list.
    dialog->cryptoVenueCombo->setCurrentText(QStringLiteral("Bitfinex"));
    EXPECT_EQ(dialog->cryptoSymbolsEdit->text(), QStringLiteral("tBTCF0:USTF0"));

    QStringList tradeVenues;
    for (int i = 0; i < dialog->cryptoTradeVenueCombo->count(); ++i)
        tradeVenues << dialog->cryptoTradeVenueCombo->itemText(i);
    // The trading page has its own, shorter list, and its order is checked too. An index therefore
    // means different venues in the two combo boxes: 1 is OKX here.
    EXPECT_EQ(tradeVenues, (QStringList{"Bybit", "OKX", "Binance", "Kraken", "Deribit"}));
    dialog->cryptoTradeVenueCombo->setCurrentIndex(1);
    EXPECT_EQ(dialog->cryptoTradeSymbolsEdit->text(), QStringLiteral("BTCUSDT")) << "not changed by the venue";
}

// Checks the token's format on fixed numbers first, then the buttons that generate and copy it.
TEST_F(ConnectionsWindowPagesTest, BridgeTokenIsSixteenHexDigitsAndCopiesAsShown)
{
    // 0x1f has two hex digits and gets fourteen leading zeros. The largest 64-bit value fills all
    // sixteen digits, so it must not be treated as a signed number.
    EXPECT_EQ(ConnectionsWindow::formatBridgeToken(0x1fULL), QStringLiteral("000000000000001f"));
    EXPECT_EQ(ConnectionsWindow::formatBridgeToken(0xffffffffffffffffULL), QStringLiteral("ffffffffffffffff"));
    const auto dialog = makePagesDialog();
    dialog->mtGenerateButton->click();
    const QString first = dialog->mtTokenEdit->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(first).hasMatch()) << first.toStdString();
    dialog->mtGenerateButton->click();
    EXPECT_NE(dialog->mtTokenEdit->text(), first);
    // Generating a token changes the field alone; the key store gets nothing from it.
    EXPECT_TRUE(keychain_.entries.empty()) << "nothing is stored until the page is saved";

    // Comes after the second click on Generate, so the clipboard must hold the token now shown and
    // not the first one.
    dialog->mtCopyButton->click();
    EXPECT_EQ(QApplication::clipboard()->text(), dialog->mtTokenEdit->text());
    dialog->mtCopyEaPathButton->click();
    // The path is put together from the program's own directory. The test compares the text and
    // does not look for the file.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/VeltraneBridge.mq5");
    EXPECT_EQ(QApplication::clipboard()->text(), path);
    EXPECT_EQ(dialog->statusLine->text(), QStringLiteral("EA path copied: ") + path);
    EXPECT_EQ(dialog->statusLine->styleSheet(), QStringLiteral("color:#22c55e;"));
}

// Times are minutes since midnight and day 0 is Sunday. Sunday runs from 18 * 60 = 1080 to 1440,
// the end of the day, and Friday from 0 to 15 * 60 + 30 = 930. The other days keep their defaults.
rithmic::SessionSchedule sundayToFridaySchedule()
{
    rithmic::SessionSchedule schedule;
    schedule.timezone = QStringLiteral("Europe/London");
    schedule.days[0] = {18 * 60, 1440, true};
    schedule.days[5] = {0, 15 * 60 + 30, true};
    return schedule;
}

// Reads the form back three times: with a changed Friday, with an impossible Sunday window and
// default numbers, and with the gate switched off. The schedule and the two numbers are optional
// in the config, so "not set" is a result of its own.
TEST_F(ConnectionsWindowPagesTest, RithmicFormShowsTheStoredScheduleAndReadsItBack)
{
    RithmicSessionConfig config;
    config.user = QStringLiteral("u");
    config.session_schedule = sundayToFridaySchedule();
    // Differs from the default of 10 so that it is kept on reading back; setting the field to 10
    // further down leaves the value unset.
    config.max_reconnect_failures = 11;
    const auto dialog = makePagesDialog(config);
    EXPECT_TRUE(dialog->rithmicGateCheck->isChecked());
    EXPECT_EQ(dialog->rithmicTimezoneEdit->text(), QStringLiteral("Europe/London"));
    EXPECT_EQ(dialog->rithmicSundayOpenEdit->time(), QTime(18, 0));
    // QTime ends at 23:59, so the form cannot show the stored 1440 as 24:00.
    EXPECT_EQ(dialog->rithmicSundayCloseEdit->time(), QTime(23, 59)) << "24:00 shows as 23:59";
    EXPECT_EQ(dialog->rithmicFridayCloseEdit->time(), QTime(15, 30));
    EXPECT_EQ(dialog->rithmicSundayOpenEdit->displayFormat(), QStringLiteral("HH:mm"));
    EXPECT_EQ(dialog->rithmicCapSpin->value(), 11);
    EXPECT_EQ(dialog->rithmicPollSpin->value(), 60);
    EXPECT_EQ(dialog->rithmicUserEdit->text(), QStringLiteral("u"));

    // Gives Friday the same shown time as Sunday to bring out the difference: Sunday's 23:59 is
    // read as 1440, Friday's as 23 * 60 + 59 = 1439.
    dialog->rithmicFridayCloseEdit->setTime(QTime(23, 59));
    dialog->readRithmicPage();
    const auto& read = dialog->rithmicConfig();
    // The lines below dereference the optional, so the test has to stop here if it is empty.
    ASSERT_TRUE(read.session_schedule);
    EXPECT_EQ(read.session_schedule->days[0].close, 1440) << "Sunday's 23:59 is the end of the day";
    EXPECT_EQ(read.session_schedule->days[5].close, 1439) << "Friday's stays 23:59";
    // Monday to Thursday have no time fields in this test; their full days follow the check box
    // for continuous trading, which is cleared further down.
    for (int day = 1; day <= 4; ++day) {
        EXPECT_TRUE(read.session_schedule->days[day].openDay);
        EXPECT_EQ(read.session_schedule->days[day].close, 1440);
    }
    EXPECT_FALSE(read.session_schedule->days[6].openDay);
    EXPECT_EQ(read.max_reconnect_failures, 11);
    EXPECT_FALSE(read.session_gate_poll_seconds) << "the default poll is never written";

    // Opening at 1080 and closing at 1020 is no usable window, so Sunday is read as closed. The
    // times are not swapped or carried over into Monday.
    dialog->rithmicSundayOpenEdit->setTime(QTime(18, 0));
    dialog->rithmicSundayCloseEdit->setTime(QTime(17, 0));
    dialog->rithmicContinuousCheck->setChecked(false);
    dialog->rithmicCapSpin->setValue(10);
    // An emptied timezone is read back as empty, not replaced by the earlier Europe/London.
    dialog->rithmicTimezoneEdit->clear();
    dialog->readRithmicPage();
    // The gate is still ticked, so a schedule exists even though Sunday and Monday are now closed
    // in it.
    ASSERT_TRUE(dialog->rithmicConfig().session_schedule);
    EXPECT_FALSE(dialog->rithmicConfig().session_schedule->days[0].openDay) << "open after close: no window";
    EXPECT_FALSE(dialog->rithmicConfig().session_schedule->days[1].openDay);
    EXPECT_TRUE(dialog->rithmicConfig().session_schedule->timezone.isEmpty());
    EXPECT_FALSE(dialog->rithmicConfig().max_reconnect_failures);

    // The time fields keep their values, but with the gate off the schedule as a whole is dropped
    // from the config.
    dialog->rithmicGateCheck->setChecked(false);
    dialog->readRithmicPage();
    EXPECT_FALSE(dialog->rithmicConfig().session_schedule) << "unchecking the gate removes the schedule";
}

// One reported plant state and the text expected for it. `row` is a pointer to a member, so the
// table names a label of the dialog without needing a dialog object.
struct PlantCase {
    const char* plant;
    const char* status;
    int attempt;
    QLabel* ConnectionsWindow::*row;
    const char* shown;
    const char* dot;
};

// The test emits the session's signal itself, so plant states arrive without a connection. Each
// case leaves its row as it is, and the checks after the loop read what remains.
TEST_F(ConnectionsWindowPagesTest, PlantRowsFollowTheirPlantsState)
{
    // Declared before the dialog, which keeps its raw pointer, and so destroyed after it.
    auto session = std::make_unique<RithmicSession>(RithmicSessionConfig{});
    const auto dialog = makePagesDialog({}, {}, session.get());
    // Before a report arrives the order row already shows the session as offline, while the
    // account row still has a dash.
    EXPECT_EQ(dialog->rithmicOrderLabel->text(), QStringLiteral("OFFLINE")) << "a session without a handle";
    EXPECT_EQ(dialog->rithmicAccountLabel->text(), QStringLiteral("—"));

    // Plant names differ from the row titles: Pnl feeds the account row and Ticker the market row.
    // A reconnect count of 3 is added to the text, a count of 0 is left out, and an unknown status
    // gives a dash.
    const PlantCase cases[] = {
        {"Pnl", "Reconnecting", 3, &ConnectionsWindow::rithmicAccountLabel, "RECONNECTING 3", "#f59e0b"},
        {"Pnl", "Reconnecting", 0, &ConnectionsWindow::rithmicAccountLabel, "RECONNECTING", "#f59e0b"},
        {"Ticker", "Connected", 0, &ConnectionsWindow::rithmicMarketLabel, "LIVE", "#22c55e"},
        {"History", "Disconnected", 0, &ConnectionsWindow::rithmicHistoryLabel, "OFFLINE", "#ef4444"},
        {"Order", "Unknown", 0, &ConnectionsWindow::rithmicOrderLabel, "—", "#a0a5aa"},
    };
    for (const PlantCase& c : cases) {
        SCOPED_TRACE(std::string(c.plant) + " " + c.status);
        // Sender and dialog share a thread, so the label has changed by the time the emit returns
        // and no events need processing.
        emit session->plantStateChanged(QLatin1String(c.plant), QLatin1String(c.status), c.attempt);
        EXPECT_EQ(((*dialog).*(c.row))->text(), QString::fromUtf8(c.shown));
    }
    // The account dot is amber from the second Pnl case, the last one to touch that row.
    EXPECT_EQ(dialog->rithmicAccountDot->styleSheet(), QStringLiteral("background:#f59e0b;border:none;"));
    EXPECT_EQ(dialog->rithmicMarketDot->styleSheet(), QStringLiteral("background:#22c55e;border:none;"));

    // The row holds a dash from the Unknown case. Had "Orders" been taken for "Order", the
    // Connected status would have turned it into LIVE.
    const QString before = dialog->rithmicOrderLabel->text();
    dialog->applyPlantStatus(QStringLiteral("Orders"), QStringLiteral("Connected"), 0);
    EXPECT_EQ(dialog->rithmicOrderLabel->text(), before) << "another plant name changes nothing";
}

// A check box naming its host and a plant's reconnect count read in the language shown, the
// host and the count as they are.
TEST_F(ConnectionsWindowPagesTest, HostChecksAndReconnectCountsReadInTheLanguageShown)
{
    // Puts English back when the test ends, whichever way it ends, since the other tests compare
    // English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // The host names in brackets and the count 3 are the same in all rows; the words around them
    // change.
    const struct {
        const char* language;
        const char* demo;
        const char* practice;
        const char* paper;
        const char* reconnecting;
    } cases[] = {
        {"de", "Demokonto (demo.ironbeamapi.com)", "Übungskonto (api-fxpractice.oanda.com)",
         "Simuliert (paper-api.alpaca.markets)", "VERBINDE NEU 3"},
        {"ja", "デモ口座 (demo.ironbeamapi.com)", "練習口座 (api-fxpractice.oanda.com)",
         "ペーパー (paper-api.alpaca.markets)", "再接続中 3"},
        {"ar", "حساب تجريبي (demo.ironbeamapi.com)", "حساب تدريب (api-fxpractice.oanda.com)",
         "تجريبي (paper-api.alpaca.markets)", "جارٍ إعادة الاتصال 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the dialog is built, so its check boxes get their texts in this language from
        // the start.
        setLanguage(QString::fromLatin1(c.language));
        // A new session and dialog per pass, so no label can carry over a text from the language
        // before.
        auto session = std::make_unique<RithmicSession>(RithmicSessionConfig{});
        const auto dialog = makePagesDialog({}, {}, session.get());
        EXPECT_EQ(dialog->ironbeamDemoCheck->text(), QString::fromUtf8(c.demo));
        EXPECT_EQ(dialog->oandaPracticeCheck->text(), QString::fromUtf8(c.practice));
        EXPECT_EQ(dialog->alpacaPaperCheck->text(), QString::fromUtf8(c.paper));
        // This text is made when the signal arrives, unlike the check box texts, so it tests the
        // translation of a template with a number filled in.
        emit session->plantStateChanged(QStringLiteral("Pnl"), QStringLiteral("Reconnecting"), 3);
        EXPECT_EQ(dialog->rithmicAccountLabel->text(), QString::fromUtf8(c.reconnecting));
    }
}

} // namespace
} // namespace veltrane
