/*
 * Drives the main window's panel catalog from registration to open dock, and checks what it leaves
 * in the menus, the command registry and the dock manager. Each test starts with a fresh window
 * whose catalog has been emptied, then registers a small set of entries and works on them by id.
 * Three routes lead to a panel: by id, by menu action and by registered command, and the tests
 * expect them to share one dock per id. The fixture records builds and placings as they happen, so
 * a test can tell a reused dock from a rebuilt one. Commands and translation state outlive a
 * window, so the fixture cleans both up between tests.
 */
#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "panels/economy/FredIndicatorWindow.h"
#include "panels/news/AwardTapeWindow.h"
#include "panels/ownership/EdgarTapeWindow.h"
#include "shell/CommandRegistry.h"
#include "shell/ShellPanelState.h"
#include "ui/Translate.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

// The ten macro groups in menu order, as the menu bar files them.
const QStringList kMacroGroups{
    QStringLiteral("Rates"),    QStringLiteral("Liquidity"), QStringLiteral("Growth"),   QStringLiteral("Credit"),
    QStringLiteral("Fiscal"),   QStringLiteral("Global"),    QStringLiteral("Equities"), QStringLiteral("Positioning"),
    QStringLiteral("Catalysts"), QStringLiteral("Crypto"),
};

// Submenus and separators are left out, so the result holds plain entries in menu order. Texts
// keep their mnemonic ampersands, and expected values must be written with them, as in "EUR/&USD".
QStringList entryTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->menu() && !action->isSeparator())
            texts.append(action->text());
    }
    return texts;
}

