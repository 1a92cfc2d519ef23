/*
 * Checks the spread chart from the numbers to the pixels: the tone for a z-score, the labels after
 * typing two symbols or changing the ratio, and the curve with its hover index. Daily closes are
 * ingested first, then setting the edits' text makes the window recompute by itself. The spread is
 * A minus ratio times B, and three common days are too few to replace the previous display.
 */
#include "panels/quant/SpreadChartWindow.h"

#include "ui/UiPalette.h"

#include "PairPanelsTestSupport.h"
#include "QuantTestSupport.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::ingestDaily;

const QStringList kSpreadLegs{"SCA", "SCB"};

class SpreadChartTest : public ::testing::Test {
protected:
    SpreadChartTest()
    {
        testing_support::quantTestApp();
        testing_support::clearSeries(kSpreadLegs);
        // Built here and not in the member list, because a widget needs the application first. The
        // member is declared after engine, so the window is destroyed before the handle it points
        // to.
        window = std::make_unique<SpreadChartWindow>(nullptr, &engine);
        window->resize(700, 460);
    }
    ~SpreadChartTest() override { testing_support::clearSeries(kSpreadLegs); }

    void show(const QString& a, const QString& b)
    {
        window->symbolAEdit->setText(a);
        window->symbolBEdit->setText(b);
    }

    EngineHandle engine;
    std::unique_ptr<SpreadChartWindow> window;
};

TEST(SpreadToneTest, PositiveAtTheMeanNegativeFromTwoSigma)
{
    const UiPalette& palette = uiPalette();
    EXPECT_EQ(spreadToneFor(0), palette.positive);
    EXPECT_EQ(spreadToneFor(-2), palette.negative);
    EXPECT_EQ(spreadToneFor(3), palette.negative);
    // A z of 1 is halfway to the limit of 2, so red is halfway too, with the fraction cut off.
    const QColor half = spreadToneFor(1);
    EXPECT_EQ(half.red(), int(palette.positive.red() + (palette.negative.red() - palette.positive.red()) * 0.5));
}

TEST_F(SpreadChartTest, TypedSymbolsAreTrimmedAndFourDaysAreEnough)
{
    ingestDaily(QStringLiteral("SCA"), 0, 4, [](int i) { return 10.0 + i; });
    ingestDaily(QStringLiteral("SCB"), 0, 4, [](int) { return 5.0; });
    show(QStringLiteral(" sca "), QStringLiteral("scb"));
    EXPECT_EQ(window->symbolAEdit->text(), QStringLiteral(" sca ")) << "the edit keeps what was typed";
    // Spreads 5, 6, 7, 8: mean 6.5, σ √1.25.
    EXPECT_EQ(window->spreadValue->text(), QStringLiteral("+8.00"));
    EXPECT_EQ(window->meanValue->text(), QStringLiteral("+6.50"));
    EXPECT_EQ(window->sigmaValue->text(), QStringLiteral("1.118"));
    // The newest spread against the mean: (8 - 6.5) / 1.118 = 1.34. That is enough for weight 700;
    // a z of 0 gets 600.
    EXPECT_EQ(window->zValue->text(), QStringLiteral("+1.34σ"));
    EXPECT_TRUE(window->zValue->styleSheet().contains(QStringLiteral("font-weight:700")));
    ASSERT_EQ(window->curve->values.size(), 4u);

    // The newest closes are 13 and 5, so the spread becomes 13 - 2 * 5 = 3.
    window->ratioSpin->setValue(2);
    EXPECT_EQ(window->spreadValue->text(), QStringLiteral("+3.00")) << "the ratio recomputes";

    ingestDaily(QStringLiteral("SCA"), 0, 3, [](int i) { return 50.0 + i; });
    // The edits keep their text and so send no change, hence the direct call. Had the three days
    // been used, the last spread would be 52 - 10 = 42.
    window->onInputsChanged();
    EXPECT_EQ(window->spreadValue->text(), QStringLiteral("+3.00")) << "three days leave the last display";
}

TEST_F(SpreadChartTest, AFlatSpreadReadsZeroSigma)
{
    ingestDaily(QStringLiteral("SCA"), 0, 10, [](int i) { return 10.0 + i; });
    ingestDaily(QStringLiteral("SCB"), 0, 10, [](int i) { return 4.0 + i; });
    show(QStringLiteral("SCA"), QStringLiteral("SCB"));
    // The spread is 6 every day. With σ at 0 the z-score reads 0 instead of dividing, and the tone
    // follows that.
    EXPECT_EQ(window->zValue->text(), QStringLiteral("+0.00σ"));
    EXPECT_EQ(window->sigmaValue->text(), QStringLiteral("0.000"));
    EXPECT_TRUE(window->zValue->styleSheet().contains(spreadToneFor(0).name()));
    EXPECT_TRUE(window->zValue->styleSheet().contains(QStringLiteral("font-weight:600")));
    // A double spin box rounds its limits to its decimals, so the minimum of 0.0001 depends on
    // there being four.
    EXPECT_EQ(window->ratioSpin->minimum(), 0.0001);
    EXPECT_EQ(window->ratioSpin->maximum(), 1000);
    EXPECT_EQ(window->ratioSpin->decimals(), 4);
}

TEST_F(SpreadChartTest, CurvePaintsAndTheReadoutFollowsTheMouseInsideThePlot)
{
    SpreadCurveWidget* curve = window->curve;
    curve->resize(600, 300);
    const QImage waiting = curve->grab().toImage();
    EXPECT_EQ(testing_support::countNear(waiting, QRect(10, 16, 530, 262), uiPalette().positive), 0) << "no curve yet";

    ingestDaily(QStringLiteral("SCA"), 0, 50, [](int i) { return 100.0 + (i % 5); });
    ingestDaily(QStringLiteral("SCB"), 0, 50, [](int) { return 60.0; });
    show(QStringLiteral("SCA"), QStringLiteral("SCB"));
    ASSERT_EQ(curve->values.size(), 50u);
    const QImage drawn = curve->grab().toImage();
    // The last spread is 44 against a mean of 42 and a σ of √2, so z is 1.41 and the line is a mix
    // of the two tones, not the plain positive colour.
    const QColor tone = spreadToneFor((curve->values.back() - curve->mean) / curve->sigma);
    EXPECT_GT(testing_support::countNear(drawn, curve->plotRect.toRect(), tone), 30) << "the spread line";

    struct Move {
        double dx; // from the plot's right edge
        int index;
    };
    const QRectF plot = curve->plotRect;
    // QRectF's right is left + width, so -plot.width() is exactly the left edge. To the right, 4
    // px outside still reads the last day and 5 px reads none; 5 px outside on the left reads none
    // as well.
    for (const Move& move : {Move{4, 49}, Move{5, -1}, Move{-plot.width(), 0}, Move{-plot.width() - 5, -1}}) {
        const QPointF at(plot.right() + move.dx, plot.center().y());
        QMouseEvent event(QEvent::MouseMove, at, curve->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(curve, &event);
        EXPECT_EQ(curve->hoverIndex, move.index) << move.dx;
    }
}

} // namespace
} // namespace veltrane
