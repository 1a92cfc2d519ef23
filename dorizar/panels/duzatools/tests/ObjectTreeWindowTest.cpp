/*
 * Checks the tree that lists a chart's drawings and studies. Drawings come from the shared levels
 * store and studies from the bound chart, so tests place levels first, then create a chart, set
 * its symbol and bind it. Clicks are simulated by emitting the tree's own signals with a row and a
 * column. For drawings the window answers with request signals that the tests spy on, whereas a
 * study is removed from the chart directly.
 */
#include "panels/duzatools/ObjectTreeWindow.h"

#include "journal/LevelsStore.h"

#include "DuzaToolsTestKit.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace veltrane {
namespace {

// The store is one instance for the whole process, so drawings would leak from one test into the
// next. Clearing it on both sides also protects tests that use other fixtures.
class ObjectTreeWindowTest : public test::DuzaToolsTest {
protected:
    ObjectTreeWindowTest() { LevelsStore::instance().clearAll(); }
    ~ObjectTreeWindowTest() override { LevelsStore::instance().clearAll(); }

    // Stores one drawing on ES and returns the id the store gives it. The meaning of the three
    // prices depends on the kind: a line uses the first, a zone the first two, and an RR box takes
    // entry, stop and target.
    static int64_t place(int kind, double p1, double p2 = 0, double p3 = 0, const char* note = "", bool muted = false,
                         int colorIndex = -1)
    {
        LevelObject level;
        level.symbol = QStringLiteral("ES");
        level.kind = kind;
        level.price1 = p1;
        level.price2 = p2;
        level.price3 = p3;
        level.note = QString::fromLatin1(note);
        level.muted = muted;
        level.color_index = colorIndex;
        return LevelsStore::instance().upsert(level);
    }

