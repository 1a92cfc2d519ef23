/*
 * Checks the commands that open panels: the fixed "view.panel." set, the "view.panel.menu."
 * commands harvested from the Add Panel menu, and the text helpers that turn a menu label into a
 * title and an id. The toggle tests register commands, run them by id and look at the docks the
 * shell keeps. The harvest tests first decide what the registry already holds, because an entry
 * whose slug is taken gets no command of its own, then harvest and compare ids, titles and the log
 * line. The menu is either the shell's own or a small one built by the test, where the walk order
 * can be followed by hand.
 */
#include "charts/ChartCanvasV3.h"
#include "shell/CommandRegistry.h"
#include "shell/MenuText.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPanelHelpers.h"

#include "RegisteredCommandsFixture.h"
#include "TemporaryCommands.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalSpy>

namespace veltrane {
namespace {

using PanelToggleCommandsTest = testing_support::RegisteredCommandsFixture;

// Harvested ids begin with this prefix as well, so a count taken by it covers the toggles alone
// only as long as no harvest has run.
const QString kPanelPrefix = QStringLiteral("view.panel.");

TEST_F(PanelToggleCommandsTest, OrdinaryRunRegistersOneHundredFortyWithoutTheDeveloperPanels)
{
    registerFresh();

    const QStringList toggles = idsWithPrefix(kPanelPrefix);
    EXPECT_EQ(toggles.size(), 140);
    for (const char* absent : {"view.panel.kitchenSink", "view.panel.backtest", "view.panel.backtestResults",
                               "view.panel.twapSlicer"}) {
        SCOPED_TRACE(absent);
        EXPECT_FALSE(registry()->contains(QLatin1String(absent)));
    }
    // Running an id that is not registered reports false, which a caller can tell apart from a
    // command that ran.
    EXPECT_FALSE(registry()->execute(QStringLiteral("view.panel.kitchenSink")));

    QHash<QString, int> perCategory;
    int withShortcut = 0;
    for (const Command& command : registry()->commands()) {
        if (!command.id.startsWith(kPanelPrefix))
            continue;
        ++perCategory[command.category];
        withShortcut += command.shortcut.isEmpty() ? 0 : 1;
    }
    // The three categories add up to the total above, 121 + 17 + 2 = 140, so a panel command filed
    // under a fourth category would upset one of these numbers. A category with no commands reads
    // as 0.
    EXPECT_EQ(perCategory.value(QStringLiteral("View")), 121);
    EXPECT_EQ(perCategory.value(QStringLiteral("Macro")), 17);
    EXPECT_EQ(perCategory.value(QStringLiteral("Chart")), 2);
    // 47 defaults less Ctrl+Shift+K, Ctrl+Alt+B and Ctrl+Alt+Shift+T.
    EXPECT_EQ(withShortcut, 44);
}

TEST_F(PanelToggleCommandsTest, DeveloperPanelsJoinWhenTheVariableIsSetAtRegistration)
{
    // The flag matters at registration: the same ids are absent after the plain registerFresh() of
    // the test above. Of the three, backtestResults brings back Ctrl+Alt+Shift+T, one of the keys
    // taken off the default count there.
    registerFresh(true);

    for (const char* present : {"view.panel.backtest", "view.panel.backtestResults", "view.panel.twapSlicer"}) {
        SCOPED_TRACE(present);
        EXPECT_TRUE(registry()->contains(QLatin1String(present)));
    }
    EXPECT_EQ(commandById(QStringLiteral("view.panel.backtestResults")).shortcut, QStringLiteral("Ctrl+Alt+Shift+T"));
}

TEST_F(PanelToggleCommandsTest, MembersCarryTheirTitlesCategoriesAndKeys)
{
    registerFresh();
    // Each row gives id, title, category and shortcut, with an empty string for no shortcut. The
    // sample covers the cases that differ: titles with characters outside ASCII, "Add" in place of
    // "Toggle" for the chart studies, and a category other than View.
    expectCommands({
        {"view.panel.watchlist", "View: Toggle Watchlist", "View", "Ctrl+Shift+W"},
        {"view.panel.news", "View: Toggle News", "View", "Ctrl+Shift+N"},
        {"view.panel.spreadChart", "View: Toggle Spread Chart (Pair trading)", "View", "Ctrl+Alt+/"},
        {"view.panel.betaDelta", "View: Toggle β-Weighted Δ Exposure", "View", ""},
        {"view.panel.netLiquidity", "Macro: Toggle Net Liquidity (Fed B/S − TGA − RRP)", "Macro", ""},
        {"view.panel.macd", "Chart: Add MACD Study", "Chart", ""},
        {"view.panel.stochastic", "Chart: Add Stochastic Study", "Chart", ""},
    });
}

TEST_F(PanelToggleCommandsTest, EverySlotAndBuilderTheMembersNameExists)
{
    // Asked of the shell itself, so no commands need registering first. An empty list means that
    // every target was found.
    EXPECT_EQ(missingPanelToggleTargets(shell.get()), QStringList());
}

TEST_F(PanelToggleCommandsTest, RunningAMemberTwiceKeepsOneDockInFront)
{
    registerFresh();
    struct Case {
        const char* first;
        const char* second;
        const char* dockKey;
    };
    // The news row runs two different commands that share the dock key newsFeed: the second has to
    // bring back the dock the first one made, not build another.
    const Case cases[] = {
        {"view.panel.watchlist", "view.panel.watchlist", "watchlist"},
        {"view.panel.news", "view.panel.newsFeed", "newsFeed"},
        {"view.panel.footprintV2", "view.panel.footprintV2", "footprintV2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(registry()->execute(QLatin1String(c.first)));
        // QPointer turns null if the dock is deleted, so a dock that was destroyed on closing and
        // rebuilt cannot pass for the old one in the comparison below, even at the same address.
        const QPointer<ads::CDockWidget> dock = shell->panelState->singletonDocks.value(QLatin1String(c.dockKey));
        ASSERT_TRUE(dock);
        const qsizetype docks = shell->dockManager->dockWidgetsMap().size();
        // Closed in between so that the second run has something to do: it must reopen this dock.
        // The dock count, taken before closing, shows that no other dock was added on the way.
        dock->closeDockWidget();

        ASSERT_TRUE(registry()->execute(QLatin1String(c.second)));
        EXPECT_EQ(shell->panelState->singletonDocks.value(QLatin1String(c.dockKey)), dock);
        EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), docks);
        EXPECT_FALSE(dock->isClosed());
    }
}

TEST_F(PanelToggleCommandsTest, ChartCommandsBringTheSameMainChartAndAddTheirStudy)
{
    registerFresh();

    ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.chartCanvas")));
    const QPointer<ads::CDockWidget> chartDock = shell->panelState->singletonDocks.value(QStringLiteral("chartCanvas"));
    ASSERT_TRUE(chartDock);
    chartDock->closeDockWidget();
    ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.chartCanvas")));
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("chartCanvas")), chartDock);
    EXPECT_FALSE(chartDock->isClosed());

    ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.macd")));
    ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.stochastic")));
    // Stops the test before the pointer is used if no chart exists. The studies go by the chart's
    // own keys, so view.panel.stochastic is looked up as "stoch".
    ASSERT_TRUE(shell->chartCanvas);
    EXPECT_TRUE(shell->chartCanvas->hasStudy(QStringLiteral("macd")));
    EXPECT_TRUE(shell->chartCanvas->hasStudy(QStringLiteral("stoch")));
    // Adding studies must reuse the chart dock that is already there, so the key still leads to
    // the first one.
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("chartCanvas")), chartDock);
}

