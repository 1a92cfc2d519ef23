/*
 * Pins the shell's panel catalog from the outside: the menus and commands that list its entries,
 * the order and uniqueness of those entries, and the panels they build. The free helpers find
 * submenus by their exact text, collect the ids of a group, and reduce three unrelated panel
 * classes to one comparable set of inputs. Tests obtain panels in two ways: unparented, straight
 * from the catalog and owned by the test, or through a menu action, command or show call that puts
 * them in a dock. The expected counts hang together, so adding an entry usually means updating
 * several of them.
 */
#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "panels/economy/FredIndicatorWindow.h"
#include "panels/economy/JoltsWindow.h"
#include "panels/economy/MacroSheetSeriesSets.h"
#include "panels/economy/MacroSheetWindow.h"
#include "panels/news/AwardTapeWindow.h"
#include "panels/news/TrialSetbacksWindow.h"
#include "panels/options/HedgeTapeWindow.h"
#include "panels/ownership/EdgarSheetWindow.h"
#include "panels/ownership/EdgarTapeWindow.h"
#include "shell/CommandRegistry.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellPanelState.h"
#include "voice/CalloutLogWindow.h"

#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSet>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

// Looks one level down only, so nested menus are reached by chaining calls, as with Add Panel and
// then Macro. The text must match exactly, mnemonic ampersands included: "&Macro" is found,
// "Macro" is not. Returns null when nothing matches, which callers assert on before using the
// result.
QMenu* catalogSubMenu(const QWidget* parent, const QString& title)
{
    for (const QAction* action : parent->actions()) {
        // Plain actions and separators carry no menu, so an entry that merely shares the title is
        // passed over.
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// The ids of a group, in catalog order.
QStringList catalogGroupIds(const MainShellWindow& shell, const QString& group)
{
    QStringList ids;
    for (const PanelCatalogEntry& entry : shell.panelState->panelCatalog) {
        // An exact match on the group name; passing an empty string selects the entries that
        // belong to no group.
        if (entry.group == group)
            ids.append(entry.id);
    }
    return ids;
}

// What a series entry handed its panel, from the indicator panel or a placeholder series panel.
struct CatalogSeriesInputs {
    // Compared by address with the fixture's engine to show that the catalog passed its argument
    // on; these tests do not dereference it.
    EngineHandle* engine;
    QString endpoint;
    QString bigTitle;
};

// The three panel classes name their accessors differently, so each branch maps them onto the same
// fields: an EdgarTapeWindow's path() and title() fill endpoint and bigTitle. A null panel fails
// every qobject_cast, so it yields nullopt just like a sheet or another kind of panel.
std::optional<CatalogSeriesInputs> catalogSeriesInputs(QWidget* panel)
{
    if (auto* indicator = qobject_cast<FredIndicatorWindow*>(panel))
        return CatalogSeriesInputs{indicator->engine(), indicator->endpoint(), indicator->bigTitle()};
    if (auto* tape = qobject_cast<EdgarTapeWindow*>(panel))
        return CatalogSeriesInputs{tape->engine(), tape->path(), tape->title()};
    if (auto* awards = qobject_cast<AwardTapeWindow*>(panel))
        return CatalogSeriesInputs{awards->engine(), awards->endpoint(), awards->bigTitle()};
    return std::nullopt;
}

// Adds an engine and a store for undocked panels to the shell fixture. Declaration order matters:
// members are destroyed in reverse, so the panels in built go before the engine whose address they
// were given.
class PanelCatalogEntriesTest : public testing_support::SkippedStartupShellFixture {
protected:
    // The panel an id builds on its own, owned by the test.
    QWidget* build(const char* id)
    {
        // Keeping the panel in the vector lets callers use the raw pointer for the rest of the
        // test. Growth of the vector moves the unique_ptrs, not the widgets, so pointers returned
        // earlier stay valid. A null result is stored and returned as it is, and callers catch it
        // through their cast or has_value checks.
        built.emplace_back(shell->instantiateCatalogPanel(QLatin1String(id), &engine));
        return built.back().get();
    }

    EngineHandle engine;
    std::vector<std::unique_ptr<QWidget>> built;
};

// Compares menus with the catalog in both directions: the listed groups must appear in their
// submenus, in order, and the unlisted ones must not appear at all.
TEST_F(PanelCatalogEntriesTest, AddPanelSubmenusListTheirGroupsEntries)
{
    // The total is the sum of the groups: 236 in the Macro submenus below, 3 under Options, 5
    // under Distress, 3 without a group, and the remaining 1 under Workflow.
    ASSERT_EQ(shell->panelState->panelCatalog.size(), 248);
    QMenu* addPanel = catalogSubMenu(shell->menuBar(), QStringLiteral("&Add Panel"));
    ASSERT_NE(addPanel, nullptr);
    QMenu* macro = catalogSubMenu(addPanel, QStringLiteral("&Macro"));
    ASSERT_NE(macro, nullptr);

    struct Case {
        const char* submenu;
        const char* group;
        int entries;
    };
    // The submenu texts are raw action texts, where "&&" is a literal ampersand and a single "&"
    // marks the mnemonic. Crypto expects 0 entries, yet its submenu must still exist.
    const Case cases[] = {
        {"Global && F&X", "Global", 124},
        {"&Rates && Curve", "Rates", 23},
        {"&Growth && Inflation", "Growth", 36},
        {"&Credit && Stress", "Credit", 19},
        {"Ca&talysts && Securities", "Catalysts", 10},
        {"&Fiscal && Government", "Fiscal", 11},
        {"&Liquidity && Central Banks", "Liquidity", 9},
        {"&Positioning && Options", "Positioning", 3},
        {"&Equities && Breadth", "Equities", 1},
        {"Crypto && Energ&y", "Crypto", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.submenu);
        QMenu* submenu = catalogSubMenu(macro, QString::fromUtf8(c.submenu));
        ASSERT_NE(submenu, nullptr);
        // The catalog's actions come first, in catalog order.
        QStringList expected;
        for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog) {
            if (entry.group == QLatin1String(c.group))
                expected.append(entry.menuText);
        }
        // Checks the count before the menu is read, so that a group which gained or lost an entry
        // is reported as such and not as a text mismatch.
        ASSERT_EQ(expected.size(), c.entries);
        // Only the first c.entries actions are compared, which allows the submenu to hold further
        // actions after the catalog's. If it holds too few, mid() returns a shorter list and the
        // comparison fails instead of reading past the end.
        QStringList actual;
        for (const QAction* action : submenu->actions().mid(0, c.entries))
            actual.append(action->text());
        EXPECT_EQ(actual, expected);
    }
    QMenu* workflow = catalogSubMenu(addPanel, QStringLiteral("&Workflow"));
    ASSERT_NE(workflow, nullptr);
    // first() needs a non-empty list, hence the fatal assertion ahead of it.
    ASSERT_FALSE(workflow->actions().isEmpty());
    EXPECT_EQ(workflow->actions().first()->text(), QStringLiteral("Tavrin &Call-outs (what she called, time and price)"));

    // The options entries close Add Panel > Options, after its direct entries.
    QMenu* options = catalogSubMenu(addPanel, QStringLiteral("&Options"));
    ASSERT_NE(options, nullptr);
    // Takes the last three actions, matching the three entries of the Options group, so the direct
    // entries above them can change without touching this check.
    QStringList optionsTail;
    for (const QAction* action : options->actions().mid(options->actions().size() - 3))
        optionsTail.append(action->text());
    EXPECT_EQ(optionsTail, (QStringList{QStringLiteral("&Hedge Tape (model-implied dealer hedging)"),
                                        QStringLiteral("Gamma by &Expiry (each expiry's walls and flip)"),
                                        QStringLiteral("&Pin Risk Calendar (table)")}));

    // Distress and the empty group are in no menu.
    QSet<QString> listed;
    // Held in a std::function because a lambda stored in an auto variable cannot name itself in
    // order to recurse. It gathers the text of submenu titles as well as of leaf actions, at any
    // depth.
    const std::function<void(const QMenu*)> collect = [&](const QMenu* menu) {
        for (const QAction* action : menu->actions()) {
            listed.insert(action->text());
            if (action->menu())
                collect(action->menu());
        }
    };
    collect(addPanel);
    // Every id must exist in the catalog, but only the two Distress entries reach the absence
    // check. The three ungrouped sheets are skipped there, since their text is legitimately in a
    // menu through their twins.
    for (const char* id : {"bankruptcyFilings", "filingsSheet", "laborSheet", "ratesBoard", "inflationBoard"}) {
        const PanelCatalogEntry* entry = shell->findCatalogEntry(QLatin1String(id));
        ASSERT_NE(entry, nullptr) << id;
        // The three unlisted sheets share their menu text with a listed twin.
        if (entry->group.isEmpty())
            continue;
        EXPECT_FALSE(listed.contains(entry->menuText)) << id;
    }
}

// Add Panel > Options opens the options panels of the catalogue in docks of their own.
TEST_F(PanelCatalogEntriesTest, TheOptionsMenuOpensTheHedgeTapeAndGammaByExpiry)
{
    QMenu* addPanel = catalogSubMenu(shell->menuBar(), QStringLiteral("&Add Panel"));
    ASSERT_NE(addPanel, nullptr);
    QMenu* options = catalogSubMenu(addPanel, QStringLiteral("&Options"));
    ASSERT_NE(options, nullptr);
    for (const char* id : {"hedgeTape", "gexExpiries"}) {
        SCOPED_TRACE(id);
        const PanelCatalogEntry* entry = shell->findCatalogEntry(QLatin1String(id));
        ASSERT_NE(entry, nullptr);
        QAction* action = nullptr;
        // The action is found by the entry's own menu text, not by position, so reordering the
        // menu does not disturb this test.
        for (QAction* candidate : options->actions()) {
            if (candidate->text() == entry->menuText)
                action = candidate;
        }
        ASSERT_NE(action, nullptr);
        action->trigger();
        // value() gives null for an id with no dock, so the next assertion fails if the trigger
        // opened nothing or filed the dock under another id.
        ads::CDockWidget* dock = shell->panelState->catalogDocks.value(QLatin1String(id));
        ASSERT_NE(dock, nullptr);
        EXPECT_FALSE(dock->isClosed());
        EXPECT_EQ(dock->objectName(), QLatin1String(id) + QStringLiteral("-panel"));
    }
}

// Registration order is what the submenus show, so moving an entry is a visible change. Joining
// the ids into one string checks membership, order and count together.
TEST_F(PanelCatalogEntriesTest, GroupsKeepTheirRegistrationOrder)
{
    const QStringList rates = catalogGroupIds(*shell, QStringLiteral("Rates"));
    EXPECT_EQ(rates.join(QLatin1Char(' ')),
              QStringLiteral("creditBoard ratesTable auctionsTable mortgageRate euroAreaRate ukRate japanRate "
                             "canadaRate australiaRate switzerlandRate chinaRate indiaRate mexicoRate sofr "
                             "fedFundsRate iorb realYield10y inflation5y5y turkeyRate indonesiaRate southAfricaRate "
                             "breakeven5y southKoreaRate"));
    EXPECT_EQ(catalogGroupIds(*shell, QStringLiteral("Liquidity")).join(QLatin1Char(' ')),
              QStringLiteral("fundingPlumbingTable stressTable liquidityTable cpOutstanding cpRateNonfin cpRateFin "
                             "rrpAwardRate cpRateFinancial1m cpRateNonfinancial1m"));
    EXPECT_EQ(catalogGroupIds(*shell, QStringLiteral("Fiscal")).join(QLatin1Char(' ')),
              QStringLiteral("stateTax federalContracts defenseContracts federalGrants nasaContracts "
                             "transportContracts homelandContracts healthContracts emDebtBrazil emDebtIndia "
                             "foreignUstHoldings"));
    EXPECT_EQ(catalogGroupIds(*shell, QStringLiteral("Distress")).join(QLatin1Char(' ')),
              QStringLiteral("bankruptcyFilings restatementFilings goingConcern materialWeakness filingsSheet"));
    EXPECT_EQ(catalogGroupIds(*shell, QStringLiteral("Options")).join(QLatin1Char(' ')),
              QStringLiteral("hedgeTape gexExpiries pinRisk"));
    // A default QString compares equal to an empty one, so this picks out the three ungrouped
    // sheets.
    EXPECT_EQ(catalogGroupIds(*shell, QString()).join(QLatin1Char(' ')),
              QStringLiteral("laborSheet ratesBoard inflationBoard"));

    // Groups in the order of their first entry.
    QStringList groups;
    // Keeps only the first sighting of each group. The empty name therefore stands between Growth
    // and Global because the first ungrouped entry is registered there, and Crypto is absent
    // because it has no entries.
    for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog) {
        if (!groups.contains(entry.group))
            groups.append(entry.group);
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Workflow"), QStringLiteral("Options"), QStringLiteral("Catalysts"),
                                   QStringLiteral("Growth"), QString(), QStringLiteral("Global"),
                                   QStringLiteral("Rates"), QStringLiteral("Liquidity"), QStringLiteral("Positioning"),
                                   QStringLiteral("Fiscal"), QStringLiteral("Equities"), QStringLiteral("Credit"),
                                   QStringLiteral("Distress")}));
}

