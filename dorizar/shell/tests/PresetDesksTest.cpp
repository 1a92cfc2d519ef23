/*
 * Applies the built-in desks to a real shell window and checks which docks open, who sits beside
 * whom, what the status bar says and how the space is shared. Desks are rows of text read into
 * steps, which applyPreset turns into docks; the fixture finds those docks again by panel name or
 * quoted catalog id. Neighbours are judged from the nearest splitter that two dock areas share.
 * Many tests apply desks one over another in the same shell, so docks left by an earlier desk are
 * part of what is tested; a new shell is made where such leftovers could hide a failure.
 */
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "shell/PanelKeys.h"
#include "shell/PresetLayouts.h"
#include "shell/ShellPanelState.h"
#include "shell/WorkspacePresets.h"
#include "ui/Translate.h"

#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QLabel>
#include <QScopeGuard>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>


namespace veltrane {
namespace {

// The two desks whose left-hand boards name ids the panel catalog does not hold.

class PresetDesksTest : public testing_support::SkippedStartupShellFixture {
protected:
    // Every catalog id the desks name, as the shell's catalog must hold it.
    static QSet<QString> deskCatalogIds()
    {
        // A set, because desks share panels. An anchor can be a catalog id as well as the dock
        // being placed, so both are collected.
        QSet<QString> ids;
        for (const PresetLayout& layout : builtInPresetLayouts()) {
            for (const PresetLayoutStep& step : layout.steps) {
                if (step.catalog)
                    ids.insert(step.dock);
                if (step.anchorCatalog)
                    ids.insert(step.anchor);
            }
        }
        return ids;
    }

    // A panel name ("DomV2") or a quoted catalog id ("'ratesBoard'") to the dock it made.
    ads::CDockWidget* dock(const QString& name)
    {
        // The quotes are cut off before the lookup: "'ratesBoard'" has 12 characters, and the 10
        // from index 1 are the id.
        if (name.startsWith(QLatin1Char('\'')))
            return shell->panelState->catalogDocks.value(name.mid(1, name.size() - 2));
        // A panel is found through the name of the slot that opens it: "DomV2" becomes
        // "onAddDomV2Panel", and the row with that opener gives the key of its dock. Rows without
        // a dock key are passed over, and the name then falls through to the core docks.
        const QByteArray opener = "onAdd" + name.toLatin1() + "Panel";
        for (const SingletonPanelKey& row : singletonPanelKeys()) {
            if (row.opener == opener && !row.dockKey.isEmpty())
                return shell->panelState->singletonDocks.value(row.dockKey);
        }
        // The core docks: "Watchlist" is kept as "watchlist".
        return shell->panelState->singletonDocks.value(name.front().toLower() + name.mid(1));
    }

    // Closed docks stay in the manager's map for reuse, so the size of the map would count panels
    // of earlier desks. A dock behind another tab counts as open.
    int openDockCount()
    {
        int open = 0;
        for (const ads::CDockWidget* each : shell->dockManager->dockWidgetsMap())
            open += each->isClosed() ? 0 : 1;
        return open;
    }

    QString statusText() { return shell->statusBar()->currentMessage(); }