// The text must match exactly, ampersands included. The first match wins, and a missing entry
// gives null, which callers assert on before triggering.
QAction* entryNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Taking a QWidget lets the same search serve a menu bar and a menu, since both keep their actions
// in QWidget. It looks one level down, so nested menus are reached by chaining calls: menu bar to
// "&Add Panel", then to "&Macro".
QMenu* subMenuNamed(const QWidget* parent, const QString& title)
{
    for (const QAction* action : parent->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

class PanelCatalogTest : public testing_support::ShellFixture {
protected:
    // The base fixture goes first, and translation state is reset before the window exists, so
    // titles made during construction do not depend on the language an earlier test chose.
    void SetUp() override
    {
        ShellFixture::SetUp();
        detail::resetTranslationStateForTesting();
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
        // The catalog's operations are tried on a small catalog of the test's own.
        shell->panelState->panelCatalog.clear();
        // The signal reports a dock when the manager takes it, not when it is built or reopened,
        // so a name appearing twice in the list would mean a second placing. Using the shell as
        // context ends the connection with the window.
        QObject::connect(shell->dockManager, &ads::CDockManager::dockWidgetAdded, shell.get(),
                         [this](ads::CDockWidget* dock) { placed.append(dock->objectName()); });
    }

    // Commands are removed by the ids in the saved copy of the catalog, so this works even after a
    // test has destroyed the window itself. The window then goes before the base fixture is torn
    // down.
    void TearDown() override
    {
        // Commands are process-wide; the next test starts without these.
        for (const PanelCatalogEntry& entry : registeredEntries)
            CommandRegistry::instance()->unregisterCommand(QStringLiteral("view.panel.") + entry.id);
        shell.reset();
        detail::resetTranslationStateForTesting();
        ShellFixture::TearDown();
    }

    // A plain panel that counts its builds and remembers the dock it was given.
    void registerPlain(const QString& id, const QString& title, const QString& menuText, const QString& group)
    {
        // The title is captured by value because the factory is stored and runs later. The dock
        // becomes the label's parent, so a null dock yields a parentless label that the caller
        // owns, and it also sets the remembered dock to null.
        shell->registerPanel(id, title, menuText, group, [this, title](EngineHandle*, ads::CDockWidget* dock) {
            ++plainBuilds;
            lastDockGiven = dock;
            return new QLabel(title, dock);
        });
    }

    // One entry per registration kind and per kind of group.
    void registerCatalog()
    {
        // Registration order matters to the tests: "fxEuro" comes second and "fxEurUsd" fourth,
        // the reverse of their sorted order, with an entry of another group between them. That
        // lets the tests tell catalog order from id order.
        shell->registerFred(QStringLiteral("heavyTruck"), QStringLiteral("Heavy Truck Sales"),
                            QStringLiteral("Heavy &Truck Sales (recession lead)"), QStringLiteral("Growth"),
                            QStringLiteral("/api/panels/heavy-truck-sales"), QStringLiteral("HEAVY TRUCK SALES"));
        shell->registerFred(QStringLiteral("fxEuro"), QStringLiteral("Euro Index"), QStringLiteral("&Euro Index"),
                            QStringLiteral("Global"), QStringLiteral("/api/panels/euro-index"),
                            QStringLiteral("EURO INDEX"));
        shell->registerEdgar(QStringLiteral("activistFilings"), QStringLiteral("Activist Filings"),
                             QStringLiteral("&Activist Filings (13D && 13G)"), QStringLiteral("Catalysts"),
                             QStringLiteral("/api/panels/activist-filings"), QStringLiteral("ACTIVIST FILINGS"));
        shell->registerFred(QStringLiteral("fxEurUsd"), QStringLiteral("EUR/USD"), QStringLiteral("EUR/&USD"),
                            QStringLiteral("Global"), QStringLiteral("/api/panels/eur-usd"), QStringLiteral("EUR/USD"));
        shell->registerAward(QStringLiteral("contractAwards"), QStringLiteral("Contract Awards"),
                             QStringLiteral("Contract &Awards"), QStringLiteral("Fiscal"),
                             QStringLiteral("/api/panels/contract-awards"), QStringLiteral("CONTRACT AWARDS"));
        // An empty group means no menu entry and no command, yet the id can still be opened. The
        // title is the same as that of "ratesTable" below, so two entries can share a title while
        // their ids keep them apart.
        registerPlain(QStringLiteral("ratesBoard"), QStringLiteral("Rates Board"), QStringLiteral("Rates &Board"),
                      QString());
        // "Options" is not one of the macro groups, so the macro menus do not list this entry, but
        // it still gets a command.
        registerPlain(QStringLiteral("hedgeTape"), QStringLiteral("Hedge Tape"), QStringLiteral("&Hedge Tape"),
                      QStringLiteral("Options"));
        registerPlain(QStringLiteral("calloutLog"), QStringLiteral("Tavrin Call-outs"),
                      QStringLiteral("Tavrin &Call-outs (what she called, time and price)"),
                      QStringLiteral("Workflow"));
        registerPlain(QStringLiteral("ratesTable"), QStringLiteral("Rates Board"), QStringLiteral("&Rates Table"),
                      QStringLiteral("Rates"));
        // Taken after the last registration, because TearDown unregisters commands for just the
        // ids in this copy.
        registeredEntries = shell->panelState->panelCatalog;
    }

    // One menu per macro group plus Workflow, owned by the test.
    QHash<QString, QMenu*> makeGroupMenus(const QStringList& groups)
    {
        // The hash holds plain pointers while the fixture owns the menus, so a returned hash is
        // valid until the owned list is cleared.
        QHash<QString, QMenu*> menus;
        for (const QString& group : groups) {
            ownedMenus.push_back(std::make_unique<QMenu>(group));
            menus.insert(group, ownedMenus.back().get());
        }
        return menus;
    }

    // Declared before the window, so it is destroyed after it; the window is built with a pointer
    // to this engine.
    EngineHandle engine;
    std::unique_ptr<MainShellWindow> shell;
    // Object names of the docks the manager took, in order.
    QStringList placed;
    int plainBuilds = 0;
    // A QPointer turns null when its dock is deleted, so the tests never compare against a
    // dangling address.
    QPointer<ads::CDockWidget> lastDockGiven;
    // A copy rather than a reference, since the window that owns the real catalog may be gone by
    // the time it is read.
    QList<PanelCatalogEntry> registeredEntries;
    std::vector<std::unique_ptr<QMenu>> ownedMenus;
};

// The cast fails both for a null widget and for a panel of another class, and the message tells
// the two apart. A failed ASSERT returns from this helper and not from the test that called it.
template <typename Panel>
void expectSeriesPanel(QWidget* widget, EngineHandle* engine, const char* endpoint, const char* bigTitle)
{
    auto* panel = qobject_cast<Panel*>(widget);
    ASSERT_NE(panel, nullptr) << (widget ? widget->metaObject()->className() : "no widget");
    EXPECT_EQ(panel->engine(), engine);
    EXPECT_EQ(panel->endpoint(), QString::fromUtf8(endpoint));
    EXPECT_EQ(panel->bigTitle(), QString::fromUtf8(bigTitle));
}

TEST_F(PanelCatalogTest, SeriesEntriesBuildTheirPanelKindWithEndpointAndHeading)
{
    registerCatalog();
    struct Case {
        const char* name;
        const char* id;
        const char* endpoint;
        const char* bigTitle;
        // Each row points at the helper instantiated for its own panel class, so one loop can
        // check three unrelated types.
        void (*expectPanel)(QWidget*, EngineHandle*, const char*, const char*);
        QSize minimum;  // empty: the panel sets none of its own
    };
    const Case cases[] = {
        {"series", "heavyTruck", "/api/panels/heavy-truck-sales", "HEAVY TRUCK SALES",
         &expectSeriesPanel<FredIndicatorWindow>, {}},
        {"filings tape", "activistFilings", "/api/panels/activist-filings", "ACTIVIST FILINGS",
         &expectSeriesPanel<EdgarTapeWindow>, {360, 290}},
        {"awards tape", "contractAwards", "/api/panels/contract-awards", "CONTRACT AWARDS",
         &expectSeriesPanel<AwardTapeWindow>, {380, 290}},
    };
    // A second engine shows that the factory uses the engine passed in the call rather than the
    // window's own. It is declared outside the loop so that it outlives the panels built for it.
    EngineHandle other;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QLatin1String(c.id);
        ads::CDockWidget* dock = shell->showCatalogPanel(id);
        ASSERT_NE(dock, nullptr);
        QWidget* widget = dock->widget();
        c.expectPanel(widget, &engine, c.endpoint, c.bigTitle);
        // Ancestry is checked instead of the direct parent, because the dock may put a container
        // such as a scroll area between itself and its content.
        EXPECT_TRUE(dock->isAncestorOf(widget));
        // A default QSize is -1 by -1 and counts as empty, so the first row skips this check,
        // while {360, 290} is compared exactly.
        if (!c.minimum.isEmpty()) {
            EXPECT_EQ(widget->minimumSize(), c.minimum);
        }

        // Without a dock the same factory builds a parentless panel for the engine it is given.
        std::unique_ptr<QWidget> alone(shell->instantiateCatalogPanel(id, &other));
        ASSERT_NE(alone, nullptr);
        c.expectPanel(alone.get(), &other, c.endpoint, c.bigTitle);
        EXPECT_EQ(alone->parent(), nullptr);
    }
}

TEST_F(PanelCatalogTest, UnknownCaseVariantAndUnbuildableIdsMakeNothing)
{
    registerCatalog();
    // The factory below captures this local list by reference, so it may run only while this test
    // body is active.
    QList<QPointer<ads::CDockWidget>> docksGivenToNothing;
    // The entry is registered with an empty factory: it can be found by id, but there is nothing
    // to call when a panel is wanted.
    shell->registerPanel(QStringLiteral("noFactory"), QStringLiteral("No Factory"), QStringLiteral("&No Factory"),
                         QStringLiteral("Growth"), {});
    shell->registerPanel(QStringLiteral("buildsNothing"), QStringLiteral("Builds Nothing"),
                         QStringLiteral("&Builds Nothing"), QStringLiteral("Growth"),
                         [&](EngineHandle*, ads::CDockWidget* dock) -> QWidget* {
                             // Instantiating without a dock passes null here, so the list collects
                             // only the docks made by the ensure and show calls.
                             if (dock)
                                 docksGivenToNothing.append(dock);
                             return nullptr;
                         });

    struct Case {
        const char* name;
        const char* id;
        bool inCatalog;
    };
    // Lookup is by exact, case-sensitive id; the dock's object name, which is the id plus
    // "-panel", is not accepted. The last two rows are in the catalog but still yield no panel,
    // which separates finding an entry from building it.
    const Case cases[] = {
        {"lower-cased id", "heavytruck", false},
        {"capitalised id", "HeavyTruck", false},
        {"dock name instead of id", "heavyTruck-panel", false},
        {"unknown id", "nothing", false},
        {"empty id", "", false},
        {"entry without a factory", "noFactory", true},
        {"factory that builds nothing", "buildsNothing", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QLatin1String(c.id);
        // Finding is checked apart from building, so a row fails in the right place if an entry
        // goes missing instead of its factory giving nothing.
        EXPECT_EQ(shell->findCatalogEntry(id) != nullptr, c.inCatalog);
        EXPECT_EQ(shell->ensureCatalogDock(id), nullptr);
        EXPECT_EQ(shell->showCatalogPanel(id), nullptr);
        EXPECT_EQ(shell->instantiateCatalogPanel(id, &engine), nullptr);
    }
    // A failed build must leave no trace: nothing remembered under the id, nothing handed to the
    // manager and nothing in the manager's map. A remembered null or half-made dock would be
    // returned by the next request.
    EXPECT_TRUE(shell->panelState->catalogDocks.isEmpty());
    EXPECT_TRUE(placed.isEmpty());
    EXPECT_TRUE(shell->dockManager->dockWidgetsMap().isEmpty());
    // The docks made for a factory that built nothing are gone again, not left lying about.
    ASSERT_EQ(docksGivenToNothing.size(), 2);
    // The test runs no event loop before this check, so a dock merely queued for later deletion
    // would still be non-null. Two entries are expected: one from the ensure call and one from the
    // show call.
    for (const QPointer<ads::CDockWidget>& dock : docksGivenToNothing)
        EXPECT_TRUE(dock.isNull());
}

TEST_F(PanelCatalogTest, ShowingTwiceGivesTheSameDockAndPlacesItOnlyTheFirstTime)
{
    registerCatalog();
    shell->show();
    // Floating on first open depends on the window being visible, so the test waits for exposure
    // before opening anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    QMenu* growth = makeGroupMenus({QStringLiteral("Growth")}).value(QStringLiteral("Growth"));
    shell->populateCatalogMenus({{QStringLiteral("Growth"), growth}});

    ads::CDockWidget* dock = shell->showCatalogPanel(QStringLiteral("heavyTruck"));
    ASSERT_NE(dock, nullptr);
    QWidget* panel = dock->widget();
    EXPECT_EQ(dock->objectName(), QStringLiteral("heavyTruck-panel"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Heavy Truck Sales"));
    EXPECT_FALSE(dock->property("i18nEnglish").isValid());
    // With this feature set, closing would delete the dock, and the reopening further down would
    // use a dead pointer. Keeping it off lets the panel survive a close.
    EXPECT_FALSE(dock->features().testFlag(ads::CDockWidget::DockWidgetDeleteOnClose));
    EXPECT_EQ(shell->panelState->catalogDocks.value(QStringLiteral("heavyTruck")), dock);
    // Visible window: the first open floats the dock.
    EXPECT_NE(dock->floatingDockContainer(), nullptr);
    // The index moves on by one for a newly floated dock. It must stay at 1 through the second
    // show and the reopening, because neither positions a new floating window.
    EXPECT_EQ(shell->floatCascadeIndex, 1);

    EXPECT_EQ(shell->showCatalogPanel(QStringLiteral("heavyTruck")), dock);
    EXPECT_EQ(shell->floatCascadeIndex, 1);

    // Closed by the user, then chosen from the menu again: the same dock and panel.
    dock->toggleView(false);
    ASSERT_TRUE(dock->isClosed());
    QAction* action = entryNamed(growth, QStringLiteral("Heavy &Truck Sales (recession lead)"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_FALSE(dock->isClosed());
    EXPECT_EQ(dock->widget(), panel);
    EXPECT_EQ(shell->floatCascadeIndex, 1);
    // Three requests were made, by id twice and by menu once, yet one name is recorded, so
    // reopening does not add the dock to the manager again.
    EXPECT_EQ(placed, QStringList{QStringLiteral("heavyTruck-panel")});
    EXPECT_EQ(shell->panelState->catalogDocks.size(), 1);
}

// Ensuring a dock builds and remembers it but leaves placing to the caller, whereas showing also
// places a dock that has no place yet. The test places the dock itself and then checks that
// showing respects that.
TEST_F(PanelCatalogTest, DockMadeForACallerIsPlacedByThatCallerOnly)
{
    registerCatalog();
    ads::CDockWidget* dock = shell->ensureCatalogDock(QStringLiteral("calloutLog"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(lastDockGiven, dock);
    EXPECT_TRUE(placed.isEmpty());
    EXPECT_EQ(shell->ensureCatalogDock(QStringLiteral("calloutLog")), dock);
    EXPECT_EQ(plainBuilds, 1);

    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
    // Closing the dock after placing it makes the next show do real work: it must reopen the dock
    // where it is and not place it a second time.
    dock->toggleView(false);
    EXPECT_EQ(shell->showCatalogPanel(QStringLiteral("calloutLog")), dock);
    EXPECT_FALSE(dock->isClosed());
    EXPECT_EQ(placed, QStringList{QStringLiteral("calloutLog-panel")});
    EXPECT_EQ(plainBuilds, 1);
}

TEST_F(PanelCatalogTest, InstantiatingLeavesNoDockAndEmptyGroupEntriesStillOpenById)
{
    registerCatalog();
    std::unique_ptr<QWidget> alone(shell->instantiateCatalogPanel(QStringLiteral("ratesBoard"), &engine));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->parent(), nullptr);
    // Null because the factory was called without a dock, which is what separates a loose panel
    // from one opened in the window.
    EXPECT_TRUE(lastDockGiven.isNull());
    EXPECT_TRUE(shell->panelState->catalogDocks.isEmpty());
    EXPECT_TRUE(placed.isEmpty());

    // The board with no group opens in a dock of its own, beside the table showing the same panel.
    ads::CDockWidget* board = shell->showCatalogPanel(QStringLiteral("ratesBoard"));
    ads::CDockWidget* table = shell->showCatalogPanel(QStringLiteral("ratesTable"));
    ASSERT_NE(board, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_NE(board, table);
    EXPECT_NE(board->widget(), alone.get());
    EXPECT_EQ(board->windowTitle(), table->windowTitle());
    // One build for the loose panel, one for the board and one for the table. Opening the board
    // does not reuse the loose panel, and the shared title does not merge the two docks.
    EXPECT_EQ(plainBuilds, 3);
    EXPECT_EQ(placed, (QStringList{QStringLiteral("ratesBoard-panel"), QStringLiteral("ratesTable-panel")}));
}

TEST_F(PanelCatalogTest, CatalogIdsAreEveryIdSortedCaseSensitivelyAndChangeNothing)
{
    registerCatalog();
    // Case-sensitive: "fxEurUsd" ('U') before "fxEuro" ('o').
    const QStringList expected{
        QStringLiteral("activistFilings"), QStringLiteral("calloutLog"), QStringLiteral("contractAwards"),
        QStringLiteral("fxEurUsd"),        QStringLiteral("fxEuro"),     QStringLiteral("heavyTruck"),
        QStringLiteral("hedgeTape"),       QStringLiteral("ratesBoard"), QStringLiteral("ratesTable"),
    };
    // The sort has to work on a copy: a comparison that ignored case would put "fxEuro" first, and
    // sorting in place would change the menu order, which follows registration.
    EXPECT_EQ(shell->catalogIds(), expected);
    QStringList order;
    for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog)
        order.append(entry.id);
    // Positions 1 and 3 still hold the ids in registration order after the call. Reading with
    // value() gives an empty string for a missing index, so a short catalog fails the comparison
    // instead of stopping the run.
    EXPECT_EQ(order.value(1), QStringLiteral("fxEuro"));
    EXPECT_EQ(order.value(3), QStringLiteral("fxEurUsd"));
    EXPECT_TRUE(shell->panelState->catalogDocks.isEmpty());
}

TEST_F(PanelCatalogTest, MenusListTheEntriesOfTheirMappedGroupsInCatalogOrder)
{
    registerCatalog();
    struct Case {
        const char* name;
        QStringList groups;
        // Group -> expected entry texts; a mapped group not named here stays empty.
        QHash<QString, QStringList> expected;
    };
    // Five of the ten groups receive entries. "Global" lists the euro index before EUR/USD, as
    // registered, though sorting by id would swap them.
    const QHash<QString, QStringList> macroEntries{
        {QStringLiteral("Growth"), {QStringLiteral("Heavy &Truck Sales (recession lead)")}},
        {QStringLiteral("Global"), {QStringLiteral("&Euro Index"), QStringLiteral("EUR/&USD")}},
        {QStringLiteral("Catalysts"), {QStringLiteral("&Activist Filings (13D && 13G)")}},
        {QStringLiteral("Fiscal"), {QStringLiteral("Contract &Awards")}},
        {QStringLiteral("Rates"), {QStringLiteral("&Rates Table")}},
    };
    const Case cases[] = {
        {"empty map", {}, {}},
        {"the ten macro groups", kMacroGroups, macroEntries},
        {"workflow alone", {QStringLiteral("Workflow")},
         {{QStringLiteral("Workflow"), {QStringLiteral("Tavrin &Call-outs (what she called, time and price)")}}}},
        // Entries of groups no menu names, and the empty group, get no action anywhere.
        {"options and empty group named", {QStringLiteral("Options"), QString()},
         {{QStringLiteral("Options"), {QStringLiteral("&Hedge Tape")}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with new menus, since filling adds actions to what is already there.
        // The previous case's hash is out of scope by now, so no pointer to the deleted menus is
        // used.
        ownedMenus.clear();
        const QHash<QString, QMenu*> menus = makeGroupMenus(c.groups);
        shell->populateCatalogMenus(menus);
        // A group absent from the expectations looks up as an empty list, so the loop also proves
        // that nothing was filed there by mistake. This covers the menu mapped to the empty group,
        // even though "ratesBoard" has that group.
        for (auto it = menus.cbegin(); it != menus.cend(); ++it)
            EXPECT_EQ(entryTexts(it.value()), c.expected.value(it.key())) << it.key().toStdString();
    }
    // A group whose menu is null is skipped.
    shell->populateCatalogMenus({{QStringLiteral("Growth"), nullptr}});
    // Filling menus creates actions alone; docks and panels are built when an entry is chosen.
    EXPECT_TRUE(shell->panelState->catalogDocks.isEmpty());
}

TEST_F(PanelCatalogTest, MenuBarFilesTheCatalogUnderAddPanelMacroAndWorkflow)
{
    // Built with an empty catalog: the catalog submenus stand, holding only their own entries.
    QMenu* addPanel = subMenuNamed(shell->menuBar(), QStringLiteral("&Add Panel"));
    ASSERT_NE(addPanel, nullptr);
    // A submenu's title is the text of its own action, so reading all actions gives both plain
    // entries and submenus in display order.
    QStringList topTitles;
    for (const QAction* action : addPanel->actions())
        topTitles.append(action->text());
    EXPECT_EQ(topTitles.mid(topTitles.size() - 2), (QStringList{QStringLiteral("&Macro"), QStringLiteral("&Workflow")}));
    QMenu* macro = subMenuNamed(addPanel, QStringLiteral("&Macro"));
    ASSERT_NE(macro, nullptr);
    QStringList macroTitles;
    for (const QAction* action : macro->actions())
        macroTitles.append(action->text());
    // The titles are compared whole and in order. A doubled ampersand displays as one and a single
    // one marks the mnemonic, so "Global && F&X" reads as "Global & FX" with X as its key.
    EXPECT_EQ(macroTitles,
              (QStringList{QStringLiteral("&Rates && Curve"), QStringLiteral("&Liquidity && Central Banks"),
                           QStringLiteral("&Growth && Inflation"), QStringLiteral("&Credit && Stress"),
                           QStringLiteral("&Fiscal && Government"), QStringLiteral("Global && F&X"),
                           QStringLiteral("&Equities && Breadth"), QStringLiteral("&Positioning && Options"),
                           QStringLiteral("Ca&talysts && Securities"), QStringLiteral("Crypto && Energ&y")}));

    // Built again over a filled catalog: each entry lands in its group's submenu.
    registerCatalog();
    // Clearing comes first because the search returns the first matching title; with the old menus
    // still in the bar it would find those instead of the rebuilt ones. The pointers taken earlier
    // are looked up again for the same reason.
    shell->menuBar()->clear();
    shell->buildMenuBar();
    addPanel = subMenuNamed(shell->menuBar(), QStringLiteral("&Add Panel"));
    ASSERT_NE(addPanel, nullptr);
    macro = subMenuNamed(addPanel, QStringLiteral("&Macro"));
    ASSERT_NE(macro, nullptr);
    struct Case {
        const char* submenu;
        QStringList entries;
    };
    const Case cases[] = {
        {"&Rates && Curve", {QStringLiteral("&Rates Table")}},
        {"&Growth && Inflation", {QStringLiteral("Heavy &Truck Sales (recession lead)")}},
        {"&Fiscal && Government", {QStringLiteral("Contract &Awards")}},
        {"Global && F&X", {QStringLiteral("&Euro Index"), QStringLiteral("EUR/&USD")}},
        {"Ca&talysts && Securities", {QStringLiteral("&Activist Filings (13D && 13G)")}},
        {"&Positioning && Options", {}},
        {"Crypto && Energ&y", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.submenu);
        QMenu* submenu = subMenuNamed(macro, QLatin1String(c.submenu));
        ASSERT_NE(submenu, nullptr);
        // The catalog's entries come first; the submenu's own follow.
        EXPECT_EQ(entryTexts(submenu).mid(0, c.entries.size()), c.entries);
    }
    QMenu* workflow = subMenuNamed(addPanel, QStringLiteral("&Workflow"));
    ASSERT_NE(workflow, nullptr);
    // The catalog's entry is expected ahead of the submenu's own packet entry, the same order as
    // in the macro submenus.
    EXPECT_EQ(entryTexts(workflow).mid(0, 2),
              (QStringList{QStringLiteral("Tavrin &Call-outs (what she called, time and price)"),
                           QStringLiteral("Morning &Packet (pre-session briefing)")}));
}

TEST_F(PanelCatalogTest, ListedEntriesGetToggleCommandsThatShowTheirPanel)
{
    registerCatalog();
    shell->registerCatalogCommands();
    CommandRegistry* registry = CommandRegistry::instance();

    struct Case {
        const char* id;
        bool registered;
        const char* title;
        const char* category;
    };
    // Titles come from the menu text with mnemonics removed and "&&" reduced to "&", so "&Activist
    // Filings (13D && 13G)" ends in "(13D & 13G)". Workflow entries fall under "Panels" and the
    // other listed groups under "Macro", including "Options". The entry with no group gets no
    // command.
    const Case cases[] = {
        {"heavyTruck", true, "Macro: Toggle Heavy Truck Sales (recession lead)", "Macro"},
        {"activistFilings", true, "Macro: Toggle Activist Filings (13D & 13G)", "Macro"},
        {"hedgeTape", true, "Macro: Toggle Hedge Tape", "Macro"},
        {"calloutLog", true, "Panels: Toggle Tavrin Call-outs (what she called, time and price)", "Panels"},
        {"ratesBoard", false, "", ""},
    };
    QHash<QString, Command> byId;
    for (const Command& command : registry->commands())
        byId.insert(command.id, command);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QStringLiteral("view.panel.") + QLatin1String(c.id);
        // Checked before the lookup below, because value() returns a default command for an
        // unknown id and the later failures would be harder to read.
        ASSERT_EQ(registry->contains(id), c.registered);
        if (!c.registered)
            continue;
        const Command command = byId.value(id);
        EXPECT_EQ(command.title, QString::fromUtf8(c.title));
        EXPECT_EQ(command.category, QLatin1String(c.category));
        EXPECT_TRUE(command.shortcut.isEmpty());
    }

    // "Options" has no menu action, yet its command opens the panel, and opens it again after a close.
    ASSERT_TRUE(registry->execute(QStringLiteral("view.panel.hedgeTape")));
    ads::CDockWidget* dock = shell->panelState->catalogDocks.value(QStringLiteral("hedgeTape"));
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isClosed());
    dock->toggleView(false);
    ASSERT_TRUE(registry->execute(QStringLiteral("view.panel.hedgeTape")));
    EXPECT_FALSE(dock->isClosed());
    // Both runs of the command used the one panel; a rebuild after the close would make this 2.
    EXPECT_EQ(plainBuilds, 1);

    // The command outlives its window and then does nothing.
    shell.reset();
    // The registry still holds the command and reports success, so its action must notice that the
    // window has gone before using it. TearDown then unregisters it by its saved id.
    EXPECT_TRUE(registry->execute(QStringLiteral("view.panel.hedgeTape")));
}

TEST_F(PanelCatalogTest, CatalogDockKeepsItsEnglishTitleInAnotherLanguage)
{
    setLanguage(QStringLiteral("es"));
    // Guards the test's premise: if "Account" had no Spanish text, an unchanged dock title would
    // prove nothing.
    ASSERT_EQ(translate(QStringLiteral("Account")), QStringLiteral("Cuenta"));
    shell->registerFred(QStringLiteral("accountSeries"), QStringLiteral("Account"), QStringLiteral("&Account"),
                        QStringLiteral("Growth"), QStringLiteral("/api/panels/account"), QStringLiteral("ACCOUNT"));
    // This test does not use registerCatalog, so it takes the copy that TearDown relies on by
    // itself.
    registeredEntries = shell->panelState->panelCatalog;

    ads::CDockWidget* dock = shell->showCatalogPanel(QStringLiteral("accountSeries"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Account"));
    EXPECT_FALSE(dock->property("i18nEnglish").isValid());
    // The heading reads as the title's translation in capitals.
    EXPECT_EQ(translate(QStringLiteral("ACCOUNT")), QStringLiteral("CUENTA"));

    // Switching back while the dock is open checks the title through a second language change, not
    // just at creation.
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(translate(QStringLiteral("ACCOUNT")), QStringLiteral("ACCOUNT"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Account"));
}

} // namespace
} // namespace veltrane