// -- commands harvested from the Add Panel menu --

QStringList& harvestLog()
{
    // Qt takes a plain function pointer as message handler, so the lambda in harvest() can capture
    // nothing; a static list is how it passes the lines back.
    static QStringList lines;
    return lines;
}

class MenuCommandsHarvestTest : public testing_support::RegisteredCommandsFixture {
protected:
    void TearDown() override
    {
        // Harvested commands trigger actions that belong to the shell's menus, so they leave the
        // registry before the base class begins its own clean-up.
        clearRegistry();
        RegisteredCommandsFixture::TearDown();
    }

    // The harvest alone, with its information lines kept.
    void harvest()
    {
        // Emptied on each call, so the log describes the latest harvest only, even where a test
        // harvests several times.
        harvestLog().clear();
        // The handler is process-wide and replaces the previous one, so other messages logged
        // during the harvest are dropped. Putting the previous one back right afterwards keeps the
        // gap short.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
                if (type == QtInfoMsg && message.startsWith(QLatin1String("[palette]")))
                    harvestLog() << message;
            });
        shell->harvestPanelMenuCommands();
        qInstallMessageHandler(previous);
    }

    // A menu bar of the test's own, holding only an "&Add Panel" menu (titled as given).
    QMenu* ownAddPanelMenu(const QString& title = QStringLiteral("&Add Panel"))
    {
        // Clearing the bar first takes the shell's own menus off it, so the entries a test adds
        // are the only ones a harvest can find. The menu bar owns the returned menu.
        shell->menuBar()->clear();
        return shell->menuBar()->addMenu(title);
    }

    static QStringList harvestedIds()
    {
        return idsWithPrefix(QStringLiteral("view.panel.menu."));
    }
};

