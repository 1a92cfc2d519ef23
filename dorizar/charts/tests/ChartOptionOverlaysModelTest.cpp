/*
 * Checks the option overlays by painting them into a transparent image and looking at which pixel
 * rows received ink, so no reference picture is needed. OptionBox supplies a chain without
 * contents, a theme and a fixed plot. Its payoff paints one structure and inkedRows turns the
 * image into row numbers, which must lie around the title baseline or be absent.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartOptionOverlays.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// The rows of the image that hold ink.
std::vector<int> inkedRows(const QImage& image)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                rows.push_back(y);
                // One hit settles a row, so rows come out once each, top to bottom, and front()
                // and back() are the edges of the ink.
                break;
            }
        }
    }
    return rows;
}

struct OptionBox {
    ChartOptionsChain chain;
    ChartTheme theme;
    // The result points at this box's chain and theme, so the box must outlive it.
    ChartOptionInputs inputs(double reference, bool underLegend)
    {
        ChartOptionInputs in;
        in.chain = &chain;
        in.referencePrice = reference;
        in.underGreeksLegend = underLegend;
        in.plot = {8, 40, 400, 300};
        in.nowMs = 1'700'000'000'000;
        in.theme = &theme;
        return in;
    }
    QImage payoff(ChartOptionOverlays& overlays, const ChartOptionInputs& in, int structure)
    {
        QImage image(420, 360, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, which would count as ink without this fill.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ChartViewport viewport;
        viewport.top = 40;
        viewport.height = 300;
        viewport.priceTop = 110;
        viewport.priceRange = 20;
        overlays.drawPayoff(painter, viewport, in, structure);
        return image;
    }
};

TEST(ChartOptionOverlaysModelTest, TheTitleSitsUnderAGreeksLegendWhenOneIsShown)
{
    testing_support::chartTestApp();
    OptionBox box;
    // 14 px below the plot's top at 40, and 14 more under a legend.
    EXPECT_FLOAT_EQ(ChartOptionOverlays::titleBaseline(box.inputs(100, false)), 54);
    EXPECT_FLOAT_EQ(ChartOptionOverlays::titleBaseline(box.inputs(100, true)), 68);
}

TEST(ChartOptionOverlaysModelTest, WithoutAChainOnlyTheStatusLineIsDrawnOnTheTitleBaseline)
{
    testing_support::chartTestApp();
    struct Case {
        const char* name;
        QString status;
        double reference;
        bool underLegend;
    };
    const std::vector<Case> cases = {
        {"no chain yet", QString(), 100, false},
        {"the feed's status", QStringLiteral("chain unavailable"), 100, false},
        {"under a greeks legend", QString(), 100, true},
    };
    for (const Case& k : cases) {
        OptionBox box;
        box.chain.status = k.status;
        ChartOptionOverlays overlays;
        const ChartOptionInputs in = box.inputs(k.reference, k.underLegend);
        const std::vector<int> rows = inkedRows(box.payoff(overlays, in, 1));
        ASSERT_FALSE(rows.empty()) << k.name;
        const float baseline = ChartOptionOverlays::titleBaseline(in);
        // For a baseline of 54 the ink must lie in rows 42 to 57, the 3 rows below leaving room
        // for descenders.
        EXPECT_LE(rows.back(), int(baseline) + 3) << k.name << ": one line ending at the baseline";
        EXPECT_GE(rows.front(), int(baseline) - 12) << k.name;
    }
}

TEST(ChartOptionOverlaysModelTest, AStructureOutsideTheListOrAnEmptyPlotDrawsNothing)
{
    testing_support::chartTestApp();
    OptionBox box;
    ChartOptionOverlays overlays;
    EXPECT_TRUE(inkedRows(box.payoff(overlays, box.inputs(100, false), 0)).empty());
    EXPECT_TRUE(inkedRows(box.payoff(overlays, box.inputs(100, false), 8)).empty());
    ChartOptionInputs flat = box.inputs(100, false);
    // Structure 1 draws a status line at the normal height, so a blank image here is due to the
    // zero height.
    flat.plot.height = 0;
    EXPECT_TRUE(inkedRows(box.payoff(overlays, flat, 1)).empty());
}

} // namespace
} // namespace veltrane