    // Reads one column of a root's direct children: 0 is the label, 1 the state and 2 the delete
    // cross. Placeholder rows are children too and show up here.
    static QStringList rowTexts(const QTreeWidgetItem* root, int column = 0)
    {
        QStringList texts;
        for (int i = 0; i < root->childCount(); ++i)
            texts << root->child(i)->text(column);
        return texts;
    }
};

// Needs neither the store nor the application, as the row text is built from the level alone.
TEST(DrawingRowTextTest, KindNamesDetailsAndNotes)
{
    const auto level = [](int kind, double p1, double p2, double p3, const char* note) {
        LevelObject l;
        l.kind = kind;
        l.price1 = p1;
        l.price2 = p2;
        l.price3 = p3;
        l.note = QString::fromLatin1(note);
        return l;
    };
    // A zone is sorted, so 5010 and 5005 read 5005–5010, while a trend keeps its direction from
    // first to second price. A note shows its text once, not again after a dot, and an unknown
    // kind falls back to DRAWING.
    const struct {
        const char* name;
        LevelObject level;
        const char* text;
    } cases[] = {
        {"line", level(0, 5000, 0, 0, ""), "H-LINE  5000"},
        {"zone ordered low to high", level(1, 5010, 5005, 0, "supply"), "ZONE  5005–5010 · supply"},
        {"rr box", level(9, 5000, 4990, 5020, ""), "RR BOX  E 5000  S 4990  T 5020"},
        {"note once", level(12, 0, 0, 0, "watch the open"), "NOTE  watch the open"},
        {"trend", level(2, 4999.75, 5012.5, 0, ""), "TREND  4999.75→5012.5"},
        {"zigzag", level(11, 0, 0, 0, ""), "ZIGZAG  (auto pivots)"},
        {"unknown kind", level(40, 1, 0, 0, "x"), "DRAWING · x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawingRowText(c.level), QString::fromUtf8(c.text)) << c.name;
}

TEST_F(ObjectTreeWindowTest, WithoutAChartTheTreeSaysSo)
{
    ObjectTreeWindow window;
    EXPECT_EQ(window.drawingsRoot()->text(0), QStringLiteral("DRAWINGS"));
    // The message is itself a row below the root, so a child count of one does not mean that there
    // is a drawing.
    EXPECT_EQ(rowTexts(window.drawingsRoot()),
              QStringList{QStringLiteral("no chart pane — open the Chart panel and this fills in")});
    EXPECT_EQ(rowTexts(window.studiesRoot()), QStringList{QStringLiteral("no chart pane")});
    EXPECT_EQ(window.summaryLabel()->text(), QStringLiteral("no chart pane bound"));
}

TEST_F(ObjectTreeWindowTest, BoundChartListsItsDrawingsAndStudies)
{
    place(0, 5000, 0, 0, "", true);
    // The three drawings take different colour paths: the first is muted and turns grey, this one
    // uses palette index 4, and the last has index 12, which falls back to the default accent.
    place(1, 5010, 5005, 0, "supply", false, 4);
    place(9, 5000, 4990, 5020, "", false, 12);
    ChartCanvasV3 chart;
    chart.setSymbol(QStringLiteral("ES"));
    ASSERT_NE(chart.addStudy(QStringLiteral("vwap")), 0u);
    ASSERT_NE(chart.addStudy(QStringLiteral("rsi")), 0u);
    ObjectTreeWindow window;
    window.bindChart(&chart);

    EXPECT_EQ(window.drawingsRoot()->text(0), QStringLiteral("DRAWINGS — 3 · ES"));
    EXPECT_EQ(rowTexts(window.drawingsRoot()),
              (QStringList{"H-LINE  5000", "ZONE  5005–5010 · supply", "RR BOX  E 5000  S 4990  T 5020"}));
    EXPECT_EQ(rowTexts(window.drawingsRoot(), 1), (QStringList{"MUTED", "ON", "ON"}));
    EXPECT_EQ(window.drawingsRoot()->child(0)->foreground(0).color(), QColor(0x55, 0x5a, 0x60));
    EXPECT_EQ(window.drawingsRoot()->child(1)->foreground(0).color(), QColor(0x38, 0xbd, 0xf8));
    EXPECT_EQ(window.drawingsRoot()->child(2)->foreground(0).color(), QColor(0xff, 0x6b, 0x35)) << "index 12: default";
    EXPECT_EQ(window.studyCount(), 2);
    EXPECT_EQ(rowTexts(window.studiesRoot(), 1), (QStringList{"ON", "ON"}));
    EXPECT_EQ(window.summaryLabel()->text(),
              QStringLiteral("3 drawings · 2 studies · ES · dbl-click edits · × deletes"));

    // A new drawing on the store shows once the store tells it is on disk.
    place(13, 0);
    // Nothing asks the window to refresh. The wait runs the event loop so the store's notice can
    // arrive, and the count goes from 3 to 4.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.drawingCount() == 4; }, 5000));
}

TEST_F(ObjectTreeWindowTest, StateAndDeleteCellsRaiseRequestsAndTheStudyCrossRemovesIt)
{
    const int64_t muted = place(0, 5000, 0, 0, "", true);
    ChartCanvasV3 chart;
    chart.setSymbol(QStringLiteral("ES"));
    chart.addStudy(QStringLiteral("vwap"));
    ObjectTreeWindow window;
    window.bindChart(&chart);
    QSignalSpy mutes(&window, &ObjectTreeWindow::levelMuteToggleRequested);
    QSignalSpy deletions(&window, &ObjectTreeWindow::levelDeleteRequested);
    QTreeWidgetItem* row = window.drawingsRoot()->child(0);
    // The column decides what a click does: 0 does nothing, 1 asks to change the mute state and 2
    // asks for deletion.
    emit window.tree()->itemClicked(row, 0);
    EXPECT_TRUE(mutes.isEmpty()) << "the label cell does nothing";
    emit window.tree()->itemDoubleClicked(row, 1);
    EXPECT_EQ(window.findChild<QMenu*>(), nullptr) << "double-clicking the state cell does nothing";
    emit window.tree()->itemClicked(row, 1);
    ASSERT_EQ(mutes.size(), 1);
    EXPECT_EQ(mutes.at(0).at(0).toLongLong(), muted);
    // The second argument is the state wanted, not the present one: the drawing is muted, so false
    // is sent.
    EXPECT_FALSE(mutes.at(0).at(1).toBool()) << "a muted drawing asks to be unmuted";
    emit window.tree()->itemClicked(row, 2);
    ASSERT_EQ(deletions.size(), 1);

    // A study has no request signal: its cross takes it off the chart at once, and the placeholder
    // row returns.
    emit window.tree()->itemClicked(window.studiesRoot()->child(0), 2);
    EXPECT_EQ(chart.activeStudies().size(), 0);
    EXPECT_EQ(rowTexts(window.studiesRoot()),
              QStringList{QStringLiteral("none — add one from the chart's STUDIES button")});
}

TEST_F(ObjectTreeWindowTest, TheRowMenuRestylesACopyWithoutANestedLoop)
{
    place(0, 5000, 0, 0, "", false, 0);
    ChartCanvasV3 chart;
    chart.setSymbol(QStringLiteral("ES"));
    ObjectTreeWindow window;
    window.bindChart(&chart);
    QSignalSpy edits(&window, &ObjectTreeWindow::levelEditRequested);
    // The emit has to return with the menu still open. A menu run in its own event loop would
    // block here and the checks below would never be reached.
    emit window.tree()->itemDoubleClicked(window.drawingsRoot()->child(0), 0);
    auto* menu = window.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QMenu* colour = menu->actions().at(0)->menu();
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(colour->actions().at(0)->isChecked()) << "index 0 marks Chrome Default";
    // Menu position and colour index are not the same: entry 7 is Teal, but choosing it sends
    // index 8.
    QAction* teal = colour->actions().at(7);
    EXPECT_EQ(teal->text(), QStringLiteral("Teal"));
    teal->trigger();
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits.at(0).at(0).value<LevelObject>().color_index, 8);
    // The request carries a complete level with the new colour, so the other values, such as the
    // price, must come through unchanged.
    EXPECT_EQ(edits.at(0).at(0).value<LevelObject>().price1, 5000.0);
}

TEST_F(ObjectTreeWindowTest, BindingTheSameChartAgainChangesNothingAndADeadChartIsLetGo)
{
    auto chart = std::make_unique<ChartCanvasV3>();
    chart->setSymbol(QStringLiteral("ES"));
    ObjectTreeWindow window;
    window.bindChart(chart.get());
    // ES has no drawings here, so the first child is the placeholder. A refresh would build new
    // rows, so finding the same pointer after the second bind shows that none took place.
    QTreeWidgetItem* placeholder = window.drawingsRoot()->child(0);
    window.bindChart(chart.get());
    EXPECT_EQ(window.drawingsRoot()->child(0), placeholder) << "no refresh";
    // Destroys the chart while the window still has it bound. The binding must turn null by
    // itself, and a refresh then has to show the unbound state without touching the old chart.
    chart.reset();
    EXPECT_TRUE(window.boundChart.isNull());
    window.refreshAll();
    EXPECT_EQ(window.summaryLabel()->text(), QStringLiteral("no chart pane bound"));
}

} // namespace
} // namespace veltrane
