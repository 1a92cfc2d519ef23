// The command line in the shell's top toolbar, driven as the trader drives it: typed lines
// and their effects on the real shell, the shell's refusals, the history under Up and Down,
// the grey completion and the symbol suggestions from the backend stand-in.

#include "shell/MnemonicBar.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellMenuState.h"
#include "shell/ShellPanelState.h"

#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "fix/FixSession.h"
#include "fix/FixSessionConfig.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/CommandPalette.h"
#include "shell/CommandRegistry.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/ToastManager.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStringListModel>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::kPaperClockMs;

// An upper bound rather than a delay: QTest::qWaitFor returns as soon as its condition holds, so
// the large value costs time only when a test is about to fail.
constexpr int kMnemonicWaitMs = 60000;
// Both constants are compared with startsWith, so the rest of either style sheet may change
// without touching the tests. They already differ in the background colour, so no sheet can match
// both.
constexpr char kMnemonicNormalStyleStart[] = "QLineEdit { background: #14141a; color: #ff6b35;";
constexpr char kMnemonicErrorStyleStart[] = "QLineEdit { background: #2a1414; color: #ff8a8a;";

// The shell comes from the base fixture and is rebuilt for each test. The bar pointer is borrowed
// from that shell and not deleted here, so a test that replaces the shell must fetch the bar again
// before using it.
class MnemonicBarTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        setDepthClockMs(kPaperClockMs);
        toasts.clear();
        // Installed after the base SetUp because a new main window takes the toasts over, which
        // would displace a recorder set earlier. The lambda captures this fixture, so TearDown has
        // to remove it.
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
        bar = shell->stripState->mnemonicBar;
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use the bar without checking it for null.
        ASSERT_NE(bar, nullptr);
    }

    void TearDown() override
    {
        // The recorder goes first because it points into this fixture and must not be called once
        // the fixture is gone. The base TearDown comes last, the reverse of SetUp.
        ToastManager::instance().setRecorder({});
        setDepthClockMs(0);
        SkippedStartupShellFixture::TearDown();
    }

    // Typed and run with Return, as the trader does.
    void run(const QString& line)
    {
        // setText replaces the whole text and emits textChanged but not textEdited. The tests of
        // the search delay therefore send single key clicks instead of going through this helper.
        bar->setText(line);
        QTest::keyClick(bar, Qt::Key_Return);
    }

    QString statusLine() const { return shell->statusBar()->currentMessage(); }
    // value() gives a null entry for a key that is not in the map, so a dock that was never made
    // and an entry that has become null both read as not docked.
    bool docked(const char* key) const { return shell->panelState->singletonDocks.value(QLatin1String(key)) != nullptr; }
    // Reads the engine without making one. A result of 0 therefore means either a flat position or
    // that no paper engine exists yet.
    int paperPosition(const char* symbol) const
    {
        return shell->paperEngine ? shell->paperEngine->positionFor(QLatin1String(symbol)).qty : 0;
    }
    void givePaperLast(const char* symbol)
    {
        testing_support::givePaperLast(*shell->ensurePaperEngine(), QLatin1String(symbol), 5000.0);
    }

    MnemonicBar* bar = nullptr;
    QStringList toasts;
};

TEST_F(MnemonicBarTest, StandsFirstInTheToolbarWithItsLookAndLimits)
{
    EXPECT_EQ(bar->placeholderText(), QStringLiteral("ES <CHART>   /   BUY 100 ES <GO>   /   ALERT ES 5850 <GO>"));
    EXPECT_EQ(bar->maxLength(), 64);
    EXPECT_EQ(bar->minimumWidth(), 360);
    EXPECT_EQ(bar->maximumWidth(), 540);
    EXPECT_TRUE(bar->isClearButtonEnabled());
    EXPECT_TRUE(bar->styleSheet().startsWith(QLatin1String(kMnemonicNormalStyleStart)));
    EXPECT_EQ(bar->shell, shell.get());
    EXPECT_EQ(bar->historyIndex, -1);
    EXPECT_EQ(bar->completer->completionMode(), QCompleter::UnfilteredPopupCompletion);
    EXPECT_EQ(bar->completer->widget(), bar);
    // The qualification is needed because the bar has a data member called completer, which hides
    // the base class function of the same name.
    EXPECT_EQ(bar->QLineEdit::completer(), nullptr) << "the bar drives its popup; the field has no completer";
    EXPECT_EQ(bar->debounceTimer->interval(), 150);
    EXPECT_TRUE(bar->debounceTimer->isSingleShot());
    EXPECT_EQ(bar->searchFetcher, nullptr) << "made on the first search";
    const QPalette popup = bar->completer->popup()->palette();
    EXPECT_EQ(popup.color(QPalette::Base), QColor(0x14, 0x14, 0x1a));
    EXPECT_EQ(popup.color(QPalette::Text), QColor(0xd0, 0xd0, 0xd0));
    EXPECT_EQ(popup.color(QPalette::Highlight), QColor(0xff, 0x6b, 0x35));
    EXPECT_EQ(popup.color(QPalette::HighlightedText), QColor(0x02, 0x02, 0x02));
}

