// The flow gauges on their own: each gauge's value from the rows, the liquidity flows and
// the prints, the print normaliser's decay and floor, and the bars drawn on a price line.
#include "dom/DomFlowGauges.h"
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using FlowGaugePrints = std::vector<std::pair<int, DomPrintSize>>; // a run of equal prints, oldest first

// Expands the runs in order, so the newest print ends up at the back of the deque.
std::deque<DomPrintSize> flowGaugePrints(const FlowGaugePrints& runs)
{
    std::deque<DomPrintSize> prints;
    for (const auto& [count, print] : runs)
        for (int i = 0; i < count; ++i)
            prints.push_back(print);
    return prints;
}

std::vector<DomRow> flowGaugeRows(std::vector<std::pair<uint32_t, uint32_t>> sizes)
{
    std::vector<DomRow> rows;
    for (const auto& [bid, ask] : sizes) {
        DomRow row;
        row.bidSize = bid;
        row.askSize = ask;
        rows.push_back(row);
    }
    return rows;
}

TEST(DomFlowGaugesStepTest, EachGaugeReadsItsSourceWithinMinusOneToOne)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> rows;
        DomFlowGauges::LiquidityFlows flows;
        FlowGaugePrints prints;
        DomFlowGauges::Values gauges;
        double peak;
    };
    // Gauge 0 is bids minus asks over their sum: (30 - 10) / 40 = 0.5. Gauges 1 to 3 are the first
    // three flows divided by the fourth, the scale, and cut to ±1, so 30 over 10 reads 1. Gauges 4
    // to 6 are the net prints of the newest 50, the newest 200 and all, divided by the peak, which
    // is the largest of those nets in size. In the last case they are -50, -200 and 0 over 200.
    // Without prints the peak stays at its floor of 1.
    const Case cases[] = {
        {"bids heavier", {{30, 0}, {0, 10}}, {}, {}, {0.5, 0, 0, 0, 0, 0, 0}, 1},
        {"an empty book", {{0, 0}}, {}, {}, {0, 0, 0, 0, 0, 0, 0}, 1},
        {"flows past their scale are cut, those not finite read nothing",
         {},
         {30, -30, kNaN, 10},
         {},
         {0, 1, -1, 0, 0, 0, 0},
         1},
        {"an infinite flow reads nothing", {}, {kInf, -kInf, 5, 10}, {}, {0, 0, 0, 0.5, 0, 0, 0}, 1},
        {"no scale, no flow", {}, {5, 5, 5, 0}, {}, {0, 0, 0, 0, 0, 0, 0}, 1},
        {"the newest fifty against all",
         {},
         {},
         {{10, {1, false}}, {50, {1, true}}},
         {0, 0, 0, 0, 1, 0.8, 0.8},
         50},
        {"the newest two hundred",
         {},
         {},
         {{100, {2, true}}, {200, {1, false}}},
         {0, 0, 0, 0, -0.25, -1, 0},
         200},
    };
    for (const Case& c : cases) {
        // Each case needs fresh gauges, because the print peak carries over from step to step and
        // would scale the next case's values.
        DomFlowGauges gauges;
        const DomFlowGauges::Values values = gauges.step(flowGaugeRows(c.rows), c.flows, flowGaugePrints(c.prints));
        for (int k = 0; k < DomFlowGauges::kCount; ++k)
            EXPECT_DOUBLE_EQ(values[size_t(k)], c.gauges[size_t(k)]) << c.name << ", gauge " << k;
        EXPECT_EQ(gauges.printPeak(), c.peak) << c.name;
    }
}

TEST(DomFlowGaugesStepTest, ThePrintNormaliserDecaysToItsFloorAndResets)
{
    DomFlowGauges gauges;
    const std::deque<DomPrintSize> bought = flowGaugePrints({{1, {500, true}}});
    gauges.step({}, {}, bought);
    EXPECT_EQ(gauges.printPeak(), 500);

    // Equal buys and sells net to zero in every window, so nothing holds the peak up and one step
    // shows the bare decay: 500 × 0.999 = 499.5.
    const std::deque<DomPrintSize> balanced = flowGaugePrints({{1, {500, true}}, {1, {500, false}}});
    gauges.step({}, {}, balanced);
    EXPECT_DOUBLE_EQ(gauges.printPeak(), 499.5);
    // 0.999 to the 7000th is below 1/500.
    for (int i = 0; i < 7000; ++i)
        gauges.step({}, {}, balanced);
    EXPECT_EQ(gauges.printPeak(), 1);

    // Lifts the peak off its floor again; without this step the reset would have nothing to undo.
    gauges.step({}, {}, bought);
    gauges.reset();
    EXPECT_EQ(gauges.printPeak(), 1);
}

// Pixels of gauge k's slot above and below the price line that are not the fill.
std::pair<int, int> flowGaugeBarRows(const QImage& image, const QRectF& area, int k, int lineY)
{
    // A 72 px area gives seven slots of (72 - 2) / 7 = 10 px, and the sample is taken in the
    // middle of a slot: x = 6 for gauge 0, 16 for gauge 1. Only that one pixel column is counted,
    // so the result is the bar's height in rows. The price line's own row is left out, as it
    // belongs to neither side.
    const double slot = std::max((area.width() - 2) / DomFlowGauges::kCount, 2.0);
    const int x = int(area.x() + 1 + (k + 0.5) * slot);
    std::pair<int, int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) == QColor(Qt::black).rgb() || y == lineY)
            continue;
        (y < lineY ? rows.first : rows.second) += 1;
    }
    return rows;
}

TEST(DomFlowGaugesStepTest, BarsRiseAndFallFromThePriceLineInTheColumn)
{
    testing_support::domTestApp();
    const QRectF area(0, 0, 72, 400);
    const DomFlowGauges::Values values{0.5, -1, 0, 0.005, 0.25, -0.25, 1};
    struct Case {
        const char* name;
        float lineY;
        bool drawn;
    };
    const Case cases[] = {
        {"the line in the column", 200, true},
        {"the line just past the bottom", 405, true},
        {"the line far past the bottom", 420, false},
        {"the line far above the top", -20, false},
    };
    for (const Case& c : cases) {
        QImage image(72, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the image is compared and its pixels are
            // read.
            QPainter painter(&image);
            DomFlowGauges::paint(painter, area, c.lineY, 10, values);
        }
        // QImage equality also compares size and format, so the blank copies both; otherwise the
        // images would differ even with nothing drawn.
        QImage blank(image.size(), image.format());
        blank.fill(Qt::black);
        EXPECT_EQ(image != blank, c.drawn) << c.name;
        // With the line outside the area the bars are partly cut off, so heights are checked only
        // for the line at 200, which leaves room for 100 px on both sides.
        if (c.lineY > area.bottom() || c.lineY < area.top())
            continue;
        // Ten rows of 10 px make the longest bar 100 px; one shorter than a pixel is not drawn.
        const int line = int(c.lineY);
        // Each height is the value times 100 px, above the line when positive and below when
        // negative: 0.5 gives 50 rows up and -1 gives 100 down. The 0.005 comes to half a pixel
        // and so leaves no bar.
        const std::pair<int, int> expected[] = {{50, 0}, {0, 100}, {0, 0}, {0, 0}, {25, 0}, {0, 25}, {100, 0}};
        for (int k = 0; k < DomFlowGauges::kCount; ++k)
            EXPECT_EQ(flowGaugeBarRows(image, area, k, line), expected[k]) << c.name << ", gauge " << k;
    }
}

} // namespace
} // namespace veltrane
