/*
 * Drives the main window's menu bar as a user would and checks what comes of it: docks opened,
 * settings stored, dialogs shown and text files dumped. Most tests use a fixture that holds a real
 * shell window, find a menu or entry by its exact English text with the ampersands, trigger it and
 * read the shell's own state back. Environment variables, stored settings and the databank take
 * effect while the window is built, so a test sets them first and then calls freshShell().
 * Deferred deletions are delivered by hand, because the test body is not run from an event loop.
 * The last fixture adds a temporary folder for the translation dumps, and two plain tests check
 * text helpers without a window.
 */
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "shell/ShellMenuState.h"

#include "marketdata/SymbolBus.h"
#include "panels/boards/ScannerPanelWindow.h"
#include "panels/framework/AliveLayerWidget.h"
#include "services/BugReportDialog.h"
#include "services/CrashUploader.h"
#include "settings/onboarding/FirstVoyage.h"
#include "settings/onboarding/tests/WelcomeWalk.h"
#include "shell/MenuText.h"
#include "shell/ShellPanelState.h"
#include "shell/TranslationDump.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/Translate.h"
#include "voice/KnowledgeDatabank.h"

#include "ShellTestSupport.h"
#include "WidgetTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <vector>

namespace veltrane {
namespace {

// Compares the raw action text, so the title must carry its mnemonic marks: "&File" matches and
// "File" does not. A plain entry with the same text is passed over because it has no menu. Gives
// null when nothing matches.
QMenu* menuTitled(const QList<QAction*>& actions, const QString& title)
{
    for (QAction* action : actions) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Separators become "--", so comparing the whole list checks where the rules stand as well as the
// order of the entries.
QStringList textsOf(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

// Counts what a user can click directly: a separator or an entry that opens a submenu adds 0. In
// "Ca&talysts && Securities" there are 12 actions and the last opens a submenu, so the result is
// 11.
int entriesOf(const QMenu* menu)
{
    int count = 0;
    for (const QAction* action : menu->actions())
        count += action->isSeparator() || action->menu() ? 0 : 1;
    return count;
}

// The lookups below search the current shell on each call and keep nothing. A menu or action
// pointer fetched before freshShell() belongs to the destroyed window and must be fetched again.
class MenuBarTest : public testing_support::SkippedStartupShellFixture {
protected:
    // The chooser is a child of the shell and goes with it.
    void TearDown() override
    {
        // Cleared here as well as in the tests, because a failed ASSERT leaves a test early. A
        // variable left set would change the menus of the shells built by later tests in the same
        // process.
        qunsetenv("VELTRANE_DEV_PANELS");
        qunsetenv("VELTRANE_I18N_DUMP");
        qunsetenv("VELTRANE_I18N_DUMP_DIALOGS");
        SkippedStartupShellFixture::TearDown();
    }

    void freshShell()
    {
        // The old window is destroyed before the new one is built. Assigning the new pointer
        // directly would construct the second window while the first was still alive.
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    }

    // Only the last title looked up may be absent, which gives null. addPanel() and macro() go
    // straight through the levels above, so "&Add Panel" and, for macro(), "&Macro" have to exist.
    QMenu* top(const QString& title) const { return menuTitled(shell->menuBar()->actions(), title); }
    QMenu* addPanel(const QString& title) const { return menuTitled(top(QStringLiteral("&Add Panel"))->actions(), title); }
    QMenu* macro(const QString& title) const { return menuTitled(addPanel(QStringLiteral("&Macro"))->actions(), title); }

    // A missing entry is recorded as a failure but does not stop the test, since ADD_FAILURE is
    // not fatal. The caller gets null and needs its own ASSERT before using the result. The menu
    // passed in must not be null.
    QAction* entry(QMenu* menu, const QString& text) const
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }

    int docksNamed(const QString& objectName) const
    {
        int count = 0;
        for (const ads::CDockWidget* dock : shell->dockManager->dockWidgetsMap())
            count += dock && dock->objectName() == objectName ? 1 : 0;
        return count;
    }

    // Counts the additional docks opened beside the first one. The first dock of a kind is looked
    // up in panelState->singletonDocks instead, and an extra whose dock pointer is null is not
    // counted.
    int extrasOfKind(const QString& kind) const
    {
        int count = 0;
        for (const auto& extra : shell->extraPanels)
            count += extra.kind == kind && extra.dock ? 1 : 0;
        return count;
    }
};

TEST_F(MenuBarTest, TheElevenTopLevelMenusStandInOrder)
{
    QStringList titles;
    for (const QAction* action : shell->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Add Panel", "&Chart", "&Journal", "&Tools", "&Presets", "&Window",
                                   "Custom &Studies", "&Broker", "&Help"}));
    // Must be the very menu that stands in the bar, since a second menu with the same title would
    // pass a comparison by text. The null check comes first so that a missing menu ends the test
    // here.
    ASSERT_NE(shell->customStudiesMenu, nullptr);
    EXPECT_EQ(shell->customStudiesMenu.data(), top(QStringLiteral("Custom &Studies"))) << "the menu the chart pops up";
    EXPECT_NE(shell->gexLevelsAction, nullptr);
}

TEST_F(MenuBarTest, FileAndEditMenusHoldTheirEntriesInOrderWithTheirKeys)
{
    // The keys run parallel to the menu's actions, and an empty sequence means no shortcut. In
    // "&File" the quit entry is the seventh action, after two separators, so its key sits at index
    // 6. Quit is compared with the platform's standard key rather than a fixed one.
    struct Case {
        const char* menu;
        QStringList texts;
        std::vector<QKeySequence> keys;  // per entry, separators included
    };
    const std::vector<Case> cases{
        {"&File",
         {"&Command Palette...", QString::fromUtf8("&Welcome — choose your duza…"), "--",
          QString::fromUtf8("Sign in to &Veltrane…"), "Sign &out", "--", "&Quit"},
         {QKeySequence(QStringLiteral("Ctrl+P")), {}, {}, {}, {}, {}, QKeySequence(QKeySequence::Quit)}},
        {"&Edit",
         {"&Preferences...", "--", "&Minimal mode (quiet, no theatre)", "Ambient &alive layer (status bar)"},
         {QKeySequence(QStringLiteral("Ctrl+,")), {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        QMenu* menu = top(QLatin1String(c.menu));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(textsOf(menu), c.texts);
        // The sizes must agree before the loop, because the loop indexes the keys by the action's
        // position.
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), qsizetype(c.keys.size()));
        for (qsizetype i = 0; i < actions.size(); ++i)
            EXPECT_EQ(actions[i]->shortcut(), c.keys[std::size_t(i)]) << i;
    }
}

TEST_F(MenuBarTest, EditChecksComeFromTheSettingsAndEveryToggleIsWritten)
{
    // An invalid QVariant means that the setting is not written at all, so the "unset" case checks
    // the defaults: minimal mode off, alive layer on. The second case stores the opposite of both,
    // so a check that ignored the store would fail.
    struct Case {
        const char* name;
        QVariant minimalStored;
        QVariant aliveStored;
        bool minimalChecked;
        bool aliveChecked;
    };
    const std::vector<Case> cases{
        {"unset", {}, {}, false, true},
        {"stored the other way", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block ends the settings object before the window that reads the values is
            // built.
            testing_support::TestSettings settings;
            settings.clear();
            if (c.minimalStored.isValid())
                settings.setValue(QStringLiteral("ui/minimal_mode"), c.minimalStored);
            if (c.aliveStored.isValid())
                settings.setValue(QStringLiteral("ui/alive_layer"), c.aliveStored);
        }
        freshShell();
        // The positions count the separator: 0 is Preferences, 1 the rule, 2 minimal mode and 3
        // the alive layer.
        QAction* minimal = top(QStringLiteral("&Edit"))->actions().at(2);
        QAction* alive = top(QStringLiteral("&Edit"))->actions().at(3);
        ASSERT_TRUE(minimal->isCheckable());
        ASSERT_TRUE(alive->isCheckable());
        EXPECT_EQ(minimal->isChecked(), c.minimalChecked);
        EXPECT_EQ(alive->isChecked(), c.aliveChecked);

        // The shell owns the layer as its Qt parent. Setting shell->aliveLayer is what lets the
        // toggles reach this widget, so their live effect can be seen next to the stored value.
        auto* layer = new AliveLayerWidget(shell.get());
        layer->show();
        shell->aliveLayer = layer;
        // Two clicks cover both directions of each toggle, from the stored state to its opposite
        // and back.
        for (int click = 0; click < 2; ++click) {
            minimal->trigger();
            // The stored value is read only after this wait, because the write need not be
            // finished when trigger() returns.
            waitForSettingsBehind();
            EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("ui/minimal_mode")).toBool(), minimal->isChecked());
            EXPECT_EQ(layer->quiet, minimal->isChecked());
            alive->trigger();
            waitForSettingsBehind();
            EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("ui/alive_layer")).toBool(), alive->isChecked());
            // isVisibleTo() tells whether the layer would show if the shell did, so the check
            // holds even while the shell itself is hidden.
            EXPECT_EQ(layer->isVisibleTo(shell.get()), alive->isChecked());
        }
        EXPECT_EQ(minimal->isChecked(), c.minimalChecked) << "two clicks come back to the start";
    }
}

