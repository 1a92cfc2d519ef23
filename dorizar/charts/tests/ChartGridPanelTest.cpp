// The chart grid: its layouts and splitter trees, the cells it keeps and adds, the active
// cell, linked cells, the shared timeframe, the cells' JSON and a rendered grid.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "charts/ChartLinkBus.h"
#include "studies/ChartStudyList.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::historyBody;

QString gridText(const char* text)
{
    return QString::fromUtf8(text);
}

// The cell's group chosen from its menu, as a trader puts it in one.
void gridChooseGroup(ChartCanvasV3* cell, const QString& group)
{
    // The menu lives only for this call and is never shown: trigger() runs an entry's action
    // directly, with no event loop. A group name that matches no entry changes nothing and reports
    // nothing, so callers have to check the effect, through linkTag() or through the symbols that
    // follow.
    QMenu menu;
    cell->buildContextMenu(menu, QPoint(-5, -5));
    for (QAction* action : menu.actions())
        if (action->menu() && action->text() == gridText("Link Group"))
            for (QAction* entry : action->menu()->actions())
                if (entry->text() == group)
                    entry->trigger();
}

class ChartGridPanelTest : public testing_support::ChartOwnerFixture {
protected:
    // The base fixture is set up first, and the render mode is stored before any grid exists.
    // Cells are created later, by makeGrid(), so each one starts with the mode already in the
    // settings.
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        testing_support::TestSettings().setValue(QLatin1String(kRenderGpuModeKey), 0);
    }

    // The grid is destroyed ahead of the base's own tear-down, so no cell outlives what the base
    // fixture takes away.
    void TearDown() override
    {
        grid.reset();
        settle();
        ChartOwnerFixture::TearDown();
    }

    // The grid has no parent, so the unique_ptr is its only owner. A second call in the same test
    // destroys the earlier grid, and references and cell pointers taken from it dangle.
    ChartGridPanel& makeGrid()
    {
        grid = std::make_unique<ChartGridPanel>(nullptr);
        return *grid;
    }

    // Symbols in cell order, so position i belongs to cellAt(i). It dereferences the grid, so
    // makeGrid() must have run.
    QStringList symbols() const
    {
        QStringList out;
        for (const ChartCanvasV3* cell : grid->cells())
            out << cell->symbol();
        return out;
    }

    // Reads the flag kept on each cell and not the grid's activeCell(). Comparing both shows that
    // the grid's pointer and the cells' own flags agree, with one flag set at a time.
    QList<bool> activeFlags() const
    {
        QList<bool> out;
        for (const ChartCanvasV3* cell : grid->cells())
            out << cell->parts().roles.gridActive;
        return out;
    }

    // The tree as text: H(...) or V(...) of cell indices.
    QString tree(const QWidget* widget) const
    {
        // Cells end the recursion. A cell that hangs in the tree but is not in cells() would print
        // as -1, so a leftover widget shows up in the compared text. The const_cast only matches
        // the list's element type for indexOf().
        if (const auto* cell = qobject_cast<const ChartCanvasV3*>(widget))
            return QString::number(grid->cells().indexOf(const_cast<ChartCanvasV3*>(cell)));
        const auto* splitter = qobject_cast<const QSplitter*>(widget);
        // A null widget or one that is neither a cell nor a splitter prints as "?", so an
        // unexpected tree fails the comparison without a crash.
        if (!splitter)
            return gridText("?");
        QStringList parts;
        for (int i = 0; i < splitter->count(); ++i)
            parts << tree(splitter->widget(i));
        // H is a row of children side by side and V a stack from top to bottom. Four cells in two
        // rows give V(H(0,1),H(2,3)): the outer splitter stacks two rows, and each row prints its
        // own cells.
        return (splitter->orientation() == Qt::Horizontal ? gridText("H(") : gridText("V(")) + parts.join(gridText(","))
            + gridText(")");
    }

    // Null until makeGrid() runs, and emptied in TearDown().
    std::unique_ptr<ChartGridPanel> grid;
};