TEST_F(MnemonicBarTest, SymbolLinesSetTheSymbolAndOpenTheirPanel)
{
    struct Case {
        const char* line;
        const char* symbol;
        const char* dockKey;  // null: nothing opened
    };
    // The first word becomes the symbol in upper case and the second may name a panel in any case;
    // further words are ignored and an unknown second word opens nothing. A verb with too few
    // words falls back to the same rule, so "BUY 100" selects the symbol BUY and places no order.
    const Case cases[] = {
        {"nq", "NQ", nullptr},
        {"ES <CHART>", "ES", nullptr},
        {"cl dom", "CL", "domV2"},
        {"gc fp", "GC", "footprintV2"},
        {"si Footprint", "SI", "footprintV2"},
        {"ym tpo extra words", "YM", "tpoV2"},
        {"rty QUOTE", "RTY", "symbolQuote"},
        {"zb nothing", "ZB", nullptr},
        // The desk's own spellings.
        {"btc-perp", "BTC-PERP", nullptr},
        {"ETH-PERP dom", "ETH-PERP", "domV2"},
        {"brk.b", "BRK.B", nullptr},
        {"BUY 100", "BUY", nullptr},
        {"ALERT ES", "ALERT", nullptr},
        {"LAYOUT", "LAYOUT", nullptr},
        {"THEME", "THEME", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // All rows run on the same shell and the docks they open stay open, so the list of keys is
        // taken afresh for each row rather than compared with an empty one.
        const QStringList before = shell->panelState->singletonDocks.keys();
        EXPECT_TRUE(bar->interpret(QString::fromLatin1(c.line)));
        EXPECT_EQ(shell->symbolBus->symbol(), QLatin1String(c.symbol));
        if (c.dockKey)
            EXPECT_TRUE(docked(c.dockKey));
        else
            EXPECT_EQ(shell->panelState->singletonDocks.keys(), before) << "no panel opened";
    }
    // No row has made a chart canvas so far, the bracketed <CHART> included, so the canvas found
    // below comes from the line with the bare word.
    EXPECT_EQ(shell->chartCanvas, nullptr);

    // Sent with Return rather than through interpret because the echo in the status bar and the
    // emptied field are checked as well.
    run(QStringLiteral("es chart"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES"));
    ASSERT_NE(shell->chartCanvas, nullptr);
    EXPECT_EQ(shell->chartCanvas->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(statusLine(), QStringLiteral("> ES CHART"));
    EXPECT_TRUE(bar->text().isEmpty());
}

TEST_F(MnemonicBarTest, RejectedLinesFlashAndStayForCorrection)
{
    // The BUY and SELL lines have the three words of an order, so a bad quantity rejects them
    // instead of turning them into symbol lines. 99999999999 is above 2147483647, the largest
    // 32-bit int. The words nan and inf are there because Qt's number parsing accepts them as
    // doubles, so a successful parse is not enough for a threshold.
    const char* lines[] = {"ES=F", "-", "BUY 0 ES", "BUY X ES", "SELL -5 ES", "BUY 99999999999 ES", "ALERT ES 0",
                           "ALERT ES ABC", "ALERT ES nan", "ALERT ES inf", "THEME blue", "TF 3m", "TF 2h"};
    // With a last price in place, a position of 0 at the end comes from the rejection and not from
    // an order that had no price to fill at.
    givePaperLast("ES");
    shell->statusBar()->showMessage(QStringLiteral("before"));
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // Wiped before each line so that the error style of the previous line, which may still be
        // showing, cannot satisfy the check for this one.
        bar->setStyleSheet(QString());
        run(QString::fromLatin1(line));
        EXPECT_EQ(bar->text(), QLatin1String(line));
        EXPECT_TRUE(bar->styleSheet().startsWith(QLatin1String(kMnemonicErrorStyleStart)));
        EXPECT_TRUE(bar->history.isEmpty());
        EXPECT_EQ(statusLine(), QStringLiteral("before")) << "the bar itself says nothing";
    }
    EXPECT_EQ(paperPosition("ES"), 0) << "no order was placed";
    // An accepted alert opens the alerts window, so a window that is still null shows that no
    // ALERT line got through.
    EXPECT_TRUE(shell->marketDockState->alertsWindow.isNull()) << "no alert was asked for";
    // The error style goes away by itself after a while, so the test has to run the event loop
    // until the normal style is back.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return bar->styleSheet().startsWith(QLatin1String(kMnemonicNormalStyleStart)); }, kMnemonicWaitMs))
        << "the flash ends";
}

TEST_F(MnemonicBarTest, OrdersGoThroughThePaperRouteAndItsChecks)
{
    givePaperLast("ES");
    run(QStringLiteral("BUY 2 es <GO>"));
    EXPECT_EQ(paperPosition("ES"), 2);
    // The history keeps the line exactly as typed, with the lower-case es and the <GO>, while the
    // order and the echo in the status bar use upper case.
    EXPECT_EQ(bar->history.last(), QStringLiteral("BUY 2 es <GO>"));
    EXPECT_EQ(statusLine(), QStringLiteral("> BUY 2 ES <GO>"));
    EXPECT_TRUE(bar->interpret(QStringLiteral("sell 1 ES")));
    EXPECT_EQ(paperPosition("ES"), 1);
    // Calling interpret directly leaves the shell's own message in the status bar. With Return, as
    // above, the bar's echo of the line is what stands there afterwards.
    EXPECT_EQ(statusLine(), QStringLiteral("Market SELL 1 ES submitted — fills on the next tape print"));
}

TEST_F(MnemonicBarTest, AnOrderWaitsForItsInstrumentsContractDetailsThenFillsOnTheirTick)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    const QString perp = QStringLiteral("ETH-PERP");
    constexpr double kLast = 2132.5;
    testing_support::givePaperLast(*shell->ensurePaperEngine(), perp, kLast);

    // The first attempt returns false and is not queued: once the record has arrived, the line has
    // to be given again, as happens below.
    EXPECT_FALSE(bar->interpret(QStringLiteral("SELL 1 ETH-PERP")));
    EXPECT_EQ(statusLine(), QStringLiteral("waiting for ETH-PERP's contract details"));
    EXPECT_EQ(paperPosition("ETH-PERP"), 0) << "never priced on a guess";
    // Runs the event loop until the catalogue has the record. Without this wait, the second order
    // would meet the same refusal as the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !InstrumentCatalogue::instance().awaitingRecord(perp); }, 15000));
    EXPECT_EQ(backend.requestCount(QStringLiteral("/api/panels/security-master")), 1);

    QSignalSpy fills(shell->paperEngine, &PaperZorevavEngine::filled);
    EXPECT_TRUE(bar->interpret(QStringLiteral("SELL 1 ETH-PERP")));
    shell->paperEngine->flushState();
    ASSERT_EQ(fills.size(), 1);
    // The tick in the record is 0.05, so a market sell fills at 2132.5 - 0.025 = 2132.475. With
    // the default tick of 0.01 it would be 2132.495, far outside the tolerance, so the check tells
    // the two apart.
    EXPECT_NEAR(fills.first().at(3).toDouble(), kLast - 0.05 / 2, 1e-9) << "last less half of its own tick";
    EXPECT_EQ(paperPosition("ETH-PERP"), -1);
    EXPECT_EQ(backend.requestCount(QStringLiteral("/api/panels/security-master")), 1)
        << "asked once for the run";
}

TEST_F(MnemonicBarTest, ALadderOpenedOnAnUnlistedInstrumentTakesItsRecordsTickBeforeAnyBook)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    ads::CDockWidget* dock = shell->createExtraDomV2Dock(QStringLiteral("ETH-PERP"), QString(), false);
    // Guards both steps: a null dock gives a null ladder, and qobject_cast gives null when the
    // dock holds some other widget.
    auto* ladder = dock ? qobject_cast<DomV2Window*>(dock->widget()) : nullptr;
    ASSERT_NE(ladder, nullptr);
    // Checked before the event loop has run, so the answer cannot have been handled yet. The grid
    // starts at 0.01 and moves to 0.05 in place, without the ladder being opened again.
    EXPECT_DOUBLE_EQ(ladder->parts().grid.baseTick(), 0.01) << "its kind's default while the record is on its way";
    EXPECT_EQ(QString::fromUtf8(ladder->headerState().symbol), QStringLiteral("ETH-PERP"))
        << "no default is claimed while it is awaited";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ladder->parts().grid.baseTick() == 0.05; }, 15000));
    // With no book received, the new tick can only have come from the instrument's record.
    EXPECT_FALSE(ladder->parts().quote.hasBook);
    EXPECT_EQ(QString::fromUtf8(ladder->headerState().symbol), QStringLiteral("ETH-PERP"));
}

