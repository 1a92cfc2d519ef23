// The flow column painted on its own, on an image: its fill and frame over the rows, the
// gauges stepped once a paint, the basket's legs and when their easing ends.
#include "dom/DomBasketStrip.h"
#include "dom/DomBookMemory.h"
#include "dom/DomFlowColumn.h"
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Opaque black in the form QImage::pixel returns it, so a pixel that still equals it was never
// painted over.
constexpr QRgb kFlowColumnGround = 0xff000000u;

class DomFlowColumnTest : public ::testing::Test {
protected:
    DomFlowColumnTest()
    {
        testing_support::domTestApp();
        // The rows cover y 30 to 229 (20 rows of 10 px from 30), which leaves bare image above and
        // below where a test can see paint that strays.
        grid_.setVisibleRows(20);
        grid_.setRowGeometry(30, 10);
        grid_.setBaseTick(0.25);
        grid_.setAnchorPrice(5000);
        // A QImage starts with uninitialised pixels, so the ground has to be filled before any of
        // them is compared.
        image_.fill(kFlowColumnGround);
    }

    // Passing no basket selects the gauges view, which returns nullopt; with a basket the result
    // is the time its easing ends, or 0 at rest. The painter is destroyed on return, so callers
    // read image_ after painting has ended. image_ and gauges_ carry over from one call to the
    // next within a test.
    std::optional<int64_t> paint(const DomColumnSpan& column, DomBasketStrip* basket, int64_t nowMs)
    {
        QPainter painter(&image_);
        return DomFlowColumn::paint(painter, column, {grid_, 5000, 5000.25, book_, prints_}, basket, gauges_, nowMs);
    }

    DomRowGrid grid_;
    DomBookMemory book_;
    std::deque<DomPrintSize> prints_;
    DomFlowGauges gauges_;
    QImage image_{120, 260, QImage::Format_ARGB32_Premultiplied};
};

TEST_F(DomFlowColumnTest, GaugesAreSteppedOnceAPaintInsideTheFilledFramedColumn)
{
    prints_.push_back(DomPrintSize{300, true});
    EXPECT_EQ(paint({40, 30}, nullptr, 1000), std::nullopt) << "the gauges have no easing to report";
    EXPECT_DOUBLE_EQ(gauges_.printPeak(), 300) << "one step read the prints";
    // The column spans the rows: 30 px down, 20 rows of 10 px.
    EXPECT_EQ(image_.pixel(40, 120), QColor::fromRgba(DomPalette::border).rgb()) << "its frame";
    EXPECT_EQ(image_.pixel(55, 40), QColor::fromRgba(DomPalette::gaugeBg).rgb()) << "its fill";
    EXPECT_EQ(image_.pixel(20, 120), kFlowColumnGround) << "nothing left of it";
    EXPECT_EQ(image_.pixel(55, 240), kFlowColumnGround) << "nothing below the rows";
}

TEST_F(DomFlowColumnTest, NothingIsPaintedOrSteppedWithoutWidthOrRows)
{
    // A step taken by mistake would show: this print would lift the peak from its floor of 1 to
    // 300.
    prints_.push_back(DomPrintSize{300, true});
    EXPECT_EQ(paint({40, 0}, nullptr, 1000), std::nullopt);
    grid_.setVisibleRows(0);
    EXPECT_EQ(paint({40, 30}, nullptr, 1000), std::nullopt);
    EXPECT_DOUBLE_EQ(gauges_.printPeak(), 1) << "no step";
    EXPECT_EQ(image_.pixel(55, 40), kFlowColumnGround);
}

TEST_F(DomFlowColumnTest, TheBasketsLegsReportWhenTheirEasingEnds)
{
    Mag7Leg leg;
    leg.letter = QStringLiteral("A");
    leg.value = 1;
    DomBasketStrip basket;
    basket.setState({leg}, 1, {}, 0.25);
    EXPECT_EQ(paint({40, 30}, &basket, 1000), 0) << "new legs jump to their values: at rest";
    // Only a leg that already has a value eases. The move from 1 to -1, first painted at 1100,
    // ends kLegAnimateMs after that paint, not after the setState call.
    leg.value = -1;
    basket.setState({leg}, 1, {}, 0.25);
    EXPECT_EQ(paint({40, 30}, &basket, 1100), 1100 + DomFlowColumn::kLegAnimateMs) << "easing toward the new value";
    EXPECT_DOUBLE_EQ(gauges_.printPeak(), 1) << "the basket view steps no gauges";
}

} // namespace
} // namespace veltrane