TEST_F(MenuBarTest, WelcomeOpensOneChooserAndItsPicksReachTheWindow)
{
    QAction* welcome = top(QStringLiteral("&File"))->actions().at(1);
    welcome->trigger();
    // Held in a QPointer so that it turns null when the chooser is deleted. The check after the
    // first round depends on that.
    QPointer<WelcomeChooser> chooser = FirstVoyage::openChooser();
    ASSERT_NE(chooser, nullptr);
    welcome->trigger();
    EXPECT_EQ(FirstVoyage::openChooser(), chooser.data()) << "the open chooser is raised, not doubled";
    EXPECT_EQ(shell->findChildren<QWidget*>(QStringLiteral("welcomeChooser")).size(), 1);
    EXPECT_EQ(chooser->parentWidget(), shell.get()) << "laid over the main window";

    ASSERT_NE(shell->symbolBus, nullptr);
    testing_support::walkWelcomeToReview(*chooser, 0, {1});
    QTest::mouseClick(chooser, Qt::LeftButton, {}, chooser->lightRect().center());
    EXPECT_EQ(testing_support::themeChoiceStore()->value(QStringLiteral("ui/theme")).toString(), QStringLiteral("light"));
    shell->applyTheme(false, false);
    chooser->advance();
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
    // Delivers the pending deferred deletions at once. Without it the chooser would still exist at
    // the next check, since deleteLater() needs an event loop to act.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chooser, nullptr) << "a chooser that reported goes";

    welcome->trigger();
    ASSERT_NE(FirstVoyage::openChooser(), nullptr);
    // Finishing with true is the skip path. The symbol stays at the NQ of the first round.
    FirstVoyage::openChooser()->finish(true);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ")) << "a skipped chooser picks nothing";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The bus is kept in a local so that its symbol can still be read while the shell has none,
    // and it is put back before the test ends.
    SymbolBus* bus = shell->symbolBus;
    shell->symbolBus = nullptr;
    welcome->trigger();
    ASSERT_NE(FirstVoyage::openChooser(), nullptr);
    // Takes a different pick from the first round's {1}. Repeating that one would leave NQ in
    // place whether or not the pick got through, and the check would prove nothing.
    testing_support::walkWelcomeToReview(*FirstVoyage::openChooser(), 0, {5});
    FirstVoyage::openChooser()->advance();
    EXPECT_EQ(bus->symbol(), QStringLiteral("NQ")) << "without a bus nothing changes";
    shell->symbolBus = bus;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MenuBarTest, SignOutWithoutAnAuthManagerOnlySaysSo)
{
    // Fixes the branch under test: with an auth manager present the entry could behave
    // differently. Index 4 below is "Sign &out", after two entries, a separator and the sign-in
    // entry.
    ASSERT_EQ(shell->authManager, nullptr);
    QAction* signOut = top(QStringLiteral("&File"))->actions().at(4);
    signOut->trigger();
    EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8("Signed out — sign in to continue"));
}

