// Built-in studies on a real chart: added the way the Add Study menu adds them, computed
// on the build pool, installed by token, placed over the price or in panes, and painted.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/WorkspaceBuildService.h"
#include "studies/ChartStudyList.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// The fixture's 50 bars close from 5000 up by 0.25, each 0.5 above and 0.75 below its
// close, with volume 100 + index.
constexpr double kBuiltinSma20 = 5000 + 0.25 * 39.5;
// Each bar's typical price is its close plus (0.5 - 0.75) / 3, so 1/12 below the close. Weighting
// index i by its volume 100 + i gives 100 * 1225 + 40425 = 162925 over a total volume of 5000 +
// 1225 = 6225, which makes about 5006.46.
constexpr double kBuiltinVwap = 5000 + 0.25 * 162925.0 / 6225 - 1.0 / 12;

class ChartBuiltinStudiesTest : public ChartOwnerFixture {
protected:
    // Null when the study is not in the list or has produced fewer subgraphs than asked for, as
    // before its first result. The pointer leads into the entry's own output, so fetch it again
    // after each install instead of keeping it.
    static const studies::Subgraph* lineOf(ChartCanvasV3& c, quint64 id, size_t index = 0)
    {
        const ChartStudyList::Entry* entry = c.studyList()->entry(id);
        if (entry == nullptr || entry->output.subgraphs.size() <= index)
            return nullptr;
        return &entry->output.subgraphs[index];
    }

    // Red must be more than twice blue, which shuts out white and grey: (255, 165, 0) passes,
    // (200, 200, 200) does not.
    static bool orangeish(QColor c) { return c.red() > 60 && c.red() > 2 * c.blue() && c.red() > c.green(); }
    static bool blueish(QColor c) { return c.blue() > 60 && c.blue() > c.red() + 40; }

