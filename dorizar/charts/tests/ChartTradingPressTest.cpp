/*
 * Paints a trading layer holding one order and one alert, then presses on it at chosen points and
 * checks what each press takes. The constructor sets the layer's content and paints it once, and
 * the test aims at the rectangles and lines that this paint left in the hit lists. Painting
 * therefore has to come before any press. Each row of the table runs against the same painted
 * layer, so whatever one press picked up is dropped before the next.
 */
#include "charts/ChartTradingLayer.h"
#include "ChartOwnerFixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

// One order at 5002 and one alert at 4995 painted on a 400 x 200 plot over 4990..5010,
// so the hit lists hold a tag, a label button and a line.
class ChartTradingPressTest : public ::testing::Test {
public:
    ChartTradingPressTest()
    {
        testing_support::chartTestApp();
        plot.width = 400;
        plot.height = 200;
        ChartViewState view;
        view.barCount = 40;
        // The axis spans 20 points over 200 px, so a point is 10 px: on a linear axis the order at
        // 5002 lies 80 px below the plot's top and the alert at 4995 lies 150 px below it. They
        // are far enough apart that a press near one cannot land on the other.
        viewport = makeViewport(view, plot, 4990, 5010);
        PaperOrder order;
        order.id = 7;
        order.buy = true;
        order.qty = 1;
        order.price = 5002;
        order.kind = QStringLiteral("LMT");
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // Order, position and alert are set before the paint, because the hit lists describe what
        // was painted.
        layer.setWorkingOrders({order});
        layer.setPosition(PaperPosition{});
        layer.setAlertLines({{QStringLiteral("a1"), 4995}});
        layer.paint(painter, {viewport, plot, 4990, 5010, 2, theme, 5000});
    }

    // A point on the alert line, away from its label button.
    QPointF onAlertLine() const
    {
        // The x is chosen on the other side of the plot from the button: 40 when the button starts
        // right of 200, else 360.
        const QRectF button = layer.alertDisarmHits().front().rect;
        const float y = layer.alertLineHits().front().y;
        // 3 px below the line still counts as on it. The case beside the line adds 2 more and is
        // missed at 5 px, so the two together bracket the line's reach.
        return QPointF(button.left() > 200 ? 40 : 360, y + 3);
    }

    ChartPlotGeometry plot;
    ChartViewport viewport;
    ChartTheme theme;
    ChartTradingLayer layer;
};

TEST_F(ChartTradingPressTest, APressTakesATagAButtonOrALineAndSaysWhatTheChartMustDo)
{
    // These stop the test before front() is called on an empty list, which would be undefined.
    ASSERT_EQ(layer.orderTagHits().size(), 1);
    ASSERT_EQ(layer.alertDisarmHits().size(), 1);
    ASSERT_EQ(layer.alertLineHits().size(), 1);
    struct Case {
        const char* name;
        // A function rather than a point, since the hit rectangles are known only once the fixture
        // has painted.
        std::function<QPointF(const ChartTradingPressTest&)> at;
        bool toolPlacing;
        bool taken;
        bool holdsOrder;
        bool holdsAlert;
        bool disarms;
    };
    // While a tool places, an order tag is still taken but an alert line lets the press through to
    // the tool.
    const std::vector<Case> cases = {
        {"an order tag", [](const ChartTradingPressTest& t) { return t.layer.orderTagHits().front().rect.center(); },
         false, true, true, false, false},
        {"an order tag while a tool places",
         [](const ChartTradingPressTest& t) { return t.layer.orderTagHits().front().rect.center(); }, true, true, true,
         false, false},
        {"an alert's button",
         [](const ChartTradingPressTest& t) { return t.layer.alertDisarmHits().front().rect.center(); }, false, true,
         false, false, true},
        {"an alert line", [](const ChartTradingPressTest& t) { return t.onAlertLine(); }, false, true, false, true,
         false},
        {"an alert line while a tool places", [](const ChartTradingPressTest& t) { return t.onAlertLine(); }, true,
         false, false, false, false},
        {"an alert line left of the plot",
         [](const ChartTradingPressTest& t) { return QPointF(-2, t.onAlertLine().y()); }, false, false, false, false,
         false},
        {"beside the alert line",
         [](const ChartTradingPressTest& t) { return t.onAlertLine() + QPointF(0, 2); }, false, false, false, false,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Lets go of the order or alert held since the previous row, so that holdsOrder and
        // holdsAlert speak of this press alone.
        layer.dropLostDrags();
        // 0 and 400 bound the plot sideways, which is why x = -2 at the line's own height is not
        // taken.
        const ChartTradingLayer::Press press = layer.pressAt(k.at(*this), k.toolPlacing, 0, 400, 4996.5);
        EXPECT_EQ(press.taken, k.taken);
        EXPECT_EQ(layer.holdsOrder(), k.holdsOrder);
        EXPECT_EQ(layer.holdsAlert(), k.holdsAlert);
        // The button hands back the alert's id and holds nothing; pressing the line holds the
        // alert and leaves the id empty.
        EXPECT_EQ(press.disarmAlertId, k.disarms ? QStringLiteral("a1") : QString());
        if (k.holdsAlert) {
            EXPECT_EQ(press.ask.cursor, ChartTradingAsk::Cursor::Resize);
            EXPECT_TRUE(press.ask.stopMotion);
        }
        // A press that is not taken must ask nothing of the chart: its motion runs on and its
        // cursor stays.
        if (!k.taken) {
            EXPECT_FALSE(press.ask.stopMotion);
            EXPECT_EQ(press.ask.cursor, ChartTradingAsk::Cursor::Keep);
        }
    }
}

} // namespace
} // namespace veltrane