TEST_F(ChartGridPanelTest, ANewGridShowsFourCellsTwoByTwoOnOneMinuteWithTheFirstActive)
{
    ChartGridPanel& g = makeGrid();
    EXPECT_EQ(g.gridLayout(), 4);
    EXPECT_EQ(symbols(), (QStringList{gridText("ES"), gridText("NQ"), gridText("AAPL"), gridText("SPY")}));
    for (const ChartCanvasV3* cell : g.cells()) {
        EXPECT_EQ(cell->parts().identity.timeframe, gridText("1m"));
        EXPECT_EQ(cell->minimumSize(), QSize(220, 160));
        EXPECT_EQ(cell->parts().identity.linkTag(), 0);
        EXPECT_FALSE(cell->parts().overlays.trading.clickTrading()) << "grid cells offer no orders";
    }
    EXPECT_EQ(g.activeCell(), g.cellAt(0));
    EXPECT_EQ(activeFlags(), (QList<bool>{true, false, false, false}));
    EXPECT_EQ(tree(g.rootSplitter()), gridText("V(H(0,1),H(2,3))"));
    // With four cells the valid indices are 0 to 3. Both neighbours of that range give null, so
    // callers can probe an index without checking the count first.
    EXPECT_EQ(g.cellAt(-1), nullptr);
    EXPECT_EQ(g.cellAt(4), nullptr);
}

TEST_F(ChartGridPanelTest, EachLayoutBuildsItsTreeOfSplitters)
{
    ChartGridPanel& g = makeGrid();
    // The cases run in turn on one grid, so each layout is reached from the one before it and both
    // growing and shrinking are covered. The last step goes from 18 cells to one: code 9 has no
    // tree of its own and falls back to the single cell.
    const struct {
        int code;
        const char* tree;
    } cases[] = {
        {0, "H(0)"},
        {1, "H(0,1)"},
        {2, "V(0,1)"},
        {3, "H(0,1,2)"},
        {4, "V(H(0,1),H(2,3))"},
        {5, "V(H(0,1,2),H(3,4,5))"},
        {6, "H(V(0,1,2),V(3,4,5),V(6,7,8),V(9,10,11),V(12,13,14),V(15,16,17))"},
        {9, "H(0)"},
    };
    for (const auto& k : cases) {
        g.setGridLayout(k.code);
        settle();
        EXPECT_EQ(tree(g.rootSplitter()), gridText(k.tree)) << k.code;
        EXPECT_EQ(g.cells().size(), ChartGridPanel::cellCountOf(k.code)) << k.code;
        // Non-collapsible children keep a dragged handle from squeezing a cell to nothing, and
        // opaque resizing lets the cells follow the handle during the drag.
        const QSplitter* root = g.rootSplitter();
        EXPECT_EQ(root->handleWidth(), 1);
        EXPECT_FALSE(root->childrenCollapsible());
        EXPECT_TRUE(root->opaqueResize());
    }
}

TEST_F(ChartGridPanelTest, GrowingKeepsTheCellsAndContinuesTheSymbolCycle)
{
    ChartGridPanel& g = makeGrid();
    // A list of pointers, so the later comparison proves that the very same widgets survive, not
    // just cells with equal contents.
    const QList<ChartCanvasV3*> first = g.cells();
    // A symbol that differs from the default makes it visible if growing were to reset a cell that
    // is kept.
    first[1]->setSymbol(gridText("CL"));
    g.setGridLayout(6);
    ASSERT_EQ(g.cells().size(), 18);
    EXPECT_EQ(g.cells().mid(0, 4), first) << "the existing cells are kept in order";
    // New cells take their symbol by position in a cycle of six: ES, NQ, AAPL, SPY, ES, NQ.
    // Positions 4 and 5 read its last two entries and 6 and 7 wrap to its first two. Position 7
    // gets NQ although cell 1 now shows CL, so the cycle does not copy the cells on screen.
    // Position 17 is 2 * 6 + 5 and reads the last entry.
    EXPECT_EQ(symbols().mid(0, 8),
              (QStringList{gridText("ES"), gridText("CL"), gridText("AAPL"), gridText("SPY"), gridText("ES"),
                           gridText("NQ"), gridText("ES"), gridText("NQ")}));
    EXPECT_EQ(symbols().value(17), gridText("NQ")) << "position 17 modulo 6";
    EXPECT_EQ(g.activeCell(), first[0]);
}