    // Pixels in rows [top, bottom) that `after` changed from `before` into a colour `kind` accepts.
    template <typename Kind>
    static int newPixels(const QImage& before, const QImage& after, float top, float bottom, Kind kind)
    {
        // Layout rows are logical and image rows are physical: at a ratio of 2, logical row 100 is
        // image row 200.
        const qreal dpr = after.devicePixelRatio();
        int count = 0;
        for (int y = std::max(0, int(top * dpr)); y < int(bottom * dpr) && y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                // A null `before` counts every pixel as changed, and the short circuit keeps
                // pixel() from being called on it. Otherwise both images must have the same size.
                const bool changed = before.isNull() || before.pixel(x, y) != after.pixel(x, y);
                count += changed && kind(after.pixelColor(x, y)) ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(ChartBuiltinStudiesTest, SmaRsiAndVwapAreComputedOffThreadAndInstalled)
{
    ChartCanvasV3& c = makeChart();
    c.setTimeframe(QStringLiteral("1m"));
    loadBars(BarSeries{});
    c.prepareFrame();
    WorkspaceBuildService pool(false);
    // Set after the bars are in, so the pool receives the study builds and not the load of the
    // bars.
    c.steer().workspaceBuild.setServiceForTests(&pool);

    const uint64_t syncBefore = c.parts().studyBuild.syncComputeCount();
    const quint64 sma = c.addStudy(QStringLiteral("sma"));
    const quint64 rsi = c.addStudy(QStringLiteral("rsi"));
    const quint64 vwap = c.addStudy(QStringLiteral("vwap"));
    ASSERT_TRUE(sma && rsi && vwap);
    EXPECT_NE(c.parts().studyBuild.token(), 0u);
    // The order matters: the jobs must finish before settle() can deliver their results, and the
    // frame prepared afterwards lays out the RSI's pane.
    pool.waitForJobs();
    settle();
    c.prepareFrame();
    EXPECT_EQ(c.parts().studyBuild.syncComputeCount(), syncBefore) << "nothing was computed on the GUI thread";

    const studies::Subgraph* smaLine = lineOf(c, sma);
    ASSERT_NE(smaLine, nullptr);
    EXPECT_EQ(smaLine->name, "SMA");
    ASSERT_EQ(smaLine->values.size(), 50u);
    // Twenty closes are first available at index 19, so index 18 is the last one without a value.
    EXPECT_TRUE(std::isnan(smaLine->values[18]));
    EXPECT_DOUBLE_EQ(smaLine->values.back(), kBuiltinSma20);
    const studies::Subgraph* rsiLine = lineOf(c, rsi);
    ASSERT_NE(rsiLine, nullptr);
    EXPECT_EQ(rsiLine->values.back(), 100) << "closes that only rise";
    const studies::Subgraph* vwapLine = lineOf(c, vwap);
    ASSERT_NE(vwapLine, nullptr);
    // A tolerance, because the expected value is worked out in closed form and rounds differently
    // from a running sum over the bars.
    EXPECT_NEAR(vwapLine->values.back(), kBuiltinVwap, 1e-9);

    EXPECT_EQ(c.studyList()->entry(sma)->legend, "SMA(20)");
    EXPECT_EQ(c.studyList()->entry(rsi)->legend, "RSI(14)");
    // The SMA and the VWAP share the price area; the RSI is left as the one study with a pane.
    EXPECT_EQ(c.studyList()->overlayEntries().size(), 2u);
    ASSERT_EQ(c.parts().frameLayout.studyPanes.rects.size(), 1);
    EXPECT_EQ(c.parts().frameLayout.studyPanes.rects.first().studyId, rsi);

    // Configure Study... writes one input; the pool computes the new period.
    c.setStudyInput(sma, "period", {.kind = studies::InputKind::Int, .i = 2});
    pool.waitForJobs();
    settle();
    // The last two closes have indices 48 and 49, mean 48.5, so the line ends at 5012.125.
    EXPECT_DOUBLE_EQ(lineOf(c, sma)->values.back(), 5000 + 0.25 * 48.5);
    EXPECT_EQ(c.studyList()->entry(sma)->legend, "SMA(2)");
    // The chart comes from the fixture while the pool is local to this body, so the chart lets go
    // of it before it is destroyed.
    c.steer().workspaceBuild.setServiceForTests(nullptr);
}

TEST_F(ChartBuiltinStudiesTest, TheStudiesAreDrawnOverThePriceAndInTheirPane)
{
    // The studies are added one at a time, and each frame is compared with the one just before it,
    // so the new pixels belong to the latest study. That is how the SMA can be told from the RSI
    // although both pass as orange.
    ChartCanvasV3& c = makeShownRasterChart();
    c.setTimeframe(QStringLiteral("1m"));
    loadBars(BarSeries{});
    c.addStudy(QStringLiteral("rsi"));
    settleFrames(c);
    ASSERT_EQ(c.parts().frameLayout.studyPanes.rects.size(), 1);
    // Kept by value and used again for the last frame: the two studies added later are overlays
    // and add no pane.
    const StudyPaneRect pane = c.parts().frameLayout.studyPanes.rects.first();
    const float plotTop = c.parts().plotGeometry.top;
    const float priceBottom = plotTop + c.parts().plotGeometry.height;
    const QImage withRsi = c.parts().rasterSurface.image.copy();
    // Closes that only rise hold the RSI at 100: its line runs along the pane's top.
    EXPECT_GT(newPixels(QImage(), withRsi, pane.top, pane.top + pane.height, orangeish), 100) << "the RSI";

    c.addStudy(QStringLiteral("sma"));
    settleFrames(c);
    const QImage withSma = c.parts().rasterSurface.image.copy();
    EXPECT_GT(newPixels(withRsi, withSma, plotTop, priceBottom, orangeish), 100) << "the SMA over the candles";

    c.addStudy(QStringLiteral("vwap"));
    settleFrames(c);
    const QImage withVwap = c.parts().rasterSurface.image.copy();
    EXPECT_GT(newPixels(withSma, withVwap, plotTop, priceBottom, blueish), 100) << "the VWAP over the candles";
    EXPECT_EQ(newPixels(withSma, withVwap, pane.top, pane.top + pane.height, blueish), 0) << "none of it in the pane";
    // Saving is opt-in, and the relative name puts the picture in the working directory.
    if (qEnvironmentVariableIsSet("VELTRANE_TEST_SAVE_FRAMES"))
        withVwap.save(QStringLiteral("chart_builtin_studies.png"));
}

} // namespace
} // namespace veltrane
