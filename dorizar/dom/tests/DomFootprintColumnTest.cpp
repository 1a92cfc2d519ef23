// The footprint column on its own: what it draws while waiting, bars copied while nothing
// changed, a changed cell drawn alone, every bar drawn where pixels cannot be kept, and
// cells merged onto grouped rows.
#include "dom/DomFootprintColumn.h"
#include "dom/LadderTextImages.h"

#include "DomRowGridFixture.h"
#include "DomTestSupport.h"

#include <QPainter>

namespace veltrane {
namespace {

constexpr int kFootprintFrameWidth = 400;
constexpr int kFootprintFrameHeight = 800;
constexpr float kColumnWidth = 200;

DomRowGrid footprintGrid(int group = 1)
{
    DomRowGrid grid = esRowGrid(60, group);
    grid.setRowGeometry(30, 12);
    return grid;
}

// Each bar also gets 3 sold at 4500.00. The bars here all buy at that price too, so the sale
// shares a cell with a buy and adds none of its own: five buy prices give five cells, not six.
FootprintBar footprintBarOf(int64_t minute, std::initializer_list<std::pair<double, double>> buys)
{
    FootprintBar bar;
    bar.timeKey = minute;
    for (const auto& [price, size] : buys)
        addPrintToFootprintBar(bar, price, size, true);
    addPrintToFootprintBar(bar, 4500.0, 3, false);
    return bar;
}

class DomFootprintColumnTest : public ::testing::Test {
protected:
    // Drawing text needs Qt's application object, so it is made before any painter is opened.
    void SetUp() override
    {
        testing_support::domTestApp();
        frame_.fill(Qt::black);
    }

    // The image is not cleared between calls, so a test can paint several frames in a row over the
    // same pixels. The painter ends with the call, which leaves the image free to be compared.
    void paint(DomFootprintColumn& column, const DomRowGrid& grid, std::vector<const FootprintBar*> bars,
               bool clip = false)
    {
        DomFootprintFrame frame;
        frame.width = kColumnWidth;
        frame.bars = std::move(bars);
        frame.waiting = frame.bars.empty();
        frame.drawBars = !frame.waiting;
        QPainter painter(&frame_);
        // One pixel short of the image's width. The tests that need every bar drawn afresh, with
        // none copied from an earlier frame, ask for this clip.
        if (clip)
            painter.setClipRect(QRect(0, 0, kFootprintFrameWidth - 1, kFootprintFrameHeight));
        column.paint(painter, grid, frame, images_);
    }

    QImage frame_{kFootprintFrameWidth, kFootprintFrameHeight, QImage::Format_ARGB32_Premultiplied};
    LadderTextImages images_;
};

TEST_F(DomFootprintColumnTest, WaitingItDrawsNoBar)
{
    DomFootprintColumn column;
    // QImage shares its pixels until one side is painted on, so this copy keeps the frame as it
    // was.
    const QImage before = frame_;
    paint(column, footprintGrid(), {});
    EXPECT_EQ(column.columnPaints(), 0u);
    EXPECT_EQ(column.cellPaints(), 0u);
    EXPECT_NE(frame_, before) << "the panel and its caption";
}

TEST_F(DomFootprintColumnTest, WithoutRoomItDrawsNothing)
{
    DomFootprintColumn column;
    DomRowGrid grid = footprintGrid();
    grid.setRowGeometry(30, 0);
    const QImage before = frame_;
    paint(column, grid, {});
    EXPECT_EQ(frame_, before);
    // The least width with room is pinned from both sides: 8 is too narrow, 9 is enough.
    EXPECT_FALSE(DomFootprintColumn::hasRoom(footprintGrid(), 8));
    EXPECT_TRUE(DomFootprintColumn::hasRoom(footprintGrid(), 9));
}

TEST_F(DomFootprintColumnTest, UnchangedBarsAreCopiedAndAChangedCellIsDrawnAlone)
{
    DomFootprintColumn column;
    const DomRowGrid grid = footprintGrid();
    const FootprintBar first = footprintBarOf(1, {{4500.0, 5}, {4501.0, 2}});
    FootprintBar second = footprintBarOf(2, {{4500.0, 8}, {4502.0, 4}});
    paint(column, grid, {&first, &second});
    paint(column, grid, {&first, &second});
    // Two bars drawn in each of two frames make 4. The copying starts with the third frame.
    ASSERT_EQ(column.columnPaints(), 4u) << "kept once what they are drawn against held for two frames";
    EXPECT_EQ(column.keptBars(), 2u);
    const uint64_t cells = column.cellPaints();

    paint(column, grid, {&first, &second});
    EXPECT_EQ(column.columnPaints(), 4u) << "nothing changed: both copied";
    EXPECT_EQ(column.cellPaints(), cells);

    // The bar is changed in place and its address stays the same, so the change has to be noticed
    // from its contents. 4502.00 already has a cell, so its bought size goes from 4 to 5 and no
    // cell is added.
    addPrintToFootprintBar(second, 4502.0, 1, true);
    paint(column, grid, {&first, &second});
    // 4 + 1: the second bar is worked on again while the first is still copied.
    EXPECT_EQ(column.columnPaints(), 5u);
    EXPECT_EQ(column.cellPaints(), cells + 1) << "only the changed cell";
}

TEST_F(DomFootprintColumnTest, WherePixelsCannotBeReadBackEveryBarIsDrawn)
{
    DomFootprintColumn column;
    const DomRowGrid grid = footprintGrid();
    const FootprintBar bar = footprintBarOf(1, {{4500.0, 5}});
    paint(column, grid, {&bar}, true);
    paint(column, grid, {&bar}, true);
    EXPECT_EQ(column.columnPaints(), 2u);
}

TEST_F(DomFootprintColumnTest, FinerBarsMergeOntoTheGroupedRows)
{
    DomFootprintColumn column;
    const FootprintBar bar = footprintBarOf(1, {{4500.0, 5}, {4500.25, 5}, {4500.5, 5}, {4500.75, 5}, {4501.0, 5}});
    paint(column, footprintGrid(4), {&bar}, true);
    EXPECT_EQ(column.cellPaints(), 2u) << "4500.00 to 4500.75 on one row, 4501.00 on the next";
    // A fresh column, so that its count starts at 0 and not at the 2 cells drawn above.
    DomFootprintColumn ungrouped;
    paint(ungrouped, footprintGrid(1), {&bar}, true);
    EXPECT_EQ(ungrouped.cellPaints(), 5u);
}

} // namespace
} // namespace veltrane
