/*
 * Drives the main shell window through its menu entries and checks what follows in docks, charts,
 * ladders, dialogs and the settings store. A test finds an entry by its raw text, triggers it, or
 * emits the signal behind it, and reads the outcome from the shell's own members. Settings are
 * written behind the call, so waitForSettingsBehind() comes before a stored key is read back. A
 * value that the window takes at construction has to be stored before a new shell is made.
 * Questions to the user are answered by hooks on the shell's prompt state, and closed dialogs go
 * once their deferred deletion is delivered.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"

#include "charts/ChartCanvasV3.h"
#include "brokers/RithmicSession.h"
#include "dom/DomV2Window.h"
#include "profiles/FootprintV2Window.h"
#include "journal/AddTradeDialog.h"
#include "journal/CsvImportDialog.h"
#include "journal/DayRitualCard.h"
#include "journal/JournalBackupDialog.h"
#include "journal/JournalDebriefView.h"
#include "journal/JournalWindow.h"
#include "journal/ViewTabButton.h"
#include "journal/TradeStore.h"
#include "journal/WatchedFolderImport.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolSearchDialog.h"
#include "services/SettingsBehind.h"
#include "services/UpdateChecker.h"
#include "services/WinShell.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyConfigDialog.h"
#include "studies/StudyEditorWindow.h"
#include "studies/StudyPluginsDialog.h"
#include "studies/StudyRegistry.h"
#include "ui/Translate.h"
#include "shell/MessageMonitorLog.h"
#include "shell/ShellContextState.h"
#include "shell/ShellGammaState.h"
#include "shell/TemplateWireframe.h"
#include "shell/WorkspaceBackup.h"
#include "shell/WorkspacePresets.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellReplayDockState.h"
#include "shell/ShellMenuHelpers.h"
#include "panels/framework/LinkGroupDock.h"
#include "voice/ShipWatch.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QAction>
#include <QComboBox>
#include <QActionGroup>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QUuid>

#include <functional>
#include <vector>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Adds menu lookups to the shell fixture. Texts are compared raw, mnemonic "&" included, so a
// moved mnemonic fails a test just as a renamed entry does. A failed top() or entry() lookup
// records a failure and returns null, but does not end the test.
class MenuHandlersTest : public testing_support::SkippedStartupShellFixture {
protected:
    // The order matters: the search hook is cleared, open backup dialogs are closed and their
    // deletion is delivered, and the base teardown comes last. The dialogs thus end before the
    // fixture's own cleanup starts.
    void TearDown() override
    {
        SymbolSearchDialog::setExecHookForTests({});
        // topLevelWidgets() returns a list by value, so closing a dialog does not disturb the
        // loop. A test may leave a backup dialog open on purpose, as the one on the second backup
        // dialog does.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<JournalBackupDialog*>(widget))
                widget->close();
        }
        // Deferred deletions wait for an event loop, which does not run between tests. With a null
        // receiver this call delivers them for all objects at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SkippedStartupShellFixture::TearDown();
    }

    // Finds a top-level menu by its exact title. An entry of the bar without a menu is passed over
    // even when its text matches.
    QMenu* top(const QString& title) const
    {
        for (QAction* action : shell->menuBar()->actions()) {
            if (action->menu() && action->text() == title)
                return action->menu();
        }
        ADD_FAILURE() << "no menu " << title.toStdString();
        return nullptr;
    }

    // Returns the first entry with this text. "Cluster &Bubbles" stands twice in the studies menu,
    // so a lookup here gives the upper one, which belongs to the charts; ladderBubblesEntry()
    // gives the other.
    static QAction* entry(const QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }

    // Null has two causes: no such entry, which entry() has already recorded as a failure, or an
    // entry without a submenu, which records nothing. Callers for which the second matters assert
    // the result.
    QMenu* submenu(const QMenu* menu, const QString& title) const
    {
        QAction* action = entry(menu, title);
        return action ? action->menu() : nullptr;
    }

    QAction* studiesEntry(const QString& text) const { return entry(top(QStringLiteral("Custom &Studies")), text); }

    // The second "Cluster &Bubbles": the ladders' one, below the Order-Flow DOM section.
    QAction* ladderBubblesEntry() const
    {
        // Each match overwrites the one before, so the loop ends with the last entry of that text.
        // The two are also told apart by their starting state: the chart's is checked, the
        // ladders' is not.
        QAction* found = nullptr;
        for (QAction* action : top(QStringLiteral("Custom &Studies"))->actions()) {
            if (action->text() == QStringLiteral("Cluster &Bubbles"))
                found = action;
        }
        return found;
    }

    // Gives the tests some registered study without naming one. An empty registry yields an empty
    // string, and callers assert against that before they use the id.
    static QString firstStudyId()
    {
        const auto entries = studies::StudyRegistry::instance().entries();
        return entries.empty() ? QString() : QString::fromStdString(entries.front().id);
    }
};

TEST_F(MenuHandlersTest, ChartJournalAndToolsMenusHoldTheirEntriesInOrder)
{
    // A separator becomes "--", so a group that moves or splits changes the list even if the
    // entries keep their order.
    const auto texts = [](const QMenu* menu) {
        QStringList all;
        for (const QAction* action : menu->actions())
            all << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return all;
    };
    EXPECT_EQ(texts(top(QStringLiteral("&Chart"))),
              (QStringList{"Sym&bol Search...", "&Timeframe", "--", "&Lock Price Scale", "&Reset View"}));
    EXPECT_EQ(texts(submenu(top(QStringLiteral("&Chart")), QStringLiteral("&Timeframe"))),
              (QStringList{"VOL", "1m", "5m", "15m", "30m", "1h", "4h", "1D", "1W"}));
    // In a raw menu text "&&" is one literal ampersand and a single "&" marks the mnemonic:
    // "&Backup && Export…" reads "Backup & Export…" with the B as its key.
    EXPECT_EQ(texts(top(QStringLiteral("&Journal"))),
              (QStringList{"&Journal Board", "&Today's Review", "Trade &Gallery", "&Playbook Tree",
                           QString::fromUtf8("&Backup && Export…"), QString::fromUtf8("&Add Trade…"),
                           QString::fromUtf8("&Import Fills…"),
                           QString::fromUtf8("Auto-Import &Folder…"), "--",
                           QString::fromUtf8("Sim &Gym — Trade a Past Session…"),
                           QString::fromUtf8("&Eval Gym — Rehearse a Funded Evaluation…")}));
    EXPECT_EQ(texts(top(QStringLiteral("&Tools"))),
              (QStringList{"Score a &Level", "DOM &Sonar", "Order-Flow &Call-outs", "Flow &Regime Call-outs"}));
    EXPECT_EQ(entry(top(QStringLiteral("&Chart")), QStringLiteral("Sym&bol Search..."))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+K")));
}

// One line per entry: its text, then " [key]" for a shortcut, " (check)" when checkable
// and " >" for a submenu; "--" is a separator.
QStringList describeMenuEntries(const QMenu* menu)
{
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        // Separators are handled first, so one that carries a section title is also listed as "--"
        // and its title is dropped.
        if (action->isSeparator()) {
            lines << QStringLiteral("--");
            continue;
        }
        QString line = action->text();
        // The portable form keeps the expected strings the same on every platform. The suffixes
        // follow a fixed order, key, check, submenu: "&Journal Board" with its key becomes
        // "&Journal Board [Ctrl+Alt+J]".
        if (!action->shortcut().isEmpty())
            line += QStringLiteral(" [%1]").arg(action->shortcut().toString(QKeySequence::PortableText));
        if (action->isCheckable())
            line += QStringLiteral(" (check)");
        if (action->menu())
            line += QStringLiteral(" >");
        lines << line;
    }
    return lines;
}

TEST_F(MenuHandlersTest, TheFiveMenusHoldEveryEntryWithItsKeyAndCheckInOrder)
{
    // The standard keys for saving and opening depend on the platform, so the expected text asks
    // Qt for them instead of spelling them out.
    const QString save = QKeySequence(QKeySequence::Save).toString(QKeySequence::PortableText);
    const QString open = QKeySequence(QKeySequence::Open).toString(QKeySequence::PortableText);
    struct Case {
        QString menu;
        QStringList entries;
    };
    const Case cases[] = {
        {QStringLiteral("&Chart"),
         {"Sym&bol Search... [Ctrl+K]", "&Timeframe >", "--", "&Lock Price Scale (check)", "&Reset View"}},
        {QStringLiteral("&Journal"),
         {"&Journal Board [Ctrl+Alt+J]", "&Today's Review", "Trade &Gallery", "&Playbook Tree",
          QString::fromUtf8("&Backup && Export…"), QString::fromUtf8("&Add Trade…"),
                           QString::fromUtf8("&Import Fills…"),
          QString::fromUtf8("Auto-Import &Folder…"), "--", QString::fromUtf8("Sim &Gym — Trade a Past Session…"),
          QString::fromUtf8("&Eval Gym — Rehearse a Funded Evaluation…")}},
        {QStringLiteral("&Tools"),
         {"Score a &Level", "DOM &Sonar >", "Order-Flow &Call-outs (check)", "Flow &Regime Call-outs (check)"}},
        {QStringLiteral("&Presets"),
         {"&Zorevav >", "&Event Days >", "&Stocks >", "&Macro && Rates >", "&Global Macro >", "&Research >",
          "&Order Flow >", "&Options && Vol >", "Re&view >", "--",
          QString::fromUtf8("Save Current Layout &As…"), "My &Layouts >", QString::fromUtf8("&Manage Layouts…"), "--",
          QString::fromUtf8("&Opening Layout…")}},
        {QStringLiteral("&Window"),
         {"&Multi-Monitor >", "--", QStringLiteral("&Save [%1]").arg(save), "--", "&Export Workspace to JSON...",
          QStringLiteral("&Import Workspace from JSON... [%1]").arg(open), "--", "Wall La&youts >", "Wall &Mode >",
          "--", "&Reset to defaults", "Restore &Previous Workspace"}},
    };
    // The whole list is compared at once, so an added, missing or moved entry fails here, as does
    // a changed key or a lost check mark. The menu's title is printed to tell the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(describeMenuEntries(top(c.menu)), c.entries) << c.menu.toStdString();

    EXPECT_EQ(describeMenuEntries(submenu(top(QStringLiteral("&Tools")), QStringLiteral("DOM &Sonar"))),
              (QStringList{"&Off (check)", "&Tones (check)", "Tones + &Voice (check)"}));
    // Asking one of the three modes for its group is enough to reach it. Being exclusive, the
    // group unchecks the old mode when another is chosen, and being a child of the shell it is
    // destroyed with it.
    QActionGroup* sonarGroup = entry(submenu(top(QStringLiteral("&Tools")), QStringLiteral("DOM &Sonar")),
                                     QStringLiteral("&Tones"))->actionGroup();
    ASSERT_NE(sonarGroup, nullptr);
    EXPECT_TRUE(sonarGroup->isExclusive());
    EXPECT_EQ(sonarGroup->parent(), shell.get());

    QMenu* presets = top(QStringLiteral("&Presets"));
    EXPECT_EQ(entry(presets, QString::fromUtf8("Save Current Layout &As…"))->toolTip(),
              QStringLiteral("Save the current panel arrangement under a name you can reload later"));
    EXPECT_EQ(entry(presets, QString::fromUtf8("&Opening Layout…"))->toolTip(),
              QString::fromUtf8(
                  "Which duza the terminal opens on every launch — or restore whatever you had open last time"));
    // These compare identity, not text. The pointers that the shell keeps must be the very menus
    // and the very action shown in the bar, otherwise a later rebuild or enable through them would
    // not show.
    EXPECT_EQ(shell->desksMenu, submenu(presets, QStringLiteral("My &Layouts")));
    QMenu* window = top(QStringLiteral("&Window"));
    EXPECT_EQ(shell->popToMonitorMenu, submenu(window, QStringLiteral("&Multi-Monitor")));
    EXPECT_EQ(shell->wallLayoutsMenu, submenu(window, QStringLiteral("Wall La&youts")));
    EXPECT_EQ(shell->wallModeMenu, submenu(window, QStringLiteral("Wall &Mode")));
    EXPECT_EQ(shell->restorePreviousAction, entry(window, QStringLiteral("Restore &Previous Workspace")));
}

TEST_F(MenuHandlersTest, RestorePreviousIsEnabledAtStartOnlyWithAStoredBackup)
{
    // Checks the state without a backup first, so that the later check proves a change and not a
    // fixed state.
    EXPECT_FALSE(shell->restorePreviousAction->isEnabled());
    {
        // The backup has to be stored before the next window is built, because the entry's state
        // is settled at the start. The block also ends the settings object before that window
        // reads the store.
        testing_support::TestSettings settings;
        writeWorkspaceBackup(settings, QString::fromLatin1(kWorkspaceBackupGroup), QByteArray("saved layout"), 3, 4);
    }
    // The new window is built before the assignment destroys the old one, so two shells exist for
    // a moment. Menus and actions taken from the old shell are gone after this statement and have
    // to be looked up again.
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    EXPECT_TRUE(shell->restorePreviousAction->isEnabled());
}

TEST_F(MenuHandlersTest, ATemplateEntryShowsItsStoredWireframeAndANewCaptureRedrawsIt)
{
    // Two templates take part: the first gets a sketch, the second stays without one and is the
    // control until its own capture at the end.
    const QString id = openingPresetCatalog().at(0).id;
    const QString bare = openingPresetCatalog().at(1).id;
    // Looks the action up through the fixture's shell on each call, so the same lambda still works
    // after the shell has been replaced. Size and pixel ratio are those of the direct rendering
    // below, which lets whole images be compared.
    const auto iconImage = [this](const QString& presetId) {
        return shell->presetActions.value(presetId)->icon().pixmap(QSize(16, 10), shell->devicePixelRatioF()).toImage();
    };
    const QImage frameOnly = iconImage(id);
    ASSERT_FALSE(frameOnly.isNull()) << "every template entry has an icon, a bare frame without a sketch";

    shell->onAddChartCanvasV3Panel();
    shell->onAddJournalPanel();
    // The dock manager's real state, with a chart and a journal open, is the input for the sketch.
    // Storing it changes no icon in the running window, so a new shell is made to read it.
    const QByteArray state = shell->dockManager->saveState(0);
    storeTemplateWireframe(id, state);
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    const QImage sketched = iconImage(id);
    EXPECT_NE(sketched, frameOnly);
    // The icon must equal a direct rendering of the same state, pixel for pixel. The check above
    // would also accept a wrong sketch, as long as it differs from the bare frame.
    EXPECT_EQ(sketched, renderTemplateWireframe(state, QSize(16, 10), shell->devicePixelRatioF()).toImage());
    EXPECT_EQ(iconImage(bare), frameOnly) << "a template without a sketch keeps the bare frame";

    // A capture for the applied template redraws its entry at once.
    shell->workspaceReady = true;
    // The ready flag and the current preset are set by hand because no template was applied
    // through the menu here. The new chart gives the capture something to draw.
    shell->currentPresetId = bare;
    shell->onAddChartCanvasV3Panel();
    shell->capturePresetThumbnail(bare);
    EXPECT_NE(iconImage(bare), frameOnly);
}

TEST_F(MenuHandlersTest, ATimeframeWithNoChartOpenMakesTheChartDockThenSetsIt)
{
    // The point of the test is that the entry itself makes the chart, so it must not exist yet.
    ASSERT_EQ(shell->chartCanvas, nullptr);
    QMenu* timeframes = submenu(top(QStringLiteral("&Chart")), QStringLiteral("&Timeframe"));
    entry(timeframes, QStringLiteral("1D"))->trigger();
    ASSERT_NE(shell->chartCanvas, nullptr);
    ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QStringLiteral("chartCanvas"));
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isClosed());
    // The chart's own name for the daily timeframe is remembered instead of being compared with
    // the menu's "1D". The 5m choice must then change it, and a second "1D" must bring the same
    // value back.
    const QString daily = shell->chartCanvas->parts().identity.timeframe;
    entry(timeframes, QStringLiteral("5m"))->trigger();
    EXPECT_NE(shell->chartCanvas->parts().identity.timeframe, daily);
    entry(timeframes, QStringLiteral("1D"))->trigger();
    EXPECT_EQ(shell->chartCanvas->parts().identity.timeframe, daily) << "the same chart takes each choice";
}

TEST_F(MenuHandlersTest, ChartAndToolEntriesActOnTheMainChartOnlyWhenItExists)
{
    QMenu* chartMenu = top(QStringLiteral("&Chart"));
    QAction* lock = entry(chartMenu, QStringLiteral("&Lock Price Scale"));
    EXPECT_FALSE(lock->isChecked());
    // Without a chart the entry still toggles, while nothing takes the lock.
    lock->trigger();
    EXPECT_TRUE(lock->isChecked()) << "the check moves without a chart";
    entry(chartMenu, QStringLiteral("&Reset View"))->trigger();
    entry(top(QStringLiteral("&Tools")), QStringLiteral("Score a &Level"))->trigger();
    EXPECT_EQ(shell->chartCanvas, nullptr) << "none of them makes a chart";
    // Takes the check off again, so that the next trigger, now with a chart, means lock and not
    // unlock.
    lock->trigger();

    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    lock->trigger();
    EXPECT_TRUE(chart->priceScaleLocked());
    // Locking has to mark the frame as dirty as well; a changed flag alone would not show until
    // something else caused a repaint.
    EXPECT_TRUE(chart->parts().framePump.dirty());
    lock->trigger();
    EXPECT_FALSE(chart->priceScaleLocked());

    // The same entry did nothing before; with a chart it now selects a drawing tool on it.
    entry(top(QStringLiteral("&Tools")), QStringLiteral("Score a &Level"))->trigger();
    EXPECT_EQ(chart->drawTool(), 1);
}

TEST_F(MenuHandlersTest, SonarModeAndNarrationChecksComeFromTheStoreAndChoicesAreWritten)
{
    // An invalid `stored` means that the key is removed, and a null `checked` means that no entry
    // may be checked.
    struct Case {
        const char* name;
        QVariant stored;
        const char* checked;
    };
    // The stored number picks the entry: a missing key checks "&Off", 2 checks "Tones + &Voice",
    // and 7 matches none of the three, so the group starts without a check. The value is not
    // pulled to the nearest mode.
    const Case cases[] = {
        {"unset", QVariant(), "&Off"},
        {"voice", QVariant(2), "Tones + &Voice"},
        {"out of range", QVariant(7), nullptr},
    };
    for (const Case& c : cases) {
        testing_support::TestSettings settings;
        if (c.stored.isValid())
            settings.setValue(QStringLiteral("squawk/sonar_mode"), c.stored);
        else
            settings.remove(QStringLiteral("squawk/sonar_mode"));
        // The check marks are set when the menu is built, so each case needs a new window after
        // its value is stored.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        QMenu* sonar = submenu(top(QStringLiteral("&Tools")), QStringLiteral("DOM &Sonar"));
        // Collecting all checked entries, instead of asking one, also catches a second check mark.
        QStringList checked;
        for (const QAction* action : sonar->actions()) {
            if (action->isChecked())
                checked << action->text();
        }
        EXPECT_EQ(checked, c.checked ? QStringList{QString::fromLatin1(c.checked)} : QStringList()) << c.name;
        // Whatever the start was, out of range included, choosing "&Tones" has to store 1.
        entry(sonar, QStringLiteral("&Tones"))->trigger();
        waitForSettingsBehind();
        EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("squawk/sonar_mode")).toInt(), 1) << c.name;
    }

    // Removing a group name from the settings removes the keys below it too, so both call-out
    // entries start from their defaults: order flow on, regime off. One trigger each then stores
    // the opposite, false and true.
    testing_support::TestSettings().remove(QStringLiteral("squawk"));
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    QAction* tape = entry(top(QStringLiteral("&Tools")), QStringLiteral("Order-Flow &Call-outs"));
    QAction* flow = entry(top(QStringLiteral("&Tools")), QStringLiteral("Flow &Regime Call-outs"));
    EXPECT_TRUE(tape->isChecked());
    EXPECT_FALSE(flow->isChecked());
    tape->trigger();
    flow->trigger();
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("squawk/shipwatch_tape_enabled")).toBool());
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("squawk/shipwatch_flow_enabled")).toBool());
}

TEST_F(MenuHandlersTest, NarrationSwitchesReachTheNarrationAtOnceAndTheSonarAtItsNextPoll)
{
    testing_support::TestSettings().remove(QStringLiteral("squawk"));
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    // A narration object of the test's own is put in the shell's place for it. Its parent is the
    // shell, so it is destroyed with that shell and the test does not delete it.
    auto* watch = new ShipWatch(shell.get());
    qint64 now = 1'700'000'000'000;
    // The clock returns a local variable by reference, which lets the test move time forward
    // without waiting. That variable has to outlive the narration object.
    watch->setClock([&now] { return now; });
    watch->reloadSettings();
    shell->contextState->shipWatch = watch;
    QMenu* tools = top(QStringLiteral("&Tools"));
    // Asserts the starting point, tape on and flow off, because the triggers below flip the
    // entries instead of setting them.
    ASSERT_TRUE(watch->tapeCalloutsEnabled());
    ASSERT_FALSE(watch->flowCalloutsEnabled());

    entry(tools, QStringLiteral("Order-Flow &Call-outs"))->trigger();
    entry(tools, QStringLiteral("Flow &Regime Call-outs"))->trigger();
    // No poll and no wait stands between the triggers and these checks: the two call-out switches
    // reach the narration directly, ahead of the stored values.
    EXPECT_FALSE(watch->tapeCalloutsEnabled());
    EXPECT_TRUE(watch->flowCalloutsEnabled());
    // The second flip brings the flow call-outs back to off. Store and narration must both follow
    // it, so a switch that works in one direction alone would fail.
    entry(tools, QStringLiteral("Flow &Regime Call-outs"))->trigger();
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("squawk/shipwatch_flow_enabled")).toBool());
    EXPECT_FALSE(watch->flowCalloutsEnabled());

    entry(submenu(tools, QStringLiteral("DOM &Sonar")), QStringLiteral("Tones + &Voice"))->trigger();
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("squawk/sonar_mode")).toInt(), 2);
    EXPECT_EQ(watch->sonarMode(), 0) << "a sonar choice notifies nobody";
    // Moves the test's clock past the reload hold, so that the next poll reads the store again.
    // The stored mode 2 then replaces the 0 that the narration still had.
    now += kNarrationReloadHoldMs;  // the poll comes 30 s apart
    shell->pollMarketNarration();
    EXPECT_EQ(watch->sonarMode(), 2);

    // The check marks come from the store at the next start.
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    // The old menu went with the old shell, so the pointer has to be fetched anew before it is
    // used.
    tools = top(QStringLiteral("&Tools"));
    EXPECT_FALSE(entry(tools, QStringLiteral("Order-Flow &Call-outs"))->isChecked());
    EXPECT_FALSE(entry(tools, QStringLiteral("Flow &Regime Call-outs"))->isChecked());
    EXPECT_TRUE(entry(submenu(tools, QStringLiteral("DOM &Sonar")), QStringLiteral("Tones + &Voice"))->isChecked());
}

TEST_F(MenuHandlersTest, CtrlFourInAFloatingDockWindowSwitchesToDuzaFour)
{
    // The message log is shared by the whole process. It is cleared so that the lines read below
    // come from this key press.
    MessageMonitorLog::instance().clear();
    shell->show();
    auto* dock = new ads::CDockWidget(QStringLiteral("Notes"));
    auto* field = new QLineEdit(dock);
    dock->setWidget(field);
    // A floating dock has a window of its own, apart from the main one. A key limited to the main
    // window would not work from here, which is the case under test.
    ads::CFloatingDockContainer* floating = shell->dockManager->addDockWidgetFloating(dock);
    ASSERT_NE(floating, nullptr);
    floating->show();
    floating->activateWindow();
    // Activation and focus arrive from the window system later, so both are waited for. A key sent
    // too early could miss the field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(floating));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([field] { return QApplication::focusWidget() == field; }));

    QTest::keyClick(field, Qt::Key_4, Qt::ControlModifier);

    QStringList duzaLines;
    for (const MessageMonitorEntry& line : MessageMonitorLog::instance().entries()) {
        // Keeps the part before the first " — ": the line for an empty duza begins with "Duza 4 is
        // empty", and the hint after the dash is left to the language test.
        if (line.text.startsWith(QStringLiteral("Duza")))
            duzaLines << line.text.section(QString::fromUtf8(" — "), 0, 0);
    }
    // Comparing the whole list also requires that the key acted once; two lines would mean that
    // the shortcut fired twice.
    EXPECT_EQ(duzaLines, QStringList{QStringLiteral("Duza 4 is empty")});
    EXPECT_TRUE(field->text().isEmpty()) << "the key went to the shortcut, not the field";
}

// A duza with no layout says so, and where to assign one, in the language shown.
TEST_F(MenuHandlersTest, AnEmptyDuzaReadsInTheLanguageShown)
{
    // A failed assertion in the loop leaves the test at once. The guard still switches back to
    // English then, so later tests find the texts they expect.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* line;
    } cases[] = {
        {"de", "Duza 4 ist leer — Vorlagen ▸ Meine Layouts ▸ Aktuelles der Duza zuweisen."},
        {"ja", "Duza 4 は空です — プリセット ▸ マイ・レイアウト ▸ 現在の配置を Duza に割り当て。"},
        {"ar", "Duza 4 فارغة — الإعدادات المسبقة ▸ تخطيطاتي ▸ تعيين الحالي إلى Duza."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // Cleared for each language, so that the single line counted below is the one just written
        // and not the previous language's.
        MessageMonitorLog::instance().clear();
        shell->switchToDuza(4);
        QStringList lines;
        for (const MessageMonitorEntry& line : MessageMonitorLog::instance().entries())
            lines << line.text;
        ASSERT_EQ(lines.size(), 1);
        // Compares the complete line, with the duza number and the translated menu path filled in,
        // as UTF-8 text.
        EXPECT_EQ(lines.first().toStdString(), c.line);
    }
}

TEST_F(MenuHandlersTest, TodaysReviewOpensTheJournalAndFocusesTheReview)
{
    entry(top(QStringLiteral("&Journal")), QStringLiteral("&Today's Review"))->trigger();
    ASSERT_NE(shell->panelState->journalWindow, nullptr);
    // One menu choice has to set several things together: the period, the page shown, its tab, and
    // the date in both the debrief and the day card. Each is checked because one could change
    // while another stays behind.
    JournalWindow& journal = *shell->panelState->journalWindow;
    EXPECT_EQ(journal.periodCombo->currentIndex(), 0) << "TODAY";
    EXPECT_EQ(journal.viewStack->currentIndex(), 2) << "the day board";
    EXPECT_TRUE(journal.viewTabs[JournalViewDay]->isChecked());
    EXPECT_EQ(journal.debriefView->day, QDate::currentDate());
    EXPECT_EQ(journal.dayRitualCard->date, QDate::currentDate());
}

TEST_F(MenuHandlersTest, ImportFillsOpensTheCsvDialogWhoseImportJournalsTheExport)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A fresh ticket prefix for each run. Fills already in the journal are skipped, so fixed
    // tickets left from an earlier run would turn this import into "0 fill(s) imported".
    const QString tickets = QUuid::createUuid().toString(QUuid::Id128);
    const QString exportPath = folder.filePath(QStringLiteral("executions.csv"));
    QFile file(exportPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One contract bought at 5000 and sold at 5010 fifteen minutes later: two fills that close to
    // one round trip with nothing left open, as the dialog's outcome says below. Both rows take
    // the same prefix, and the letters a and b keep their tickets apart.
    file.write(QStringLiteral("Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission\n"
                              "MENU,%1a,ES,01/02/2026 09:30:00,BOT,1,5000.00,2.10\n"
                              "MENU,%1b,ES,01/02/2026 09:45:00,SLD,1,5010.00,2.10\n")
                   .arg(tickets)
                   .toUtf8());
    // Closing the file writes out what is buffered, so the dialog reads both rows.
    file.close();
    QAction* import = entry(top(QStringLiteral("&Journal")), QString::fromUtf8("&Import Fills…"));
    // Finds the visible import dialog among the top-level windows, or null. A dialog that is
    // closed but not yet deleted is hidden and does not count.
    const auto openDialog = []() -> CsvImportDialog* {
        CsvImportDialog* found = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<CsvImportDialog*>(widget); dialog && dialog->isVisible())
                found = dialog;
        }
        return found;
    };

    import->trigger();
    // A guarded pointer turns null when the dialog is destroyed, which is how its end is checked
    // further down.
    QPointer<CsvImportDialog> dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    import->trigger();
    EXPECT_EQ(openDialog(), dialog.data()) << "a second request raises the open one";
    dialog->loadFile(exportPath);
    ASSERT_NE(dialog->source, nullptr);
    // The test chooses no source; the dialog has to recognise the format from the file itself
    // before the import button is enabled.
    EXPECT_EQ(dialog->source->id, QStringLiteral("mw-executions"));
    EXPECT_TRUE(dialog->importButton->isEnabled());
    // The click returns before the import is complete, so its signal sets this flag and the test
    // waits for it, for ten seconds at most.
    bool imported = false;
    QObject::connect(dialog, &CsvImportDialog::imported, [&imported] { imported = true; });
    dialog->importButton->click();
    // The outcome shows in the dialog once the import is on disk; Close ends it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 10000));
    EXPECT_EQ(dialog->statusLabel->text(),
              QString::fromUtf8("Import complete\n2 fill(s) imported · 0 duplicate(s) skipped · 1 round trip(s) "
                                "formed · 0 open position(s)."));
    // The dialog stays open after an import to show the outcome. Closing it just schedules its
    // deletion, which the next line carries out.
    dialog->cancelButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "Close ends the dialog";
    const QList<JournalTrade>& closed = TradeStore::instance().closedTrades();
    // Counts by account instead of taking the size of the list, since the trade store is shared
    // and may hold the trades of other tests.
    EXPECT_EQ(std::count_if(closed.cbegin(), closed.cend(),
                            [](const JournalTrade& trade) { return trade.account == QLatin1String("MENU"); }),
              1);

    // The same export again: every fill is in the journal already.
    import->trigger();
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The file is the same, so both tickets are known by now. With nothing new to bring in, the
    // import button has to stay disabled.
    dialog->loadFile(exportPath);
    EXPECT_TRUE(dialog->statusLabel->text().contains(QString::fromUtf8("2 already imported — skipped")))
        << dialog->statusLabel->text().toStdString();
    EXPECT_FALSE(dialog->importButton->isEnabled());
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MenuHandlersTest, AutoImportFolderChoosesChangesAndStopsTheWatchedFolder)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    WatchedFolderImport& importer = WatchedFolderImport::instance();
    // The importer is one object for the whole process, so an earlier folder is cleared. Otherwise
    // the first trigger would ask what to do with it instead of going to the chooser.
    importer.setFolder(QString());
    QString chosen;
    int choice = 0;
    int choicesAsked = 0;
    // Both hooks read local variables by reference. The test sets `chosen` and `choice` before a
    // trigger to decide what the user would have answered.
    shell->promptState->folderPrompt = [&](const QString&, const QString&) { return chosen; };
    shell->promptState->autoImportChoicePrompt = [&](const QString&) {
        ++choicesAsked;
        return choice;
    };
    QAction* watch = entry(top(QStringLiteral("&Journal")), QString::fromUtf8("Auto-Import &Folder…"));

    chosen = first.path();
    watch->trigger();
    EXPECT_EQ(choicesAsked, 0) << "nothing watched yet: straight to the chooser";
    EXPECT_EQ(importer.folder(), first.path());
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("journal/watchedImportFolder")).toString(), first.path());

    choice = 0; // cancel
    // The second folder is offered already in the cancelled round. That the first one stays shows
    // that the cancel decided, not the chooser's answer.
    chosen = second.path();
    watch->trigger();
    EXPECT_EQ(importer.folder(), first.path());
    choice = 1; // change
    watch->trigger();
    EXPECT_EQ(importer.folder(), second.path());
    // The new folder replaces the old one. If the first were still in this list, files dropped
    // there would go on being picked up.
    EXPECT_EQ(importer.watchedDirectories(), QStringList{second.path()});
    choice = 2; // stop
    watch->trigger();
    EXPECT_FALSE(importer.isActive());
    // The count is three, for cancel, change and stop; the first trigger had nothing to change and
    // did not ask.
    EXPECT_EQ(choicesAsked, 3);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Auto-import stopped."));
}

TEST_F(MenuHandlersTest, ASecondBackupDialogOnlyRaisesTheOpenOne)
{
    QAction* backup = entry(top(QStringLiteral("&Journal")), QString::fromUtf8("&Backup && Export…"));
    // Collects the visible backup dialogs, so a second one would show as a list of two, and one
    // that is closed but not yet deleted is left out.
    const auto openDialogs = [] {
        QList<JournalBackupDialog*> open;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<JournalBackupDialog*>(widget); dialog && dialog->isVisible())
                open << dialog;
        }
        return open;
    };
    backup->trigger();
    const QList<JournalBackupDialog*> first = openDialogs();
    ASSERT_EQ(first.size(), 1);
    EXPECT_FALSE(first.first()->isModal());
    backup->trigger();
    // The lists hold pointers, so equality means the same single dialog, not just the same number.
    EXPECT_EQ(openDialogs(), first);

    first.first()->close();
    // Without this the closed dialog would still be waiting for its deletion when the entry is
    // used again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(openDialogs().isEmpty());
    backup->trigger();
    ASSERT_EQ(openDialogs().size(), 1) << "a closed dialog is made anew";

    // Its own Close button ends it the same way.
    QPointer<JournalBackupDialog> second = openDialogs().first();
    EXPECT_EQ(second->windowTitle(), QString::fromUtf8("Journal · Backup & Export"));
    // The button is reached through the dialog's button box, so this takes the path of a real
    // click, while the first dialog was closed as a window.
    auto* buttons = second->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Close)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    // This last dialog is left open; TearDown() closes and deletes it.
    backup->trigger();
    EXPECT_EQ(openDialogs().size(), 1);
}

TEST_F(MenuHandlersTest, AddTradeOpensOneModelessEntryDialogAndItsOkJournalsTheTrade)
{
    QAction* add = entry(top(QStringLiteral("&Journal")), QString::fromUtf8("&Add Trade…"));
    const auto openDialogs = [] {
        QList<AddTradeDialog*> open;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<AddTradeDialog*>(widget); dialog && dialog->isVisible())
                open << dialog;
        }
        return open;
    };
    add->trigger();
    // Two triggers in a row must leave one dialog, which the list below confirms.
    add->trigger();
    const QList<AddTradeDialog*> open = openDialogs();
    ASSERT_EQ(open.size(), 1);
    QPointer<AddTradeDialog> dialog = open.first();
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), shell.get());

    // A new account name for each run, "M" and twelve characters of a random id in capitals. The
    // count at the end then sees this trade alone, whatever else the shared store holds.
    const QString account = QStringLiteral("M") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
    dialog->symbolEdit->setText(QStringLiteral("ES"));
    dialog->accountEdit->setText(account);
    dialog->entryPriceSpin->setValue(5000);
    dialog->exitPriceSpin->setValue(5004);
    // The exit is set relative to the entry time that the dialog filled in, 60 seconds later, so
    // the order of the two times does not depend on when the test runs.
    dialog->exitTimeEdit->setDateTime(dialog->entryTimeEdit->dateTime().addSecs(60));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // The typed trade joins the book once the writer stored it.
    TradeStore::instance().flushWrites();
    // Read after the pending writes are flushed; before that the trade may not have joined the
    // closed ones yet.
    const QList<JournalTrade>& closed = TradeStore::instance().closedTrades();
    EXPECT_EQ(std::count_if(closed.cbegin(), closed.cend(),
                            [&](const JournalTrade& trade) { return trade.account == account; }),
              1);
    add->trigger();
    EXPECT_EQ(openDialogs().size(), 1) << "a closed dialog is made anew";
    openDialogs().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The search leaves the loop running: it is open once the entry returns, and its pick sets
// the bus symbol when given.
TEST_F(MenuHandlersTest, SymbolSearchRunsOnlyWithABusAndItsPickSetsTheSymbol)
{
    QAction* search = entry(top(QStringLiteral("&Chart")), QStringLiteral("Sym&bol Search..."));
    ASSERT_NE(shell->symbolBus, nullptr);
    // A known symbol other than the one picked later, so that both "not yet changed" and "changed"
    // can be seen.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    // The helper triggers the entry and hands back the dialog left open under this title. The
    // guarded pointer shows later that the pick destroyed it.
    QPointer<QDialog> open =
        testing_support::questionLeftOpen(*shell, QStringLiteral("Symbol Search"), [search] { search->trigger(); });
    ASSERT_FALSE(open.isNull());
    auto* dialog = qobject_cast<SymbolSearchDialog*>(open.data());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES")) << "nothing moves before the pick";
    // Typed in small letters and confirmed with Return, the pick reaches the bus as "CL".
    QTest::keyClicks(dialog->edit, QStringLiteral("cl"));
    QTest::keyClick(dialog->edit, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull()) << "a picked search goes";
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("CL"));

    // The bus is taken away for one trigger and put back before the test ends, because the shell
    // expects its own bus during the teardown.
    SymbolBus* bus = shell->symbolBus;
    shell->symbolBus = nullptr;
    search->trigger();
    EXPECT_TRUE(shell->findChildren<SymbolSearchDialog*>().isEmpty()) << "no bus, no dialog";
    shell->symbolBus = bus;
}

TEST_F(MenuHandlersTest, OverlayEntriesStartFromTheirKeysInMenuOrder)
{
    QStringList checked;
    QStringList unchecked;
    // The studies menu is divided by separators that carry titles. The flag is true from the one
    // called "Overlays" up to the next separator, whatever that one's title is.
    bool inOverlays = false;
    for (const QAction* action : top(QStringLiteral("Custom &Studies"))->actions()) {
        if (action->isSeparator()) {
            inOverlays = action->text() == QStringLiteral("Overlays");
            continue;
        }
        // Entries with a submenu, such as the ladder position, have no on or off state of their
        // own here and are left out. The two lists keep the menu's order, so a moved entry fails
        // as well.
        if (inOverlays && !action->menu())
            (action->isChecked() ? checked : unchecked) << action->text();
    }
    EXPECT_EQ(checked, (QStringList{"&Volume Profile", "Cluster &Bubbles", "&Liquidity Heatmap", "Gamma &Ladder",
                                    "Session S&tats", "&GEX Levels"}));
    EXPECT_EQ(unchecked,
              (QStringList{"Session Volume Profile", "Naked POC Rays", "Developing POC/VAH/VAL", "Price &Limits"}));
    QMenu* positions = submenu(top(QStringLiteral("Custom &Studies")), QStringLiteral("Gamma Ladder Position"));
    ASSERT_NE(positions, nullptr);
    EXPECT_TRUE(entry(positions, QStringLiteral("Left edge"))->isChecked());
}

TEST_F(MenuHandlersTest, ChoosingAGammaLadderPlaceTurnsTheLadderOnEverywhere)
{
    shell->onAddChartCanvasV3Panel();
    // A second chart on another symbol shows that a choice is passed on to each chart and not just
    // to the main one.
    ChartCanvasV3* extra =
        qobject_cast<ChartCanvasV3*>(shell->openExtraChartDock(QStringLiteral("NQ"), QString())->widget());
    ASSERT_NE(extra, nullptr);
    // The ladder is switched off first. If it were still on, choosing a place below could not show
    // that the choice turns it on again.
    studiesEntry(QStringLiteral("Gamma &Ladder"))->trigger();
    EXPECT_FALSE(shell->chartCanvas->parts().overlaySwitches.isGammaLadderEnabled());
    EXPECT_FALSE(extra->parts().overlaySwitches.isGammaLadderEnabled());
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QStringLiteral("overlays/gammaLadder")).toBool());

    QMenu* positions = submenu(top(QStringLiteral("Custom &Studies")), QStringLiteral("Gamma Ladder Position"));
    entry(positions, QStringLiteral("Center (full)"))->trigger();
    waitForSettingsBehind();
    // "Center (full)" is the second place in the submenu and is stored as 1, counted from zero.
    // Check mark, stored switch and both charts have to follow from this one choice.
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("overlays/gammaLadderPos")).toInt(), 1);
    EXPECT_TRUE(studiesEntry(QStringLiteral("Gamma &Ladder"))->isChecked());
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("overlays/gammaLadder")).toBool());
    for (const ChartCanvasV3* chart : {static_cast<const ChartCanvasV3*>(shell->chartCanvas.data()), static_cast<const ChartCanvasV3*>(extra)}) {
        EXPECT_EQ(chart->parts().overlaySwitches.gammaLadderPos(), 1);
        EXPECT_TRUE(chart->parts().overlaySwitches.isGammaLadderEnabled());
    }
}

TEST_F(MenuHandlersTest, AnOverlayToggleReachesTheMainAndEveryExtraChart)
{
    // Ties an entry's text to its settings key and to the getter on the chart's switches. The
    // getter is a member function pointer, so one loop can serve all the cases.
    struct Case {
        const char* text;
        const char* key;
        bool (ChartOverlaySwitches::*isOn)() const;
    };
    const Case cases[] = {
        {"Session Volume Profile", "overlays/session_vp", &ChartOverlaySwitches::isSessionVolumeProfileEnabled},
        {"Naked POC Rays", "overlays/naked_poc", &ChartOverlaySwitches::isNakedPocEnabled},
        {"Developing POC/VAH/VAL", "overlays/developing_va", &ChartOverlaySwitches::isDevelopingVaEnabled},
        {"Session S&tats", "overlays/sessionStats", &ChartOverlaySwitches::isSessionStatsEnabled},
        {"&GEX Levels", "overlays/gex", &ChartOverlaySwitches::isGexEnabled},
        {"Price &Limits", "overlays/priceLimits", &ChartOverlaySwitches::isPriceLimitsEnabled},
    };
    shell->onAddChartCanvasV3Panel();
    auto* extra = qobject_cast<ChartCanvasV3*>(shell->openExtraChartDock(QStringLiteral("NQ"), QString())->widget());
    ASSERT_NE(extra, nullptr);
    for (const Case& c : cases) {
        QAction* action = studiesEntry(QString::fromLatin1(c.text));
        // The expected state is derived from the current check, so the case does not depend on the
        // default: "Session S&tats" starts checked and is expected to go off, "Naked POC Rays"
        // starts unchecked and is expected to go on.
        const bool target = !action->isChecked();
        action->trigger();
        waitForSettingsBehind();
        EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(c.key)).toBool(), target) << c.text;
        // Applies the case's getter to this chart's switches. The extra chart is asked the same,
        // since the entry has to reach both.
        EXPECT_EQ((shell->chartCanvas->parts().overlaySwitches.*c.isOn)(), target) << c.text;
        EXPECT_EQ((extra->parts().overlaySwitches.*c.isOn)(), target) << c.text;
    }
}

TEST_F(MenuHandlersTest, GexLevelsOffReachesEveryLadderTooAndTheDomBubblesOnlyTheLadders)
{
    shell->onAddChartCanvasV3Panel();
    shell->onAddDomV2Panel();
    ASSERT_NE(shell->tradeDockState->domV2Window, nullptr);
    // A second ladder beside the main one, made by another call, so the switch has to be passed on
    // to both.
    auto* extraLadder =
        qobject_cast<DomV2Window*>(shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false)->widget());
    ASSERT_NE(extraLadder, nullptr);
    studiesEntry(QStringLiteral("&GEX Levels"))->trigger();
    EXPECT_FALSE(shell->chartCanvas->parts().overlaySwitches.isGexEnabled());
    EXPECT_FALSE(shell->tradeDockState->domV2Window->parts().switches.gex);
    EXPECT_FALSE(extraLadder->parts().switches.gex);

    // The chart's own bubbles are remembered before the ladder entry of the same name is used. An
    // action wired to the wrong target would change this value.
    const bool chartBubbles = shell->chartCanvas->parts().overlaySwitches.isClusterBubblesEnabled();
    QAction* ladderBubbles = ladderBubblesEntry();
    ASSERT_NE(ladderBubbles, nullptr);
    EXPECT_FALSE(ladderBubbles->isChecked());
    ladderBubbles->trigger();
    EXPECT_TRUE(shell->tradeDockState->domV2Window->parts().switches.clusterBubbles);
    EXPECT_TRUE(extraLadder->parts().switches.clusterBubbles);
    EXPECT_EQ(shell->chartCanvas->parts().overlaySwitches.isClusterBubblesEnabled(), chartBubbles)
        << "the chart's bubbles are another entry";
    waitForSettingsBehind();
    // The key named here is the chart overlay's. Finding it would mean that the ladder entry had
    // written to the chart's setting.
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("overlays/bubbles"))) << "ladder switches are not stored";
}

TEST_F(MenuHandlersTest, FootprintOffAndOnAgainLeavesEveryLadderShowingItsFootprint)
{
    shell->onAddDomV2Panel();
    DomV2Window* main = shell->tradeDockState->domV2Window;
    ASSERT_NE(main, nullptr);
    auto* extra =
        qobject_cast<DomV2Window*>(shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false)->widget());
    ASSERT_NE(extra, nullptr);
    QAction* footprint = studiesEntry(QStringLiteral("1-Min &Footprint"));
    QAction* mag7 = studiesEntry(QStringLiteral("MA&G-7 (meter + footprint)"));
    QAction* mtf = studiesEntry(QStringLiteral("&MTF Value Area"));
    // The triggers below flip these entries, so the expected results hold from these starting
    // checks alone.
    ASSERT_TRUE(footprint->isChecked());
    ASSERT_TRUE(mag7->isChecked());
    ASSERT_FALSE(mtf->isChecked());

    // Brings the extra ladder out of step with the menu, which still has its check. The next
    // trigger has to set both ladders to off; simply inverting each one would switch this ladder
    // back on.
    extra->setFootprintEnabled(false);
    footprint->trigger();
    EXPECT_FALSE(main->parts().switches.footprint);
    EXPECT_FALSE(extra->parts().switches.footprint);
    footprint->trigger();
    EXPECT_TRUE(main->parts().switches.footprint);
    EXPECT_TRUE(extra->parts().switches.footprint);

    // One switch goes from on to off and the other from off to on, so the loop checks both
    // directions on both ladders.
    mag7->trigger();
    mtf->trigger();
    for (const DomV2Window* ladder : {static_cast<const DomV2Window*>(main), static_cast<const DomV2Window*>(extra)}) {
        EXPECT_FALSE(ladder->parts().switches.mag7);
        EXPECT_TRUE(ladder->parts().switches.mtfVa);
    }
}

// A workspace of the main chart, an extra chart, the main ladder, an extra ladder and the
// footprint: every overlay switch is stored and reaches both charts (GEX also every ladder
// and the footprint); every ladder switch reaches both ladders and is never stored.
TEST_F(MenuHandlersTest, EverySwitchIsStoredAndReachesEveryChartAndLadderOfTheWorkspace)
{
    // The footprint fills its dock once the dock shows.
    shell->resize(1200, 800);
    shell->show();
    // The window must really be on screen before the footprint is added, and the footprint itself
    // is waited for in the same way below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    shell->onAddChartCanvasV3Panel();
    auto* extraChart = qobject_cast<ChartCanvasV3*>(shell->openExtraChartDock(QStringLiteral("NQ"), QString())->widget());
    shell->onAddDomV2Panel();
    auto* extraLadder =
        qobject_cast<DomV2Window*>(shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false)->widget());
    shell->onAddFootprintV2Panel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return shell->marketDockState->footprintV2Window != nullptr; }));
    ASSERT_NE(shell->chartCanvas, nullptr);
    ASSERT_NE(extraChart, nullptr);
    ASSERT_NE(shell->tradeDockState->domV2Window, nullptr);
    ASSERT_NE(extraLadder, nullptr);
    // Built after the assertions, so neither list holds a null, and the index printed on a failure
    // tells the main one, 0, from the extra one, 1.
    const QList<const ChartCanvasV3*> charts{shell->chartCanvas.data(), extraChart};
    const QList<const DomV2Window*> ladders{shell->tradeDockState->domV2Window.data(), extraLadder};

    const struct {
        const char* text;
        const char* key;
        bool (ChartOverlaySwitches::*isOn)() const;
    } overlays[] = {
        {"&Volume Profile", "overlays/vp", &ChartOverlaySwitches::isVolumeProfileEnabled},
        {"Session Volume Profile", "overlays/session_vp", &ChartOverlaySwitches::isSessionVolumeProfileEnabled},
        {"Naked POC Rays", "overlays/naked_poc", &ChartOverlaySwitches::isNakedPocEnabled},
        {"Developing POC/VAH/VAL", "overlays/developing_va", &ChartOverlaySwitches::isDevelopingVaEnabled},
        {"Cluster &Bubbles", "overlays/bubbles", &ChartOverlaySwitches::isClusterBubblesEnabled},
        {"&Liquidity Heatmap", "overlays/heatmap", &ChartOverlaySwitches::isHeatmapEnabled},
        {"Gamma &Ladder", "overlays/gammaLadder", &ChartOverlaySwitches::isGammaLadderEnabled},
        {"Session S&tats", "overlays/sessionStats", &ChartOverlaySwitches::isSessionStatsEnabled},
        {"&GEX Levels", "overlays/gex", &ChartOverlaySwitches::isGexEnabled},
    };
    for (const auto& overlay : overlays) {
        QAction* action = studiesEntry(QString::fromLatin1(overlay.text));
        ASSERT_NE(action, nullptr) << overlay.text;
        // Two flips check both directions and leave the switch as it was found, so one row does
        // not affect the next.
        for (int flip = 0; flip < 2; ++flip) {
            const bool target = !action->isChecked();
            action->trigger();
            waitForSettingsBehind();
            EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(overlay.key)).toBool(), target) << overlay.text;
            for (const ChartCanvasV3* chart : charts)
                EXPECT_EQ((chart->parts().overlaySwitches.*overlay.isOn)(), target)
                    << overlay.text << " chart " << charts.indexOf(chart);
            // The other overlays belong to the charts alone and end their round here. The GEX
            // levels are also drawn by the ladders and the footprint, so the checks go on for
            // them.
            if (QLatin1String(overlay.key) != QLatin1String("overlays/gex"))
                continue;
            for (const DomV2Window* ladder : ladders)
                EXPECT_EQ(ladder->parts().switches.gex, target) << "ladder " << ladders.indexOf(ladder);
            EXPECT_EQ(shell->marketDockState->footprintV2Window->showLevels, target);
        }
    }

    // The ladder switches are plain flags, so a pointer to a data member is enough here, where the
    // overlays needed a getter.
    const struct {
        const char* text;
        bool DomViewSwitches::*isOn;
    } ladderSwitches[] = {
        {"&MTF Value Area", &DomViewSwitches::mtfVa},
        {"1-Min &Footprint", &DomViewSwitches::footprint},
        {"MA&G-7 (meter + footprint)", &DomViewSwitches::mag7},
    };
    // Taken after the overlay loop has stored its keys. A difference at the end can then come from
    // the ladder switches alone.
    const QStringList storedBefore = testing_support::TestSettings().allKeys();
    for (const auto& ladderSwitch : ladderSwitches) {
        QAction* action = studiesEntry(QString::fromLatin1(ladderSwitch.text));
        ASSERT_NE(action, nullptr) << ladderSwitch.text;
        for (int flip = 0; flip < 2; ++flip) {
            const bool target = !action->isChecked();
            action->trigger();
            for (const DomV2Window* ladder : ladders)
                EXPECT_EQ(ladder->parts().switches.*ladderSwitch.isOn, target)
                    << ladderSwitch.text << " ladder " << ladders.indexOf(ladder);
        }
    }
    // Waits even though no write is expected; a late one would otherwise arrive after the
    // comparison and go unnoticed.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().allKeys(), storedBefore) << "ladder switches store nothing";
}

TEST_F(MenuHandlersTest, AStoredPositionOutOfRangeChecksNoPlaceAndTheChartClampsIt)
{
    // The submenu has three places, numbered 0 to 2 from the top, so 5 fits none of them. It is
    // stored before the new shell is made, because the check marks are set when the menu is built.
    testing_support::TestSettings().setValue(QStringLiteral("overlays/gammaLadderPos"), 5);
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    QMenu* positions = submenu(top(QStringLiteral("Custom &Studies")), QStringLiteral("Gamma Ladder Position"));
    ASSERT_NE(positions, nullptr);
    QStringList texts;
    for (const QAction* action : positions->actions()) {
        texts << action->text();
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{"Right gutter", "Center (full)", "Left edge"}));
    shell->onAddChartCanvasV3Panel();
    ASSERT_NE(shell->chartCanvas, nullptr);
    // Menu and chart treat the same stored 5 differently: the menu checks nothing, while the chart
    // takes the nearest valid place, 2, which is "Left edge".
    EXPECT_EQ(shell->chartCanvas->parts().overlaySwitches.gammaLadderPos(), 2);
}

TEST_F(MenuHandlersTest, RemoveStudyAsksAndACancelRemovesNothing)
{
    QStringList infos;
    // Collects each message as "title: text", so the comparison below covers both parts and the
    // number of messages.
    shell->promptState->infoPrompt = [&infos](const QString& title, const QString& text) { infos << title + ": " + text; };
    studiesEntry(QStringLiteral("&Remove Study..."))->trigger();
    EXPECT_EQ(infos, QStringList{QString::fromUtf8(
                         "Custom Studies: No active studies. Add one from Custom Studies › Add Study.")});

    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    const auto entries = studies::StudyRegistry::instance().entries();
    ASSERT_GE(entries.size(), 2u);
    const QString firstType = QString::fromStdString(entries[0].id);
    const QString secondType = QString::fromStdString(entries[1].id);
    // The two studies in place of the seeded one.
    chart->clearStudies();
    // Both ids go in with one arg() call, so a percent sign in the first would not be taken for
    // the second's place. The JSON order is the order in which the choices are offered later.
    chart->restoreStudiesJson(QStringLiteral("[{\"type\":\"%1\"},{\"type\":\"%2\"}]").arg(firstType, secondType).toUtf8());
    ASSERT_EQ(chart->studyCount(), 2);

    QStringList offered;
    bool accept = false;
    // Stands in for the choice dialog. On a cancel it still returns the first item but sets `ok`
    // to false, so a shell that looked at the text alone would remove a study and fail the test.
    shell->promptState->studyChoicePrompt = [&](const QString& title, const QString&, const QStringList& items, bool* ok) {
        offered = items;
        *ok = accept;
        EXPECT_EQ(title, QStringLiteral("Remove Study"));
        return accept ? items.value(1) : items.value(0);
    };
    studiesEntry(QStringLiteral("&Remove Study..."))->trigger();
    EXPECT_EQ(offered.size(), 2);
    // The user is offered titles, not type ids, so the shell has to lead the chosen title back to
    // its study.
    EXPECT_EQ(offered.value(0), QString::fromStdString(entries[0].title));
    EXPECT_EQ(chart->studyCount(), 2) << "a cancelled choice removes nothing";

    accept = true;
    studiesEntry(QStringLiteral("&Remove Study..."))->trigger();
    // The second item was accepted, so the first study must be the one left. A count alone would
    // not show which of the two was removed.
    EXPECT_EQ(ChartStudyList::typeIdsOf(chart->studyList()), QStringList{firstType});

    studiesEntry(QStringLiteral("&Clear All Studies"))->trigger();
    EXPECT_EQ(chart->studyCount(), 0);
}

constexpr char kConfigurableStudyType[] = "test.shell.configurable";

// A study with a single integer input, so its settings dialog has one number field to find. It
// computes nothing to draw: compute() just empties the output.
class ShellConfigurableStudy final : public studies::Study {
public:
    std::string typeId() const override { return kConfigurableStudyType; }
    std::string displayName() const override { return "Configurable"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override
    {
        // The default of 14 and the 21 set later both lie within 2 to 200, so the editor takes the
        // new value unchanged.
        return {{.key = "length", .label = "Length", .defaultValue = {.kind = studies::InputKind::Int, .i = 14},
                 .min = 2, .max = 200, .step = 1}};
    }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

TEST_F(MenuHandlersTest, ConfigureStudyOpensTheChosenStudysSettingsOnTheMainChartAndEditsApplyLive)
{
    // A static local registers the type once per process. The registry outlives the test, so when
    // the test is repeated in the same run the first result is used again.
    static const bool registered = studies::StudyRegistry::instance().registerStudy(
        {.id = kConfigurableStudyType, .title = "Configurable", .category = "Shell Test",
         .factory = [] { return std::make_unique<ShellConfigurableStudy>(); }},
        false);
    ASSERT_TRUE(registered);
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    // A second kind of study is put on the chart first, so that the dialog has to be opened for
    // the chosen one and not simply for the first in the list.
    ASSERT_NE(chart->addStudy(QStringLiteral("sma")), 0u);
    const quint64 id = chart->addStudy(QString::fromLatin1(kConfigurableStudyType));
    ASSERT_NE(id, 0u);

    QString asked;
    // Answers with the study's title if it is among the offered items. If it is missing the answer
    // is empty, which leaves no dialog to record.
    shell->promptState->studyChoicePrompt = [&asked](const QString& title, const QString& label, const QStringList& items, bool* ok) {
        asked = title + " / " + label;
        *ok = true;
        return items.contains(QStringLiteral("Configurable")) ? QStringLiteral("Configurable") : QString();
    };
    QList<QPointer<QWidget>> modals;
    // Takes the dialog without running it, so the test goes on at once and can work with it.
    // Cleared right after the trigger, because the hook refers to a local list.
    shell->promptState->runModalBox = [&modals](QWidget* box) { modals.append(box); };
    studiesEntry(QStringLiteral("&Configure Study..."))->trigger();
    shell->promptState->runModalBox = {};

    EXPECT_EQ(asked, QStringLiteral("Configure Study / Study to configure:"));
    ASSERT_EQ(modals.size(), 1);
    QPointer<StudyConfigDialog> dialog = qobject_cast<StudyConfigDialog*>(modals.first().data());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->studyId(), id);
    EXPECT_EQ(dialog->chart(), chart);
    EXPECT_EQ(dialog->parent(), shell.get());
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Configure Study"));

    auto* length = dialog->findChild<QSpinBox*>();
    ASSERT_NE(length, nullptr) << "the chosen study's input has its editor";
    EXPECT_EQ(length->value(), 14);
    // Remembered before the edit, since just a later, larger number shows that the change started
    // a new computation.
    const uint64_t generation = chart->parts().studyBuild.generation();
    // No button is pressed afterwards: the value has to reach the study as soon as the field
    // changes.
    length->setValue(21);
    EXPECT_EQ(chart->studyList()->entry(id)->study->inputValue("length").i, 21);
    EXPECT_GT(chart->parts().studyBuild.generation(), generation) << "the chart recomputes its studies";

    // The hook recorded the dialog without showing it, so it is shown here before it is closed as
    // a user would close it.
    dialog->show();
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the dialog is destroyed once closed";
    EXPECT_EQ(chart->studyList()->entry(id)->study->inputValue("length").i, 21) << "closing undoes nothing";
}

constexpr char kPaintedStudyType[] = "test.shell.flatline";
constexpr QRgb kPaintedStudyColor = 0xffff00ff;
// Exactly the middle of the price range of the bars below: their lowest low is 4999.25 and their
// highest high 5012.75. The line therefore lies well inside the price pane.
constexpr double kPaintedStudyPrice = 5006.0;

// A flat line at one price across the price pane, in a colour nothing else uses.
class FlatLineStudy final : public studies::Study {
public:
    std::string typeId() const override { return kPaintedStudyType; }
    std::string displayName() const override { return "Flat Line"; }
    bool ownPane() const override { return false; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        // Emptied first, because the line is appended below. An output used again would otherwise
        // gather one more line with each computation.
        out.clear();
        out.ownPane = false;
        studies::Subgraph line{.name = "flat", .color = kPaintedStudyColor, .width = 3.0f};
        // One value per bar, so the line runs over all of them; without bars it is empty and
        // nothing is drawn.
        line.values.assign(studies::barCount(context), kPaintedStudyPrice);
        out.subgraphs.push_back(std::move(line));
    }
};

// Price-pane lines are drawn at an alpha of at most 200 and other lines may cross them:
// the line's magenta is told by its strong red and blue over little green.
int countPaintedStudyPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor got = image.pixelColor(x, y);
            // At alpha 200 over black the line's colour becomes 200, 0, 200 and passes these
            // limits. White and grey fail on green, which is as strong in them as red.
            if (got.red() >= 180 && got.blue() >= 180 && got.green() <= 40)
                ++count;
        }
    }
    return count;
}

TEST_F(MenuHandlersTest, AStudyAddedFromTheMenuIsComputedAndPaintedOnTheMainChart)
{
    static const bool registered = studies::StudyRegistry::instance().registerStudy(
        {.id = kPaintedStudyType, .title = "Flat Line", .category = "Shell Test",
         .factory = [] { return std::make_unique<FlatLineStudy>(); }},
        false);
    ASSERT_TRUE(registered);
    // Bars an earlier test left for the chart's symbol would move its price range.
    SnapshotStore::instance().clear();
    // Stored before the chart is made, so the value is there when the chart is built.
    testing_support::TestSettings().setValue(QStringLiteral("render/gpu_mode"), 0);
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    // A fixed size keeps the number of coloured pixels comparable between runs, whatever size the
    // dock would give.
    chart->resize(572, 400);
    QJsonArray bars;
    // Fifty bars a minute apart, each closing a quarter point higher, from 5000.00 to 5012.25. The
    // range is thus known, and the study's price lies in it.
    for (int i = 0; i < 50; ++i) {
        const double close = 5000.0 + 0.25 * i;
        bars.append(QJsonObject{{"time", 1772718000.0 + 60.0 * i}, {"open", close - 0.25}, {"high", close + 0.5},
                                {"low", close - 0.75}, {"close", close}, {"volume", 100.0}});
    }
    // The bars are filed under the chart's own symbol and timeframe, turned into the store's key;
    // under another key the chart would not find them.
    SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                            QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact));
    // Delivers the queued events that bring the new bars into the chart. The assertion after it
    // makes sure that they arrived before pixels are counted.
    QCoreApplication::sendPostedEvents();
    ASSERT_GT(chart->parts().workspaceBuild.loadedBars(), 0);
    // The baseline: without the study no pixel passes the colour test, so those counted later
    // belong to its line.
    EXPECT_EQ(countPaintedStudyPixels(chart->grab().toImage()), 0);

    // The study was registered after this shell had built its menus, so they have to be rebuilt
    // before its category appears under "&Add Study".
    shell->rebuildChartPresetsMenu();
    QMenu* group = submenu(submenu(top(QStringLiteral("Custom &Studies")), QStringLiteral("&Add Study")),
                           QStringLiteral("Shell Test"));
    ASSERT_NE(group, nullptr);
    entry(group, QStringLiteral("Flat Line"))->trigger();
    ASSERT_TRUE(chart->hasStudy(QString::fromLatin1(kPaintedStudyType)));
    QCoreApplication::sendPostedEvents();
    // This picture is thrown away; it makes the chart paint once after the study was added, and
    // the next one is measured.
    chart->grab();
    // The limit is far below what a line three pixels wide across the chart covers, which leaves
    // room for the scales and for lines that cross it.
    EXPECT_GT(countPaintedStudyPixels(chart->grab().toImage()), 100) << "the study's line crosses the chart";
}

TEST_F(MenuHandlersTest, TheStudyEditorIsMadeOnceAndALoadedStudyLandsOnTheMainChart)
{
    const QString typeId = firstStudyId();
    ASSERT_FALSE(typeId.isEmpty());
    studiesEntry(QStringLiteral("Study &Editor..."))->trigger();
    // A guarded pointer, so an editor destroyed on closing would show as null and not as a stale
    // address that happens to match.
    QPointer<StudyEditorWindow> editor = shell->studyEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    editor->close();
    studiesEntry(QStringLiteral("Study &Editor..."))->trigger();
    EXPECT_EQ(shell->studyEditor, editor) << "closing hides the one editor";
    EXPECT_TRUE(editor->isVisible());

    ASSERT_EQ(shell->chartCanvas, nullptr);
    // The signal is emitted by hand in place of a real load. Since no chart exists yet, the shell
    // has to make one before it can add the study.
    emit editor->studyLoaded(typeId);
    ASSERT_NE(shell->chartCanvas, nullptr);
    EXPECT_TRUE(shell->chartCanvas->hasStudy(typeId));
    const int count = shell->chartCanvas->studyCount();
    emit editor->studyLoaded(typeId);
    EXPECT_EQ(shell->chartCanvas->studyCount(), count) << "a reload is not a second study";
    // An id that the registry does not know must leave the chart's studies as they are.
    emit editor->studyLoaded(QStringLiteral("no-such-study"));
    EXPECT_EQ(shell->chartCanvas->studyCount(), count);
    editor->close();
}

TEST_F(MenuHandlersTest, TheThirdMenuPickOfAnEntryTeachesItsShortcutOnce)
{
    testing_support::TestSettings().remove(QStringLiteral("kbdteach"));
    shell->wireKeyboardTips();
    // Called twice on purpose. If the second call wired the menus again, one pick would count as
    // two and the check for 1 below would fail.
    shell->wireKeyboardTips();
    QMenu* edit = top(QStringLiteral("&Edit"));
    QAction* preferences = entry(edit, QStringLiteral("&Preferences..."));
    // The counter's name is the entry's text without its mnemonic and its trailing dots:
    // "&Preferences..." becomes "Preferences".
    const QString counterKey = QStringLiteral("kbdteach/n/Preferences");

    // Emitted without a preceding aboutToShow, this looks like a shortcut press: the user knows
    // the key already and nothing is counted.
    emit edit->triggered(preferences);
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(counterKey)) << "no menu was opened yet";

    emit edit->aboutToShow();
    emit edit->triggered(preferences);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(counterKey).toInt(), 1) << "each menu is wired once";
    // A menu closes before its entry reports the pick, so the count has to go on for a short while
    // after the close. This second pick brings it to 2.
    emit edit->aboutToHide();
    emit edit->triggered(preferences);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(counterKey).toInt(), 2) << "a pick just after the close counts";
    emit edit->triggered(preferences);
    waitForSettingsBehind();
    // The third pick ends the counting: the counter is removed, the name joins the list of entries
    // already taught, and the status bar shows the tip.
    EXPECT_FALSE(testing_support::TestSettings().contains(counterKey));
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("kbdteach/hinted")).toStringList(), QStringList{"Preferences"});
    EXPECT_EQ(shell->statusBar()->currentMessage(),
              QString::fromUtf8("Keyboard tip — \"Preferences\" is %1")
                  .arg(QKeySequence(QStringLiteral("Ctrl+,")).toString(QKeySequence::NativeText)));
    // The old tip is wiped, so a message found after the next pick could come from that pick
    // alone.
    shell->statusBar()->clearMessage();
    emit edit->triggered(preferences);
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty()) << "taught once";

    // This entry has no shortcut, so there is nothing to teach, and it must leave no counter
    // however often it is picked.
    QAction* minimal = entry(edit, QStringLiteral("&Minimal mode (quiet, no theatre)"));
    emit edit->triggered(minimal);
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("kbdteach/n/Minimal mode (quiet, no theatre)")))
        << "no shortcut, never counted";

    // Ends the time in which a pick still counts as made from an open menu. What follows is then
    // taken for a key press.
    shell->menuUseDeadline = 0;
    // Starting at -1 makes both outcomes readable: a pick that is not counted leaves -1, and one
    // that is makes it 0, still far from the third that shows the tip.
    testing_support::TestSettings().setValue(QStringLiteral("kbdteach/n/Symbol Search"), -1);
    emit top(QStringLiteral("&Chart"))->triggered(entry(top(QStringLiteral("&Chart")), QStringLiteral("Sym&bol Search...")));
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("kbdteach/n/Symbol Search")).toInt(), -1) << "a shortcut press";
    waitForSettingsBehind();
    // Opening the menu allows counting again, also for a menu other than the one used above.
    emit top(QStringLiteral("&Chart"))->aboutToShow();
    emit top(QStringLiteral("&Chart"))->triggered(entry(top(QStringLiteral("&Chart")), QStringLiteral("Sym&bol Search...")));
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("kbdteach/n/Symbol Search")).toInt(), 0);
}

TEST_F(MenuHandlersTest, NineDuzaKeysWorkApplicationWideAndOpeningLayoutEndsThePresets)
{
    QStringList keys;
    for (int n = 1; n <= 9; ++n) {
        // The shortcuts are found by object name, "duzaShortcut1" to "duzaShortcut9", and must
        // each exist before their keys are compared as one list.
        auto* shortcut = shell->findChild<QShortcut*>(QStringLiteral("duzaShortcut%1").arg(n));
        ASSERT_NE(shortcut, nullptr) << n;
        // An application-wide context lets the key work while another window of the program is
        // active, a floating dock for example.
        EXPECT_EQ(shortcut->context(), Qt::ApplicationShortcut);
        keys << shortcut->key().toString(QKeySequence::PortableText);
    }
    EXPECT_EQ(keys, (QStringList{"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8",
                                 "Ctrl+9"}));
    const QList<QAction*> presets = top(QStringLiteral("&Presets"))->actions();
    ASSERT_FALSE(presets.isEmpty());
    EXPECT_EQ(presets.last()->text(), QString::fromUtf8("&Opening Layout…"));
}

TEST_F(MenuHandlersTest, DownloadProgressDrivesTheTaskbarBarUntilTheApplyFails)
{
    ASSERT_NE(shell->updateChecker, nullptr);
    WinShell& winShell = WinShell::instance();
    // The taskbar object is shared and needs the native id of this window before its progress can
    // be set.
    winShell.initialize(quintptr(shell->winId()));
    // Starts from -1, the value to which a failed update has to return at the end, so a leftover
    // from another test cannot be taken for progress.
    winShell.setProgress(-1);
    emit shell->updateChecker->downloadProgress(50, 100);
    const int half = winShell.progressValue();
    EXPECT_GT(half, 0);
    // With a total of 0 no share can be worked out, so the report is passed over and the bar stays
    // where 50 of 100 had put it.
    emit shell->updateChecker->downloadProgress(10, 0);
    EXPECT_EQ(winShell.progressValue(), half) << "an unknown total leaves the bar";
    emit shell->updateChecker->applyFailed(TraderText::shownAsIs(QStringLiteral("disk full")));
    EXPECT_EQ(winShell.progressValue(), -1);
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

using MenuHandlersMoreTest = MenuHandlersTest;

// The suite's name is an alias of the fixture above: it is listed apart, but uses the same helpers
// and the same teardown.
TEST_F(MenuHandlersMoreTest, HelpHoldsItsEntriesAroundTheBugReportAndUpdates)
{
    QStringList texts;
    for (const QAction* action : top(QStringLiteral("&Help"))->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(texts, (QStringList{"&Keyboard Shortcuts", "Ship's Code&x (databank)", QString::fromUtf8("&Go to Symbol…"),
                                  "&Report a Bug...", "--", "Open &Crash Log Folder", "Check for &Updates...", "--",
                                  "&About Veltrane Dorizar", "--", "&Data Sources..."}));
    // The list above leaves out shortcuts, so the help key is checked by itself.
    EXPECT_EQ(entry(top(QStringLiteral("&Help")), QStringLiteral("&Keyboard Shortcuts"))->shortcut(),
              QKeySequence(Qt::Key_F1));
}

TEST_F(MenuHandlersMoreTest, AChannelReconnectSaysWhetherTheSessionTookItAndWarnsWhenNot)
{
    // The entries work only with a session that exists when the menu is made.
    shell->rithmicSession = new RithmicSession(RithmicSessionConfig{}, nullptr, shell.get());
    // The broker menu is built a second time into a bar of the test's own, because the shell's was
    // made before the session existed.
    QMenuBar bar;
    buildBrokerMenu(shell.get(), bar);
    const QMenu* broker = bar.actions().first()->menu();
    // The session has an empty configuration and was never connected, so each reconnect has to
    // fail. A case names the entry, the message for the status bar and the line for the log.
    const struct {
        const char* entry;
        const char* status;
        const char* warning;
    } cases[] = {
        {"&Reconnect Session", "Broker session reconnect failed", "RithmicSession reconnect failed -- Broker session offline"},
        {"Reconnect &Account Data", "Account data reconnect failed", "RithmicSession pnlReconnect failed -- Broker session offline"},
        {"Reconnect &Market Data", "Market data reconnect failed", "RithmicSession tickerReconnect failed -- Broker session offline"},
        {"Reconnect &Historical Data", "Historical data reconnect failed",
         "RithmicSession historyReconnect failed -- Broker session offline"},
    };
    for (const auto& c : cases) {
        entry(broker, QString::fromLatin1(c.entry))->trigger();
        // Status bar and log are checked after each trigger, so a channel that reported under
        // another one's name would be found.
        EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromLatin1(c.status)) << c.entry;
        EXPECT_TRUE(logged(c.warning)) << c.entry;
    }
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

using MenuHandlersStudyToolsTest = MenuHandlersTest;

TEST_F(MenuHandlersStudyToolsTest, AWindTunnelRequestMakesTheChartAddsTheStudyAndOpensTheTunnel)
{
    const QString typeId = firstStudyId();
    ASSERT_FALSE(typeId.isEmpty());
    shell->showStudyEditor();
    ASSERT_NE(shell->studyEditor, nullptr);
    // With no chart at the start, the first request shows that the chart is made even when the
    // study turns out to be unknown.
    ASSERT_EQ(shell->chartCanvas, nullptr);
    emit shell->studyEditor->windTunnelRequested(QStringLiteral("no-such-study"));
    ASSERT_NE(shell->chartCanvas, nullptr) << "the chart is made first";
    EXPECT_EQ(shell->replayDockState->windTunnelDock, nullptr) << "an unknown study opens no tunnel";

    // The same request with a known id now uses the chart made before, adds the study and opens
    // the dock.
    emit shell->studyEditor->windTunnelRequested(typeId);
    EXPECT_TRUE(shell->chartCanvas->hasStudy(typeId));
    EXPECT_NE(shell->replayDockState->windTunnelDock, nullptr);
    shell->studyEditor->close();
}

TEST_F(MenuHandlersStudyToolsTest, ManagePluginsRunsModallyOverTheBlockedPluginsAndRebuildsOnChange)
{
    studies::LoadedPlugin blocked;
    // The path leads nowhere, so nothing can be loaded from it. The plugin can just be listed as
    // blocked, which is what the row count looks for.
    blocked.path = QStringLiteral("/nowhere/blocked.so");
    blocked.untrusted = true;
    shell->quarantinedPlugins = {blocked};
    QPointer<StudyPluginsDialog> shown;
    int listed = 0;
    // Plays the user while the dialog is up: it checks the dialog, reports a change and closes it.
    // The rows are counted in here because the dialog is destroyed afterwards.
    shell->promptState->runModalBox = [&](QWidget* box) {
        shown = qobject_cast<StudyPluginsDialog*>(box);
        // A failed assertion leaves this lambda, not the test; the checks after the trigger still
        // run.
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->parentWidget(), shell.get());
        EXPECT_TRUE(shown->isModal());
        listed = int(shown->findChildren<QFrame*>(QStringLiteral("untrustedPluginRow")).size());
        emit shown->pluginsChanged();
        box->close();
    };
    studiesEntry(QStringLiteral("&Manage Plugins..."))->trigger();
    EXPECT_GE(listed, 1);
    EXPECT_EQ(shell->quarantinedPlugins.size(), 1) << "nothing was loaded, nothing leaves the blocked list";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown, nullptr) << "the dialog goes when closed";
    // The hook refers to local variables, while the shell lives on until the teardown. Clearing it
    // here keeps the shell from calling it after they are gone.
    shell->promptState->runModalBox = {};
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

// The main ladder is made and moved as another one is: it opens with the menu's switches,
// the stored "GEX Levels" off among them, and moved by a group other than the bus's it shows
// that market's gamma levels at once and asks for fresh ones.
TEST_F(MenuHandlersStudyToolsTest, EveryLadderOpensWithTheMenusSwitchesAndTakesItsGroupsGammaLevels)
{
    // A case is a way to open a ladder; it returns the ladder's window so that the same checks can
    // run for each of them.
    struct Case {
        const char* name;
        std::function<DomV2Window*(MainShellWindow&)> open;
    };
    const std::vector<Case> cases = {
        {"main ladder",
         [](MainShellWindow& s) {
             s.onAddDomV2Panel();
             return s.tradeDockState->domV2Window.data();
         }},
        {"another ladder",
         [](MainShellWindow& s) {
             return qobject_cast<DomV2Window*>(s.createExtraDomV2Dock(QStringLiteral("ES"), QString(), false)->widget());
         }},
        {"minimal ladder",
         [](MainShellWindow& s) {
             return qobject_cast<DomV2Window*>(s.createExtraDomV2Dock(QStringLiteral("ES"), QString(), true)->widget());
         }},
    };
    // One level of the market that the ladder will be moved to. It is planted in the cache, so the
    // ladder can show it without any data arriving.
    const QList<DorizarGexLevel> nqLevels{{21000.0, QStringLiteral("Call Wall"), DorizarGexLevel::CallWall}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous shell is destroyed before the setting is stored, so there are never two
        // shells at once in this loop and nothing of the last case remains.
        shell.reset();
        testing_support::storeSetting(QStringLiteral("overlays/gex"), false);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        ASSERT_FALSE(shell->gexLevelsAction->isChecked());
        // The value area goes from off to on and the footprint from on to off before the ladder
        // exists. Both differ from their defaults, so a ladder that ignored the menu would fail.
        studiesEntry(QStringLiteral("&MTF Value Area"))->trigger();
        studiesEntry(QStringLiteral("1-Min &Footprint"))->trigger();
        shell->symbolBus->setSymbol(QStringLiteral("ES"));

        DomV2Window* ladder = c.open(*shell);
        ASSERT_NE(ladder, nullptr);
        EXPECT_FALSE(ladder->parts().switches.gex) << "the stored GEX Levels off";
        EXPECT_TRUE(ladder->parts().switches.mtfVa);
        EXPECT_FALSE(ladder->parts().switches.footprint);

        // Filled after the ladder has opened on ES, so that it is the move to NQ which has to
        // fetch the levels.
        shell->gammaState->gexLevelCache.insert(QStringLiteral("NQ"), nqLevels);
        ads::CDockWidget* dock = qobject_cast<ads::CDockWidget*>(ladder->parentWidget());
        // The ladder may sit a few widgets deep in its dock, so its parents are climbed until one
        // is a dock widget or none is left.
        for (QWidget* up = ladder->parentWidget(); up && !dock; up = up->parentWidget())
            dock = qobject_cast<ads::CDockWidget*>(up);
        ASSERT_NE(dock, nullptr);
        setDockLinkGroup(shell->linkGroupManager, dock, 3);
        // Remembered before the symbol is published; a larger number afterwards shows that the
        // move asked for fresh levels.
        const int refreshes = shell->marketDockState->symbolContextRefreshes;
        shell->linkGroupManager->publish(3, QStringLiteral("NQ"));
        EXPECT_EQ(ladder->symbol(), QStringLiteral("NQ"));
        EXPECT_EQ(ladder->parts().gamma.levels, nqLevels)
            << "the cached levels of its new market, not the next cycle's";
        EXPECT_GT(shell->marketDockState->symbolContextRefreshes, refreshes) << "its market joins the gamma cycle";
        // The group moved the ladder alone. The symbol of the bus stays ES, so other panels that
        // follow the bus are not moved along.
        EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("ES"));
    }
}

TEST_F(MenuHandlersStudyToolsTest, ALadderOpenedLaterTakesTheOrderFlowAndGexChecks)
{
    // Three entries are flipped while no ladder is open: MAG-7 and GEX go off, the value area goes
    // on. The footprint and the ladder bubbles are left alone and must arrive with their defaults,
    // on and off.
    studiesEntry(QStringLiteral("MA&G-7 (meter + footprint)"))->trigger();
    studiesEntry(QStringLiteral("&MTF Value Area"))->trigger();
    studiesEntry(QStringLiteral("&GEX Levels"))->trigger();
    auto* ladder =
        qobject_cast<DomV2Window*>(shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false)->widget());
    ASSERT_NE(ladder, nullptr);
    EXPECT_FALSE(ladder->parts().switches.mag7);
    EXPECT_TRUE(ladder->parts().switches.mtfVa);
    EXPECT_TRUE(ladder->parts().switches.footprint);
    EXPECT_FALSE(ladder->parts().switches.clusterBubbles);
    EXPECT_FALSE(ladder->parts().switches.gex);
}

} // namespace
} // namespace veltrane