TEST_F(MnemonicBarTest, AnOrderForASymbolWithAControlByteIsRefusedBeforeTheShell)
{
    givePaperLast("ES");
    shell->statusBar()->showMessage(QStringLiteral("before"));
    // The hex escape ends at the S because S is not a hex digit. A letter from A to F in its place
    // would be read as part of the escape and change the symbol.
    const QString line = QStringLiteral("BUY 1 E\x01S");
    run(line);
    EXPECT_EQ(bar->text(), line);
    EXPECT_TRUE(bar->styleSheet().startsWith(QLatin1String(kMnemonicErrorStyleStart)));
    // Unlike the malformed lines, which leave the status bar alone, this refusal replaces the
    // message set above with its own reason.
    EXPECT_EQ(statusLine(), QStringLiteral("control character in symbol"));
    EXPECT_EQ(paperPosition("E\x01S"), 0);
    EXPECT_TRUE(bar->history.isEmpty());
}

TEST_F(MnemonicBarTest, RefusedOrdersStayInTheFieldWithTheShellsReason)
{
    struct Case {
        const char* name;
        // Runs after the new shell has been built and given a last price, so it may change
        // settings or the shell's state, but it must not keep the reference beyond the case.
        std::function<void(MainShellWindow&)> arrange;
        const char* line;
        const char* status;
        const char* toast;  // null: none
    };
    const Case cases[] = {
        {"over the order cap",
         [](MainShellWindow&) { testing_support::TestSettings().setValue(QStringLiteral("risk/max_order_qty"), 5); }, "BUY 6 ES",
         "Order of 6 refused — max order size is 5 (Settings → Risk).",
         "RISK CAP — Order of 6 refused — max order size is 5 (Settings → Risk)."},
        {"daily loss lockout", [](MainShellWindow& s) { s.engageRiskLockout(-600.0, 500.0, false); }, "SELL 1 ES",
         "Market order refused — daily loss limit hit. Exits, cancels and F2 flatten stay available; trading unlocks "
         "at the 18:00-ET session.",
         "RISK LOCKED — Market order refused — daily loss limit hit. Exits, cancels and F2 flatten stay available; "
         "trading unlocks at the 18:00-ET session."},
        {"a live broker is online",
         [](MainShellWindow& s) {
             // The session is built from a default configuration and its signal is emitted by
             // hand, which puts the shell in the online state without any connection being made.
             s.setupFixSession(FixSessionConfig{}, false);
             emit s.fixSession->stateChanged(FixSession::Online);
         },
         "BUY 1 ES", "Live broker online — market BUY 1 ES NOT sent: route it from Order Entry or the DOM ladder",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old shell is destroyed before the settings are cleared and the new one is built, so
        // the two never exist together and the new one starts from empty settings. From here until
        // the bar is fetched again, the bar pointer dangles.
        shell.reset();
        testing_support::TestSettings().clear();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        bar = shell->stripState->mnemonicBar;
        // A new main window takes the toasts over; the recorder goes back in after it.
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
        givePaperLast("ES");
        c.arrange(*shell);
        // Cleared after the arrangement, so a toast raised while setting up the case is not
        // counted as the answer to the order.
        toasts.clear();

        run(QString::fromLatin1(c.line));

        EXPECT_EQ(paperPosition("ES"), 0);
        EXPECT_EQ(bar->text(), QLatin1String(c.line));
        EXPECT_TRUE(bar->styleSheet().startsWith(QLatin1String(kMnemonicErrorStyleStart)));
        EXPECT_TRUE(bar->history.isEmpty());
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.status));
        // The status bar carries the bare reason, and a toast, where there is one, repeats it
        // behind a title. The case with the live broker must raise none.
        EXPECT_EQ(toasts, c.toast ? QStringList{QString::fromUtf8(c.toast)} : QStringList{});
    }
}