TEST_F(MenuBarTest, AddPanelHoldsItsSubmenusInOrderWithTheirEntryCounts)
{
    // In these texts "&&" is Qt's escape for a visible ampersand and a single "&" marks the
    // mnemonic, so "Global && F&X" is shown as "Global & FX" with X as its key.
    EXPECT_EQ(textsOf(top(QStringLiteral("&Add Panel"))),
              (QStringList{"&Zorevav", "&Charts", "&Indicators", "Order &Flow", "&Options", "&Stocks", "&Risk", "&Quant",
                           "&Performance", "&Macro", "&Workflow"}));
    EXPECT_EQ(textsOf(addPanel(QStringLiteral("&Macro"))),
              (QStringList{"&Rates && Curve", "&Liquidity && Central Banks", "&Growth && Inflation",
                           "&Credit && Stress", "&Fiscal && Government", "Global && F&X", "&Equities && Breadth",
                           "&Positioning && Options", "Ca&talysts && Securities", "Crypto && Energ&y"}));

    // The expected number is what entriesOf() gives, without separators and submenus. For "&Rates
    // && Curve" it is 6 own entries plus 23 from the catalog group, 29 in all. A panel added to a
    // menu or to its group has to be added to the matching term.
    struct Case {
        const char* menu;
        bool inMacro;
        int entries;
    };
    // Neither VELTRANE_DEV_PANELS nor developer mode: their entries are missing. A submenu
    // that lists a catalog group holds its own entries and the group's (second term).
    const std::vector<Case> cases{
        {"&Zorevav", false, 14},  {"&Charts", false, 13},       {"&Indicators", false, 10},
        {"Order &Flow", false, 9}, {"&Options", false, 11 + 3}, {"&Stocks", false, 30},
        {"&Risk", false, 4},       {"&Quant", false, 12},       {"&Performance", false, 2},
        {"&Workflow", false, 22 + 1},  {"&Rates && Curve", true, 6 + 23}, {"&Liquidity && Central Banks", true, 4 + 9},
        {"&Growth && Inflation", true, 11 + 36}, {"&Credit && Stress", true, 7 + 19}, {"&Fiscal && Government", true, 6 + 11},
        {"Global && F&X", true, 9 + 124}, {"&Equities && Breadth", true, 9 + 1}, {"&Positioning && Options", true, 5 + 3},
        {"Ca&talysts && Securities", true, 1 + 10}, {"Crypto && Energ&y", true, 7},
    };
    for (const Case& c : cases) {
        // The ten macro submenus lie one level deeper than the others, so the flag chooses which
        // lookup finds them.
        QMenu* menu = c.inMacro ? macro(QString::fromUtf8(c.menu)) : addPanel(QString::fromUtf8(c.menu));
        ASSERT_NE(menu, nullptr) << c.menu;
        EXPECT_EQ(entriesOf(menu), c.entries) << c.menu;
    }
    EXPECT_EQ(addPanel(QStringLiteral("&Performance"))->actions().first()->text(),
              QString::fromUtf8("Time-of-D&ay Heatmap (hour × day P&&L)"));
    EXPECT_EQ(addPanel(QStringLiteral("&Workflow"))->actions().at(1)->text(),
              QStringLiteral("Morning &Packet (pre-session briefing)"));

    const QStringList stocks = textsOf(addPanel(QStringLiteral("&Stocks")));
    EXPECT_EQ(stocks.count(QStringLiteral("--")), 1);
    // value() is used around the rule because it returns an empty string for an index out of
    // range. If the separator were missing, the index would be -1 and the checks would fail
    // instead of reading outside the list.
    const qsizetype rule = stocks.indexOf(QStringLiteral("--"));
    EXPECT_EQ(stocks.value(rule - 1), QStringLiteral("&Dark Pool Venues (FINRA ATS, by venue)"));
    EXPECT_EQ(stocks.value(rule + 1), QStringLiteral("Short &Interest (Squeeze risk)"));

    QMenu* catalysts = macro(QStringLiteral("Ca&talysts && Securities"));
    // Twelve actions: 10 from the catalog group, 1 entry of the menu's own and the submenu of
    // scanner presets. The submenu comes last, and the scanner preset test relies on that position
    // too.
    ASSERT_EQ(catalysts->actions().size(), 10 + 2);
    QMenu* presets = catalysts->actions().last()->menu();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->title(), QStringLiteral("Penny Scanner &Panels"));
    EXPECT_EQ(textsOf(presets), (QStringList{"Top Gainers", "Pre-Market", "Low Float", "Most Active", "Top Losers",
                                             "Vol Spike (RVOL)"}));
}

