/*
 * Runs the shell's built-in commands by id through the command registry and checks what they
 * change in panels, docks, clipboard, settings and toasts. Tests call registerFresh() before they
 * look up or run a command; passing true adds the developer panels' commands. The early tests look
 * at the registered table itself, that is counts, shared keys and titles, and the later ones at
 * effects. Panel commands act on the panel whose dock has focus, so focusedInDock() sets that up.
 * The toast manager, trade store and clipboard outlive a test, so tests that put a recorder or
 * trades there take them out again.
 */
#include "alerts/AddAlertDialog.h"
#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/JournalArchive.h"
#include "journal/JournalWindow.h"
#include "journal/TradeStore.h"
#include "journal/TradeGalleryWindow.h"
#include "panels/framework/TerminalPolish.h"
#include "profiles/TimeSalesModel.h"
#include "profiles/TimeSalesWindow.h"
#include "profiles/TpoV2Window.h"
#include "shell/CommandRegistry.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPromptState.h"
#include "ui/ToastManager.h"

#include "LogTestSupport.h"
#include "RegisteredCommandsFixture.h"
#include "services/SettingsBehind.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace veltrane {
namespace {

using BuiltinCommandsTest = testing_support::RegisteredCommandsFixture;
using testing_support::capturedWarnings;

// The gap between withShortcut and distinctShortcuts is the number of extra holders of shared
// keys.
struct RegistrationCounts {
    qsizetype commands = 0;
    qsizetype withShortcut = 0;
    qsizetype distinctShortcuts = 0;
};

RegistrationCounts countRegistered()
{
    RegistrationCounts counts;
    QSet<QString> keys;
    for (const Command& command : CommandRegistry::instance()->commands()) {
        ++counts.commands;
        if (command.shortcut.isEmpty())
            continue;
        ++counts.withShortcut;
        // Keys are compared as the text the command was registered with, so two spellings of one
        // key count as two.
        keys.insert(command.shortcut);
    }
    counts.distinctShortcuts = keys.size();
    return counts;
}

TEST_F(BuiltinCommandsTest, OrdinaryRunRegistersTwoHundredTwelveAndWarnsOnlyAboutTheBacktestCode)
{
    registerFresh();

    const RegistrationCounts counts = countRegistered();
    EXPECT_EQ(counts.commands, 212);
    EXPECT_EQ(counts.withShortcut, 86);
    // 86 commands with a key but 82 different keys leave 4 extra holders: G has three owners, C
    // and V two each, and 2 + 1 + 1 = 4. A new command on a key already taken raises the count
    // above but not this one.
    EXPECT_EQ(counts.distinctShortcuts, 82);
    // The typed code BT has no command in an ordinary run. The developer run in the next test
    // registers one, and its warning list is empty.
    EXPECT_EQ(capturedWarnings(), QStringList{QStringLiteral("[mnemonics] 1 typed code(s) dispatch nowhere: BT")});
    EXPECT_FALSE(registry()->execute(QStringLiteral("view.panel.kitchenSink")));
}

TEST_F(BuiltinCommandsTest, WithTheDeveloperPanelsEveryCodeHasItsCommand)
{
    registerFresh(true);

    const RegistrationCounts counts = countRegistered();
    // Three more than in an ordinary run, and two of those three carry a key (88 against 86).
    EXPECT_EQ(counts.commands, 215);
    EXPECT_EQ(counts.withShortcut, 88);
    EXPECT_TRUE(capturedWarnings().isEmpty()) << capturedWarnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(BuiltinCommandsTest, SharedKeysGoFirstToTheSortedOwner)
{
    registerFresh();
    struct Case {
        const char* key;
        // Ids ascend within a row, as panel.dom, panel.footprint, panel.tpo do for G. The lists
        // are compared whole, so a further owner fails the test too; for Shift+Backspace that
        // keeps the cancel-all key with a single command.
        QStringList owners;  // in listing order
    };
    const Case cases[] = {
        {"G",
         {QStringLiteral("panel.dom.toggleGex"), QStringLiteral("panel.footprint.toggleGex"),
          QStringLiteral("panel.tpo.toggleGex")}},
        {"C", {QStringLiteral("panel.tpo.compositeMore"), QStringLiteral("panel.timesales.clear")}},
        {"V", {QStringLiteral("panel.dom.toggleVolumeBuckets"), QStringLiteral("panel.gamma.cycleView")}},
        {"Shift+Backspace", {QStringLiteral("trade.dom.cancelAll")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QStringList owners;
        for (const Command& command : registry()->commands()) {
            if (command.shortcut == QLatin1String(c.key))
                owners << command.id;
        }
        EXPECT_EQ(owners, c.owners);
    }
}

// A window-wide key of the shell (the theme's) that a command also held would go to the command.
TEST_F(BuiltinCommandsTest, NoCommandHoldsAWindowShortcutsKey)
{
    // Registers the developer panels as well, so that their keys are compared too.
    registerFresh(true);
    const QList<QShortcut*> shortcuts = shell->findChildren<QShortcut*>();
    // Without this an empty list would skip the loop and the test would pass having compared
    // nothing.
    ASSERT_FALSE(shortcuts.isEmpty());
    for (const QShortcut* shortcut : shortcuts) {
        // Both sides go through QKeySequence and PortableText, so different spellings of one key
        // still compare equal.
        const std::string key = shortcut->key().toString(QKeySequence::PortableText).toStdString();
        for (const Command& command : registry()->commands())
            EXPECT_NE(QKeySequence(command.shortcut).toString(QKeySequence::PortableText).toStdString(), key)
                << command.id.toStdString();
    }
}

// The recorder always runs, so a held film-note key takes the press before any command.
TEST_F(BuiltinCommandsTest, TheDefaultFilmNoteKeyIsNoCommandsKey)
{
    // A stored key would be loaded in place of the default, so the setting has to go before
    // loadVoicePreferences() reads it.
    testing_support::TestSettings().remove(QStringLiteral("gamefilm/note_push_to_talk_key"));
    registerFresh(true);
    shell->loadVoicePreferences();
    const QKeySequence filmNote(QKeyCombination(shell->filmNoteModifiers, Qt::Key(shell->filmNoteKey)));
    // Commands without a shortcut give an empty sequence, so an unset film-note key would equal
    // theirs and fail the loop for the wrong reason.
    ASSERT_FALSE(filmNote.isEmpty());
    for (const Command& command : registry()->commands())
        EXPECT_NE(QKeySequence(command.shortcut, QKeySequence::PortableText), filmNote) << command.id.toStdString();
}

TEST_F(BuiltinCommandsTest, CommandsCarryTheirTitlesCategoriesAndKeys)
{
    registerFresh();
    // Each row is id, title, category and key; an empty key means the command is registered
    // without a shortcut.
    expectCommands({
        {"app.commandLine", "Focus: Command Line (mnemonic bar)", "App", "Ctrl+L"},
        {"nav.symbolSwitcher", "Navigate: Go to Symbol…", "Navigation", "Ctrl+K"},
        {"journal.dayCard", "Journal: Day Card → clipboard (today)", "Journal", "Ctrl+Shift+D"},
        {"chart.levels.tool.text", "Draw: Text Note", "Chart", ""},
        {"chart.copySnapshot", "Chart: Copy Snapshot to Clipboard", "Chart", "F8"},
        {"panel.tpo.compositeFewer", "TPO: Fewer composite sessions", "Panel", "Shift+C"},
        {"trade.dom.qtyPreset4", "Trade: Qty preset 4 — 5 lots (focused ladder)", "Trade", "4"},
        {"trade.flattenAll", "Trade: FLATTEN ALL positions (emergency close)", "Trade", "F2"},
    });
}

TEST_F(BuiltinCommandsTest, LadderTradingWithoutAFocusedLadderOnlyWarns)
{
    registerFresh();
    QStringList toasts;
    // Only warnings are kept, so toasts of other levels do not disturb the comparison. The
    // recorder holds a reference to the local list and must be removed before the test returns.
    ToastManager::instance().setRecorder([&toasts](int level, const QString& text) {
        if (level == ToastManager::Warning)
            toasts << text;
    });

    // execute() returns true although no order is sent: the result says that the command was found
    // and run, not that it had an effect.
    EXPECT_TRUE(registry()->execute(QStringLiteral("trade.dom.buyBid")));
    EXPECT_TRUE(registry()->execute(QStringLiteral("trade.dom.qtyPreset3")));
    ToastManager::instance().setRecorder({});

    // recordText() joins title and message in the form the recorder receives, so the expected text
    // follows any change to that form.
    const QString warning =
        ToastManager::recordText(QStringLiteral("Trade"),
                                 QStringLiteral("Keyboard trading acts on the FOCUSED DOM ladder — click a ladder first."));
    // Two commands give two equal warnings; a repeat is not swallowed.
    EXPECT_EQ(toasts, (QStringList{warning, warning}));
}

TEST_F(BuiltinCommandsTest, JournalCommandsOpenTheirPanelBeforeAskingIt)
{
    registerFresh();
    // A desktop run with a trade closed today: the day card lands on the clipboard.
    testing_support::ScopedEnv platform("QT_QPA_PLATFORM", std::nullopt);
    TradeStore& store = TradeStore::instance();
    // The store is shared by the whole process, so trades left by others are cleared before this
    // one is added, and this one is cleared once the card has been checked.
    store.clearTradesForTests();
    JournalTrade today;
    today.id = 1;
    today.account = QStringLiteral("LIVE");
    today.symbol = QStringLiteral("ES");
    today.direction = 1;
    // Closing at the current time is what puts the trade on today's card; it opens one second
    // (1000 ms) earlier.
    today.closeMs = QDateTime::currentMSecsSinceEpoch();
    today.openMs = today.closeMs - 1000;
    today.netPnl = 25;
    store.storeTrade(today);
    // Emptied first, so an image found afterwards can only have come from the command.
    QGuiApplication::clipboard()->clear();

    ASSERT_TRUE(registry()->execute(QStringLiteral("journal.dayCard")));
    // Nothing in this test opened the journal before, so the window must have been made by the
    // command itself.
    ASSERT_TRUE(shell->panelState->journalWindow);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(880, 660));
    store.clearTradesForTests();

    // A closed gallery dock opens again and the same gallery asks for the image.
    shell->onAddTradeGalleryPanel();
    // Held as a QPointer so that a gallery deleted and made anew by the command would not pass for
    // the same one.
    const QPointer<TradeGalleryWindow> gallery = shell->panelState->tradeGalleryWindow;
    ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QStringLiteral("tradeGallery"));
    ASSERT_TRUE(gallery && dock);
    // Both hooks add to this one counter, so a final value of 1 means a single prompt in all,
    // counting messages as well as file requests.
    int asked = 0;
    gallery->tellUser = [&asked](QWidget*, const QString&, const QString&) { ++asked; };
    // The empty path is the answer of a user who cancels the file dialog, so nothing is attached.
    gallery->pickCaptureFile = [&asked](QWidget*) {
        ++asked;
        return QString();
    };
    dock->closeDockWidget();
    ASSERT_TRUE(dock->isClosed());

    ASSERT_TRUE(registry()->execute(QStringLiteral("journal.gallery.attach")));
    EXPECT_EQ(shell->panelState->tradeGalleryWindow, gallery);
    EXPECT_FALSE(dock->isClosed());
    EXPECT_EQ(asked, 1);
}

TEST_F(BuiltinCommandsTest, ExportArchiveWritesAProvedArchiveWhereTheUserSaidAndSaysSo)
{
    registerFresh();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.zip"));
    // Answers only a request to save; a command that asked for a file to open would get an empty
    // path and write no archive here.
    shell->promptState->chooseActionFilePath = [&path](bool save, const QString&, const QString&, const QString&) {
        return save ? path : QString();
    };
    QStringList toasts;
    // Takes toasts of every level, so a failure message also ends the wait below and then shows up
    // in the comparison.
    ToastManager::instance().setRecorder([&toasts](int, const QString& text) { toasts << text; });

    ASSERT_TRUE(registry()->execute(QStringLiteral("journal.archive.export")));
    // The report may come after the command has returned. qWaitFor runs the event loop until a
    // toast arrives and gives up after 30000 ms.
    const bool reported = QTest::qWaitFor([&toasts] { return !toasts.isEmpty(); }, 30000);
    // Removed before the fatal check, because a failing ASSERT returns at once and would leave the
    // manager with a reference to a dead list.
    ToastManager::instance().setRecorder({});
    ASSERT_TRUE(reported);
    EXPECT_EQ(toasts, QStringList{ToastManager::recordText(QStringLiteral("Journal archive"),
                                                           QStringLiteral("Written and verified: book.zip"))});
    // Reads the file back instead of relying on the toast alone, which names the file without its
    // folder.
    EXPECT_TRUE(verifyJournalArchive(path).ok);
}

TEST_F(BuiltinCommandsTest, NewAlertMakesTheAlertsDockOnlyWhenThereIsNone)
{
    registerFresh();

    ASSERT_TRUE(registry()->execute(QStringLiteral("alerts.new")));
    // value() gives null for a missing key, so the ASSERT below also covers a dock that was never
    // entered.
    const QPointer<ads::CDockWidget> dock = shell->panelState->singletonDocks.value(QStringLiteral("alerts"));
    ASSERT_TRUE(dock);
    EXPECT_FALSE(dock->isClosed());

    // The entry form opens from the event loop, after the command returned, without a
    // nested loop of its own.
    int formsOpened = 0;
    // Counts the entry forms now on screen and rejects them, so that none stays open for the next
    // step. The visibility check keeps a form rejected earlier but still a child of the shell from
    // being counted twice.
    const auto cancelTheForm = [this, &formsOpened] {
        for (auto* form : shell->findChildren<AddAlertDialog*>()) {
            if (form->isVisible()) {
                ++formsOpened;
                form->reject();
            }
        }
    };
    // Must come before the queued calls are delivered: a count of 0 here shows that the command
    // returned without opening the form itself.
    cancelTheForm();
    EXPECT_EQ(formsOpened, 0);
    testing_support::deliverQueuedCalls();
    cancelTheForm();
    EXPECT_EQ(formsOpened, 1);

    dock->closeDockWidget();
    ASSERT_TRUE(registry()->execute(QStringLiteral("alerts.new")));
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("alerts")), dock);
    // An existing dock is left as it is, even closed, while the form still opens and brings the
    // count to 2. The gallery command differs here: it opens its closed dock again.
    EXPECT_TRUE(dock->isClosed());
    testing_support::deliverQueuedCalls();
    cancelTheForm();
    EXPECT_EQ(formsOpened, 2);
}