// Builds the whole catalog once, because endpoints are known only to the finished panels while
// titles and menu texts can be read from the entries.
TEST_F(PanelCatalogEntriesTest, IdsEndpointsTitlesAndMenuTextsAreUniqueButForTheThreeTwins)
{
    const QStringList ids = shell->catalogIds();
    // A set drops repeats, so a size of 248 means that no two entries share an id.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 248);

    QSet<QString> endpoints;
    // These map a text to every id that uses it, so a repeat shows up as a list longer than one.
    QHash<QString, QStringList> byTitle;
    QHash<QString, QStringList> byMenuText;
    for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog) {
        byTitle[entry.title].append(entry.id);
        byMenuText[entry.menuText].append(entry.id);
        // Owned by the loop body, so each panel is destroyed before the next is built instead of
        // keeping 248 of them alive in the fixture's vector.
        std::unique_ptr<QWidget> panel(shell->instantiateCatalogPanel(entry.id, &engine));
        ASSERT_NE(panel, nullptr) << entry.id.toStdString();
        // Sheets and other special panels yield nothing here and are exempt, which lets twins
        // share an endpoint. In the mnemonic count below, removing "&&" first keeps literal
        // ampersands out: "Global && F&X" would count as one.
        if (const std::optional<CatalogSeriesInputs> series = catalogSeriesInputs(panel.get())) {
            EXPECT_FALSE(endpoints.contains(series->endpoint)) << series->endpoint.toStdString();
            endpoints.insert(series->endpoint);
            EXPECT_TRUE(series->endpoint.startsWith(QLatin1String("/api/panels/"))) << entry.id.toStdString();
            // One mnemonic per action.
            EXPECT_EQ(QString(entry.menuText).remove(QStringLiteral("&&")).count(QLatin1Char('&')), 1)
                << entry.menuText.toStdString();
        }
    }
    // 212 distinct endpoints, which leaves 36 of the 248 entries without series inputs.
    EXPECT_EQ(endpoints.size(), 192 + 13 + 7);

    // Sorted, as the repeats are below.
    const QList<QStringList> twins{
        {QStringLiteral("inflationBoard"), QStringLiteral("inflationTable")},
        {QStringLiteral("laborSheet"), QStringLiteral("laborTable")},
        {QStringLiteral("ratesBoard"), QStringLiteral("ratesTable")},
    };
    // Hash iteration order is unspecified, so ids are sorted within each list and the lists are
    // then sorted among themselves. For example, laborTable and laborSheet become laborSheet,
    // laborTable, which lands second, as in twins. A third entry sharing a text would lengthen its
    // list and fail the comparison.
    for (const auto* table : {&byTitle, &byMenuText}) {
        QList<QStringList> repeats;
        for (auto it = table->begin(); it != table->end(); ++it) {
            if (it.value().size() > 1) {
                QStringList sorted = it.value();
                sorted.sort();
                repeats.append(sorted);
            }
        }
        std::sort(repeats.begin(), repeats.end());
        EXPECT_EQ(repeats, twins);
    }
}