TEST_F(MenuBarTest, DeveloperPanelsAppearOnlyWhenTheVariableIsSetAtBuildTime)
{
    qputenv("VELTRANE_DEV_PANELS", "1");
    freshShell();
    // Cleared as soon as the window is built and before the menus are read. The developer entries
    // are still there afterwards, which shows that the variable is consulted during the build and
    // not at lookup.
    qunsetenv("VELTRANE_DEV_PANELS");
    // One more than the 14 entries the same submenu has without the variable. The addition goes in
    // at index 13, not at the end.
    EXPECT_EQ(entriesOf(addPanel(QStringLiteral("&Zorevav"))), 15);
    EXPECT_EQ(addPanel(QStringLiteral("&Zorevav"))->actions().at(13)->text(), QStringLiteral("TWAP / V&WAP Slicer"));
    const QList<QAction*> performance = addPanel(QStringLiteral("&Performance"))->actions();
    // Without the variable this submenu has 2 entries and begins with the heatmap. With it the
    // backtest entries stand in front, at indexes 0 and 1.
    ASSERT_EQ(performance.size(), 4);
    EXPECT_EQ(performance[0]->text(), QStringLiteral("Bac&ktest"));
    EXPECT_EQ(performance[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+B")));
    EXPECT_EQ(performance[1]->text(), QStringLiteral("&Backtest Results (Sharpe/Sortino/DD)"));
}

TEST_F(MenuBarTest, CatalogEntriesComeFirstInTheSubmenusOfTheirGroup)
{
    // The rows mix the groups on purpose. "tenYear" and "twoYear" are both in "Rates" with four
    // rows between them, so the test also shows that entries of one group keep the order in which
    // they were registered.
    struct Row {
        const char* id;
        const char* menuText;
        const char* group;
    };
    const std::vector<Row> rows{
        {"fedBalance", "Fed &Balance Sheet", "Liquidity"},
        {"tenYear", "10Y &Treasury", "Rates"},
        {"orphan", "&Orphan", "Nowhere"},
        {"noGroup", "&No Group", ""},
        {"journalNotes", "&Desk Notes", "Workflow"},
        {"twoYear", "2Y T&reasury", "Rates"},
    };
    // On a catalog of the test's own.
    shell->panelState->panelCatalog.clear();
    for (const Row& row : rows)
        shell->registerPanel(QLatin1String(row.id), QLatin1String(row.id), QLatin1String(row.menuText),
                             QLatin1String(row.group), [](EngineHandle*, ads::CDockWidget* dock) {
                                 return new QLabel(QStringLiteral("catalog"), dock);
                             });
    // Empties the whole bar and builds only the Add Panel menu again, this time from the six rows.
    // From here on top() finds nothing but "&Add Panel".
    shell->menuBar()->clear();
    buildAddPanelMenu(shell.get());

    // The two catalog entries come first and the submenu's own first entry follows them, so three
    // texts are enough to fix the boundary.
    const QStringList rates = textsOf(macro(QStringLiteral("&Rates && Curve")));
    EXPECT_EQ(rates.mid(0, 3), (QStringList{"10Y &Treasury", "2Y T&reasury",
                                            "&TIPS Breakeven && Real Yield (inflation-implied)"}));
    EXPECT_EQ(textsOf(macro(QStringLiteral("&Liquidity && Central Banks"))).first(), QStringLiteral("Fed &Balance Sheet"));
    EXPECT_EQ(textsOf(addPanel(QStringLiteral("&Workflow"))).first(), QStringLiteral("&Desk Notes"));
    // Searches the actions below the Add Panel menu at every depth, so an entry filed under an
    // unexpected submenu would be counted too. Each comparison adds 0 or 1.
    int catalogEntries = 0;
    for (QAction* action : top(QStringLiteral("&Add Panel"))->findChildren<QAction*>())
        catalogEntries += action->text() == QLatin1String("&Orphan") || action->text() == QLatin1String("&No Group");
    EXPECT_EQ(catalogEntries, 0) << "groups outside the map get no entry";

    // Shows that the entry is tied to its own panel and not merely listed: the id "twoYear" must
    // give a dock named "twoYear-panel".
    entry(macro(QStringLiteral("&Rates && Curve")), QStringLiteral("2Y T&reasury"))->trigger();
    EXPECT_EQ(docksNamed(QStringLiteral("twoYear-panel")), 1);
}

// The first dock is kept in singletonDocks and later ones in extraPanels, so over three triggers
// the count of extras goes 0, 1, 2. Closing the first ladder makes no difference, unlike the gamma
// stream in the next test.
TEST_F(MenuBarTest, TheLadderEntryOpensTheFirstLadderThenOneMoreEachTime)
{
    QAction* dom = entry(addPanel(QStringLiteral("Order &Flow")), QStringLiteral("&DOM (Multi-lane depth ladder)"));
    ASSERT_NE(dom, nullptr);
    EXPECT_EQ(dom->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+D")));

    dom->trigger();
    // Has to be an ASSERT, as the lines below call through this same lookup.
    ASSERT_NE(shell->panelState->singletonDocks.value(QStringLiteral("domV2")), nullptr) << "the first ladder";
    EXPECT_EQ(extrasOfKind(QStringLiteral("domV2")), 0);

    // A closed first ladder stays closed: the entry adds one more.
    shell->panelState->singletonDocks.value(QStringLiteral("domV2"))->toggleView(false);
    dom->trigger();
    EXPECT_EQ(extrasOfKind(QStringLiteral("domV2")), 1);
    EXPECT_TRUE(shell->panelState->singletonDocks.value(QStringLiteral("domV2"))->isClosed());
    dom->trigger();
    EXPECT_EQ(extrasOfKind(QStringLiteral("domV2")), 2);
}

// Three triggers take three paths: the first creates the dock, the second reopens it after it was
// closed, and the third finds it open and adds an extra one.
TEST_F(MenuBarTest, GammaStreamReopensAClosedFirstDockInsteadOfAddingOne)
{
    QAction* gamma = entry(addPanel(QStringLiteral("&Options")), QStringLiteral("&Gamma Stream (GEX ladder)"));
    ASSERT_NE(gamma, nullptr);
    gamma->trigger();
    ads::CDockWidget* first = shell->panelState->singletonDocks.value(QStringLiteral("gexProfile"));
    ASSERT_NE(first, nullptr);
    // toggleView(false) closes the dock without destroying it, so the pointer stays valid for the
    // check after the next trigger.
    first->toggleView(false);
    gamma->trigger();
    EXPECT_FALSE(first->isClosed());
    EXPECT_EQ(extrasOfKind(QStringLiteral("gexProfile")), 0);
    gamma->trigger();
    EXPECT_EQ(extrasOfKind(QStringLiteral("gexProfile")), 1) << "an open first dock gets an independent one beside it";
}

TEST_F(MenuBarTest, AScannerPresetOpensOneDockAndBringsItBackWhenClosed)
{
    QMenu* presets = macro(QStringLiteral("Ca&talysts && Securities"))->actions().last()->menu();
    ASSERT_NE(presets, nullptr);
    QAction* gainers = presets->actions().first();
    gainers->trigger();
    ASSERT_EQ(docksNamed(QStringLiteral("scanner-gainers")), 1);
    // One preset id appears in three places that have to agree: as the key here, in the dock's
    // object name "scanner-gainers" and in the panel's presetId().
    ads::CDockWidget* dock = shell->panelState->scannerPresetDocks.value(QStringLiteral("gainers"));
    ASSERT_NE(dock, nullptr);
    auto* panel = qobject_cast<ScannerPanelWindow*>(dock->widget());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title(), QStringLiteral("Top Gainers"));
    EXPECT_EQ(panel->presetId(), QStringLiteral("gainers"));

    // After closing, the same dock must come back and the count must stay at 1. A scanner preset
    // does not add a second dock.
    dock->toggleView(false);
    gainers->trigger();
    EXPECT_FALSE(dock->isClosed());
    EXPECT_EQ(docksNamed(QStringLiteral("scanner-gainers")), 1);
}

TEST_F(MenuBarTest, EveryDirectEntryRunsAnAddPanelSlotTheShellAccepts)
{
    // The log may already hold text from building the shell, so only what is written after this
    // point is searched.
    const std::size_t before = logText().size();
    int entries = 0;
    // The list of actions is gathered before the first trigger, so actions created by the panels
    // that open during the loop are not visited.
    for (QAction* action : top(QStringLiteral("&Add Panel"))->findChildren<QAction*>()) {
        // Leaves only entries that run something: separators, entries that open a submenu and
        // actions whose parent is not a menu are skipped.
        if (action->isSeparator() || action->menu() || !action->parent() ||
            qobject_cast<QMenu*>(action->parent()) == nullptr)
            continue;
        action->trigger();
        ++entries;
    }
    // A lower bound, so that a filter which skipped nearly everything could not let the test pass
    // without having run the slots. It need not change when a panel is added.
    EXPECT_GT(entries, 180);
    EXPECT_EQ(logText().substr(before).find("refused to call"), std::string::npos) << logText().substr(before);
}

TEST_F(MenuBarTest, TranslationKeepsTheEnglishAndOnlyOwnTooltips)
{
    QMenu* file = top(QStringLiteral("&File"));
    // After the build each named action must carry its English text as a property, because that
    // text is what a later change of language starts from. Actions marked i18nDynamic set their
    // own text and are left out.
    for (const QAction* action : shell->menuBar()->findChildren<QAction*>()) {
        if (action->isSeparator() || action->text().isEmpty() || action->property("i18nDynamic").toBool())
            continue;
        EXPECT_TRUE(action->property("i18nEnglish").isValid()) << action->text().toStdString();
    }

    // "kept" says whether the tooltip is recorded for translation. QAction reports its text
    // without marks as its tooltip when none was set, so a tooltip that only repeats the text does
    // not count as one of its own. "Re&load…" and "  Reload " both reduce to "Reload" and nothing
    // is kept, while "Reads the file again" is.
    struct Case {
        const char* name;
        const char* text;
        const char* toolTip;
        bool kept;
    };
    const std::vector<Case> cases{
        {"the text itself", "&Reload...", "&Reload...", false},
        {"plain form", "&Reload...", "Reload", false},
        {"plain form with blanks", "Re&load…", "  Reload ", false},
        {"literal ampersand", "P&&L &Board", "P&L Board", false},
        {"its own", "&Reload", "Reads the file again", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* late = file->addAction(QString::fromUtf8(c.text));
        late->setToolTip(QString::fromUtf8(c.toolTip));
        late->setStatusTip(QStringLiteral("Status words"));
        // The entry was added after the menus were built, so its texts are recorded by this pass.
        // The status tip is kept in all five cases, whatever happens to the tooltip.
        shell->retranslateMenus();
        EXPECT_EQ(late->property("i18nEnglish").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(late->property("i18nTip").toString(), QStringLiteral("Status words"));
        EXPECT_EQ(late->property("i18nToolTip").isValid(), c.kept);
    }

    // With the mark set, the pass must leave no English text behind. Otherwise a later change of
    // language could overwrite the text the action manages itself.
    QAction* dynamic = file->addAction(QStringLiteral("Runs its own text"));
    dynamic->setProperty("i18nDynamic", true);
    shell->retranslateMenus();
    EXPECT_FALSE(dynamic->property("i18nEnglish").isValid());
    EXPECT_TRUE(qApp->property("i18nPopupTranslator").toBool());
}

TEST_F(MenuBarTest, AMenuShownLaterTranslatesOnlyItsLateEntries)
{
    QMenu* help = top(QStringLiteral("&Help"));
    // Three entries for three rules: the first has no property and is translated when the menu
    // opens, the second is marked dynamic and stays as it is, and the third already has its
    // English recorded and waits for retranslateMenus(). The tab in the first separates the label
    // from the key, and only the label is looked up.
    QAction* late = help->addAction(QStringLiteral("&Flatten\tCtrl+F"));
    QAction* dynamic = help->addAction(QStringLiteral("Flatten"));
    dynamic->setProperty("i18nDynamic", true);
    QAction* built = help->addAction(QStringLiteral("Flatten"));
    built->setProperty("i18nEnglish", QStringLiteral("Flatten"));
    setLanguage(QStringLiteral("de"));
    // popup() returns at once, unlike exec(), so the texts can be read while the menu is open. The
    // language is set before it because the translation happens as the menu is shown.
    help->popup(QPoint(10, 10));
    EXPECT_EQ(late->text(), QStringLiteral("Glattstellen\tCtrl+F")) << "the key part stays";
    EXPECT_EQ(dynamic->text(), QStringLiteral("Flatten"));
    EXPECT_EQ(built->text(), QStringLiteral("Flatten")) << "the menu bar's translation owns it";
    help->hide();

    // Only now does the third entry change, since its recorded English leaves it to this pass.
    shell->retranslateMenus();
    EXPECT_EQ(built->text(), QStringLiteral("Glattstellen"));
    setLanguage(QStringLiteral("en"));
    shell->retranslateMenus();
    EXPECT_EQ(built->text(), QStringLiteral("Flatten")) << "the English kept brings it back";
}

TEST(MenuLabelKeyTest, KeepsTheLowerCasedPlainWordsBeforeTheParenthesis)
{
    // The text is cut at a parenthesis, but not when the parenthesis opens the label, as
    // "(Leading) Indicators" would then have an empty key. Mnemonic marks and outer blanks go,
    // "&&" becomes a single "&", and an ellipsis stays, so a databank title has to contain it to
    // match such an entry.
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"Hurst / DFA (persistence)", "hurst / dfa"},
        {"&Backtest Results (Sharpe/Sortino/DD)", "backtest results"},
        {"&Backup && Export…", "backup & export…"},
        {"(Leading) Indicators", "(leading) indicators"},
        {"  A&lerts  ", "alerts"},
        {"&&", "&"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menuLabelKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
}

// An Add Panel entry without a tooltip of its own takes the fact of the first databank
// entry whose title or alias names it; an entry with marks reports its plain text as its
// tooltip and is left alone.
TEST_F(MenuBarTest, AddPanelEntriesWithoutTheirOwnTooltipExplainThemselvesFromTheDatabank)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("databank.json"));
    {
        // The inner block closes the file, which writes out its buffer, before the databank reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"([{"title": "Trail-Stop Manager", "fact": "Moves the stop behind price."},
                       {"title": "Persistence", "aliases": ["HURST / DFA"], "fact": "Trend or mean reversion."},
                       {"title": "Alerts", "fact": "Watches a level."},
                       {"title": "Late claim", "aliases": ["trail-stop manager"], "fact": "Never shown."}])");
    }
    // There is one databank for the whole process. It has to be filled before freshShell(),
    // because the tooltips are given to the entries while the menu is built.
    KnowledgeDatabank& databank = KnowledgeDatabank::instance();
    ASSERT_EQ(databank.loadFrom(path), 4);
    freshShell();
    ASSERT_NE(shell->menuState->addPanelMenu, nullptr);
    EXPECT_TRUE(shell->menuState->addPanelMenu->toolTipsVisible());
    QHash<QString, QAction*> byText;
    // findChildren() returns the submenus but not the Add Panel menu itself, which is why that one
    // is checked separately above. A QMenu shows no tooltips until toolTipsVisible is switched on,
    // so each submenu needs it.
    for (QMenu* menu : shell->menuState->addPanelMenu->findChildren<QMenu*>()) {
        EXPECT_TRUE(menu->toolTipsVisible()) << menu->title().toStdString();
        for (QAction* action : menu->actions())
            byText.insert(action->text(), action);
    }
    // The first case matches by title, and the later alias "trail-stop manager" does not replace
    // it. "Hurst / DFA (persistence)" becomes the key "hurst / dfa" and matches an alias whatever
    // its case. "A&lerts" keeps "Alerts" although the databank has a fact for it, because that
    // plain form differs from its text. "Concentration Risk" has no databank entry and keeps its
    // default.
    const struct {
        const char* text;
        const char* toolTip;
    } cases[] = {
        {"Trail-Stop Manager", "Moves the stop behind price."},
        {"Hurst / DFA (persistence)", "Trend or mean reversion."},
        {"A&lerts", "Alerts"},
        {"Concentration Risk", "Concentration Risk"},
    };
    for (const auto& c : cases) {
        QAction* action = byText.value(QString::fromUtf8(c.text));
        ASSERT_NE(action, nullptr) << c.text;
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.toolTip)) << c.text;
    }
    databank.loadFrom(dir.filePath(QStringLiteral("missing.json")));
}

