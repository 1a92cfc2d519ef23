// The payoff curve: when it draws at all, its padded value range and labels, and an
// offscreen render showing the areas, the spot and the breakeven where they belong.
#include "panels/options/PnlCurveWidget.h"

#include "ui/UiPalette.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Widgets need a QApplication before any test of this program creates a core one.
class PnlCurveAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        static int argc = 1;
        static char name[] = "dorizar_panels_options_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};
[[maybe_unused]] ::testing::Environment* const kPnlCurveEnv =
    ::testing::AddGlobalTestEnvironment(new PnlCurveAppEnvironment);

// A bull call spread 5825/5835 costing 5: −5 below, +5 above, crossing at 5830.
void bullSpread(QList<double>& prices, QList<double>& values)
{
    for (int i = 0; i <= 20; ++i) {
        const double p = 5810.0 + 2.0 * i;
        prices.append(p);
        values.append(std::clamp(p - 5825.0, 0.0, 10.0) - 5.0);
    }
}

TEST(PnlCurveGeometryTest, DrawsOnlyAUsableGridAndPadsTheRange)
{
    const QRectF rect(0, 0, 600, 300);
    struct EmptyCase {
        const char* name;
        QList<double> prices;
        QList<double> values;
    };
    const std::vector<EmptyCase> empties = {
        {"no points", {}, {}},
        {"one point", {5825}, {1}},
        {"unequal counts", {5820, 5830}, {1}},
        {"all prices equal", {0, 0, 0}, {-1, 0, 1}},
    };
    for (const EmptyCase& c : empties)
        EXPECT_FALSE(PnlCurveWidget::geometry(rect, c.prices, c.values).drawable) << c.name;

    QList<double> prices, values;
    bullSpread(prices, values);
    const PnlCurveWidget::Geometry g = PnlCurveWidget::geometry(rect, prices, values);
    ASSERT_TRUE(g.drawable);
    EXPECT_DOUBLE_EQ(g.lo, -6.0);
    EXPECT_DOUBLE_EQ(g.hi, 6.0);
    EXPECT_EQ(g.valueLabels, (QStringList{"+6", "+3", "+0", "-3", "-6"}));
    EXPECT_EQ(g.plot, QRectF(54, 16, 532, 254));
    EXPECT_DOUBLE_EQ(g.xFor(5810), 54.0);
    EXPECT_DOUBLE_EQ(g.yFor(0), 16 + 127.0);

    const PnlCurveWidget::Geometry flat = PnlCurveWidget::geometry(rect, {1, 2, 3}, {0, 0, 0});
    EXPECT_DOUBLE_EQ(flat.lo, -1.0);
    EXPECT_DOUBLE_EQ(flat.hi, 1.0);
}

bool pnlCurveNear(const QColor& a, const QColor& b, int tolerance = 14)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(PnlCurveRenderTest, AreasSpotAndBreakevenLandWhereThePricesSay)
{
    setThemeMode(0);
    PnlCurveWidget widget;
    widget.resize(600, 300);
    QImage idle(widget.size(), QImage::Format_ARGB32);
    widget.render(&idle);
    EXPECT_EQ(idle.pixelColor(300, 60), QColor(18, 20, 24)) << "the empty state paints its background";

    QList<double> prices, values;
    bullSpread(prices, values);
    widget.setCurve(prices, values, 5815.0, {5830.0, 9999.0});
    QImage image(widget.size(), QImage::Format_ARGB32);
    widget.render(&image);
    const PnlCurveWidget::Geometry g = PnlCurveWidget::geometry(QRectF(widget.rect()), prices, values);
    const QColor background(18, 20, 24);
    // Profit right of the crossing (blue over the background), loss left of it (red).
    const QColor profit = image.pixelColor(int(g.xFor(5840)), int(g.yFor(2.5)));
    const QColor loss = image.pixelColor(int(g.xFor(5812)), int(g.yFor(-2.5)));
    EXPECT_GT(profit.blue(), background.blue() + 30) << profit.name().toStdString();
    EXPECT_GT(loss.red(), background.red() + 30) << loss.name().toStdString();
    EXPECT_LT(loss.blue(), loss.red());
    // Nothing filled above the profit plateau.
    EXPECT_TRUE(pnlCurveNear(image.pixelColor(int(g.xFor(5840)), int(g.yFor(5.6))), background));
    // The spot's dashed accent line and the dotted breakeven line run down the plot.
    int spotHits = 0;
    int breakevenHits = 0;
    for (int y = int(g.plot.top()) + 2; y < int(g.plot.bottom()) - 2; ++y) {
        spotHits += pnlCurveNear(image.pixelColor(int(g.xFor(5815)), y), QColor(255, 107, 53), 60) ? 1 : 0;
        // The 1.2 px line straddles two pixel columns, each taking part of its cyan.
        for (int x = int(g.xFor(5830)) - 1; x <= int(g.xFor(5830)); ++x) {
            const QColor px = image.pixelColor(x, y);
            breakevenHits += px.green() > 90 && px.blue() > 110 && px.red() < 90 ? 1 : 0;
        }
    }
    EXPECT_GT(spotHits, 40);
    EXPECT_GT(breakevenHits, 20);
}

} // namespace
} // namespace veltrane
