#include "DomTestSupport.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace veltrane {
namespace {

using testing_support::DomLevel;
using testing_support::kDomNowMs;
using testing_support::makeBook;

std::vector<DomLevel> levels(double top, double step, const std::vector<int>& sizes)
{
    std::vector<DomLevel> out;
    for (size_t i = 0; i < sizes.size(); ++i)
        out.push_back({top + step * double(i), sizes[i]});
    return out;
}

std::vector<int> sizesFromOneTo(int n)
{
    std::vector<int> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(i);
    return out;
}

using DomRowLayerTest = testing_support::DomLadderFrameFixture;

// ---- the frame's scales ----

TEST_F(DomRowLayerTest, SizeScalesAreTheQuantileOfTheVisibleSizes)
{
    struct Case {
        const char* name;
        int sizePct;
        std::vector<int> bids;
        std::vector<int> asks;
        double bidScale;
        double askScale;
    };
    const Case cases[] = {
        {"90th percentile of 1..20 is rank 18", 90, sizesFromOneTo(20), {7}, 19, 7},
        {"95th percentile of 1..20 is the largest", 95, sizesFromOneTo(20), {7}, 20, 7},
        {"80th percentile of four sizes", 80, {40, 10, 30, 20}, {7, 7}, 40, 7},
        {"no asks in view give a scale of 1", 90, {5, 6}, {}, 6, 1},
    };
    for (const Case& c : cases) {
        store(QStringLiteral("dom/size_pct"), c.sizePct);
        auto window = ladder();
        window->ingestDepthBook(window->symbol(),
                                makeBook(levels(5000.0, -0.25, c.bids), levels(5000.25, 0.25, c.asks), 1));
        frame(*window);
        EXPECT_DOUBLE_EQ(window->parts().rowScales.frame().bidScale, c.bidScale) << c.name;
        EXPECT_DOUBLE_EQ(window->parts().rowScales.frame().askScale, c.askScale) << c.name;
    }
}

TEST_F(DomRowLayerTest, SpreadRowsAndCurrentRow)
{
    struct Case {
        const char* name;
        std::vector<int> bids;
        std::optional<double> tradePrice;
        bool bidsInView;
        bool spreadShown;
        double curRowPrice; // 0: no current row
    };
    const Case cases[] = {
        {"touching book centres on the best bid", {5, 5}, std::nullopt, true, true, 5000.0},
        {"the last trade wins over the spread", {5, 5}, 5001.0, true, true, 5001.0},
        {"no bids: no spread and no current row", {}, std::nullopt, false, false, 0},
        {"no bids: the current row follows the last trade", {}, 5000.5, false, false, 5000.5},
    };
    for (const Case& c : cases) {
        auto window = ladder();
        window->ingestDepthBook(window->symbol(),
                                makeBook(levels(5000.0, -0.25, c.bids), levels(5000.25, 0.25, {4, 4}), 1));
        if (c.tradePrice)
            window->ingestTradeAtTime(window->symbol(), *c.tradePrice, 1, true, -1);
        frame(*window);
        const DomV2Window::FrameScales& s = window->parts().rowScales.frame();
        EXPECT_EQ(s.firstBidRow >= 0, c.bidsInView) << c.name;
        if (c.bidsInView) {
            EXPECT_EQ(s.firstBidRow, window->parts().grid.rowForPrice(5000.0)) << c.name;
        }
        EXPECT_EQ(s.lastAskRow, window->parts().grid.rowForPrice(5000.25)) << c.name;
        EXPECT_EQ(s.spreadShown, c.spreadShown) << c.name;
        EXPECT_DOUBLE_EQ(s.curRowPrice, c.curRowPrice) << c.name;
        EXPECT_EQ(s.curRowKey, c.curRowPrice > 0 ? ladderPriceKey(c.curRowPrice) : -1) << c.name;
        EXPECT_EQ(s.curRow, c.curRowPrice > 0 ? window->parts().grid.rowForPrice(c.curRowPrice) : -1) << c.name;
    }
}

TEST_F(DomRowLayerTest, TradeScalesFollowTheVisiblePrints)
{
    auto window = ladder();
    window->setReconTapeEnabled(true);
    const QString symbol = window->symbol();
    window->ingestDepthBook(symbol, makeBook(levels(5000.0, -0.25, {5, 5}), levels(5000.25, 0.25, {5, 5}), 1));
    // An old print, then the prints of the last five seconds.
    window->ingestTradeAtTime(symbol, 4999.75, 50, false, -1);
    setNow(kDomNowMs + 5001);
    window->ingestTradeAtTime(symbol, 5000.0, 10, true, -1);
    window->ingestTradeAtTime(symbol, 5000.0, 4, false, -1);
    window->ingestTradeAtTime(symbol, 5000.25, 30, true, -1);
    frame(*window);

    const DomV2Window::FrameScales& s = window->parts().rowScales.frame();
    EXPECT_DOUBLE_EQ(s.volMax, 50);                       // the busiest visible price
    EXPECT_DOUBLE_EQ(window->parts().rowScales.visiblePoc(), 4999.75);
    EXPECT_DOUBLE_EQ(s.deltaScale, 50);                   // |buy - sell| 50, 6, 30
    EXPECT_DOUBLE_EQ(s.printsScale, 30);                  // 14 and 30 in the last five seconds
    EXPECT_DOUBLE_EQ(s.flowScale, 50);                    // all within 30 s
    EXPECT_DOUBLE_EQ(s.markScale, window->parts().prints.avgPrintSize() * 3);
    EXPECT_DOUBLE_EQ(s.reconMax, 50);
    EXPECT_EQ(s.lastTradeKey, ladderPriceKey(5000.25));
    ASSERT_EQ(window->parts().rowScales.prints5s().size(), 2u);
    EXPECT_EQ(window->parts().rowScales.prints5s()[0].key, ladderPriceKey(5000.0));
    EXPECT_DOUBLE_EQ(window->parts().rowScales.prints5s()[0].buy, 10);
    EXPECT_DOUBLE_EQ(window->parts().rowScales.prints5s()[0].sell, 4);

    // Thirty seconds on, the flow has faded out of its scale.
    setNow(kDomNowMs + 5001 + 30000);
    frame(*window);
    EXPECT_DOUBLE_EQ(window->parts().rowScales.frame().flowScale, 1);
    EXPECT_DOUBLE_EQ(window->parts().rowScales.frame().printsScale, 1);
    EXPECT_TRUE(window->parts().rowScales.prints5s().empty());
}

TEST_F(DomRowLayerTest, SmallClustersLeaveTheReconTapeBeforeBigOnes)
{
    struct Case {
        const char* name;
        double firstPrint;
        double reconMax;
    };
    const Case cases[] = {
        {"a small cluster 150 prints old is gone", 5, 1.5},
        {"a big cluster stays for three times as long", 300, 300},
    };
    for (const Case& c : cases) {
        auto window = ladder();
        window->setReconTapeEnabled(true);
        const QString symbol = window->symbol();
        window->ingestDepthBook(symbol, makeBook(levels(5000.0, -0.25, {5}), levels(5000.25, 0.25, {5}), 1));
        window->ingestTradeAtTime(symbol, 4999.0, c.firstPrint, true, -1);
        for (int i = 0; i < 150; ++i)
            window->ingestTradeAtTime(symbol, 5001.0, 0.01, true, -1);
        ASSERT_EQ(window->parts().symbolConstants.fadePrints, 100) << c.name;
        frame(*window);
        EXPECT_NEAR(window->parts().rowScales.frame().reconMax, c.reconMax, 1e-9) << c.name;
    }
}

// ---- the cached row layer ----

// Twenty equal levels a side, so one level shrinking moves no scale.
std::shared_ptr<const DepthBook> evenBook(int64_t seq, int shrunkLevel = -1)
{
    std::vector<int> bids(20, 10);
    if (shrunkLevel >= 0)
        bids[size_t(shrunkLevel)] = 9;
    return makeBook(levels(5000.0, -0.25, bids), levels(5000.25, 0.25, std::vector<int>(20, 10)), seq);
}

TEST_F(DomRowLayerTest, TheBodyRegenerationCountGrowsOnlyWithAWholeRepaint)
{
    auto window = ladder();
    window->ingestDepthBook(window->symbol(), evenBook(1));
    EXPECT_EQ(window->bodyRegenCount(), 0u);
    frame(*window);
    const uint64_t first = window->bodyRegenCount();
    EXPECT_GE(first, 1u) << "the first frame builds the body";
    window->ingestDepthBook(window->symbol(), evenBook(2, 6));
    frame(*window);
    frame(*window);
    EXPECT_EQ(window->bodyRegenCount(), first) << "one changed row repaints that row only";
    EXPECT_EQ(window->layerInvalidationCount(), window->parts().pacing.rebuilds);
    EXPECT_TRUE(window->profileReport().isEmpty()) << "no profile unless asked for";
}

TEST_F(DomRowLayerTest, OneChangedRowRepaintsOnlyThatRow)
{
    auto window = ladder();
    window->ingestDepthBook(window->symbol(), evenBook(1));
    window->ingestDepthBook(window->symbol(), evenBook(2));
    frame(*window);
    const uint64_t fullPaints = window->parts().rowLayer.paintCount;
    ASSERT_EQ(window->parts().rowLayer.paintedRows.size(), size_t(window->parts().grid.visibleRows()));

    frame(*window);
    EXPECT_TRUE(window->parts().rowLayer.paintedRows.empty()) << "nothing changed";

    window->ingestDepthBook(window->symbol(), evenBook(3, 6));
    frame(*window);
    EXPECT_EQ(window->parts().rowLayer.paintCount, fullPaints);
    EXPECT_EQ(window->parts().rowLayer.paintedRows,
              std::vector<int>{window->parts().grid.rowForPrice(5000.0 - 6 * 0.25)});
    EXPECT_EQ(window->parts().rowLayer.rowSnapshot, window->parts().grid.rows());
}

TEST_F(DomRowLayerTest, ScalesThatChangeWithEveryBookRepaintAtMostEvery50Ms)
{
    auto window = ladder();
    const QString symbol = window->symbol();
    const auto bookOfSize = [](int size, int64_t seq) {
        return makeBook(levels(5000.0, -0.25, std::vector<int>(10, size)),
                        levels(5000.25, 0.25, std::vector<int>(10, size)), seq);
    };
    window->ingestDepthBook(symbol, bookOfSize(10, 1));
    frame(*window);
    const uint64_t first = window->parts().rowLayer.paintCount;

    window->ingestDepthBook(symbol, bookOfSize(11, 2));
    frame(*window);
    EXPECT_EQ(window->parts().rowLayer.paintCount, first + 1) << "first scale change repaints";
    const qint64 shown = window->parts().rowLayer.image.cacheKey();

    const struct {
        int64_t afterMs;
        int size;
        uint64_t paints;
    } steps[] = {{10, 12, first + 1}, {49, 13, first + 1}, {50, 14, first + 2}, {60, 15, first + 2}};
    for (const auto& step : steps) {
        setNow(kDomNowMs + step.afterMs);
        window->ingestDepthBook(symbol, bookOfSize(step.size, step.size));
        frame(*window);
        EXPECT_EQ(window->parts().rowLayer.paintCount, step.paints) << step.afterMs << " ms";
        if (step.paints == first + 1) {
            EXPECT_EQ(window->parts().rowLayer.image.cacheKey(), shown) << "the previous layer is shown unchanged";
        }
    }
}

TEST_F(DomRowLayerTest, ShortScrollsReuseTheExtendedLayer)
{
    auto window = ladder();
    window->ingestDepthBook(window->symbol(), evenBook(1));
    frame(*window);
    ASSERT_TRUE(window->parts().rowLayer.isViewport);
    const float rowH = window->parts().grid.rowHeight();
    const float rowsTop = window->parts().grid.rowsTop();

    window->domshotApplyScroll(5);
    frame(*window);
    const uint64_t paints = window->parts().rowLayer.paintCount;
    EXPECT_FALSE(window->parts().rowLayer.isViewport);
    EXPECT_EQ(window->parts().rowLayer.scrollTicks, 5);
    // Repainted in this frame: drawn with no row difference.
    EXPECT_DOUBLE_EQ(window->parts().rowLayer.blitY, rowsTop - 20.0 * rowH);
    // Layer row r + 20 holds visible row r, built from the book maps.
    const int row = window->parts().grid.rowForPrice(4999.5);
    ASSERT_GE(row, 0);
    const DomRow& held = window->parts().rowLayer.rowSnapshot.at(size_t(row + DomV2Window::kLayerSpareRows));
    EXPECT_DOUBLE_EQ(held.price, 4999.5);
    EXPECT_EQ(held.bidSize, 10u);
    EXPECT_EQ(window->parts().rowLayer.rowSnapshot.size(), size_t(window->parts().grid.visibleRows() + 40));

    window->domshotApplyScroll(6);
    frame(*window);
    EXPECT_EQ(window->parts().rowLayer.paintCount, paints) << "one row of scroll";
    EXPECT_DOUBLE_EQ(window->parts().rowLayer.blitY, rowsTop - 19.0 * rowH);

    window->domshotApplyScroll(25);
    frame(*window);
    EXPECT_EQ(window->parts().rowLayer.paintCount, paints) << "twenty rows of scroll";

    window->domshotApplyScroll(26);
    frame(*window);
    EXPECT_EQ(window->parts().rowLayer.paintCount, paints + 1) << "twenty-one rows of scroll";
    EXPECT_EQ(window->parts().rowLayer.scrollTicks, 26);
}

TEST_F(DomRowLayerTest, SettingChangesRepaintTheWholeLayer)
{
    auto window = ladder();
    window->ingestDepthBook(window->symbol(), evenBook(1));
    frame(*window);
    const uint64_t paints = window->parts().rowLayer.paintCount;
    window->setCumDepthEnabled(true);
    frame(*window);
    EXPECT_EQ(window->parts().rowLayer.paintCount, paints + 1);
    // Asks summed upward from the best ask, bids downward from the best bid.
    const std::vector<double>& cum = window->parts().rowCells.cumulativeDepth().values;
    EXPECT_DOUBLE_EQ(cum.at(size_t(window->parts().grid.rowForPrice(5000.25))), 10);
    EXPECT_DOUBLE_EQ(cum.at(size_t(window->parts().grid.rowForPrice(5001.0))), 40);
    EXPECT_DOUBLE_EQ(cum.at(size_t(window->parts().grid.rowForPrice(4999.5))), 30);
    EXPECT_DOUBLE_EQ(window->parts().rowCells.cumulativeDepth().max, 200);
}

// ---- rebuilding only the rows that changed ----

// A change the whole layer depends on, undone before the next frame: that frame repaints
// every row from scratch.
void forceWholeLayerRepaint(DomV2Window& window)
{
    window.setCumDepthEnabled(!window.parts().switches.cumDepth);
    window.setCumDepthEnabled(!window.parts().switches.cumDepth);
}

// The picture of the layer after a whole repaint of the ladder as it is now.
QImage wholeLayerRepaint(DomV2Window& window)
{
    forceWholeLayerRepaint(window);
    testing_support::renderLadder(window, 1200, 900);
    EXPECT_EQ(window.parts().rowLayer.paintedRows.size(), size_t(window.parts().grid.visibleRows()))
        << "a whole repaint";
    return window.parts().rowLayer.image.copy();
}

std::vector<int> bidSizesOneToTwenty()
{
    return sizesFromOneTo(20);
}

TEST_F(DomRowLayerTest, AMovedScaleRepaintsOnlyTheRowsDrawnAgainstItAndMatchesAWholeRepaint)
{
    auto window = ladder();
    const QString symbol = window->symbol();
    const std::vector<DomLevel> asks = levels(5000.25, 0.25, std::vector<int>(20, 10));
    window->ingestDepthBook(symbol, makeBook(levels(5000.0, -0.25, bidSizesOneToTwenty()), asks, 1));
    frame(*window);
    const uint64_t paints = window->parts().rowLayer.paintCount;
    const double bidScale = window->parts().rowScales.frame().bidScale;

    // One bid level grows past the quantile: every bid bar moves against the new scale,
    // the asks and the empty rows do not.
    std::vector<int> bids = bidSizesOneToTwenty();
    bids[19] = 400;
    bids[18] = 300;
    setNow(kDomNowMs + 50);
    window->ingestDepthBook(symbol, makeBook(levels(5000.0, -0.25, bids), asks, 2));
    frame(*window);
    ASSERT_NE(window->parts().rowScales.frame().bidScale, bidScale);
    EXPECT_EQ(window->parts().rowLayer.paintCount, paints + 1);
    std::vector<int> bidRows;
    for (int k = 0; k < 20; ++k)
        bidRows.push_back(window->parts().grid.rowForPrice(5000.0 - 0.25 * k));
    std::sort(bidRows.begin(), bidRows.end());
    EXPECT_EQ(window->parts().rowLayer.paintedRows, bidRows);
    const QImage changedRows = window->parts().rowLayer.image.copy();

    EXPECT_TRUE(wholeLayerRepaint(*window) == changedRows);
}

TEST_F(DomRowLayerTest, APrintRepaintsTheRowsItTouchesAndMatchesAWholeRepaint)
{
    auto window = ladder();
    const QString symbol = window->symbol();
    window->ingestDepthBook(symbol, evenBook(1));
    frame(*window);

    setNow(kDomNowMs + 60);
    window->ingestTradeAtTime(symbol, 5000.0, 12, true, -1);
    frame(*window);
    const std::vector<int>& painted = window->parts().rowLayer.paintedRows;
    EXPECT_TRUE(std::find(painted.begin(), painted.end(), window->parts().grid.rowForPrice(5000.0)) != painted.end());
    EXPECT_LE(painted.size(), 3u) << "the print's row and the rows that compare with it";
    const QImage changedRows = window->parts().rowLayer.image.copy();

    EXPECT_TRUE(wholeLayerRepaint(*window) == changedRows);
}

// Two ladders fed the same books and prints: one keeps its layer and repaints changed rows,
// the other repaints every row each frame. They must show the same rows all along.
TEST_F(DomRowLayerTest, ChangedRowRepaintsKeepTheLayerEqualToWholeRepaints)
{
    std::vector<std::unique_ptr<DomV2Window>> ladders;
    ladders.push_back(ladder());
    ladders.push_back(ladder());
    for (auto& window : ladders) {
        window->setReconTapeEnabled(true);
        window->setCumDepthEnabled(true);
    }
    const QString symbol = ladders[0]->symbol();
    uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(range));
    };
    int64_t now = kDomNowMs;
    size_t paintedRows = 0;
    size_t allRows = 0;
    std::vector<int> bids(20, 10);
    std::vector<int> asks(20, 10);
    for (int step = 0; step < 40; ++step) {
        // A few levels change a frame, and now and then the book moves a tick.
        for (int change = 0; change < 3; ++change) {
            std::vector<int>& side = next(2) == 0 ? bids : asks;
            side[size_t(next(20))] = 1 + next(60);
        }
        const double shift = next(8) == 0 ? 0.25 * (next(3) - 1) : 0;
        const auto book = makeBook(levels(5000.0 + shift, -0.25, bids), levels(5000.25 + shift, 0.25, asks), step + 1);
        const int prints = next(4);
        std::vector<std::tuple<double, double, bool>> trades;
        for (int t = 0; t < prints; ++t)
            trades.emplace_back(5000.0 + 0.25 * (next(9) - 4), 1 + next(30), next(2) == 0);
        now += 50 + next(60);
        setNow(now);
        for (auto& window : ladders) {
            window->ingestDepthBook(symbol, book);
            for (const auto& [price, size, buy] : trades)
                window->ingestTradeAtTime(symbol, price, size, buy, -1);
        }
        forceWholeLayerRepaint(*ladders[1]);
        frame(*ladders[0]);
        frame(*ladders[1]);
        ASSERT_EQ(ladders[1]->parts().rowLayer.paintedRows.size(), size_t(ladders[1]->parts().grid.visibleRows()))
            << "step " << step;
        ASSERT_TRUE(ladders[0]->parts().rowLayer.image == ladders[1]->parts().rowLayer.image) << "step " << step;
        paintedRows += ladders[0]->parts().rowLayer.paintedRows.size();
        allRows += size_t(ladders[0]->parts().grid.visibleRows());
    }
    EXPECT_LT(paintedRows, allRows) << "rows that held still were not repainted";
}