TEST_F(MenuBarTest, TheCornerHoldsTheLanguageThenTheThemeCaptionWithTheirTips)
{
    QWidget* corner = shell->menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(corner, nullptr);
    auto* row = qobject_cast<QHBoxLayout*>(corner->layout());
    ASSERT_NE(row, nullptr);
    // The row adds no space of its own, so the gaps come from the labels' margins: 4 to the right
    // of the language and 10 to the left of the theme, 14 between the two texts.
    EXPECT_EQ(row->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(row->spacing(), 0);
    ASSERT_EQ(row->count(), 2);
    EXPECT_EQ(row->itemAt(0)->widget(), shell->languageLabel.data());
    EXPECT_EQ(row->itemAt(1)->widget(), shell->themeLabel.data());
    const struct {
        QLabel* label;
        const char* text;
        QMargins margins;
        const char* tip;
    } cases[] = {
        {shell->languageLabel, "EN ▾", QMargins(10, 0, 4, 0),
         "Language. Panels, menus and the chrome are translated; tickers, exchange codes and column headings stay as "
         "they are — nobody translates 'bid'."},
        {shell->themeLabel, "◐ DARK", QMargins(10, 0, 10, 0),
         "Switch between dark and light chrome (Ctrl+Alt+Shift+L). Dark is the default; your choice is remembered."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.label->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.label->contentsMargins(), c.margins) << c.text;
        EXPECT_EQ(c.label->cursor().shape(), Qt::PointingHandCursor) << c.text;
        EXPECT_EQ(c.label->toolTip(), QString::fromUtf8(c.tip)) << c.text;
    }
}

TEST_F(MenuBarTest, ReportABugOpensTheModalBugReportDialog)
{
    QMenu* help = top(QStringLiteral("&Help"));
    ASSERT_NE(help, nullptr);
    QAction* report = entry(help, QStringLiteral("&Report a Bug..."));
    ASSERT_NE(report, nullptr);

    // These copies are taken while the dialog is open, because it is destroyed after it closes and
    // could not be asked later.
    QString title;
    QSize size;
    bool modal = false;
    testing_support::ModalDriver driver;
    driver.drive(
        [&] {
            // The second callback fills in the title when it gets the dialog, so a title that is
            // no longer empty also serves as the sign that it ran. Until then qWaitFor() keeps
            // processing events, and it gives up after its time limit.
            report->trigger();
            // Answered from the loop that was running; closed, it goes.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        [&](QDialog& dialog) {
        EXPECT_NE(qobject_cast<BugReportDialog*>(&dialog), nullptr);
        title = dialog.windowTitle();
        size = dialog.size();
        modal = dialog.isModal();
        EXPECT_EQ(dialog.parentWidget(), shell.get());
        dialog.reject();
    });

    EXPECT_EQ(title, QStringLiteral("Report a Bug"));
    EXPECT_EQ(size, QSize(700, 560));
    EXPECT_TRUE(modal);
    EXPECT_EQ(shell->findChild<BugReportDialog*>(), nullptr) << "destroyed when it closes";
}

TEST_F(MenuBarTest, TheCrashUploadStartsOnceNineSecondsAfterTheMenus)
{
    auto* timer = shell->findChild<QTimer*>(QStringLiteral("crashUploadTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 9000);
    EXPECT_EQ(shell->findChild<CrashUploader*>(), nullptr);

    // Stopped so that the real timeout cannot fire later and start a second upload. The signal is
    // then invoked by name, since code outside QTimer cannot emit it, and the test need not wait
    // nine seconds. The direct connection makes the slots run before the call returns.
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);

    const QList<CrashUploader*> uploaders = shell->findChildren<CrashUploader*>();
    ASSERT_EQ(uploaders.size(), 1);
    EXPECT_FALSE(uploaders.first()->appVersion().isEmpty());
}

class TranslationDumpTest : public MenuBarTest {
protected:
    // Gives an empty list when the file cannot be opened, so callers assert a minimum size before
    // they index the lines. The text is read as UTF-8 because the dump holds characters such as
    // "—" and Korean letters.
    static QStringList readLines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList lines;
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd())
            lines << in.readLine();
        return lines;
    }

    QTemporaryDir dir;
};

