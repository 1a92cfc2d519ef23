// The row cells on their own, painted into a layer image: the cumulative depth they keep,
// a changed row repainted alone (its volume columns alone when only they moved) to the
// same pixels as a whole paint, and the layer's own key forcing a whole paint.
#include "dom/DomRowCells.h"
#include "dom/DomRowLayer.h"
#include "dom/LadderPriceKey.h"
#include "dom/LadderTextImages.h"

#include "DomRowGridFixture.h"
#include "DomTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace veltrane {
namespace {

constexpr int kRowCellsWidth = 600;
constexpr int kRowCellsRows = 20;

// Everything the cells read, with a layer of `rows` rows from 4505 down by the quarter tick.
struct DomRowCellsRig {
    DomRowCellsRig(int rows = kRowCellsRows)
    {
        testing_support::domTestApp();
        DomLayoutFlags flags;
        flags.cumDepthOn = true;
        flags.reconTapeOn = true;
        layout = computeDomFrameLayout(kRowCellsWidth, 900, flags);
        for (int i = 0; i < rows; ++i) {
            DomRow row;
            row.price = 4505.0 - 0.25 * i;
            layer.rowSnapshot.push_back(row);
        }
        layer.surface = QImage(kRowCellsWidth, int(std::ceil(rows * layout.rowH)), QImage::Format_ARGB32_Premultiplied);
    }

    DomRowCells::Inputs inputs() const
    {
        return {layout, scales, grid, prints, quote, constants, settings, snapshot, surfaceWidth, cumDepth};
    }
    bool paint(DomRowCells::Mode mode) { return cells.paint(layer, images, inputs(), mode, 0); }

    DomFrameLayout layout;
    DomRowScales scales;
    DomRowGrid grid = esRowGrid();
    DomPrintMemory prints;
    DomBookQuote quote;
    DomSymbolConstants constants;
    DomLadderSettings settings;
    DomPaintSnapshot snapshot;
    int surfaceWidth = kRowCellsWidth;
    bool cumDepth = true;
    DomRowLayer layer;
    LadderTextImages images;
    DomRowCells cells;
};

// What a fresh painter paints whole from the rig's inputs.
QImage domRowCellsWholePaint(const DomRowCellsRig& rig)
{
    DomRowCellsRig fresh(int(rig.layer.rowSnapshot.size()));
    fresh.layer.rowSnapshot = rig.layer.rowSnapshot;
    fresh.snapshot = rig.snapshot;
    fresh.paint(DomRowCells::Mode::All);
    return fresh.layer.image;
}

TEST(DomRowCellsPaintTest, CumulativeDepthRunsOutwardFromTheTouch)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> asks;
        std::vector<uint32_t> bids;
        std::vector<double> values;
        int lastAskRow;
        int firstBidRow;
        double max;
    };
    const Case cases[] = {
        {"asks above bids", {3, 2, 0, 0}, {0, 0, 4, 5}, {5, 2, 4, 9}, 1, 2, 9},
        {"an empty ask row inside the asks", {1, 0, 2, 0, 0}, {0, 0, 0, 3, 1}, {3, 2, 2, 3, 4}, 2, 3, 4},
        {"only bids", {0, 0, 0}, {0, 2, 2}, {0, 2, 4}, -1, 1, 4},
        {"only asks", {1, 1}, {0, 0}, {2, 1}, 1, -1, 2},
        {"no book", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, -1, -1, 0},
    };
    // One painter throughout: what it keeps follows the rows of the layer it painted last.
    DomRowCells cells;
    for (const Case& c : cases) {
        DomRowCellsRig rig(int(c.asks.size()));
        for (size_t i = 0; i < c.asks.size(); ++i) {
            rig.layer.rowSnapshot[i].askSize = c.asks[i];
            rig.layer.rowSnapshot[i].bidSize = c.bids[i];
        }
        cells.paint(rig.layer, rig.images, rig.inputs(), DomRowCells::Mode::All, 0);
        const DomCumulativeDepth& depth = cells.cumulativeDepth();
        EXPECT_EQ(depth.values, c.values) << c.name;
        EXPECT_EQ(depth.lastAskRow, c.lastAskRow) << c.name;
        EXPECT_EQ(depth.firstBidRow, c.firstBidRow) << c.name;
        EXPECT_EQ(depth.max, c.max) << c.name;
    }
}

TEST(DomRowCellsPaintTest, AChangedRowAloneIsRepaintedToTheSamePixelsAsAWholePaint)
{
    DomRowCellsRig rig;
    rig.layer.rowSnapshot[12].bidSize = 7;
    ASSERT_TRUE(rig.paint(DomRowCells::Mode::All));
    ASSERT_EQ(rig.layer.paintedRows.size(), size_t(kRowCellsRows));

    rig.layer.rowSnapshot[12].bidSize = 250;
    EXPECT_TRUE(rig.paint(DomRowCells::Mode::Changed));
    // The row, the rows below it whose cumulative depth it moved, and the row above where its
    // size text reaches into it; none further up.
    const std::vector<int>& painted = rig.layer.paintedRows;
    for (int row = 12; row < kRowCellsRows; ++row)
        EXPECT_NE(std::find(painted.begin(), painted.end(), row), painted.end()) << row;
    for (const int row : painted)
        EXPECT_GE(row, 11) << row;
    EXPECT_TRUE(rig.layer.volumeOnlyRows.empty());
    EXPECT_EQ(rig.layer.image, domRowCellsWholePaint(rig));
}

TEST(DomRowCellsPaintTest, TradedVolumeMovingAloneRepaintsTheVolumeColumnsAlone)
{
    DomRowCellsRig rig;
    ASSERT_TRUE(rig.paint(DomRowCells::Mode::All));

    rig.snapshot.profile.insert(ladderPriceKey(rig.layer.rowSnapshot[6].price), DomBuySell{40, 3});
    EXPECT_TRUE(rig.paint(DomRowCells::Mode::Changed));
    // The row and those whose imbalances compare with its price.
    EXPECT_EQ(rig.layer.paintedRows, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(rig.layer.volumeOnlyRows, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(rig.layer.image, domRowCellsWholePaint(rig));
}

TEST(DomRowCellsPaintTest, WhatEveryRowIsPaintedAgainstMovingPaintsTheWholeLayer)
{
    struct Case {
        const char* name;
        std::function<void(DomRowCellsRig&)> change;
    };
    const Case cases[] = {
        {"a wider surface", [](DomRowCellsRig& r) { r.surfaceWidth += 40; }},
        {"cumulative depth switched off", [](DomRowCellsRig& r) { r.cumDepth = false; }},
        {"another recon tape style", [](DomRowCellsRig& r) { r.settings.reconTapeStyle = kReconTapeComets; }},
        {"another tick", [](DomRowCellsRig& r) { r.grid.setBaseTick(0.5); }},
        {"a crypto symbol", [](DomRowCellsRig& r) { r.constants.isCrypto = true; }},
    };
    for (const Case& c : cases) {
        DomRowCellsRig rig;
        ASSERT_TRUE(rig.paint(DomRowCells::Mode::All)) << c.name;
        EXPECT_TRUE(rig.paint(DomRowCells::Mode::Changed)) << c.name;
        EXPECT_TRUE(rig.layer.paintedRows.empty()) << c.name;

        c.change(rig);
        EXPECT_FALSE(rig.paint(DomRowCells::Mode::Changed)) << c.name;
        EXPECT_EQ(rig.layer.paintedRows.size(), size_t(kRowCellsRows)) << c.name;
    }
}

} // namespace
} // namespace veltrane