TEST_F(MnemonicBarTest, AlertLayoutThemeTimeframeAndCommandVerbs)
{
    EXPECT_TRUE(bar->interpret(QStringLiteral("alert es 5850")));
    ASSERT_NE(shell->marketDockState->alertsWindow, nullptr) << "the alerts panel opens for the alert";
    AlertsModel* alerts = shell->marketDockState->alertsWindow->model();
    ASSERT_EQ(alerts->rowCount(), 1);
    EXPECT_EQ(alerts->entryAt(0)->symbol, QStringLiteral("ES"));
    // The line names no comparison, and the entry then gets Above, which the status bar shows as
    // >= with the price at two decimals.
    EXPECT_EQ(alerts->entryAt(0)->op, AlertEntry::Above);
    EXPECT_DOUBLE_EQ(alerts->entryAt(0)->threshold, 5850.0);
    EXPECT_EQ(statusLine(), QStringLiteral("Alert armed: ES >= 5850.00"));

    // The preset is found whatever the case of the name. The saved layout below also shows that
    // everything after the verb is taken as one name, spaces included.
    EXPECT_TRUE(bar->interpret(QStringLiteral("LAYOUT research")));
    EXPECT_EQ(statusLine(), QStringLiteral("Applied \"Research\" preset"));
    shell->saveLayoutAs(QStringLiteral("My Duza 2"));
    EXPECT_TRUE(bar->interpret(QStringLiteral("layout My Duza 2")));
    EXPECT_EQ(statusLine(), QStringLiteral("Layout \"My Duza 2\" loaded"));
    shell->statusBar()->showMessage(QStringLiteral("before"));
    EXPECT_TRUE(bar->interpret(QStringLiteral("LAYOUT No Such Duza"))) << "accepted though nothing is loaded";
    EXPECT_EQ(statusLine(), QStringLiteral("before"));

    EXPECT_TRUE(bar->interpret(QStringLiteral("TF 1D")));
    EXPECT_EQ(shell->timeframeBus->timeframe(), QStringLiteral("1D"));
    // The unit is matched in any case but stored in the bus's own spelling, so 15M becomes 15m
    // while 1D keeps its capital.
    EXPECT_TRUE(bar->interpret(QStringLiteral("tf 15M")));
    EXPECT_EQ(shell->timeframeBus->timeframe(), QStringLiteral("15m"));

    // The switch to light proves something only if the theme is not light already, so the test
    // stops here otherwise.
    ASSERT_FALSE(isLightTheme());
    EXPECT_TRUE(bar->interpret(QStringLiteral("THEME LIGHT")));
    EXPECT_TRUE(isLightTheme());
    EXPECT_EQ(testing_support::themeChoiceStore()->value(QStringLiteral("ui/theme")).toString(), QStringLiteral("light"));
    // This bar has the same shell but is not the one in the shell's toolbar. Its THEME line is
    // refused and leaves the light theme in place.
    MnemonicBar loose(shell.get(), nullptr);
    EXPECT_FALSE(loose.interpret(QStringLiteral("THEME dark"))) << "only the main window's bar switches the theme";
    EXPECT_TRUE(isLightTheme());
    EXPECT_TRUE(bar->interpret(QStringLiteral("theme dark")));
    EXPECT_FALSE(isLightTheme());

    // Registered here so that the code has a command to run. A single word that is a known code
    // then runs its command instead of selecting a symbol, which is why the symbol is saved first
    // and compared afterwards.
    shell->registerCommands();
    QSignalSpy executed(CommandRegistry::instance(), &CommandRegistry::commandExecuted);
    const QString symbol = shell->symbolBus->symbol();
    EXPECT_TRUE(bar->interpret(QStringLiteral("news")));
    EXPECT_EQ(executed.size(), 1);
    EXPECT_EQ(executed.value(0).value(0).toString(), QStringLiteral("view.panel.news"));
    EXPECT_EQ(shell->symbolBus->symbol(), symbol) << "a code is not a symbol";
    EXPECT_TRUE(bar->interpret(QStringLiteral("news today"))) << "two words are a symbol line";
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NEWS"));

    wireCommandsAndDeck(shell.get());
    ASSERT_NE(shell->menuState->commandPalette, nullptr);
    for (const char* line : {"?", "help me"}) {
        SCOPED_TRACE(line);
        // Hidden before each line, so a visible palette is the work of that line and not left over
        // from the one before.
        shell->menuState->commandPalette->hide();
        EXPECT_TRUE(bar->interpret(QLatin1String(line)));
        EXPECT_TRUE(shell->menuState->commandPalette->isVisible());
    }
}