TEST_F(TranslationDumpTest, InEnglishEveryLineIsUntranslatedOrPoisonedAndNothingCountsAsTranslated)
{
    // Korean text in the place of the English source is what the dump has to report as
    // POISONED-KEY. The English tooltip is judged by itself and is only UNTRANSLATED.
    QAction* poisoned = top(QStringLiteral("&Help"))->addAction(QString::fromUtf8("도움말 &Guide"));
    poisoned->setToolTip(QStringLiteral("Shows the guide"));
    // Records the English text and tooltip of the entry just added, so that the dump sees it like
    // one that was there from the start.
    shell->retranslateMenus();
    const QString path = dir.filePath(QStringLiteral("menus.tsv"));
    writeTranslationDump(shell.get(), path);

    const QStringList lines = readLines(path);
    ASSERT_GT(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("# Veltrane desktop — strings shown in locale: en"));
    EXPECT_EQ(lines[1], QStringLiteral("# english\tshown\tstatus"));
    EXPECT_EQ(lines[2], QStringLiteral("# POISONED-KEY = the english column is not english"));
    EXPECT_EQ(lines[3], QStringLiteral("&File\t&File\tUNTRANSLATED\t(menubar)"));
    // Takes off the three header lines and the summary at the end: a file of 104 lines has a body
    // of 100. In English nothing counts as translated, so the summary must name the whole body as
    // still English, the poisoned line included.
    const qsizetype body = lines.size() - 4;
    EXPECT_EQ(lines.last(), QStringLiteral("# menu strings translated: 0  still english: %1").arg(body));
    EXPECT_EQ(lines.count(QStringLiteral("&File\t&File\tUNTRANSLATED\t(menubar)")), 2)
        << "a top-level title is listed on the bar and again in the walk";
    EXPECT_TRUE(lines.contains(QString::fromUtf8("도움말 &Guide\t도움말 &Guide\tPOISONED-KEY\t&Help")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Shows the guide\tShows the guide\tUNTRANSLATED\t&Help [tooltip]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("&Quit\t&Quit\tUNTRANSLATED\t&File")));
    for (qsizetype i = 3; i < lines.size() - 1; ++i)
        EXPECT_FALSE(lines[i].contains(QStringLiteral("\tok\t"))) << lines[i].toStdString();
}