TEST_F(ChartGridPanelTest, ShrinkingDropsTheLastCellsAndMovesAnActiveOneToTheFirst)
{
    ChartGridPanel& g = makeGrid();
    g.setGridLayout(5);
    const QList<ChartCanvasV3*> six = g.cells();
    // The signal is emitted by hand in place of a click, since the grid learns of activation
    // through it.
    emit six[4]->activated();
    EXPECT_EQ(g.activeCell(), six[4]);
    EXPECT_EQ(activeFlags(), (QList<bool>{false, false, false, false, true, false}));
    // The spy starts after the activation above, so it counts only what the shrinking emits.
    QSignalSpy symbolSpy(&g, &ChartGridPanel::activeSymbolChanged);

    // Two cells remain, so the active cell at index 4 is dropped and the role has to move to index
    // 0. The dropped pointers in the list must not be dereferenced after this.
    g.setGridLayout(1);
    settle();
    EXPECT_EQ(g.cells(), six.mid(0, 2));
    EXPECT_EQ(g.activeCell(), six[0]);
    EXPECT_EQ(activeFlags(), (QList<bool>{true, false}));
    EXPECT_EQ(tree(g.rootSplitter()), gridText("H(0,1)"));
    EXPECT_EQ(symbolSpy.size(), 0) << "activation alone announces nothing";

    emit six[1]->activated();
    // Growing from two cells to three keeps index 1, so the fallback to the first cell must not
    // apply here.
    g.setGridLayout(3);
    EXPECT_EQ(g.activeCell(), six[1]) << "an active cell that stays stays active";
}

TEST_F(ChartGridPanelTest, TheLayoutButtonsApplyTheirCodes)
{
    ChartGridPanel& g = makeGrid();
    QStringList labels;
    QPushButton* sixByThree = nullptr;
    // The search is recursive and the labels are compared as a whole list, so both the order of
    // the buttons and any additional push button in the grid or its cells matter.
    for (QPushButton* button : g.findChildren<QPushButton*>()) {
        labels << button->text();
        EXPECT_EQ(button->maximumWidth(), 44);
        if (button->text() == gridText("6x3"))
            sixByThree = button;
    }
    EXPECT_EQ(labels,
              (QStringList{gridText("1"), gridText("2H"), gridText("2V"), gridText("3"), gridText("2x2"),
                           gridText("3x2"), gridText("6x3")}));
    ASSERT_NE(sixByThree, nullptr);
    // click() runs the connected handler before it returns, so the layout can be checked without
    // settling.
    sixByThree->click();
    EXPECT_EQ(g.gridLayout(), 6);
    EXPECT_EQ(g.cells().size(), 18);
}