// Samples the catalog across the three series panel classes, including entries that are easy to
// mix up, such as the two South Africa current account series with different endpoints and
// headings.
TEST_F(PanelCatalogEntriesTest, EachEntryBuildsItsPanelWithItsEndpointAndHeading)
{
    struct Case {
        const char* id;
        const char* className;
        const char* endpoint;
        const char* bigTitle;
    };
    const Case cases[] = {
        {"heavyTruck", "veltrane::FredIndicatorWindow", "/api/panels/heavy-truck-sales", "HEAVY TRUCK SALES"},
        {"realYield10y", "veltrane::FredIndicatorWindow", "/api/panels/real-yield-10y", "10Y REAL"},
        {"windGen", "veltrane::FredIndicatorWindow", "/api/panels/wind-generation", "WIND GENERATION"},
        {"gasGen", "veltrane::FredIndicatorWindow", "/api/panels/gas-generation", "GAS-FIRED GENERATION"},
        {"cpRateFinancial1m", "veltrane::FredIndicatorWindow", "/api/panels/cp-rate-financial-1m", "CP 30D FIN"},
        {"emCurrentAccountSouthAfrica", "veltrane::FredIndicatorWindow",
         "/api/panels/em-current-account-south-africa", "SOUTH AFRICA CURRENT ACCOUNT / GDP"},
        {"underemployment", "veltrane::FredIndicatorWindow", "/api/panels/underemployment", "U-6 UNDEREMPLOYMENT"},
        {"unemployment", "veltrane::FredIndicatorWindow", "/api/panels/unemployment-rate", "UNEMPLOYMENT RATE"},
        {"sovDebtSouthAfrica", "veltrane::FredIndicatorWindow", "/api/panels/sovereign-debt-south-africa",
         "S.AFRICA DEBT / GDP"},
        {"fiscalBalUK", "veltrane::FredIndicatorWindow", "/api/panels/fiscal-balance-uk", "UK FISCAL BAL"},
        {"caBalSAfrica", "veltrane::FredIndicatorWindow", "/api/panels/current-account-south-africa",
         "S.AFRICA CURRENT ACCT"},
        {"fxEurTry", "veltrane::FredIndicatorWindow", "/api/panels/eur-try", "EUR / TRY"},
        {"euroAreaRate", "veltrane::FredIndicatorWindow", "/api/panels/euro-area-rate", "EURO-AREA POLICY RATE"},
        {"southKoreaRate", "veltrane::FredIndicatorWindow", "/api/panels/south-korea-rate",
         "SOUTH KOREA POLICY RATE"},
        {"goingPrivate", "veltrane::EdgarTapeWindow", "/api/panels/going-private", "GOING-PRIVATE WATCH"},
        {"tradeActions", "veltrane::EdgarTapeWindow", "/api/panels/tariff-tape", "TRADE ACTIONS & TARIFFS"},
        {"healthContracts", "veltrane::AwardTapeWindow", "/api/panels/health-contracts", "HEALTH CONTRACTS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QWidget* panel = build(c.id);
        const std::optional<CatalogSeriesInputs> series = catalogSeriesInputs(panel);
        ASSERT_TRUE(series.has_value());
        // Compares the exact class name, namespace included; a qobject_cast alone would also
        // accept a subclass.
        EXPECT_STREQ(panel->metaObject()->className(), c.className);
        EXPECT_EQ(series->engine, &engine);
        EXPECT_EQ(series->endpoint, QString::fromUtf8(c.endpoint));
        EXPECT_EQ(series->bigTitle, QString::fromUtf8(c.bigTitle));
        // The test's unique_ptr is meant to be the sole owner, and a Qt parent would be a second
        // one.
        EXPECT_EQ(panel->parent(), nullptr) << "a panel built without a dock has no parent";
    }

    // An entry's title and menu text are separate strings: China's title is "China Rate" while its
    // menu says "Policy Rate", and Turkey's title has the longer form.
    const PanelCatalogEntry* china = shell->findCatalogEntry(QStringLiteral("chinaRate"));
    ASSERT_NE(china, nullptr);
    EXPECT_EQ(china->title, QStringLiteral("China Rate"));
    EXPECT_EQ(china->menuText, QStringLiteral("C&hina Policy Rate"));
    const PanelCatalogEntry* turkey = shell->findCatalogEntry(QStringLiteral("turkeyRate"));
    ASSERT_NE(turkey, nullptr);
    EXPECT_EQ(turkey->title, QStringLiteral("Turkey Policy Rate"));
}

// Covers the panels that catalogSeriesInputs does not describe. Sheets come in two forms: one fed
// by a single table endpoint, with no series rows, and one made of rows that each carry their own
// endpoint.
TEST_F(PanelCatalogEntriesTest, SheetsCarryTheirTextsFeedsAndRows)
{
    struct TableCase {
        const char* id;
        const char* bigTitle;
        const char* source;
        const char* endpoint;
    };
    // laborSheet and laborTable carry identical expectations because they are twins: two ids for
    // the same content.
    const TableCase tables[] = {
        {"laborSheet", "US LABOR MARKET", "BLS · Employment Situation / JOLTS", "/api/panels/bls-labor-table"},
        {"laborTable", "US LABOR MARKET", "BLS · Employment Situation / JOLTS", "/api/panels/bls-labor-table"},
        {"agSheet", "AG COMPLEX", "USDA FAS · NASS", "/api/panels/usda-ag-table"},
        {"ratesBoard", "RATES & CURVE", "Federal Reserve H.15 / Treasury", "/api/panels/fred-rates-table"},
        {"pinRisk", "PIN RISK CALENDAR - SPY",
         "Max pain by expiry - describes where the book is heaviest, not a forecast",
         "/api/panels/pin-risk-table?symbol=SPY"},
        {"stressTable", "FINANCIAL STRESS — DECOMPOSED",
         "OFR Financial Stress Index · contributions sum to the composite", "/api/panels/ofr-stress-table"},
    };
    for (const TableCase& c : tables) {
        SCOPED_TRACE(c.id);
        auto* sheet = qobject_cast<MacroSheetWindow*>(build(c.id));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->englishTitle(), QString::fromUtf8(c.bigTitle));
        EXPECT_EQ(sheet->source(), QString::fromUtf8(c.source));
        EXPECT_EQ(sheet->endpoint(), QString::fromUtf8(c.endpoint));
        EXPECT_TRUE(sheet->series().isEmpty());
    }

    auto* radar = qobject_cast<EdgarSheetWindow*>(build("filingsSheet"));
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->title(), QStringLiteral("FILINGS RADAR"));
    EXPECT_EQ(radar->tabs(), (QStringList{QStringLiteral("CATALYSTS"), QStringLiteral("DISTRESS")}));
    // The size is asserted first because the indexed reads below need it. Feed tabs are zero-based
    // indexes into tabs(), so tab 1 of the fourth feed is DISTRESS.
    ASSERT_EQ(radar->feeds().size(), 7);
    EXPECT_EQ(radar->feeds()[3].label, QStringLiteral("CHAPTER 11"));
    EXPECT_EQ(radar->feeds()[3].path, QStringLiteral("/api/panels/bankruptcy-filings"));
    EXPECT_EQ(radar->feeds()[3].tab, 1);
    auto* deals = qobject_cast<EdgarSheetWindow*>(build("dealsSheet"));
    ASSERT_NE(deals, nullptr);
    EXPECT_EQ(deals->tabs().size(), 3);
    ASSERT_EQ(deals->feeds().size(), 5);
    // With three tabs, 2 is the highest valid index, so the last feed belongs to the last tab.
    EXPECT_EQ(deals->feeds().last().tab, 2);
    EXPECT_TRUE(deals->caption().startsWith(QStringLiteral("Takeover, stake and late-filing signals")));

    struct SeriesCase {
        const char* id;
        const char* bigTitle;
        qsizetype rows;
    };
    for (const SeriesCase& c : {SeriesCase{"fxCrossBoard", "EUR CROSS RATES", 12},
                                SeriesCase{"oilSheet", "OIL & ENERGY DUZA", 11}}) {
        SCOPED_TRACE(c.id);
        auto* sheet = qobject_cast<MacroSheetWindow*>(build(c.id));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->englishTitle(), QString::fromUtf8(c.bigTitle));
        ASSERT_EQ(sheet->series().size(), c.rows);
        // Every row opens a series panel of the catalog, reading the row's own endpoint.
        for (const MacroSheetSeries& row : sheet->series()) {
            // catalogKey must be a catalog id, and the panel it builds must read the same path as
            // the row; otherwise opening a row would show different data from the sheet.
            std::unique_ptr<QWidget> panel(shell->instantiateCatalogPanel(row.catalogKey, &engine));
            auto* series = qobject_cast<FredIndicatorWindow*>(panel.get());
            ASSERT_NE(series, nullptr) << row.catalogKey.toStdString();
            EXPECT_EQ(series->endpoint(), row.path) << row.catalogKey.toStdString();
        }
    }

    EXPECT_NE(qobject_cast<TrialSetbacksWindow*>(build("trialSetbacks")), nullptr);
    EXPECT_NE(qobject_cast<JoltsWindow*>(build("jolts")), nullptr);
    EXPECT_NE(qobject_cast<CalloutLogWindow*>(build("calloutLog")), nullptr);
    EXPECT_NE(qobject_cast<HedgeTapeWindow*>(build("hedgeTape")), nullptr);
}