TEST_F(MnemonicBarTest, TheTimeframeVerbNeedsTheBus)
{
    MainShellWindow* main = shell.get();
    // The pointer is kept so that it can be put back before the shell is torn down. The checks in
    // between are EXPECT and not ASSERT, because an early return would leave the shell without its
    // bus.
    TimeframeBus* bus = main->timeframeBus;
    main->timeframeBus = nullptr;
    EXPECT_TRUE(bar->interpret(QStringLiteral("TF 5m"))) << "without the bus the line is a symbol line";
    EXPECT_EQ(main->symbolBus->symbol(), QStringLiteral("TF"));
    main->timeframeBus = bus;
}

TEST_F(MnemonicBarTest, HistoryKeepsAcceptedLinesAndWalksWithUpAndDown)
{
    for (const char* line : {"nq", "es", "es", "ym"})
        run(QString::fromLatin1(line));
    run(QStringLiteral("ES=F"));
    // The rejected line stays in the field, so it is cleared by hand; the walk below starts from
    // an empty field and index -1.
    bar->clear();
    ASSERT_EQ(bar->history, (QStringList{"nq", "es", "ym"})) << "a repeat and a rejected line are not kept";

    struct Step {
        Qt::Key key;
        const char* text;
        bool selected;
        int index;
    };
    // With nq, es and ym at 0, 1 and 2, the first Up goes from -1 to the newest, 2, and further
    // presses stop at 0. Down past 2 empties the field and returns to -1. Up selects the whole
    // line, so typing replaces it, while Down leaves it unselected.
    const Step steps[] = {
        {Qt::Key_Down, "", false, -1},   {Qt::Key_Up, "ym", true, 2},     {Qt::Key_Up, "es", true, 1},
        {Qt::Key_Up, "nq", true, 0},     {Qt::Key_Up, "nq", true, 0},     {Qt::Key_Down, "es", false, 1},
        {Qt::Key_Down, "ym", false, 2},  {Qt::Key_Down, "", false, -1},   {Qt::Key_Down, "", false, -1},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        QTest::keyClick(bar, step.key);
        EXPECT_EQ(bar->text(), QLatin1String(step.text));
        EXPECT_EQ(bar->selectedText(), step.selected ? QLatin1String(step.text) : QLatin1String(""));
        EXPECT_EQ(bar->historyIndex, step.index);
    }

    // Recalls ym and runs it again. As it equals the last entry it is not added, and running a
    // line also ends the walk by setting the index back to -1.
    QTest::keyClick(bar, Qt::Key_Up);
    run(bar->text());
    EXPECT_EQ(bar->history.size(), 3) << "the newest line run again is kept once";
    EXPECT_EQ(bar->historyIndex, -1);

    // These lines follow the three already kept, making 54 in all. The oldest are dropped first:
    // nq, es, ym and s0 go, which leaves the 50 from s1 to s50.
    for (int i = 0; i < 51; ++i)
        run(QStringLiteral("s%1").arg(i));
    EXPECT_EQ(bar->history.size(), MnemonicBar::kMaxHistory);
    EXPECT_EQ(bar->history.first(), QStringLiteral("s1"));
    EXPECT_EQ(bar->history.last(), QStringLiteral("s50"));
}