TEST_F(ChartGridPanelTest, CellsOfOneLinkGroupFollowEachOthersSymbolAndCrosshair)
{
    ChartGridPanel& g = makeGrid();
    ChartCanvasV3* a = g.cellAt(0);
    ChartCanvasV3* b = g.cellAt(1);
    ChartCanvasV3* loose = g.cellAt(2);
    gridChooseGroup(a, gridText("Green"));
    gridChooseGroup(b, gridText("Green"));
    a->setSymbol(gridText("GC"));
    EXPECT_EQ(b->symbol(), gridText("GC"));
    EXPECT_EQ(loose->symbol(), gridText("AAPL")) << "group 0 does not follow";
    loose->setSymbol(gridText("ZN"));
    EXPECT_EQ(a->symbol(), gridText("GC")) << "group 0 does not publish";
    EXPECT_EQ(b->symbol(), gridText("GC"));

    // The fraction travels from a to b and the time below from b to a, so the link is checked in
    // both directions. The loose cell keeps -1.0 and kNoCrosshair, the values of a cell without a
    // crosshair from elsewhere.
    emit a->crosshairFractionChanged(0.25);
    EXPECT_DOUBLE_EQ(b->parts().hover.externalFraction(), 0.25);
    EXPECT_DOUBLE_EQ(loose->parts().hover.externalFraction(), -1.0);
    emit b->crosshairTimeChanged(1'772'700'000'000);
    EXPECT_EQ(a->parts().hover.externalTime(), 1'772'700'000'000);
    EXPECT_EQ(loose->parts().hover.externalTime(), ChartCanvasV3::kNoCrosshair);

    // This listens on the bus itself: a publish for group 0 has to stop there, before it could
    // reach a cell.
    QSignalSpy published(g.linkBus(), &ChartLinkBus::symbolChanged);
    g.linkBus()->publishSymbol(0, gridText("SI"));
    EXPECT_EQ(published.size(), 0) << "group 0 is never published";
}

TEST_F(ChartGridPanelTest, CellsPutInOneGroupFromTheirMenuAreLinked)
{
    ChartGridPanel& g = makeGrid();
    gridChooseGroup(g.cellAt(1), gridText("Blue"));
    gridChooseGroup(g.cellAt(3), gridText("Blue"));
    EXPECT_EQ(g.cellAt(3)->parts().identity.linkTag(), 4);
    g.cellAt(3)->setSymbol(gridText("RTY"));
    EXPECT_EQ(symbols(), (QStringList{gridText("ES"), gridText("RTY"), gridText("AAPL"), gridText("RTY")}));
}

TEST_F(ChartGridPanelTest, TheActiveCellsSymbolIsAnnounced)
{
    ChartGridPanel& g = makeGrid();
    QSignalSpy announced(&g, &ChartGridPanel::activeSymbolChanged);
    // Cell 0 is active, so a change in cell 1 must stay silent.
    g.cellAt(1)->setSymbol(gridText("CL"));
    EXPECT_EQ(announced.size(), 0);
    g.setActiveSymbol(gridText("NQ"));
    EXPECT_EQ(g.cellAt(0)->symbol(), gridText("NQ"));
    // An assertion and not an expectation, because the next line indexes the first recorded
    // signal.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.at(0).at(0).toString(), gridText("NQ"));
}

TEST_F(ChartGridPanelTest, TimeframesGoToTheActiveCellOrToAllWithTheirHistoryRequests)
{
    ChartGridPanel& g = makeGrid();
    QSignalSpy history(&g, &ChartGridPanel::historyRequested);
    g.setActiveTimeframe(QString());
    EXPECT_EQ(g.timeframe(), gridText("1m"));
    EXPECT_EQ(history.size(), 0) << "an empty timeframe changes nothing";
    g.applyTimeframeToAll(QString());
    EXPECT_EQ(history.size(), 0);

    g.applyTimeframeToAll(gridText("5m"));
    QStringList asked;
    // The arguments are symbol and timeframe. Requests for other timeframes are skipped and
    // repeats are folded, so a symbol may be asked for more than once, but the first requests must
    // follow the cell order.
    for (const QList<QVariant>& args : std::as_const(history))
        if (args.at(1).toString() == gridText("5m") && !asked.contains(args.at(0).toString()))
            asked << args.at(0).toString();
    EXPECT_EQ(asked, (QStringList{gridText("ES"), gridText("NQ"), gridText("AAPL"), gridText("SPY")}))
        << "a request per cell symbol";
    for (const ChartCanvasV3* cell : g.cells())
        EXPECT_EQ(cell->parts().identity.timeframe, gridText("5m"));

    emit g.cellAt(2)->activated();
    g.setActiveTimeframe(gridText("15m"));
    EXPECT_EQ(g.cellAt(2)->parts().identity.timeframe, gridText("15m"));
    EXPECT_EQ(g.cellAt(0)->parts().identity.timeframe, gridText("5m"));
    // The active cell's 15m also became the panel's timeframe, while cell 0 still shows 5m. The
    // added cell tells which of the two is handed on.
    g.setGridLayout(5);
    EXPECT_EQ(g.cellAt(5)->parts().identity.timeframe, gridText("15m")) << "new cells take the panel's timeframe";
}