// Twins share content but not identity: showing one must not reuse or replace the dock of the
// other.
TEST_F(PanelCatalogEntriesTest, TwinEntriesOpenSeparateDocksOfTheSamePanel)
{
    for (const auto& [listed, unlisted] : {std::pair{"ratesTable", "ratesBoard"}, std::pair{"inflationTable", "inflationBoard"},
                                           std::pair{"laborTable", "laborSheet"}}) {
        SCOPED_TRACE(listed);
        ads::CDockWidget* a = shell->showCatalogPanel(QLatin1String(listed));
        ads::CDockWidget* b = shell->showCatalogPanel(QLatin1String(unlisted));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        // Object names derive from the id, giving "ratesBoard-panel" beside the dock for
        // ratesTable, so twins with equal titles remain distinguishable.
        EXPECT_EQ(b->objectName(), QLatin1String(unlisted) + QStringLiteral("-panel"));
        auto* sheetA = qobject_cast<MacroSheetWindow*>(a->widget());
        auto* sheetB = qobject_cast<MacroSheetWindow*>(b->widget());
        ASSERT_NE(sheetA, nullptr);
        ASSERT_NE(sheetB, nullptr);
        EXPECT_NE(sheetA, sheetB);
        EXPECT_EQ(sheetA->endpoint(), sheetB->endpoint());
        EXPECT_EQ(sheetA->englishTitle(), sheetB->englishTitle());
    }
}