// The panel in a dock the manager has focused; the dock manager owns it.
template <typename Panel>
Panel* focusedInDock(MainShellWindow& shell, Panel* panel)
{
    auto* dock = new ads::CDockWidget(QStringLiteral("probe"));
    dock->setWidget(panel);
    // The dock has to be part of the manager's layout before it can be given the focus that panel
    // commands go by.
    shell.dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    shell.dockManager->setDockWidgetFocused(dock);
    return panel;
}

TEST_F(BuiltinCommandsTest, FocusedPanelCommandsActOnlyOnTheirKindAndTwiceRestore)
{
    registerFresh();
    auto* ladder = focusedInDock(*shell, new DomV2Window(nullptr));
    const struct {
        const char* id;
        // Reads the switch afresh on each call, so one table serves the state before, after the
        // first run and after the second.
        std::function<bool()> state;
    } flips[] = {
        {"panel.dom.toggleGex", [&] { return ladder->parts().switches.gex; }},
        {"panel.dom.toggleFootprint", [&] { return ladder->parts().switches.footprint; }},
        {"panel.dom.toggleVolumeBuckets", [&] { return ladder->parts().switches.volumeBuckets; }},
        {"panel.dom.toggleTapeStrip", [&] { return ladder->parts().switches.tapeStrip; }},
        {"panel.dom.toggleDepthProfile", [&] { return ladder->parts().switches.depthProfile; }},
    };
    for (const auto& c : flips) {
        SCOPED_TRACE(c.id);
        // Compared with the state found, not with a fixed value, so the test does not depend on
        // which switches start on.
        const bool before = c.state();
        ASSERT_TRUE(registry()->execute(QLatin1String(c.id)));
        EXPECT_NE(c.state(), before);
        ASSERT_TRUE(registry()->execute(QLatin1String(c.id)));
        EXPECT_EQ(c.state(), before);
    }

    // A TPO command while the ladder has focus changes nothing.
    auto* tpo = new TpoV2Window(nullptr);
    // The ladder still holds the focus and the new TPO panel is in no dock yet, so the command
    // runs and returns true but the mode stays 0.
    ASSERT_TRUE(registry()->execute(QStringLiteral("panel.tpo.cycleRenderMode")));
    EXPECT_EQ(tpo->renderMode(), 0);
    focusedInDock(*shell, tpo);
    QList<int> modes;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(registry()->execute(QStringLiteral("panel.tpo.cycleRenderMode")));
        modes << tpo->renderMode();
    }
    // There are three modes, and the third step wraps around from 2 to 0.
    EXPECT_EQ(modes, (QList<int>{1, 2, 0}));
    // Ten steps are more than the whole range of 1 to 8, so the count ends at 8 from any start in
    // it. The ten steps down then take 7 to reach 1, and the last 3 change nothing.
    for (int i = 0; i < 10; ++i)
        registry()->execute(QStringLiteral("panel.tpo.compositeMore"));
    EXPECT_EQ(tpo->compositeSessions(), 8);
    for (int i = 0; i < 10; ++i)
        registry()->execute(QStringLiteral("panel.tpo.compositeFewer"));
    EXPECT_EQ(tpo->compositeSessions(), 1);
    // The limit reached is also what was saved, so the stored value follows the commands and not
    // only the panel.
    EXPECT_EQ(settingValue(QStringLiteral("tpo/compositeSessions")).toInt(), 1);
}