TEST_F(ChartGridPanelTest, RestoringStudiesFillsTheCellsTheArrayReaches)
{
    ChartGridPanel& g = makeGrid();
    const QByteArray vwap = R"([{"type":"vwap"}])";
    QJsonArray saved;
    // Three entries for four cells, each with a symbol that no cell shows, so a restored symbol
    // would be noticed.
    for (int i = 0; i < 3; ++i)
        saved.append(QJsonObject{{gridText("symbol"), gridText("ZB")},
                                 {gridText("studies"), QJsonDocument::fromJson(vwap).array()}});
    g.restoreCellsJson(QJsonDocument(saved).toJson(QJsonDocument::Compact));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ChartStudyList::typeIdsOf(g.cellAt(i)->studyList()), QStringList{gridText("vwap")}) << i;
    EXPECT_TRUE(ChartStudyList::typeIdsOf(g.cellAt(3)->studyList()).isEmpty()) << "the fourth cell is left alone";
    EXPECT_EQ(g.cellAt(0)->symbol(), gridText("ES")) << "symbols are not applied";

    // An empty text, broken JSON and an object in place of the array must each leave the restored
    // studies as they are.
    for (const QByteArray& garbage : {QByteArray(), QByteArray("{]"), QByteArray(R"({"studies":[]})")})
        g.restoreCellsJson(garbage);
    EXPECT_EQ(ChartStudyList::typeIdsOf(g.cellAt(0)->studyList()), QStringList{gridText("vwap")});
}

TEST_F(ChartGridPanelTest, CellsJsonNamesEachCellsSymbolAndStudies)
{
    ChartGridPanel& g = makeGrid();
    // The comparison is byte for byte. QJsonObject writes its keys sorted, which puts "studies"
    // ahead of "symbol".
    EXPECT_EQ(g.cellsJson(),
              QByteArray(R"([{"studies":[],"symbol":"ES"},{"studies":[],"symbol":"NQ"},)"
                         R"({"studies":[],"symbol":"AAPL"},{"studies":[],"symbol":"SPY"}])"));
    g.setCellSymbols({gridText("CL"), gridText("NQ")});
    EXPECT_EQ(g.cellAt(0)->symbol(), gridText("CL"));
    // Six symbols for four cells: the surplus is ignored and no cell is added.
    g.setCellSymbols({gridText("A"), gridText("B"), gridText("C"), gridText("D"), gridText("E"), gridText("F")});
    EXPECT_EQ(symbols(), (QStringList{gridText("A"), gridText("B"), gridText("C"), gridText("D")}));
}

TEST_F(ChartGridPanelTest, CellsTakeTheOverlaySwitchesAndTheTheme)
{
    // Both switches are stored before the grid is built. The other two are not written here, and
    // the cells show them on.
    testing_support::TestSettings().setValue(gridText("overlays/heatmap"), false);
    testing_support::TestSettings().setValue(gridText("overlays/gex"), false);
    ChartGridPanel& g = makeGrid();
    for (const ChartCanvasV3* cell : g.cells()) {
        EXPECT_FALSE(cell->isHeatmapEnabled());
        EXPECT_FALSE(cell->parts().overlaySwitches.isGexEnabled());
        EXPECT_TRUE(cell->parts().overlaySwitches.isVolumeProfileEnabled());
        EXPECT_TRUE(cell->parts().overlaySwitches.isClusterBubblesEnabled());
    }
    ChartTheme theme;
    theme.accent = 0xFF00C0FF;
    g.setTheme(theme);
    // Growing after the theme is set covers the four cells that received it directly and the two
    // created later.
    g.setGridLayout(5);
    for (const ChartCanvasV3* cell : g.cells())
        EXPECT_EQ(cell->parts().look.theme.accent, 0xFF00C0FFu);
}

