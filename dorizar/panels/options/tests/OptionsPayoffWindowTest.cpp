// The payoff diagram: preset legs around the spot, the summary's extremes and break-evens,
// and the painted curve with its hover read-out.
#include "panels/options/OptionsPayoffWindow.h"

#include "ui/UiPalette.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "PixelCount.h"

namespace veltrane {
namespace {

using testing_support::pixelsNear;

// Checks the payoff arithmetic twice, through the free functions presetLegs, payoffAt and
// payoffBreakEvens and through the window that shows their results. A preset index and a spot give
// the legs, and the legs feed the table, the summary labels and the painted curve. The window
// tests change the combo or the spot and read the widgets straight afterwards, so the rebuild has
// to happen within that call. The last test renders the window and compares pictures before and
// after mouse moves.
TEST(OptionsPayoffTest, PresetsLayTheirLegsAroundTheRoundedSpot)
{
    // The distance between strikes follows the spot: 5 at 100, giving 95, 100, 105, and 1 at 10,
    // giving 10, 11. A spot of 0.01 rounds to a centre of 0, so strikes may be negative.
    // Quantities stay positive for the short call too, so direction is not read from qty, and an
    // index past the presets gives no legs.
    const struct {
        const char* name;
        int preset;
        double spot;
        std::vector<double> strikes;
        std::vector<int> qty;
    } cases[] = {
        {"long call at 100", 0, 100, {100}, {1}},
        {"iron condor at 0.01", 2, 0.01, {-2, -1, 1, 2}, {1, 1, 1, 1}},
        {"bull call spread at 10", 1, 10, {10, 11}, {1, 1}},
        {"butterfly", 3, 100, {95, 100, 105}, {1, 2, 1}},
        {"short call", 6, 100, {100}, {1}},
        {"unknown", 7, 100, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<double> strikes;
        std::vector<int> qty;
        for (const PayoffLeg& leg : presetLegs(c.preset, c.spot)) {
            strikes.push_back(leg.strike);
            qty.push_back(leg.qty);
        }
        EXPECT_EQ(strikes, c.strikes) << c.name;
        EXPECT_EQ(qty, c.qty) << c.name;
    }
    EXPECT_DOUBLE_EQ(presetLegs(0, 100)[0].premium, 2.5);
    EXPECT_EQ(presetLegs(6, 100)[0].kind, 1);
}

TEST(OptionsPayoffTest, TheSummaryShowsUnboundedSidesAndInterpolatedBreakEvens)
{
    // Amounts are per contract of 100. The long call costs 2.50, so it loses $250 at most and
    // breaks even at 100 + 2.50. The spread is 5 wide for 1.50, leaving (5 - 1.50) * 100 = 350.
    // Preset 4 costs 4.70 in all and breaks even at 100 - 4.70 and 100 + 4.70.
    const struct {
        int preset;
        const char* profit;
        const char* loss;
        const char* breakEven;
    } cases[] = {
        {0, "Max Profit: Unlimited", "Max Loss: $-250", "B/E: 102.50"},
        {1, "Max Profit: $350", "Max Loss: $-150", "B/E: 101.50"},
        {4, "Max Profit: Unlimited", "Max Loss: $-470", "B/E: 95.30, 104.70"},
        {6, "Max Profit: $200", "Max Loss: Unlimited", "B/E: 102.00"},
    };
    // One window serves all cases, so a side left over from the preset before would show up as a
    // wrong label.
    OptionsPayoffWindow window;
    for (const auto& c : cases) {
        window.presetCombo()->setCurrentIndex(c.preset);
        EXPECT_EQ(window.maxProfitLabel()->text().toStdString(), c.profit) << c.preset;
        EXPECT_EQ(window.maxLossLabel()->text().toStdString(), c.loss) << c.preset;
        EXPECT_EQ(window.breakEvenLabel()->text().toStdString(), c.breakEven) << c.preset;
    }
    EXPECT_EQ(window.presetCombo()->itemText(6), QStringLiteral("Short Call"));
}

TEST(OptionsPayoffTest, BreakEvensInterpolateBetweenTheGridPrices)
{
    const QList<PayoffLeg> legs = presetLegs(4, 100);
    // At the strike neither leg is worth anything, so the whole cost of 4.70 * 100 is lost.
    EXPECT_DOUBLE_EQ(payoffAt(legs, 100.0), -470.0);
    const QList<double> evens = payoffBreakEvens(legs, 60, 140);
    ASSERT_EQ(evens.size(), 2);
    EXPECT_NEAR(evens[0], 95.3, 1e-9) << "not the grid price 95.2";
    EXPECT_NEAR(evens[1], 104.7, 1e-9) << "not the grid price 104.8";
    // Below the strike the long call loses the same 250 at each price, so there is no change of
    // sign to find and the list is empty.
    EXPECT_TRUE(payoffBreakEvens(presetLegs(0, 100), 60, 70).isEmpty());
}

TEST(OptionsPayoffTest, TheSpotRebuildsTheLegsAndTheTable)
{
    OptionsPayoffWindow window;
    window.presetCombo()->setCurrentIndex(3);
    ASSERT_EQ(window.legsTable()->rowCount(), 3);
    EXPECT_EQ(window.legsTable()->item(1, 3)->text(), QStringLiteral("2"));
    // The preset stays at 3 while the strike distance drops from 5 to 1, so the lowest leg goes
    // from 95 to 9. Legs and table are both read, as one could be rebuilt without the other.
    window.spotSpin()->setValue(10);
    ASSERT_EQ(window.legs().size(), 3);
    EXPECT_EQ(window.legs()[0].strike, 9.0);
    EXPECT_EQ(window.legsTable()->item(0, 1)->text(), QStringLiteral("9.00"));
}

TEST(OptionsPayoffTest, DrawsProfitBlueLossRedAndTheHoverOnlyOverTheFrame)
{
    OptionsPayoffWindow window;
    window.resize(700, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Repeats the window's own layout for this size, 556 by 264 pixels from (44, 234); a change of
    // margins there has to be carried over here.
    const QRect frame(44, 234, 700 - 88 - 56, 560 - 274 - 22);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    const UiPalette& palette = uiPalette();
    // The long call: the loss line sits left of the strike, the rising profit line right of it.
    EXPECT_GT(pixelsNear(image, QRect(frame.left(), frame.top(), frame.width() / 2, frame.height()), palette.negative, 30), 50);
    EXPECT_GT(pixelsNear(image, QRect(frame.center().x(), frame.top(), frame.width() / 2, frame.height()), palette.positive, 30),
              50);

    // sendEvent delivers at once and needs no real pointer, so the render that follows already
    // shows the effect. At x 20 the point is left of the frame, which starts at 44.
    QMouseEvent outside(QEvent::MouseMove, QPointF(20, 300), QPointF(20, 300), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &outside);
    QImage none(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&none);
    EXPECT_EQ(none, image) << "no read-out left of the frame";
    // Three quarters across is x 461, inside the frame in both directions.
    const QPointF over(frame.left() + frame.width() * 0.75, 300);
    QMouseEvent inside(QEvent::MouseMove, over, over, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &inside);
    QImage hovered(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&hovered);
    EXPECT_NE(hovered, image) << "the hover line and read-out";
}

} // namespace
} // namespace veltrane