TEST_F(MnemonicBarTest, GreyCompletionOfAPartlyTypedFunctionWord)
{
    struct Case {
        const char* text;
        const char* suffix;
    };
    // A completion needs exactly a valid symbol and the beginning of a function word. A trailing
    // space, a third word, a complete word such as FP, or a symbol with a dollar sign gives none.
    // The suffix is in capitals whatever the case typed, and a lone F leads to FOOTPRINT, not FP.
    const Case cases[] = {
        {"ES C", "HART"}, {"es foo", "TPRINT"}, {"aapl ch", "ART"}, {"ES D", "OM"},   {"ES T", "PO"},
        {"ES Q", "UOTE"}, {"ES F", "OOTPRINT"}, {"ES CHART", ""},   {"ES FP", ""},    {"ES C ", ""},
        {"ES X", ""},     {"ES", ""},           {"", ""},           {"E$ C", ""},     {"ES C D", ""},
        {"BTC-PERP C", "HART"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bar->completionSuffix(QString::fromLatin1(c.text)), QLatin1String(c.suffix));
        bar->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(bar->ghostSuffix, QLatin1String(c.suffix));
    }

    // Accepting appends the suffix and leaves the typed letters alone, hence the mixed case of "es
    // cHART". Function words are matched in any case, so such a line still runs, as the DOM line
    // below shows.
    bar->setText(QStringLiteral("es c"));
    QTest::keyClick(bar, Qt::Key_Tab);
    EXPECT_EQ(bar->text(), QStringLiteral("es cHART"));
    EXPECT_TRUE(bar->ghostSuffix.isEmpty());

    bar->setText(QStringLiteral("es d"));
    bar->setCursorPosition(1);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->text(), QStringLiteral("es d")) << "Right away from the end only moves the cursor";
    // Position 4 is the end of "es d", the only place where Right accepts the completion.
    bar->setCursorPosition(4);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->text(), QStringLiteral("es dOM"));
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_TRUE(docked("domV2"));
}

