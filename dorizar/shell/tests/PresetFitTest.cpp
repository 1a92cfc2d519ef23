/*
 * Checks the sizing arithmetic for dock layouts and then the passes that apply it to real splitter
 * trees. The arithmetic tests run tables of cases through plain size functions and need no
 * widgets. The tree tests build splitters under one root widget, or docks in the shell's dock
 * manager, run a pass from the top and read back sizes and hidden flags. Trees are built from the
 * inside out, and a test that checks pixel sizes shows the root first so that the splitters have
 * real room to share.
 */
#include "shell/PresetFit.h"

#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockManager.h>

#include <QSplitter>
#include <QTest>

#include <memory>

namespace veltrane {
namespace {

TEST(PresetFitArithmeticTest, CollapsedSizesGiveEmptyAreasNothing)
{
    struct Case {
        const char* name;
        int extent;
        QList<bool> empty;
        QList<int> sizes;
    };
    // An empty result means the splitter keeps the sizes it has. With 300 px and one of four
    // empty, the three kept children get 300 / 3 = 100 each. With 100 px and two kept, an even
    // split would be 50, so the floor of 80 applies and the sizes add up to 160, more than the
    // extent.
    const Case cases[] = {
        {"300 px, one of four empty", 300, {false, true, false, false}, {100, 0, 100, 100}},
        {"too small: 80 px a kept child", 100, {false, false, true}, {80, 80, 0}},
        {"every child empty: left alone", 300, {true, true}, {}},
        {"no child empty: left alone", 300, {false, false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collapsedSplitterSizes(c.extent, c.empty), c.sizes);
    }
}

TEST(PresetFitArithmeticTest, BalancedSizesFollowTheColumnCounts)
{
    struct Case {
        const char* name;
        int width;
        QList<int> columns;
        QList<int> sizes;
    };
    // Width is shared per column, not per child: 900 px over 1 + 2 columns is 300 a column, so the
    // pair gets 600. A width of 0 falls to the floor of 120 a column and still returns usable
    // sizes.
    const Case cases[] = {
        {"one column beside two", 900, {1, 2}, {300, 600}},
        {"narrow: 120 px a column", 0, {1, 2}, {120, 240}},
        {"three single columns", 600, {1, 1, 1}, {200, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(balancedColumnSizes(c.width, c.columns), c.sizes);
    }
}

TEST(PresetFitArithmeticTest, HeroSharesSplitEachNestingLevel)
{
    // The share at each level is the nth root of the whole, since nested shares multiply: the
    // square root of 0.46 is about 0.678, and 0.678 times 0.678 gives 0.46 again. With one level
    // the share passes through unchanged.
    EXPECT_NEAR(perLevelShare(0.46, 2), 0.678, 0.001);
    EXPECT_NEAR(perLevelShare(0.46, 2) * perLevelShare(0.46, 2), 0.46, 1e-9);
    EXPECT_DOUBLE_EQ(perLevelShare(0.46, 1), 0.46);

    struct Case {
        const char* name;
        int extent;
        double share;
        int index;
        int count;
        QList<int> sizes;
    };
    // The hero takes its share and its siblings split the rest evenly: 1200 x 0.5 = 600, leaving
    // 300 for each of two. An only child, or an index of -1, yields an empty list, so there is
    // nothing to apply.
    const Case cases[] = {
        {"800 px raised to 1200, first of three", 1200, 0.5, 0, 3, {600, 300, 300}},
        {"hero in the middle", 1000, 0.6, 1, 3, {200, 600, 200}},
        {"one child: nothing to share", 1000, 0.6, 0, 1, {}},
        {"not on the path", 1000, 0.6, -1, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heroSplitterSizes(c.extent, c.share, c.index, c.count), c.sizes);
    }
}

class PresetFitTreeTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because emptyArea() needs the shell's dock manager.
        SkippedStartupShellFixture::SetUp();
        root = std::make_unique<QWidget>();
    }

    void TearDown() override
    {
        // Areas from emptyArea() end up under root but were constructed with the shell's dock
        // manager, so they are destroyed before the base fixture tears down.
        root.reset();
        SkippedStartupShellFixture::TearDown();
    }

    // A dock area with no dock in it.
    ads::CDockAreaWidget* emptyArea() { return new ads::CDockAreaWidget(shell->dockManager, shell->dockManager); }

    // Adding a child reparents it, so an inner splitter first made under root moves into the outer
    // one that lists it. Root owns the whole tree in the end.
    QSplitter* splitter(Qt::Orientation orientation, const QList<QWidget*>& children, QWidget* parent = nullptr)
    {
        auto* made = new QSplitter(orientation, parent ? parent : root.get());
        // Collapsible children can be given a size of 0; otherwise their minimum size would hold
        // them open.
        made->setChildrenCollapsible(true);
        for (QWidget* child : children)
            made->addWidget(child);
        return made;
    }

    void showRoot(QSplitter* top, QSize size)
    {
        // Root has no layout, so the top splitter is sized by hand to match it.
        top->setGeometry(QRect(QPoint(0, 0), size));
        root->resize(size);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    std::unique_ptr<QWidget> root;
};

TEST_F(PresetFitTreeTest, ColumnCountCountsSideBySideAreasOnly)
{
    // Columns add up across a horizontal splitter, so outer is 1 + 2 = 3, while a vertical stack
    // of plain widgets is one column. An empty splitter and a widget that is no splitter also
    // count as 1, which keeps the count usable as a divisor.
    QSplitter* pair = splitter(Qt::Horizontal, {new QWidget, new QWidget});
    QSplitter* stack = splitter(Qt::Vertical, {new QWidget, new QWidget, new QWidget});
    QSplitter* outer = splitter(Qt::Horizontal, {new QWidget, pair});
    EXPECT_EQ(columnCount(outer), 3);
    EXPECT_EQ(columnCount(pair), 2);
    EXPECT_EQ(columnCount(stack), 1);
    EXPECT_EQ(columnCount(splitter(Qt::Horizontal, {})), 1);
    EXPECT_EQ(columnCount(root.get()), 1);
}

TEST_F(PresetFitTreeTest, BalanceGivesAPlainAreaAndAPairOneToTwo)
{
    QSplitter* pair = splitter(Qt::Horizontal, {new QWidget, new QWidget});
    QSplitter* outer = splitter(Qt::Horizontal, {new QWidget, pair});
    showRoot(outer, QSize(900, 300));

    balanceColumnWidths(root.get());

    // The ideal split is 300 and 600; the splitter handle takes a few pixels, hence a ratio with a
    // tolerance instead of exact sizes.
    const QList<int> sizes = outer->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_NEAR(double(sizes[1]) / sizes[0], 2.0, 0.05);
}

TEST_F(PresetFitTreeTest, CollapseGivesTheEmptyAreaNoRoom)
{
    QSplitter* rows = splitter(Qt::Vertical, {new QWidget, emptyArea(), new QWidget, new QWidget});
    showRoot(rows, QSize(200, 300));

    collapseEmptyAreas(root.get());

    // About 100 px goes to each of the three kept rows. The 2 px tolerance absorbs handles and
    // rounding.
    const QList<int> sizes = rows->sizes();
    ASSERT_EQ(sizes.size(), 4);
    EXPECT_EQ(sizes[1], 0);
    EXPECT_NEAR(sizes[0], sizes[2], 2);
    EXPECT_NEAR(sizes[2], sizes[3], 2);
}

TEST_F(PresetFitTreeTest, AllEmptySplitterIsLeftAloneThenHidden)
{
    QSplitter* empty = splitter(Qt::Vertical, {emptyArea(), emptyArea()});
    QSplitter* outer = splitter(Qt::Horizontal, {new QWidget, empty});
    showRoot(outer, QSize(600, 300));
    // Taken after the window is shown, so that the later comparison sees only what the collapse
    // pass did.
    const QList<int> before = empty->sizes();

    collapseEmptyAreas(root.get());
    EXPECT_EQ(empty->sizes(), before);
    EXPECT_FALSE(holdsOpenDockArea(empty));

    hideEmptySplitters(root.get());
    // isHidden() reports the widget's own hidden state, so it tells a hidden splitter from one
    // whose parent is merely not showing.
    EXPECT_TRUE(empty->isHidden());
    EXPECT_TRUE(outer->isHidden()) << "holds no open dock area either";
}

TEST_F(PresetFitTreeTest, SplittersWithAnOpenDockStayShown)
{
    auto* dock = new ads::CDockWidget(QStringLiteral("open"));
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    auto* closed = new ads::CDockWidget(QStringLiteral("closed"));
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, closed);
    // Closing the dock leaves it in its dock area, so the area still exists but holds nothing
    // open.
    closed->toggleView(false);

    EXPECT_TRUE(holdsOpenDockArea(dock->dockAreaWidget()));
    EXPECT_FALSE(holdsOpenDockArea(closed->dockAreaWidget()));
    auto* holder = qobject_cast<QSplitter*>(dock->dockAreaWidget()->parentWidget());
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holdsOpenDockArea(holder));

    hideEmptySplitters(shell->dockManager);
    EXPECT_FALSE(holder->isHidden());
}

// A chart grid's rows hold no dock area, yet they are the panel's content.
TEST_F(PresetFitTreeTest, SplittersInsideADockedPanelAreLeftToThePanel)
{
    auto* content = new QWidget;
    auto* rows = new QSplitter(Qt::Vertical, content);
    rows->addWidget(new QWidget);
    rows->addWidget(new QWidget);
    auto* dock = new ads::CDockWidget(QStringLiteral("grid"));
    dock->setWidget(content);
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    // These rows are plain widgets, so a pass that went down into dock content would find no open
    // area and hide the splitter, or resize it. All three passes start at the dock manager, above
    // the content, and must stop at the dock.
    const QList<int> before = rows->sizes();

    hideEmptySplitters(shell->dockManager);
    collapseEmptyAreas(shell->dockManager);
    balanceColumnWidths(shell->dockManager);

    EXPECT_FALSE(rows->isHidden());
    EXPECT_EQ(rows->sizes(), before);
}

} // namespace
} // namespace veltrane