TEST_F(MenuCommandsHarvestTest, EntriesWithoutAPanelCommandBecomeCommandsNamedAfterTheirPath)
{
    clearRegistry();
    // Has to come before the harvest: the registered panel commands claim their labels first,
    // which is why the Time & Sales and Watchlist entries get no second command below.
    shell->registerCommands();
    harvest();

    // The id is the label's slug, with spaces and punctuation dropped, while the title keeps the
    // label as written, double space included. The title starts with the first submenu on the
    // path; the category holds the whole path, as in "Macro > Rates & Curve".
    expectCommands({
        {"view.panel.menu.addminimaldomladderonly", "Order Flow: Open Add Minimal DOM (ladder only)", "Order Flow", ""},
        {"view.panel.menu.asktheshipchatvoice", "Zorevav: Open Ask the Ship  (chat / voice)", "Zorevav", "Ctrl+/"},
        {"view.panel.menu.tipsbreakevenrealyieldinflationimplied",
         "Macro: Open TIPS Breakeven & Real Yield (inflation-implied)", "Macro > Rates & Curve", ""},
    });
    // Claimed by "View: Toggle Time & Sales" and "View: Toggle Watchlist".
    EXPECT_FALSE(registry()->contains(QStringLiteral("view.panel.menu.timesales")));
    EXPECT_FALSE(registry()->contains(QStringLiteral("view.panel.menu.watchlist")));
    // Catalog entries in the menu are reached by their catalog command.
    EXPECT_FALSE(registry()->contains(QStringLiteral("view.panel.menu.heavytrucksalesrecessionlead")));
    EXPECT_TRUE(registry()->contains(QStringLiteral("view.panel.heavyTruck")));

    ASSERT_EQ(harvestLog().size(), 1);
    EXPECT_EQ(harvestLog().first(), QStringLiteral("[palette] harvested %1 panel commands from the Add Panel menu")
                                        .arg(harvestedIds().size()));
}