TEST_F(MnemonicBarTest, TheGreyCompletionIsPaintedAfterTheCursorWhileFocused)
{
    // Without a parent this bar is a window of its own, so it can be activated, focused and
    // grabbed without showing the shell.
    MnemonicBar standalone(shell.get(), nullptr);
    standalone.resize(400, 30);
    standalone.show();
    QApplication::setActiveWindow(&standalone);
    standalone.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return standalone.hasFocus(); }, kMnemonicWaitMs));
    // Grey pixels left of the clear button, which has its own grey.
    const auto greyPixels = [&standalone] {
        const QImage image = standalone.grab().toImage();
        int grey = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width() - 40; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Each comparison yields a bool that counts as 0 or 1. A pixel counts when red,
                // green and blue are all within 20 of 112, 119 and 128, which leaves room for the
                // blended edges of the letters.
                grey += std::abs(c.red() - 112) < 20 && std::abs(c.green() - 119) < 20 && std::abs(c.blue() - 128) < 20;
            }
        }
        return grey;
    };
    standalone.setText(QStringLiteral("es c"));
    ASSERT_EQ(standalone.ghostSuffix, QStringLiteral("HART"));
    const int withGhost = greyPixels();
    // A text of the same length with no completion gives the baseline, so grey that comes from the
    // edges of the typed letters or the frame is not taken for the completion.
    standalone.setText(QStringLiteral("es x"));
    ASSERT_TRUE(standalone.ghostSuffix.isEmpty());
    const int without = greyPixels();
    EXPECT_GT(withGhost, without + 10) << "HART is drawn in grey after the text";
    standalone.setText(QStringLiteral("es c"));
    standalone.clearFocus();
    EXPECT_EQ(greyPixels(), without) << "only while the bar has the focus";
}

TEST_F(MnemonicBarTest, SearchQueryLeavesVerbsAndPartialFunctionWordsOut)
{
    struct Case {
        const char* text;
        const char* query;
    };
    // Spaces are trimmed and runs of them reduced to one. A last word that begins or completes a
    // function word is left out, but only after a symbol: "aapl ch" searches for aapl, while "ch"
    // alone is searched as it stands. A line that starts with a verb gives an empty query.
    const Case cases[] = {
        {"apple", "apple"},     {"  apple  inc ", "apple inc"}, {"aapl ch", "aapl"}, {"aapl c", "aapl"},
        {"aapl fo", "aapl"},    {"aapl fp", "aapl"},            {"es chart", "es"},  {"buy 1", ""},
        {"SELL 2 ES", ""},      {"alert es", ""},               {"layout x", ""},    {"theme", ""},
        {"tf 5m", ""},          {"help me", ""},                {"", ""},            {"ch", "ch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bar->searchQuery(QString::fromLatin1(c.text)), QLatin1String(c.query));
    }
    // On the way to the full line the text is "bu", which is long enough for a search, so the
    // timer must also be stopped once the text turns into a verb line.
    QTest::keyClicks(bar, QStringLiteral("buy 1"));
    EXPECT_FALSE(bar->debounceTimer->isActive()) << "verb lines are never searched";
    bar->clear();
    QTest::keyClicks(bar, QStringLiteral("a"));
    EXPECT_FALSE(bar->debounceTimer->isActive()) << "one character is too short";
    QTest::keyClicks(bar, QStringLiteral("a"));
    EXPECT_TRUE(bar->debounceTimer->isActive());
    EXPECT_EQ(bar->pendingQuery, QStringLiteral("aa"));
    QTest::keyClick(bar, Qt::Key_Backspace);
    EXPECT_FALSE(bar->debounceTimer->isActive()) << "back under two characters nothing goes out";
}

class MnemonicBarSearchTest : public MnemonicBarTest, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        MnemonicBarTest::SetUp();
        ASSERT_TRUE(startStandin());
        shell->show();
        // The suggestion popup is tested for visibility, so the shell has to be really on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    void TearDown() override
    {
        MnemonicBarTest::TearDown();
        stopStandin();
    }

    QList<standin::HttpRequest> searches()
    {
        return requestsTo(QStringLiteral("/api/panels/symbol-search"));
    }
    // Read from the model and not from the popup, so the rows can be checked while the popup is
    // hidden too.
    QStringList rows() const { return bar->suggestionModel->stringList(); }
    QAbstractItemView* popup() const { return bar->completer->popup(); }
};