TEST_F(BuiltinCommandsTest, TapeCommandsMoveTheFilterWithinBoundsAndClearInOneReset)
{
    registerFresh();
    auto* tape = focusedInDock(*shell, new TimeSalesWindow());
    tape->model()->addPrint(QStringLiteral("ES"), 5000.0, 3, TapeAggressor::Buy);
    // A print waits in the model until it is flushed; without this there would be no row for the
    // clear command to remove.
    tape->model()->flushPending();
    ASSERT_TRUE(registry()->execute(QStringLiteral("panel.timesales.filterUp")));
    ASSERT_TRUE(registry()->execute(QStringLiteral("panel.timesales.filterUp")));
    EXPECT_DOUBLE_EQ(tape->minSize(), 10.0);
    // One step down more than the two steps up, so the last one has to stop at zero instead of
    // going negative.
    for (int i = 0; i < 3; ++i)
        registry()->execute(QStringLiteral("panel.timesales.filterDown"));
    EXPECT_DOUBLE_EQ(tape->minSize(), 0.0);

    tape->refreshHeader();
    // isHidden() reads the widget's own flag, whereas isVisible() would also be false merely
    // because the window is not shown.
    ASSERT_TRUE(tape->emptyOverlay()->isHidden());
    // Attached only now, so the print and filter steps above are not counted and the single reset
    // belongs to the clear command.
    QSignalSpy resets(tape->model(), &QAbstractItemModel::modelReset);
    ASSERT_TRUE(registry()->execute(QStringLiteral("panel.timesales.clear")));
    EXPECT_EQ(tape->model()->rowCount(), 0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(tape->emptyOverlay()->isHidden()) << "the header refresh brings the notice back";
}

TEST_F(BuiltinCommandsTest, DrawingToolCommandsPickTheMainChartsTool)
{
    registerFresh();
    // The drawing commands act on shell->chartCanvas, so the panel that sets it has to be opened
    // first.
    shell->onAddChartCanvasV3Panel();
    ASSERT_NE(shell->chartCanvas, nullptr);
    // The select tool comes last on purpose of the check: its value 0 then follows a nonzero tool
    // and must have been set by the command.
    const struct {
        const char* id;
        int tool;
    } cases[] = {
        {"chart.levels.tool.text", 14},
        {"chart.levels.tool.fib", 4},
        {"chart.levels.tool.select", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(registry()->execute(QLatin1String(c.id)));
        EXPECT_EQ(shell->chartCanvas->drawTool(), c.tool);
    }
}

TEST_F(BuiltinCommandsTest, FootprintModeAndTheFootprintToggleOpenOneDock)
{
    registerFresh();

    ASSERT_TRUE(registry()->execute(QStringLiteral("chart.mode.footprint")));
    const QPointer<ads::CDockWidget> dock = shell->panelState->singletonDocks.value(QStringLiteral("footprintV2"));
    ASSERT_TRUE(dock);
    // The second command has to find the dock stored under the same key. A replacement would
    // differ from the pointer kept above, or leave it null if the first dock was deleted.
    ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.footprintV2")));
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("footprintV2")), dock);
}