// Having a group is what earns an entry a command. Distress entries therefore get one although no
// menu lists them.
TEST_F(PanelCatalogEntriesTest, ListedEntriesHaveToggleCommandsAndUnlistedOnesNone)
{
    CommandRegistry* registry = CommandRegistry::instance();
    shell->registerCatalogCommands();
    // The registry is a process-wide singleton, so leftover commands would reach later tests. The
    // guard also runs when a fatal assertion returns early, and it removes the replacement command
    // below, whose handler refers to a local variable.
    const auto unregister = qScopeGuard([this, registry] {
        for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog)
            registry->unregisterCommand(QStringLiteral("view.panel.") + entry.id);
    });
    int commands = 0;
    for (const PanelCatalogEntry& entry : shell->panelState->panelCatalog) {
        const bool registered = registry->contains(QStringLiteral("view.panel.") + entry.id);
        EXPECT_EQ(registered, !entry.group.isEmpty()) << entry.id.toStdString();
        commands += registered ? 1 : 0;
    }
    // 248 entries less the three without a group.
    EXPECT_EQ(commands, 245);
    // Returns every match instead of the first, so the size checks can tell a replaced command
    // from a duplicate id.
    const auto commandWithId = [registry](const QString& id) {
        QList<Command> found;
        for (const Command& command : registry->commands()) {
            if (command.id == id)
                found.append(command);
        }
        return found;
    };
    const QString tenderId = QStringLiteral("view.panel.tenderOffers");
    const QList<Command> tender = commandWithId(tenderId);
    ASSERT_EQ(tender.size(), 1);
    EXPECT_EQ(tender[0].title, QStringLiteral("Macro: Toggle Tender Offers (M&A)")) << "the doubled && is one";
    EXPECT_EQ(tender[0].category, QStringLiteral("Macro"));
    EXPECT_TRUE(tender[0].shortcut.isEmpty());

    // A built-in command registered afterwards under a catalog id takes its place.
    int builtInRuns = 0;
    // Uses the id the catalog already registered. A single match afterwards, with the new title,
    // shows that registration replaced the command and did not append a second one.
    registry->registerCommand({tenderId, QStringLiteral("View: Tender Offers"), QStringLiteral("View"), {},
                               [&builtInRuns] { ++builtInRuns; }});
    const QList<Command> replaced = commandWithId(tenderId);
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0].title, QStringLiteral("View: Tender Offers"));
    ASSERT_TRUE(registry->execute(tenderId));
    EXPECT_EQ(builtInRuns, 1);
    EXPECT_EQ(shell->panelState->catalogDocks.value(QStringLiteral("tenderOffers")), nullptr) << "the catalog's action is gone";

    // "Options" has no menu, but its command opens the panel.
    ASSERT_TRUE(registry->execute(QStringLiteral("view.panel.hedgeTape")));
    ads::CDockWidget* tape = shell->panelState->catalogDocks.value(QStringLiteral("hedgeTape"));
    ASSERT_NE(tape, nullptr);
    EXPECT_FALSE(tape->isClosed());
    EXPECT_NE(qobject_cast<HedgeTapeWindow*>(tape->widget()), nullptr);
}