TEST_F(MnemonicBarSearchTest, TypingAsksTheBackendAndShowsItsRows)
{
    QTest::keyClicks(bar, QStringLiteral("apple"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return popup()->isVisible(); }, kMnemonicWaitMs));
    // The search goes out when the 150 ms delay runs out, not with each key, so the shorter
    // beginnings of the word never reach the backend.
    ASSERT_EQ(searches().size(), 1) << "one request for the burst of typing";
    EXPECT_EQ(searches().last().queryItem(QStringLiteral("q")), QStringLiteral("apple"));
    EXPECT_EQ(searches().last().queryItem(QStringLiteral("limit")), QStringLiteral("12"));
    ASSERT_FALSE(rows().isEmpty());
    EXPECT_EQ(rows().first(), QStringLiteral("AAPL  —  Apple Inc"));

    // The partly typed function word is not part of the name searched for.
    bar->clear();
    QTest::keyClicks(bar, QStringLiteral("aapl ch"));
    EXPECT_EQ(bar->ghostSuffix, QStringLiteral("ART"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return searches().size() == 2; }, kMnemonicWaitMs));
    EXPECT_EQ(searches().last().queryItem(QStringLiteral("q")), QStringLiteral("aapl"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return popup()->isVisible(); }, kMnemonicWaitMs));
    EXPECT_TRUE(rows().value(0).startsWith(QStringLiteral("AAPL  —")));

    // Return with a current row picks it and runs nothing.
    popup()->setCurrentIndex(popup()->model()->index(0, 0));
    const QString symbol = shell->symbolBus->symbol();
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_EQ(bar->text(), QStringLiteral("AAPL ch"));
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_TRUE(bar->history.isEmpty());
    EXPECT_EQ(shell->symbolBus->symbol(), symbol);
}

TEST_F(MnemonicBarSearchTest, EscapeHidesThePopupAndAnEmptyAnswerClosesIt)
{
    bar->setText(QStringLiteral("apple"));
    // The answer is handed over directly, with no request behind it. Its query "Apple " still
    // belongs to the field's "apple", because case and outer spaces do not count in the
    // comparison.
    bar->onSearchAnswer(R"({"query":"Apple ","rows":[{"ticker":"AAPL","name":"Apple Inc."}]})");
    ASSERT_TRUE(popup()->isVisible());
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_FALSE(popup()->isVisible());

    bar->onSearchAnswer(R"({"query":"apple","rows":[{"ticker":"AAPL","name":""}]})");
    ASSERT_TRUE(popup()->isVisible());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("AAPL")}) << "without a name the ticker alone";
    bar->onSearchAnswer(R"({"query":"apple","rows":[]})");
    EXPECT_FALSE(popup()->isVisible());
}

TEST_F(MnemonicBarSearchTest, AnswersForAnotherTextOrMalformedAreDropped)
{
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"an older query", R"({"query":"appl","rows":[{"ticker":"ZZZQ","name":"Z"}]})"},
        {"not JSON", "<html>"},
        {"an array", R"([{"ticker":"ZZZQ"}])"},
        {"no query", R"({"rows":[{"ticker":"ZZZQ"}]})"},
    };
    bar->setText(QStringLiteral("apple"));
    // A marker row tells a dropped answer from one that was taken as empty: the latter would have
    // removed it.
    bar->suggestionModel->setStringList({QStringLiteral("KEPT")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->onSearchAnswer(QByteArray(c.body));
        EXPECT_EQ(rows(), QStringList{QStringLiteral("KEPT")});
    }
    bar->onSearchAnswer(R"({"query":"apple","rows":[{"ticker":"","name":"blank"},{"ticker":"A\u0001B","name":"ctl"},)"
                        R"({"ticker":"AAPL","name":"Apple Inc."},7]})");
    EXPECT_EQ(rows(), QStringList{QStringLiteral("AAPL  —  Apple Inc.")})
        << "blank tickers, control characters and non-objects are skipped";
}

TEST_F(MnemonicBarTest, PickingASuggestionPutsItsTickerBeforeWhatFollowsTheName)
{
    struct Case {
        const char* field;
        const char* row;
        const char* result;
    };
    // The ticker is the part of the row before the dash, trimmed, and it replaces the typed name.
    // A partly typed function word is kept after it; otherwise a space follows, ready for one. A
    // row with no ticker leaves the field as it was.
    const Case cases[] = {
        {"apple", "AAPL  —  Apple Inc.", "AAPL "},
        {"appl ch", "AAPL  —  Apple Inc.", "AAPL ch"},
        {"  appl  ", "AAPL", "AAPL "},
        {"es", "  ESZ5  —  E-mini", "ESZ5 "},
        {"apple", "  —  no ticker", "apple"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        bar->setText(QString::fromUtf8(c.field));
        bar->onSuggestionPicked(QString::fromUtf8(c.row));
        EXPECT_EQ(bar->text(), QString::fromUtf8(c.result));
        // The row without a ticker changes nothing, so the rule that the cursor ends up after the
        // text is checked only where a pick took place.
        if (QLatin1String(c.result) != QLatin1String(c.field)) {
            EXPECT_EQ(bar->cursorPosition(), bar->text().size());
        }
    }
    EXPECT_TRUE(bar->history.isEmpty()) << "a pick runs no line";
}

} // namespace
} // namespace veltrane