TEST_F(BuiltinCommandsTest, CopyAllTakesTheVisibleColumnsOfTheLastFocusedTable)
{
    registerFresh();
    QStandardItemModel model(1, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Sym"), QStringLiteral("Secret"), QStringLiteral("Last")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("ES")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("hidden")));
    model.setItem(0, 2, new QStandardItem(QStringLiteral("5000.25")));
    // Declared after the model, so it is destroyed first and never outlives the data it shows;
    // setModel() does not take ownership.
    QTableView view;
    view.setModel(&model);
    view.setColumnHidden(1, true);
    // Set by hand, as the view is never shown and so cannot gain real focus.
    lastFocusedItemViewSlot() = &view;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    ASSERT_TRUE(registry()->execute(QStringLiteral("table.copyAll")));

    // Skipping empty parts allows for a line break at the end of the copied text, leaving the
    // header and the one row.
    const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Sym\tLast"));
    EXPECT_EQ(lines[1], QStringLiteral("ES\t5000.25"));

    // A table that is gone leaves the clipboard alone.
    lastFocusedItemViewSlot() = nullptr;
    // Fresh text, different from the table's, so a copy that still went through would be seen.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    ASSERT_TRUE(registry()->execute(QStringLiteral("table.copyAll")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

} // namespace
} // namespace veltrane