TEST_F(DomRowLayerTest, ASwitchOfPaletteRepaintsEveryRow)
{
    auto window = ladder();
    window->ingestDepthBook(window->symbol(), evenBook(1));
    frame(*window);
    const QImage dark = window->parts().rowLayer.image.copy();

    setDomLightPalette(true);
    frame(*window);
    const size_t painted = window->parts().rowLayer.paintedRows.size();
    const QImage light = window->parts().rowLayer.image.copy();
    setDomLightPalette(false);

    EXPECT_EQ(painted, size_t(window->parts().grid.visibleRows()));
    EXPECT_FALSE(light == dark);
}

// Where the rows' band is not opaque the frame below must show through it.
TEST_F(DomRowLayerTest, RowsWithoutAnOpaqueBandAreBlendedOverTheFrame)
{
    struct Case {
        const char* name;
        int height;
        uint32_t rowBg;
    };
    const Case cases[] = {
        {"opaque band", kFrameHeight, DomPalette::rowBg},
        {"translucent row background", kFrameHeight, 0x80306090u},
        {"rows too short for a band", 160, DomPalette::rowBg},
    };
    const uint32_t savedRowBg = DomPalette::rowBg;
    for (const Case& c : cases) {
        auto window = makeWindow();
        testing_support::sizeLadderSurface(*window, kFrameWidth, c.height);
        DomPalette::rowBg = c.rowBg;
        window->ingestDepthBook(window->symbol(), evenBook(1));
        const QImage image = testing_support::renderLadder(*window, kFrameWidth, c.height);
        const DomFrameLayout& l = window->parts().frame;
        // The level-tag column of the top row holds nothing but the row's band.
        const QPoint at(int(l.levelTags.x + l.levelTags.w / 2), int(l.rowsTop + l.rowH / 2 - 0.5f));
        QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor::fromRgba(DomPalette::frameBg));
        if (l.rowH >= 3) {
            QPainter painter(&expected);
            painter.fillRect(QRect(0, 0, 1, 1), QColor::fromRgba(c.rowBg));
        }
        EXPECT_EQ(image.pixel(at), expected.pixel(0, 0)) << c.name;
    }
    DomPalette::rowBg = savedRowBg;
}