TEST_F(MenuCommandsHarvestTest, EveryAddPanelEntryAndEveryListedCatalogPanelIsReachableByACommand)
{
    clearRegistry();
    shell->registerCommands();
    harvest();

    // What the panel commands' labels name, "Toggle" or not.
    QSet<QString> named;
    for (const Command& command : registry()->commands()) {
        if (!command.id.startsWith(QLatin1String("view.panel.")))
            continue;
        // Takes what follows the first ": " and stores its slug with and without the first word.
        // "View: Toggle Watchlist" gives "togglewatchlist" and "watchlist", so the menu entry
        // "Watchlist" is found whichever verb the title uses.
        const QString label = command.title.section(QStringLiteral(": "), 1, -1);
        named << menuSlug(label) << menuSlug(label.section(QLatin1Char(' '), 1, -1));
    }
    QMenu* addPanel = nullptr;
    for (QAction* action : shell->menuBar()->actions()) {
        if (action->menu() && action->text() == QLatin1String("&Add Panel"))
            addPanel = action->menu();
    }
    ASSERT_NE(addPanel, nullptr);
    int entries = 0;
    // A work list instead of recursion. Submenus are taken from its end, but the order is of no
    // account here, since entries are only counted and looked up.
    QList<QMenu*> pending{addPanel};
    while (!pending.isEmpty()) {
        for (QAction* action : pending.takeLast()->actions()) {
            if (action->menu()) {
                pending << action->menu();
                continue;
            }
            const QString slug = menuSlug(plainMenuText(action->text()));
            // Separators and labels without ASCII letters or digits have no slug to look up, so
            // they are not counted as entries either.
            if (action->isSeparator() || slug.isEmpty())
                continue;
            ++entries;
            EXPECT_TRUE(named.contains(slug)) << action->text().toStdString();
        }
    }
    // A lower bound, so that the loop cannot pass by walking an empty or nearly empty menu; the
    // one on listed below does the same for the catalog.
    EXPECT_GT(entries, 300);

    int listed = 0;
    for (const PanelCatalogEntry& entry : std::as_const(shell->panelState->panelCatalog)) {
        // An entry without a group is not listed, so no command is demanded for it.
        if (entry.group.isEmpty())
            continue;
        ++listed;
        EXPECT_TRUE(registry()->contains(QStringLiteral("view.panel.") + entry.id)) << entry.id.toStdString();
    }
    EXPECT_GT(listed, 240);

    // One of each kind of factory opens through its command: a series, a filings tape, an
    // awards tape, a table sheet, the hedge tape and a workflow panel.
    for (const char* id : {"heavyTruck", "goingPrivate", "federalContracts", "creditBoard", "hedgeTape", "calloutLog"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(registry()->execute(QStringLiteral("view.panel.") + QLatin1String(id)));
        // Catalog panels are kept in a map of their own, apart from singletonDocks, under the bare
        // id without the "view.panel." prefix.
        ads::CDockWidget* dock = shell->panelState->catalogDocks.value(QLatin1String(id));
        ASSERT_NE(dock, nullptr);
        EXPECT_FALSE(dock->isClosed());
        EXPECT_NE(dock->widget(), nullptr);
    }
}

TEST_F(MenuCommandsHarvestTest, WalkIsDepthFirstAndTheFirstEntryToClaimASlugKeepsIt)
{
    clearRegistry();
    testing_support::TemporaryCommands claimed;
    // This one command claims two slugs, "watchlist" and "togglewatchlist", so both Watchlist
    // entries in the menu below are passed over.
    claimed.add(QStringLiteral("view.panel.watchlist"), QStringLiteral("View: Toggle Watchlist"), QStringLiteral("View"));
    QMenu* addPanel = ownAddPanelMenu();
    QAction* alpha = addPanel->addAction(QStringLiteral("&Alpha Board"));
    addPanel->addSeparator();
    QMenu* one = addPanel->addMenu(QStringLiteral("&One && Only"));
    // The mnemonic sits in a different place from the one in "&Two", where there is none, yet both
    // labels reduce to "sharedentry" and compete for one id.
    QAction* sharedInOne = one->addAction(QStringLiteral("Shared &Entry"));
    one->addAction(QStringLiteral("&Watchlist"));
    one->addAction(QStringLiteral("Toggle Watchlist"));
    // This label and the next two hold no ASCII letter or digit, so their slugs are empty and they
    // yield no command.
    one->addAction(QStringLiteral("(!) -- ?"));
    one->addAction(QStringLiteral("ÄÖÜ ßé"));
    one->addAction(QStringLiteral("   "));
    QAction* disabled = one->addAction(QStringLiteral("&Quiet Panel"));
    // Being disabled or checkable does not keep an entry out: quietpanel is among the expected
    // ids.
    disabled->setEnabled(false);
    disabled->setCheckable(true);
    QMenu* two = addPanel->addMenu(QStringLiteral("&Two"));
    QAction* sharedInTwo = two->addAction(QStringLiteral("Shared Entry"));
    // Set on this entry alone, so the shortcut in the expected row also shows which of the two
    // shared entries won.
    sharedInTwo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+J")));
    QMenu* deep = two->addMenu(QStringLiteral("&Deep"));
    deep->addAction(QStringLiteral("Deep &Thing"));

    harvest();

    // By category, as the registry lists them.
    EXPECT_EQ(harvestedIds(), (QStringList{QStringLiteral("view.panel.menu.alphaboard"),
                                            QStringLiteral("view.panel.menu.quietpanel"),
                                            QStringLiteral("view.panel.menu.sharedentry"),
                                            QStringLiteral("view.panel.menu.deepthing")}));
    expectCommands({
        {"view.panel.menu.alphaboard", "Add Panel: Open Alpha Board", "Add Panel", ""},
        {"view.panel.menu.deepthing", "Two: Open Deep Thing", "Two > Deep", ""},
        {"view.panel.menu.quietpanel", "One & Only: Open Quiet Panel", "One & Only", ""},
        {"view.panel.menu.sharedentry", "Two: Open Shared Entry", "Two", "Ctrl+Alt+J"},
    });
    ASSERT_EQ(harvestLog(), QStringList{QStringLiteral("[palette] harvested 4 panel commands from the Add Panel menu")});

    // "&Two" is walked before "&One && Only": its entry holds the shared slug.
    QSignalSpy twoRan(sharedInTwo, &QAction::triggered);
    // Both shared entries are watched, so the test can tell that the command triggers the winner
    // and not merely some action with the same label.
    QSignalSpy oneRan(sharedInOne, &QAction::triggered);
    QSignalSpy alphaRan(alpha, &QAction::triggered);
    EXPECT_TRUE(registry()->execute(QStringLiteral("view.panel.menu.sharedentry")));
    EXPECT_EQ(twoRan.count(), 1);
    EXPECT_EQ(oneRan.count(), 0);
    EXPECT_EQ(alphaRan.count(), 0);

    // An entry gone from the menu leaves a command that runs and does nothing.
    delete sharedInTwo;
    EXPECT_TRUE(registry()->execute(QStringLiteral("view.panel.menu.sharedentry")));
    // With its own action gone, the command does not fall back to the other entry that has the
    // same slug.
    EXPECT_EQ(oneRan.count(), 0);
}

TEST_F(MenuCommandsHarvestTest, WithoutAnAddPanelMenuNothingIsHarvestedOrLogged)
{
    struct Case {
        const char* name;
        const char* title;  // nullptr: no menu at all
    };
    // Either way the harvest finds no menu to walk: the title is matched as English text, so a
    // translated one counts as missing.
    const Case cases[] = {{"no menu", nullptr}, {"translated title", "&Ajouter un panneau"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRegistry();
        if (c.title) {
            ownAddPanelMenu(QString::fromUtf8(c.title))->addAction(QStringLiteral("&Some Panel"));
        } else {
            shell->menuBar()->clear();
        }
        harvest();
        EXPECT_TRUE(harvestedIds().isEmpty());
        EXPECT_TRUE(harvestLog().isEmpty());
    }

    // A menu with nothing new still says so.
    ownAddPanelMenu(QStringLiteral("Add Pane&l"))->addSeparator();
    harvest();
    EXPECT_EQ(harvestLog(), QStringList{QStringLiteral("[palette] harvested 0 panel commands from the Add Panel menu")});
}

TEST(MenuTextTest, PlainTextKeepsLiteralAmpersandsAndSlugsKeepOnlyAsciiLettersAndDigits)
{
    struct Case {
        const char* menuText;
        const char* plain;
        const char* slug;
    };
    // A single ampersand marks a mnemonic and goes; a double one stands for a literal ampersand.
    // So "&&&&" becomes "&&", whose slug is empty. In "Café &Ünïon 24/7" the accented letters are
    // dropped, not replaced by plain ones, which leaves "cafnon247".
    const Case cases[] = {
        {"Global && F&X", "Global & FX", "globalfx"},
        {"&Time && Sales", "Time & Sales", "timesales"},
        {"&Ask the Ship  (chat / voice)", "Ask the Ship  (chat / voice)", "asktheshipchatvoice"},
        {"&&&&", "&&", ""},
        {"Café &Ünïon 24/7", "Café Ünïon 24/7", "cafnon247"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menuText);
        const QString plain = plainMenuText(QString::fromUtf8(c.menuText));
        EXPECT_EQ(plain, QString::fromUtf8(c.plain));
        // The slug is made from the plain text, as the harvest test does for menu entries, not
        // from the raw label.
        EXPECT_EQ(menuSlug(plain), QString::fromUtf8(c.slug));
    }
}

} // namespace
} // namespace veltrane