TEST_F(TranslationDumpTest, TheDialogOpensOnlyWithADumpPathAndAnUnwritablePathSkipsOnlyTheText)
{
    // Asking for the dialogs is not enough by itself. The dump path is added in the second half,
    // and the shell is built again because both variables are read during construction.
    qputenv("VELTRANE_I18N_DUMP_DIALOGS", "1");
    freshShell();
    EXPECT_EQ(shell->menuState->dumpPreferencesDialog, nullptr) << "no dump path, no dialog";

    // The parent folders do not exist, so the file cannot be created. The dialog must open all the
    // same.
    const QString unwritable = dir.filePath(QStringLiteral("missing/folder/menus.tsv"));
    qputenv("VELTRANE_I18N_DUMP", unwritable.toUtf8());
    freshShell();
    EXPECT_FALSE(QFile::exists(unwritable));
    ASSERT_NE(shell->menuState->dumpPreferencesDialog, nullptr);
    EXPECT_TRUE(shell->menuState->dumpPreferencesDialog->isVisible());
    // Without this attribute, closing the dialog hides it and does not delete it, so the pointer
    // held in menuState is not left dangling by a close.
    EXPECT_FALSE(shell->menuState->dumpPreferencesDialog->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(TranslationDumpTest, TheWidgetDumpWritesEachTextOnceWithItsTranslationStatus)
{
    // "Flatten" has a German translation, "Glattstellen"; the other texts are nobody's.
    QWidget window;
    // The label and its tooltip have the same text, which the dump must write once. The child
    // widgets belong to the window on the stack and are deleted with it.
    auto* flatten = new QLabel(QStringLiteral("Flatten"), &window);
    flatten->setToolTip(QStringLiteral("Flatten"));
    new QPushButton(QStringLiteral("Glattstellen"), &window);
    auto* edit = new QLineEdit(&window);
    // The outer blanks are there to be trimmed: the dump is expected to list "zq filter".
    edit->setPlaceholderText(QStringLiteral("  zq filter  "));
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("zq first tab"));
    tabs->addTab(new QWidget, QStringLiteral("zq second tab"));
    auto* repeated = new QLabel(QStringLiteral("zq repeated"), &window);
    repeated->setToolTip(QStringLiteral("zq repeated"));
    // The line break has to come out as a backslash and an n, so that one text stays one line of
    // the file.
    new QLabel(QStringLiteral("zq two\nlines"), &window);
    // The two labels stand on either side of the length limit: 240 characters are written, 241 are
    // left out.
    new QLabel(QStringLiteral("z").repeated(240), &window);
    new QLabel(QStringLiteral("q").repeated(241), &window);
    // dumpWidgetStrings() receives only a path, so it has to find this window among the
    // application's widgets.
    window.show();

    struct Case {
        const char* language;
        const char* flattenStatus;
    };
    // "Flatten" is shown in both rounds. In English it simply has no entry, while in German a
    // translation exists that the widget does not show, which makes it STRANDED.
    const std::vector<Case> cases{{"en", "NOT-IN-CATALOGUE"}, {"de", "STRANDED"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QLatin1String(c.language));
        const QString path = dir.filePath(QStringLiteral("menus.tsv.widgets.tsv"));
        // Both rounds use the same path. The counts of exactly one line hold in the second round
        // only because the file is written anew and not appended to.
        ASSERT_TRUE(dumpWidgetStrings(path));
        const QStringList lines = readLines(path);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("# Veltrane desktop — widget chrome in locale: ") + c.language);
        EXPECT_EQ(lines[1], QStringLiteral("# shown\tkind\tstatus"));

        // Anchored at the line start and closed by the tab, so only the whole text matches:
        // "Flatten" does not find a line that merely begins with it.
        const auto linesStartingWith = [&](const QString& text) {
            return lines.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(text + u'\t')));
        };
        const QStringList flattenLines = linesStartingWith(QStringLiteral("Flatten"));
        ASSERT_EQ(flattenLines.size(), 1) << "a tooltip repeating a label is written once";
        EXPECT_TRUE(flattenLines[0].endsWith(QStringLiteral("\t") + c.flattenStatus)) << flattenLines[0].toStdString();
        const QStringList known = linesStartingWith(QStringLiteral("Glattstellen"));
        ASSERT_EQ(known.size(), 1);
        EXPECT_TRUE(known[0].endsWith(QStringLiteral("\tok"))) << "a known translation counts as translated";
        for (const char* line : {"zq filter\tplaceholder\tNOT-IN-CATALOGUE", "zq first tab\ttab\tNOT-IN-CATALOGUE",
                                 "zq second tab\ttab\tNOT-IN-CATALOGUE", "zq repeated\tlabel\tNOT-IN-CATALOGUE",
                                 "zq two\\nlines\tlabel\tNOT-IN-CATALOGUE"})
            EXPECT_EQ(lines.count(QString::fromUtf8(line)), 1) << line;
        EXPECT_EQ(linesStartingWith(QStringLiteral("z").repeated(240)).size(), 1);
        EXPECT_TRUE(linesStartingWith(QStringLiteral("q").repeated(241)).isEmpty()) << "over 240 characters";

        // Drops two header lines and the summary at the end: of 12 lines, 9 remain, starting at
        // index 2. The totals are worked out from these lines, as the number of other widgets in
        // the process is not fixed.
        const QStringList body = lines.mid(2, lines.size() - 3);
        const qsizetype translated = body.filter(QRegularExpression(QStringLiteral("\tok$"))).size();
        EXPECT_EQ(lines.last(), QStringLiteral("# widget strings translated: %1  not in catalogue: %2")
                                    .arg(translated)
                                    .arg(body.size() - translated));
    }
    // Back to English, because the language is set by a free function and does not go away with
    // this window.
    setLanguage(QStringLiteral("en"));
    EXPECT_FALSE(dumpWidgetStrings(dir.filePath(QStringLiteral("missing/x.tsv"))));
}

TEST(ContainsCjkTextTest, MarksOnlyTheFourRanges)
{
    // The marked samples are a Hangul jamo, CJK ideographs, Hangul syllables and a compatibility
    // ideograph. The fullwidth Latin letter is not marked although it is common in East Asian
    // text, nor are accented letters, dashes or an empty string.
    struct Case {
        const char* text;
        bool marked;
    };
    const std::vector<Case> cases{
        {"Plain English", false}, {"ᄀ jamo", true},   {"Ｑ fullwidth", false}, {"日本", true},
        {"한국어", true},          {"豈 compat", true}, {"Ünïcödé — …", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsCjkText(QString::fromUtf8(c.text)), c.marked) << c.text;
}

} // namespace
} // namespace veltrane