TEST_F(ChartGridPanelTest, OlderHistoryResultsReachTheCellsOnThatSymbolAndTimeframe)
{
    ChartGridPanel& g = makeGrid();
    // Cell 1 shares the symbol but not the timeframe, and cell 2 the timeframe but not the symbol,
    // so each half of the match is tested alone.
    g.cellAt(1)->setSymbol(gridText("ES"));
    g.cellAt(1)->setTimeframe(gridText("5m"));
    // The lower-case symbol still has to find the ES cell. The 0 as last argument is what marks
    // its history exhausted.
    g.onOlderHistoryDone(gridText("es"), gridText("1m"), 0);
    EXPECT_TRUE(g.cellAt(0)->parts().history.isExhausted());
    EXPECT_FALSE(g.cellAt(1)->parts().history.isExhausted()) << "another timeframe";
    EXPECT_FALSE(g.cellAt(2)->parts().history.isExhausted());
}

TEST_F(ChartGridPanelTest, ARenderedGridShowsEveryCellAndFramesTheActiveOne)
{
    for (const char* symbol : {"ES", "NQ", "AAPL", "SPY"})
        SnapshotStore::instance().ingestHistory(gridText(symbol), storeTimeframeKey(gridText("1m")),
                                                historyBody(BarSeries{}));
    ChartGridPanel& g = makeGrid();
    g.resize(900, 700);
    g.show();
    settle();
    emit g.cellAt(3)->activated();
    QImage shot;
    // Only the image of the last round is judged; the earlier rounds let pending work reach the
    // screen.
    for (int i = 0; i < 5; ++i) {
        settle();
        shot = g.grab().toImage();
    }
    const QRgb accent = QColor::fromRgba(g.cellAt(3)->parts().look.theme.accent).rgb();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ChartCanvasV3* cell = g.cellAt(i);
        // The image covers the whole grid, so the cell's corner is mapped into the grid's
        // coordinates before pixels are read.
        const QRect area(cell->mapTo(&g, QPoint(0, 0)), cell->size());
        ASSERT_GE(area.width(), 220);
        ASSERT_GE(area.height(), 160);
        EXPECT_GT(cell->parts().workspaceBuild.loadedBars(), 0);
        // Every bar of the series closes above its open: the plot holds rising candle bodies
        // in the theme's colour and not one falling one (the price tags right of it are left out).
        const QRgb up = QColor::fromRgba(cell->parts().look.theme.up).rgb();
        const QRgb down = QColor::fromRgba(cell->parts().look.theme.down).rgb();
        int rising = 0;
        int falling = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x < area.right() - 70; ++x) {
                // Each comparison adds 0 or 1, so the sums count pixels of exactly that colour.
                rising += shot.pixel(x, y) == up;
                falling += shot.pixel(x, y) == down;
            }
        EXPECT_GT(rising, 100) << "the cell painted its candles";
        EXPECT_EQ(falling, 0);
        const QPoint topMiddle(area.left() + area.width() / 2, area.top());
        // The sample lies on the cell's top row, halfway across. Comparing with i == 3 demands the
        // accent there on the active cell and forbids it on the other three.
        EXPECT_EQ(shot.pixel(topMiddle) == accent, i == 3) << "only the active cell has the frame";
    }
}

} // namespace
} // namespace veltrane