TEST_F(PanelCatalogEntriesTest, HedgeTapeReadsTheShellsProjectionOfItsRoot)
{
    // A minimal projection: one horizon, so netGex has one row, and two spot prices on the axis,
    // so that row has two values. It must be in the shell's state before the panel is built,
    // because the curve is checked straight after construction.
    GexProjection es;
    es.present = true;
    es.spotRef = 6010.25;
    es.spotAxis = {6000.0, 6020.0};
    es.horizonsMin = {0};
    es.netGex = {{1.0e9, 2.0e9}};
    shell->gammaState->gexProjections.insert(QStringLiteral("ES"), es);

    std::unique_ptr<QWidget> widget(shell->instantiateCatalogPanel(QStringLiteral("hedgeTape"), &engine));
    auto* tape = qobject_cast<HedgeTapeWindow*>(widget.get());
    ASSERT_NE(tape, nullptr);
    // Shown at once, before the first poll.
    ASSERT_TRUE(tape->curve().usable());
    EXPECT_EQ(tape->curve().spot, (QList<double>{6000.0, 6020.0}));
    // The provider has to be set before the two calls below can be made.
    ASSERT_TRUE(tape->projectionProvider);
    // The projection was stored under "ES", so finding it for "ESZ6" shows that a contract symbol
    // is reduced to its root before the lookup.
    EXPECT_TRUE(tape->projectionProvider(QStringLiteral("ESZ6")).present);
    EXPECT_FALSE(tape->projectionProvider(QStringLiteral("NQ")).present) << "a root without gamma data reads empty";
}

} // namespace
} // namespace veltrane