// The frame leaves the background out where it draws opaque pixels anyway: what the
// surface held before must not show anywhere, with or without an opaque band, scrolled or
// not, through whole and changed-row layer paints.
TEST_F(DomRowLayerTest, NoPixelOfTheSurfaceBeneathShowsThroughAFrame)
{
    const uint32_t savedRowBg = DomPalette::rowBg;
    for (const uint32_t rowBg : {savedRowBg, 0x80306090u}) {
        DomPalette::rowBg = rowBg;
        std::vector<std::unique_ptr<DomV2Window>> ladders;
        ladders.push_back(ladder());
        ladders.push_back(ladder());
        for (auto& window : ladders)
            window->setReconTapeEnabled(true);
        const QString symbol = ladders[0]->symbol();
        QImage noisy(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
        uint32_t seed = 777;
        for (int step = 0; step < 8; ++step) {
            setNow(kDomNowMs + 70 * step);
            for (auto& window : ladders) {
                window->ingestDepthBook(symbol, evenBook(step + 1));
                window->ingestTradeAtTime(symbol, 5000.0 + 0.25 * (step % 3), 5 + step, step % 2 == 0, -1);
                window->domshotApplyScroll(step >= 5 ? step - 4 : 0);
            }
            for (int y = 0; y < noisy.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(noisy.scanLine(y));
                for (int x = 0; x < noisy.width(); ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    line[x] = seed | 0xff000000u;
                }
            }
            {
                QPainter painter(&noisy);
                ladders[0]->renderScene(painter);
            }
            const QImage plain = frame(*ladders[1]);
            ASSERT_TRUE(noisy == plain) << "row background " << std::hex << rowBg << std::dec << ", step " << step;
        }
    }
    DomPalette::rowBg = savedRowBg;
}

// ---- repainting the volume columns alone ----

// The picture of the layer after a whole repaint, on a surface of the given size.
QImage wholeLayerRepaintAt(DomV2Window& window, int width, int height)
{
    forceWholeLayerRepaint(window);
    testing_support::renderLadder(window, width, height);
    EXPECT_EQ(window.parts().rowLayer.paintedRows.size(), size_t(window.parts().grid.visibleRows()))
        << "a whole repaint";
    return window.parts().rowLayer.image.copy();
}

struct VolumeLadderCase {
    const char* name;
    const char* symbol;
    int width;
    int height;
    bool footprint; // puts the columns on fractional x
    bool reconTape; // its clusters move with every print
    DomV2Window::ReconTapeStyle recon;
    double sizeFactor;
    bool volumeAlone; // the traded rows away from a print repaint their volume columns alone
};

const VolumeLadderCase kVolumeLadderCases[] = {
    {"wide frame", "ES", 1200, 900, false, false, DomV2Window::PhosphorEtch, 1, true},
    {"desk column with footprint", "ES", 620, 1294, true, false, DomV2Window::PhosphorEtch, 1, true},
    {"narrow with comet tape", "ES", 620, 900, true, true, DomV2Window::CometStreaks, 1, false},
    {"narrow with large sizes", "ES", 620, 900, true, false, DomV2Window::PhosphorEtch, 400, false},
    // Its whole-point level tags share a row, and the second label reaches into the row above.
    {"narrow crypto with fractional sizes", "BTC-USD", 620, 900, true, false, DomV2Window::PhosphorEtch, 0.37, false},
};

std::unique_ptr<DomV2Window> volumeLadder(std::unique_ptr<DomV2Window> window, const VolumeLadderCase& c)
{
    window->setSymbol(QString::fromLatin1(c.symbol));
    testing_support::sizeLadderSurface(*window, c.width, c.height);
    window->setFootprintEnabled(c.footprint);
    window->setReconTapeEnabled(c.reconTape);
    window->setReconTapeStyle(c.recon);
    return window;
}

// A print at the busiest price moves the volume scales every traded row is drawn against;
// of the rows it did not print on, only the volume columns repaint.
TEST_F(DomRowLayerTest, AMovedVolumeScaleRepaintsTheVolumeColumnsAloneAndMatchesAWholeRepaint)
{
    for (const VolumeLadderCase& c : kVolumeLadderCases) {
        auto window = volumeLadder(makeWindow(), c);
        const QString symbol = window->symbol();
        // Prints of a while ago: their flow and recent-prints cells are gone, their volume
        // stays. The touch stays where the last of them was, so no row's fade moves.
        setNow(kDomNowMs - 40'000);
        window->ingestDepthBook(symbol, evenBook(1));
        for (int k : {-6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6, 0})
            window->ingestTradeAtTime(symbol, 5000.0 + 0.25 * k, (8 + std::abs(k)) * c.sizeFactor, k % 2 == 0, -1);
        setNow(kDomNowMs);
        testing_support::renderLadder(*window, c.width, c.height);

        setNow(kDomNowMs + 100);
        window->ingestTradeAtTime(symbol, 5000.0, 60 * c.sizeFactor, true, -1);
        testing_support::renderLadder(*window, c.width, c.height);
        const std::vector<int> volumeOnly = window->parts().rowLayer.volumeOnlyRows;
        const QImage changedRows = window->parts().rowLayer.image.copy();
        if (c.volumeAlone) {
            EXPECT_GE(volumeOnly.size(), 8u) << c.name << ": the traded rows away from the print";
        }
        EXPECT_TRUE(wholeLayerRepaintAt(*window, c.width, c.height) == changedRows) << c.name;
    }
}

// The busiest price trades both ways alike: the largest volume moves a little and the
// delta scale not at all. Every other traded row shows the same tint and delta bar against
// the moved scale, so only the rows that read the busiest price repaint.
TEST_F(DomRowLayerTest, AVolumeScaleMoveThatLeavesARowsPixelsKeepsTheRow)
{
    for (const VolumeLadderCase& c : kVolumeLadderCases) {
        if (!c.volumeAlone)
            continue;
        auto window = volumeLadder(makeWindow(), c);
        const QString symbol = window->symbol();
        setNow(kDomNowMs - 40'000);
        window->ingestDepthBook(symbol, evenBook(1));
        for (int k : {-6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6, 0}) {
            const double size = k == 0 ? 400 : 8 + std::abs(k);
            window->ingestTradeAtTime(symbol, 5000.0 + 0.25 * k, size * c.sizeFactor, k % 2 == 0, -1);
        }
        setNow(kDomNowMs);
        testing_support::renderLadder(*window, c.width, c.height);
        const double volMax = window->parts().rowScales.frame().volMax;
        const double deltaScale = window->parts().rowScales.frame().deltaScale;

        setNow(kDomNowMs + 100);
        window->ingestTradeAtTime(symbol, 5000.0, 1 * c.sizeFactor, true, -1);
        window->ingestTradeAtTime(symbol, 5000.0, 1 * c.sizeFactor, false, -1);
        testing_support::renderLadder(*window, c.width, c.height);
        ASSERT_GT(window->parts().rowScales.frame().volMax, volMax) << c.name;
        ASSERT_EQ(window->parts().rowScales.frame().deltaScale, deltaScale) << c.name;
        std::vector<int> readers;
        for (const double price : {5000.25, 5000.0, 4999.75})
            readers.push_back(window->parts().grid.rowForPrice(price));
        for (const int row : window->parts().rowLayer.paintedRows) {
            EXPECT_TRUE(std::find(readers.begin(), readers.end(), row) != readers.end())
                << c.name << ": row " << row << " repainted";
        }
        const QImage changedRows = window->parts().rowLayer.image.copy();
        EXPECT_TRUE(wholeLayerRepaintAt(*window, c.width, c.height) == changedRows) << c.name;
    }
}

// Prints of a while ago whose trade flow or recent-prints cells move, and nothing else of
// their rows: those rows repaint their volume columns, with those cells, alone.
TEST_F(DomRowLayerTest, ActivityCellsMovingAloneRepaintTheVolumeColumnsAlone)
{
    struct Activity {
        const char* name;
        int64_t printedAgoMs; // before the first frame; the second comes 400 ms later
        bool recentAtFirst;   // in the recent-prints cells at the first frame
    };
    const Activity activities[] = {
        {"recent prints leave the five seconds", 4'800, true},
        {"the trade flow fades a step at ten seconds", 9'900, false},
    };
    for (const Activity& a : activities) {
        for (const VolumeLadderCase& c : kVolumeLadderCases) {
            if (!c.volumeAlone)
                continue;
            auto window = volumeLadder(makeWindow(), c);
            const QString symbol = window->symbol();
            setNow(kDomNowMs - a.printedAgoMs);
            window->ingestDepthBook(symbol, evenBook(1));
            const int ks[] = {-3, -2, -1, 1, 2, 3, 0};
            for (int k : ks)
                window->ingestTradeAtTime(symbol, 5000.0 + 0.25 * k, (8 + std::abs(k)) * c.sizeFactor, k % 2 == 0, -1);
            setNow(kDomNowMs);
            testing_support::renderLadder(*window, c.width, c.height);
            ASSERT_EQ(window->parts().rowScales.prints5s().size(), a.recentAtFirst ? std::size(ks) : 0u)
                << a.name << ", " << c.name;
            // The last print's row outlines the size it hit, which reaches past the volume columns.
            std::vector<int> printed;
            std::vector<int> volumeAlone;
            for (int k : ks) {
                printed.push_back(window->parts().grid.rowForPrice(5000.0 + 0.25 * k));
                if (k != 0)
                    volumeAlone.push_back(printed.back());
            }
            std::sort(printed.begin(), printed.end());
            std::sort(volumeAlone.begin(), volumeAlone.end());

            setNow(kDomNowMs + 400);
            testing_support::renderLadder(*window, c.width, c.height);
            ASSERT_TRUE(window->parts().rowScales.prints5s().empty()) << a.name << ", " << c.name;
            EXPECT_EQ(window->parts().rowLayer.paintedRows, printed) << a.name << ", " << c.name;
            EXPECT_EQ(window->parts().rowLayer.volumeOnlyRows, volumeAlone) << a.name << ", " << c.name;
            const QImage changedRows = window->parts().rowLayer.image.copy();
            EXPECT_TRUE(wholeLayerRepaintAt(*window, c.width, c.height) == changedRows) << a.name << ", " << c.name;
        }
    }
}

// Two ladders fed the same books and prints over several seconds: one repaints changed
// rows and volume columns, the other every row each frame. They must show the same rows.
TEST_F(DomRowLayerTest, VolumeColumnRepaintsKeepTheLayerEqualToWholeRepaints)
{
    for (const VolumeLadderCase& c : kVolumeLadderCases) {
        auto cached = volumeLadder(makeWindow(), c);
        auto whole = volumeLadder(makeWindow(), c);
        const QString symbol = cached->symbol();
        uint32_t seed = 777;
        const auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % uint32_t(range));
        };
        int64_t now = kDomNowMs;
        size_t volumeOnlyRows = 0;
        std::vector<int> bids(20, 10);
        std::vector<int> asks(20, 10);
        for (int step = 0; step < 30; ++step) {
            std::vector<int>& side = next(2) == 0 ? bids : asks;
            side[size_t(next(20))] = 1 + next(60);
            const auto book = makeBook(levels(5000.0, -0.25, bids), levels(5000.25, 0.25, asks), step + 1);
            std::vector<std::tuple<double, double, bool>> trades;
            for (int t = 0; t < 1 + next(5); ++t)
                trades.emplace_back(5000.0 + 0.25 * (next(17) - 8), (1 + next(40)) * c.sizeFactor, next(2) == 0);
            now += 250 + next(200);
            setNow(now);
            for (DomV2Window* window : {cached.get(), whole.get()}) {
                window->ingestDepthBook(symbol, book);
                for (const auto& [price, size, buy] : trades)
                    window->ingestTradeAtTime(symbol, price, size, buy, -1);
            }
            forceWholeLayerRepaint(*whole);
            testing_support::renderLadder(*cached, c.width, c.height);
            testing_support::renderLadder(*whole, c.width, c.height);
            ASSERT_TRUE(cached->parts().rowLayer.image == whole->parts().rowLayer.image) << c.name << " step " << step;
            volumeOnlyRows += cached->parts().rowLayer.volumeOnlyRows.size();
        }
        if (c.volumeAlone) {
            EXPECT_GT(volumeOnlyRows, 0u) << c.name << ": some rows had only their volume columns repainted";
        }
    }
}

// ---- fonts warmed before the first frame ----

// Turns the event loop until the ladder has no warm-up step left; the number of turns it took.
int finishTextWarmup(DomV2Window& window)
{
    int turns = 0;
    while (window.parts().warmup.pending() && turns < 1000) {
        QCoreApplication::processEvents();
        ++turns;
    }
    return turns;
}

// A surface of a new row height has its fonts laid out and drawn off the paint, in events
// of their own after the resize; a resize that keeps the row height does not do it again.
TEST_F(DomRowLayerTest, RowFontsAreWarmedOffThePaintOncePerRowHeight)
{
    auto window = makeWindow();
    window->ingestDepthBook(window->symbol(), evenBook(1));
    testing_support::sizeLadderSurface(*window, 620, 1294);
    EXPECT_TRUE(window->parts().warmup.pending());
    EXPECT_EQ(window->parts().warmup.warmedRowH(), 0.0f) << "nothing is warmed inside the resize";
    EXPECT_GT(finishTextWarmup(*window), 2) << "one font an event";
    testing_support::renderLadder(*window, 620, 1294);
    const float tall = window->parts().grid.rowHeight();
    EXPECT_EQ(window->parts().warmup.warmedRowH(), tall);

    testing_support::sizeLadderSurface(*window, 700, 1294);
    EXPECT_FALSE(window->parts().warmup.pending()) << "the same row height";

    testing_support::sizeLadderSurface(*window, 620, 300);
    ASSERT_TRUE(window->parts().warmup.pending());
    finishTextWarmup(*window);
    testing_support::renderLadder(*window, 620, 300);
    ASSERT_NE(window->parts().grid.rowHeight(), tall);
    EXPECT_EQ(window->parts().warmup.warmedRowH(), window->parts().grid.rowHeight());
}

// Once warmed, the first frame with a book measures no character the header strip or the
// rows write: measuring one lays it out and loads its glyph, which the frame cannot afford.
TEST_F(DomRowLayerTest, FirstFrameAfterTheWarmupMeasuresNoCharacter)
{
    clearSkTextCaches();
    auto window = makeWindow();
    window->ingestDepthBook(window->symbol(), evenBook(1));
    testing_support::sizeLadderSurface(*window, 620, 1294);
    finishTextWarmup(*window);
    ASSERT_FALSE(window->parts().warmup.pending());
    const std::uint64_t measured = skTextCacheStats().characterMeasures;
    testing_support::renderLadder(*window, 620, 1294);
    EXPECT_EQ(skTextCacheStats().characterMeasures, measured);
}

// ---- pixels written straight into the frame ----

// One frame drawn through a painter clipped to the whole image: every part of the frame then
// paints through the raster engine, none writes the image's pixels itself.
QImage frameThroughThePainter(DomV2Window& window, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(1, 2, 3));
    QPainter painter(&image);
    painter.setClipRect(image.rect());
    window.renderScene(painter);
    painter.end();
    return image;
}

// The grid and whatever else the frame writes into its image itself gives the pixels the
// raster engine gives: on whole and fractional columns, with the spread shown and a print.
TEST_F(DomRowLayerTest, AFrameWrittenStraightIntoItsImageMatchesOnePaintedThroughThePainter)
{
    for (const VolumeLadderCase& c : kVolumeLadderCases) {
        auto window = volumeLadder(makeWindow(), c);
        const QString symbol = window->symbol();
        window->ingestDepthBook(symbol, evenBook(1));
        for (int step = 0; step < 3; ++step) {
            setNow(kDomNowMs + 40 * step);
            window->ingestTradeAtTime(symbol, 5000.0 + 0.25 * step, 3 + step, step % 2 == 0, -1);
            if (step == 2)
                window->ingestDepthBook(symbol, evenBook(2, 4));
            const QImage direct = testing_support::renderLadder(*window, c.width, c.height);
            const QImage painted = frameThroughThePainter(*window, c.width, c.height);
            ASSERT_TRUE(direct == painted) << c.name << ", step " << step;
        }
    }
}

// The smallest rectangle holding every pixel of the layer outside the band that is not zero.
QRect inkBesideTheBand(const QImage& layer, const QRect& band)
{
    QRect ink;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (!band.contains(x, y) && layer.pixel(x, y) != 0)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The blit blends only the layer pixels it knows to be inked; a print inks cells far from
// any ink of its row's band on a repaint of its rows alone, and the frame shows them as a
// ladder that drew its layer whole.
TEST_F(DomRowLayerTest, InkThatAChangedRowRepaintAddsBesideTheBandReachesTheFrame)
{
    struct Case {
        const char* name;
        int height;
        uint32_t rowBg;
    };
    const Case cases[] = {
        {"rows too short for a band", 160, DomPalette::rowBg},
        {"translucent row background", kFrameHeight, 0x80306090u},
        {"opaque band", kFrameHeight, DomPalette::rowBg},
    };
    const uint32_t savedRowBg = DomPalette::rowBg;
    for (const Case& c : cases) {
        DomPalette::rowBg = c.rowBg;
        auto shown = makeWindow();
        auto whole = makeWindow();
        for (auto* window : {shown.get(), whole.get()}) {
            testing_support::sizeLadderSurface(*window, kFrameWidth, c.height);
            window->ingestDepthBook(window->symbol(), evenBook(1));
        }
        testing_support::renderLadder(*shown, kFrameWidth, c.height);
        for (auto* window : {shown.get(), whole.get()})
            window->ingestTradeAtTime(window->symbol(), 5000.25, 7, true, -1);
        const QImage frame = testing_support::renderLadder(*shown, kFrameWidth, c.height);
        ASSERT_GT(shown->parts().rowLayer.paintedRows.size(), size_t(0)) << c.name;
        ASSERT_LT(shown->parts().rowLayer.paintedRows.size(), size_t(shown->parts().grid.visibleRows()))
            << c.name << ": rows alone";
        const QRect ink = inkBesideTheBand(shown->parts().rowLayer.image, shown->parts().rowLayer.opaqueBand);
        EXPECT_TRUE(shown->parts().rowLayer.inkBesideBand().contains(ink) || ink.isEmpty()) << c.name;
        EXPECT_TRUE(frame == testing_support::renderLadder(*whole, kFrameWidth, c.height)) << c.name;
    }
    DomPalette::rowBg = savedRowBg;
}

} // namespace
} // namespace veltrane