    // The desk laid out in a shown window, once the docking library has settled, then fitted.
    bool appliedOnScreenAndFitted(const QString& preset)
    {
        shell->resize(1600, 1000);
        shell->show();
        // Splitter sizes mean something only in a window that is on screen. If it is not exposed
        // in time the result is false, and the calling test stops at its ASSERT.
        if (!QTest::qWaitForWindowExposed(shell.get()))
            return false;
        shell->applyPreset(preset);
        QCoreApplication::processEvents();
        // Comes after a round of event handling, because the fit shares out sizes that the docking
        // library must have settled; the second round lets the new sizes take effect.
        shell->fitPresetLayout(preset);
        QCoreApplication::processEvents();
        return true;
    }
};

// The nearest splitter above both widgets and the index of the child on each one's way up.
struct CommonSplit {
    // Stays null when the two widgets have no splitter in common; the indexes are then -1.
    const QSplitter* splitter = nullptr;
    int first = -1;
    int second = -1;
};

// Climbs from the first widget, and at each splitter it meets climbs from the second to see
// whether that passes through the same one. The first match is the nearest. With one widget inside
// a stacked column at index 0 and the other in column 1, the column's own splitter fails the test
// and the outer one is returned with 0 and 1.
CommonSplit commonSplit(const QWidget* a, const QWidget* b)
{
    for (const QWidget* from = a; from && from->parentWidget(); from = from->parentWidget()) {
        const auto* splitter = qobject_cast<const QSplitter*>(from->parentWidget());
        if (!splitter)
            continue;
        for (const QWidget* other = b; other && other->parentWidget(); other = other->parentWidget()) {
            // The cast is there because indexOf takes a non-const pointer; the widgets are not
            // changed.
            if (other->parentWidget() == splitter)
                return {splitter, splitter->indexOf(const_cast<QWidget*>(from)),
                        splitter->indexOf(const_cast<QWidget*>(other))};
        }
    }
    return {};
}

TEST_F(PresetDesksTest, EveryBuiltInRowReadsCleanlyAndNamesACatalogDesk)
{
    // Without rows the loop would check nothing and the test would pass.
    ASSERT_FALSE(builtInPresetLayouts().isEmpty());
    for (const PresetLayout& layout : builtInPresetLayouts()) {
        SCOPED_TRACE(layout.id.toStdString());
        EXPECT_TRUE(layout.problems.isEmpty()) << layout.problems.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(layout.steps.isEmpty());
        EXPECT_TRUE(isKnownOpeningPreset(layout.id));
    }
}

TEST_F(PresetDesksTest, EveryCatalogPanelADeskNamesIsInTheCatalog)
{
    const QSet<QString> ids = deskCatalogIds();
    // A lower bound, so that a reading that lost most of the ids cannot pass by leaving little to
    // look up.
    ASSERT_GT(ids.size(), 60);
    for (const QString& id : ids)
        EXPECT_NE(shell->findCatalogEntry(id), nullptr) << id.toStdString();
}

TEST_F(PresetDesksTest, RowsReadIntoStepsAndBadStepsAreNamed)
{
    using Kind = PresetLayoutStep::Kind;
    // One row with each form of step. "A, 'b' and C tabs of DomV2" opens out into three tab steps
    // with the same anchor, and quotes mark a catalog id on either side. The last argument lists
    // the docks to bring to the front, which become steps after the placing ones.
    const PresetLayout read = readPresetLayout(
        QStringLiteral("t"), QStringLiteral("DomV2 centre; 'ratesBoard' right of DomV2; A, 'b' and C tabs of DomV2; "
                                            "X below 'ratesBoard'; Y opened; DomV2 sideways; lower case left"),
        QStringLiteral("DomV2, 'ratesBoard'"));
    // The two bad steps are reported by their own text, and the good ones around them are still
    // read.
    EXPECT_EQ(read.problems, (QStringList{QStringLiteral("DomV2 sideways"), QStringLiteral("lower case left")}));
    struct Expected {
        Kind kind;
        const char* dock;
        bool catalog;
        const char* anchor;
        bool anchorCatalog;
    };
    const Expected expected[] = {
        {Kind::Centre, "DomV2", false, "", false},       {Kind::RightOf, "ratesBoard", true, "DomV2", false},
        {Kind::Tab, "A", false, "DomV2", false},         {Kind::Tab, "b", true, "DomV2", false},
        {Kind::Tab, "C", false, "DomV2", false},         {Kind::Below, "X", false, "ratesBoard", true},
        {Kind::Open, "Y", false, "", false},             {Kind::Current, "DomV2", false, "", false},
        {Kind::Current, "ratesBoard", true, "", false},
    };
    // Fatal, since the loop uses the same index for both lists. Nine steps: centre, right of,
    // three tabs, below, opened and two current.
    ASSERT_EQ(read.steps.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < read.steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.steps[i].kind, expected[i].kind);
        EXPECT_EQ(read.steps[i].dock, QLatin1String(expected[i].dock));
        EXPECT_EQ(read.steps[i].catalog, expected[i].catalog);
        EXPECT_EQ(read.steps[i].anchor, QLatin1String(expected[i].anchor));
        EXPECT_EQ(read.steps[i].anchorCatalog, expected[i].anchorCatalog);
    }
}

// The desks in catalog order, cut into runs that are cases of their own so that the test
// shards share them. Each run starts from the desk before it: every desk is still laid out
// over the one that precedes it in the catalog.
class EveryPresetTest : public PresetDesksTest, public testing::WithParamInterface<int> {};

// Must not exceed the number of desks, or some run would be empty; the test asserts this.
constexpr int kPresetRuns = 16;

TEST_P(EveryPresetTest, LaysOutDocksAndNamesWhatItCouldNotOpen)
{
    const QList<WorkspacePresetInfo>& catalog = openingPresetCatalog();
    // The end of one run is the start of the next, so no desk is skipped or repeated. With 40
    // desks, run 0 would take 0 and 1, run 1 would take 2 to 4, and the last run would end at 40.
    const qsizetype first = GetParam() * catalog.size() / kPresetRuns;
    const qsizetype end = (GetParam() + 1) * catalog.size() / kPresetRuns;
    ASSERT_LT(first, end) << "fewer desks than runs";
    // Lays out the desk that precedes this run, so that the first one is not tested on an empty
    // window.
    if (first > 0)
        shell->applyPreset(catalog[first - 1].id);
    for (qsizetype i = first; i < end; ++i) {
        const WorkspacePresetInfo& info = catalog[i];
        SCOPED_TRACE(info.id.toStdString());
        shell->applyPreset(info.id);
        EXPECT_GE(openDockCount(), 1);
        EXPECT_EQ(shell->currentPresetId, info.id);
        // The whole message is compared. A desk that failed to open a panel would add "could not
        // open" and fail here.
        EXPECT_EQ(statusText(), QStringLiteral("Applied \"%1\" workspace").arg(info.title));
        // Docks closed by an earlier desk come back open when this one places them.
        const PresetLayout* layout = findBuiltInPresetLayout(info.id);
        // A catalog entry without a built-in row gives a null layout, and the loop then has no
        // steps.
        for (const PresetLayoutStep& step : layout ? layout->steps : QList<PresetLayoutStep>{}) {
            const QString name = step.catalog ? QLatin1Char('\'') + step.dock + QLatin1Char('\'') : step.dock;
            // A name that leads to no dock is passed over here.
            if (const ads::CDockWidget* placed = dock(name)) {
                EXPECT_FALSE(placed->isClosed()) << name.toStdString();
            }
        }
    }
}

// The end of the range is exclusive: parameters 0 to 15.
INSTANTIATE_TEST_SUITE_P(Desks, EveryPresetTest, testing::Range(0, kPresetRuns));

TEST_F(PresetDesksTest, WithoutItsBoardsADeskSaysWhatItCouldNotOpen)
{
    // A shell whose catalog holds no boards.
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    // Steps that name a catalog id now find nothing, while panels with an opener of their own
    // still work.
    shell->panelState->panelCatalog.clear();
    // Gives the first case a desk to fall back on: one open chart and "minimal" in force.
    shell->applyPreset(QStringLiteral("minimal"));
    struct Case {
        const char* preset;
        QString status;
        bool laidOut;
        int open;  // a desk that lays out nothing leaves the chart of "minimal"
        const char* current;  // the preset in force afterwards
    };
    // The order matters. The rates desk consists of one missing board, so it must leave "minimal"
    // untouched. The next desk loses three boards but still lays out one dock. "opening" needs no
    // boards and opens its full eight.
    const Case cases[] = {
        {"rates-board", QStringLiteral("Workspace \"Rates & Curve\" laid out nothing — could not open: ratesBoard"),
         false, 1, "minimal"},
        {"labor-duza",
         QStringLiteral("Applied \"Labor Duza\" workspace — could not open: laborTable, inflationTable, jolts"), true,
         1, "labor-duza"},
        {"opening", QStringLiteral("Applied \"Opening\" workspace"), true, 8, "opening"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // The return value says whether anything was laid out, not whether the desk was complete:
        // it is true for the desk that lost three boards.
        EXPECT_EQ(shell->applyPreset(QLatin1String(c.preset)), c.laidOut);
        EXPECT_EQ(statusText(), c.status);
        EXPECT_EQ(openDockCount(), c.open);
        EXPECT_EQ(shell->currentPresetId, QLatin1String(c.current));
    }
    EXPECT_TRUE(logged("preset: 'rates-board' laid out nothing (could not open: ratesBoard)"));
    EXPECT_TRUE(logged("preset: 'labor-duza' could not open: laborTable, inflationTable, jolts"));
}

// The desk's title inside the message reads as the desk is called in that language, never
// as the English name nor as the market's opening.
TEST_F(PresetDesksTest, TheAppliedMessageNamesTheDeskInTheLanguageShown)
{
    // Set up before the loop, so English comes back even when a failed ASSERT leaves the test
    // early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* status;
    } cases[] = {
        {"de", "Arbeitsbereich „Start“ angewendet"},
        {"ja", "ワークスペース「スタート」を適用しました"},
        {"zh", "已应用工作区“启动”"},
        {"ar", "طُبّقت مساحة العمل \"البدء\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The same desk is applied again for each language, because the message is composed at
        // that moment.
        ASSERT_TRUE(shell->applyPreset(QStringLiteral("opening")));
        EXPECT_EQ(statusText(), QString::fromUtf8(c.status));
    }
}

// The first three relate two docks. The last two concern one dock: whether its tab is in front of
// its area.
enum class Relation { Tab, Below, RightOf, Current, NotCurrent };

// Reads as "first is in this relation to second": the first dock is below, right of or tabbed with
// the second.
struct Arrangement {
    const char* preset;
    Relation relation;
    const char* first;
    const char* second;  // the anchor; unused for the current-tab checks
};

// Who sits beside whom after the desk is laid out.
const Arrangement kArrangements[] = {
    {"opening", Relation::RightOf, "DomV2", "ChartCanvasV3"},
    {"opening", Relation::Below, "CentralBank", "ChartCanvasV3"},
    {"opening", Relation::Tab, "Regulatory", "CentralBank"},
    {"opening", Relation::RightOf, "CorrelatedMarkets", "DomV2"},
    {"opening", Relation::Tab, "BankStress", "CorrelatedMarkets"},
    {"opening", Relation::Below, "Watchlist", "CorrelatedMarkets"},
    {"opening", Relation::Below, "GexProfile", "Watchlist"},
    {"opening", Relation::Current, "DomV2", ""},
    {"opening", Relation::Current, "ChartCanvasV3", ""},
    {"opening", Relation::Current, "CorrelatedMarkets", ""},
    {"opening", Relation::Current, "CentralBank", ""},
    {"opening", Relation::NotCurrent, "Regulatory", ""},
    {"opening", Relation::NotCurrent, "BankStress", ""},
    {"command-center", Relation::RightOf, "DomV2", "ChartCanvasV3"},
    {"command-center", Relation::Below, "TimeSales", "ChartCanvasV3"},
    {"command-center", Relation::RightOf, "SectorTreemap", "DomV2"},
    {"command-center", Relation::Below, "Watchlist", "SectorTreemap"},
    {"command-center", Relation::Below, "BreadthScanner", "Watchlist"},
    {"command-center", Relation::Below, "WorldMap", "DomV2"},
    {"command-center", Relation::Below, "WorldMap", "ChartCanvasV3"},
    {"command-center", Relation::Tab, "NewsFeed", "WorldMap"},
    {"command-center", Relation::Current, "DomV2", ""},
    {"command-center", Relation::Current, "SectorTreemap", ""},
    {"day-trader", Relation::RightOf, "DomV2", "ChartCanvasV3"},
    {"day-trader", Relation::Tab, "FootprintV2", "ChartCanvasV3"},
    {"day-trader", Relation::Tab, "TpoV2", "ChartCanvasV3"},
    {"day-trader", Relation::Tab, "MultiChart", "ChartCanvasV3"},
    {"day-trader", Relation::RightOf, "TimeSales", "DomV2"},
    {"day-trader", Relation::Below, "Positions", "DomV2"},
    {"day-trader", Relation::Tab, "Orders", "Positions"},
    {"day-trader", Relation::Current, "DomV2", ""},
    {"dom-only", Relation::RightOf, "TimeSales", "DomV2"},
    {"ag-duza", Relation::Below, "'grainTransport'", "ChartCanvasV3"},
    {"ag-duza", Relation::Current, "ChartCanvasV3", ""},
    {"cpi-day", Relation::Tab, "'supercoreCpi'", "'inflationTable'"},
    {"cpi-day", Relation::Below, "ChartCanvasV3", "'inflationTable'"},
    {"cpi-day", Relation::RightOf, "'inflationTable'", "InflationMonitor"},
    {"cpi-day", Relation::RightOf, "YieldCurve", "'inflationTable'"},
    {"cpi-day", Relation::Current, "'inflationTable'", ""},
};

TEST_F(PresetDesksTest, DesksPutTheirPanelsBesideTheRightNeighbours)
{
    for (const Arrangement& a : kArrangements) {
        SCOPED_TRACE(std::string(a.preset) + ": " + a.first + " / " + a.second);
        // Applied anew for each row in one shell, so the rows of a desk also show that laying it
        // out over itself keeps the arrangement.
        shell->applyPreset(QLatin1String(a.preset));
        ads::CDockWidget* first = dock(QLatin1String(a.first));
        ASSERT_NE(first, nullptr);
        ASSERT_FALSE(first->isClosed());
        ASSERT_NE(first->dockAreaWidget(), nullptr);
        // These rows must leave before the second lookup: their second name is empty, and dock()
        // reads the first character of a name.
        if (a.relation == Relation::Current || a.relation == Relation::NotCurrent) {
            EXPECT_EQ(first->isCurrentTab(), a.relation == Relation::Current);
            continue;
        }
        ads::CDockWidget* second = dock(QLatin1String(a.second));
        ASSERT_NE(second, nullptr);
        ASSERT_FALSE(second->isClosed());
        if (a.relation == Relation::Tab) {
            // Tabs of one group share a dock area, so there is no splitter between them to
            // compare.
            EXPECT_EQ(first->dockAreaWidget(), second->dockAreaWidget());
            continue;
        }
        // Splitters hold dock areas rather than the docks, so the climb starts from the areas.
        const CommonSplit split = commonSplit(first->dockAreaWidget(), second->dockAreaWidget());
        ASSERT_NE(split.splitter, nullptr);
        // A vertical splitter stacks its children and a horizontal one sets them side by side.
        EXPECT_EQ(split.splitter->orientation(), a.relation == Relation::Below ? Qt::Vertical : Qt::Horizontal);
        // The larger index is lower or further right. The two need not touch; other docks may lie
        // between them.
        EXPECT_GT(split.first, split.second);
    }
}

// Counts the style changes each widget receives: a re-polish under the style sheet sends one.
class StyleChangeCounter : public QObject {
public:
    // Installed on the application, so it sees widgets that are created after the counter.
    StyleChangeCounter() { qApp->installEventFilter(this); }
    ~StyleChangeCounter() override { qApp->removeEventFilter(this); }
    // Zero for a widget that received no style change.
    int of(const QObject* widget) const { return counts_.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++counts_[watched];
        // Events are counted and passed on, so the styling itself runs as usual.
        return false;
    }

private:
    // The pointers serve as keys and are not followed, so widgets may be destroyed while the
    // counter lives.
    QHash<const QObject*, int> counts_;
};

// A desk moves the docks it opened while their bodies are out of the window: each wrap of
// the window's layout would polish every widget in it again. So the ladder's body is
// polished as often on a desk that moves many docks after it as on one that moves one.
TEST_F(PresetDesksTest, ADeskMovesItsDocksWithoutPolishingTheirBodiesAgain)
{
    const QString sheet = qApp->styleSheet();
    // A sheet has to be in force for a re-polish to send the style change being counted.
    qApp->setStyleSheet(QStringLiteral("QWidget { color: #d0d4dc; }"));
    const auto ladderPolishes = [this](const char* preset) {
        // A new shell each time, so the ladder's body is created and placed during the desk being
        // measured.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Created after the shell, which leaves the polishing of the bare window out of the count.
        const StyleChangeCounter changes;
        shell->applyPreset(QLatin1String(preset));
        ads::CDockWidget* ladder = dock(QStringLiteral("DomV2"));
        // The body must also be back inside its dock, since it is taken out while the docks move.
        // Returns -1 otherwise, which no count can equal.
        if (!ladder || !ladder->widget() || !ladder->isAncestorOf(ladder->widget()))
            return -1;
        return changes.of(ladder->widget());
    };
    const int alone = ladderPolishes("dom-only");
    const int amongMany = ladderPolishes("opening");
    // Restored before the assertions, because a failed ASSERT would return with the test's sheet
    // still applied.
    qApp->setStyleSheet(sheet);
    // Rules out -1 and 0, with which the two counts could be equal without proving anything.
    ASSERT_GT(alone, 0);
    EXPECT_EQ(amongMany, alone);
}

TEST_F(PresetDesksTest, DesksOpenExactlyTheirPanels)
{
    // Applied in this order in one shell, so going from eight docks to two and from four to one
    // also checks that a desk closes what it does not use.
    const std::pair<const char*, int> cases[] = {
        {"opening", 8}, {"command-center", 8}, {"day-trader", 8}, {"dom-only", 2}, {"multi-dom", 4}, {"minimal", 1},
    };
    for (const auto& [preset, open] : cases) {
        SCOPED_TRACE(preset);
        shell->applyPreset(QLatin1String(preset));
        EXPECT_EQ(openDockCount(), open);
    }
}

TEST_F(PresetDesksTest, NamedInstancesAreMadeOnFirstUseAndReused)
{
    struct Case {
        const char* preset;
        QStringList names;
        const char* kind;
    };
    const Case cases[] = {
        {"gex-board",
         {QStringLiteral("gexProfile-board-ES-spot"), QStringLiteral("gexProfile-board-NQ-spot"),
          QStringLiteral("gexProfile-board-ES-levels"), QStringLiteral("gexProfile-board-NQ-levels")},
         "gexProfile"},
        {"chart-fleet", {QStringLiteral("chartV3-fleet-exec-ES"), QStringLiteral("chartV3-fleet-exec-NQ")}, "chartV3"},
        {"flight-deck", {QStringLiteral("chartV3-deck-ES"), QStringLiteral("chartV3-deck-HEAT")}, "chartV3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // A new shell, so the extra panels counted below belong to this desk alone.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->applyPreset(QLatin1String(c.preset));
        QList<ads::CDockWidget*> made;
        for (const QString& name : c.names) {
            ads::CDockWidget* named = shell->dockManager->findDockWidget(name);
            ASSERT_NE(named, nullptr) << name.toStdString();
            EXPECT_FALSE(named->isClosed()) << name.toStdString();
            // Kept to compare identity after the second round.
            made << named;
        }
        EXPECT_EQ(shell->extraPanels.size(), c.names.size());
        for (const MainShellWindow::ExtraPanel& entry : shell->extraPanels)
            EXPECT_EQ(entry.kind, QLatin1String(c.kind));

        // Applying the desk again has to find the docks by name. An unchanged count and the same
        // pointers show that none were made twice or replaced.
        shell->applyPreset(QLatin1String(c.preset));
        EXPECT_EQ(shell->extraPanels.size(), c.names.size());
        for (qsizetype i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(shell->dockManager->findDockWidget(c.names[i]), made[i]);
    }
}

// Looks through the extra panels for the dock with this object name. Null when there is none, or
// when its window is not a chart of this type.
ChartCanvasV3* registeredChart(const MainShellWindow& shell, const QString& dockName)
{
    for (const MainShellWindow::ExtraPanel& entry : shell.extraPanels) {
        if (entry.dock && entry.dock->objectName() == dockName)
            return qobject_cast<ChartCanvasV3*>(entry.window.data());
    }
    return nullptr;
}

TEST_F(PresetDesksTest, FlightDeckSetsUpItsTwoDeckCharts)
{
    shell->applyPreset(QStringLiteral("flight-deck"));

    struct Case {
        const char* dock;
        bool volumeProfile;
        bool gex;
    };
    // Both charts run at one minute with the heatmap on; volume profile and gamma belong to the ES
    // chart and must stay off on the other.
    for (const Case c : {Case{"chartV3-deck-ES", true, true}, Case{"chartV3-deck-HEAT", false, false}}) {
        SCOPED_TRACE(c.dock);
        ChartCanvasV3* chart = registeredChart(*shell, QLatin1String(c.dock));
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("1m"));
        EXPECT_TRUE(chart->isHeatmapEnabled());
        EXPECT_EQ(chart->parts().overlaySwitches.isVolumeProfileEnabled(), c.volumeProfile);
        EXPECT_EQ(chart->parts().overlaySwitches.isGexEnabled(), c.gex);
    }
}

TEST_F(PresetDesksTest, SingleScreenDesksDrawGammaAndVolumeProfileOnTheMainChart)
{
    for (const char* preset : {"one-screen", "pre-market-prep"}) {
        SCOPED_TRACE(preset);
        // Without a new shell, switches turned on by the first desk would let the second pass.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->applyPreset(QLatin1String(preset));
        ASSERT_NE(shell->chartCanvas, nullptr);
        EXPECT_TRUE(shell->chartCanvas->parts().overlaySwitches.isGexEnabled());
        EXPECT_TRUE(shell->chartCanvas->parts().overlaySwitches.isVolumeProfileEnabled());
    }
}

TEST_F(PresetDesksTest, FitGivesTheHeroItsShareOfWidthAndTheSecondDockItsHeight)
{
    ASSERT_TRUE(appliedOnScreenAndFitted(QStringLiteral("one-screen")));

    ads::CDockWidget* chart = dock(QStringLiteral("ChartCanvasV3"));
    ads::CDockWidget* ladder = dock(QStringLiteral("DomV2"));
    ads::CDockWidget* stats = dock(QStringLiteral("SessionStats"));
    ASSERT_TRUE(chart && ladder && stats);
    // The ladder marks the other column, so the splitter both share is the one that divides the
    // width.
    const CommonSplit columns = commonSplit(chart->dockAreaWidget(), ladder->dockAreaWidget());
    ASSERT_NE(columns.splitter, nullptr);
    const QList<int> widths = columns.splitter->sizes();
    // The hero's part of the two columns: 960 and 640 pixels would give 0.60. The tolerance
    // accepts 0.58 to 0.62.
    EXPECT_NEAR(double(widths[columns.first]) / (widths[0] + widths[1]), 0.60, 0.02);
    const CommonSplit rows = commonSplit(stats->dockAreaWidget(), chart->dockAreaWidget());
    ASSERT_NE(rows.splitter, nullptr);
    // Makes sure that the sizes below are heights; in a horizontal splitter they would be widths.
    ASSERT_EQ(rows.splitter->orientation(), Qt::Vertical);
    const QList<int> heights = rows.splitter->sizes();
    // The index is that of the statistics dock, which should get 15 percent of the height it
    // shares with the chart.
    EXPECT_NEAR(double(heights[rows.first]) / (heights[0] + heights[1]), 0.15, 0.02);
}

TEST_F(PresetDesksTest, FitWithoutAHeroRowBalancesTheColumns)
{
    ASSERT_TRUE(appliedOnScreenAndFitted(QStringLiteral("dom-only")));

    ads::CDockWidget* ladder = dock(QStringLiteral("DomV2"));
    ads::CDockWidget* tape = dock(QStringLiteral("TimeSales"));
    ASSERT_TRUE(ladder && tape);
    const CommonSplit columns = commonSplit(tape->dockAreaWidget(), ladder->dockAreaWidget());
    ASSERT_NE(columns.splitter, nullptr);
    const QList<int> widths = columns.splitter->sizes();
    ASSERT_EQ(widths.size(), 2);
    // An odd total cannot be halved, so 797 and 798 pass, while a gap of more than two pixels does
    // not.
    EXPECT_LE(std::abs(widths[0] - widths[1]), 2);
}

} // namespace
} // namespace veltrane
