/*
 * Checks the portfolio slide for stock positions, whose profit is quantity x multiplier x shock x
 * spot. Fills go into a PositionsModel, the window builds its curves and labels from it, and the
 * tests read those members or a render. The curves hold 41 points from -10 % to +10 %, with no
 * shock at index 20.
 */
#include "panels/planning/GreeksSlideWindow.h"

#include "ui/UiPalette.h"
#include "zorevav/PositionsModel.h"

#include "PaintRecording.h"

#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class GreeksSlideWindowTest : public ::testing::Test {
protected:
    GreeksSlideWindowTest() { testing_support::panelTestApp(); }
    PositionsModel model;
};

TEST_F(GreeksSlideWindowTest, LongAndShortStockAreMirrorLinesThroughTheCentre)
{
    struct Case {
        const char* name;
        const char* side;
        const char* gain;
        const char* loss;
        const char* atView;
        double firstPnl;
    };
    // 100 units at 50 are worth 5000, so a 10 % move is 500 and a 2.5 % move is 125. The short has
    // the same extremes, but its gain lies at the low end of the curve.
    const Case cases[] = {
        {"long", "BUY", "Max gain in range: $500", "Max loss in range: $-500", "P&L at 2.5%: $125", -500},
        {"short", "SELL", "Max gain in range: $500", "Max loss in range: $-500", "P&L at 2.5%: $-125", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate book per case keeps the long and the short from netting to flat.
        PositionsModel book;
        book.applyFill(QStringLiteral("GSSTOCK"), QString::fromLatin1(c.side), 100, 50.0, 1.0);
        GreeksSlideWindow window(&book);
        ASSERT_EQ(window.pnlCurve.size(), 41u);
        EXPECT_DOUBLE_EQ(window.pnlCurve[20], 0.0);
        EXPECT_NEAR(window.pnlCurve[0], c.firstPnl, 1e-9);
        EXPECT_DOUBLE_EQ(window.refSpot, 50.0);
        EXPECT_EQ(window.maxGainLabel()->text().toStdString(), c.gain);
        EXPECT_EQ(window.maxLossLabel()->text().toStdString(), c.loss);
        EXPECT_EQ(window.breakEvenLabel()->text(), QStringLiteral("B/E: 50.00 (0.00%)"));
        window.shockSpin()->setValue(2.5);
        EXPECT_EQ(window.pnlLabel()->text().toStdString(), c.atView);
    }
}

TEST_F(GreeksSlideWindowTest, NoPositionsShowTheNoticeAndFollowTheModel)
{
    GreeksSlideWindow window(&model);
    EXPECT_TRUE(window.pnlCurve.empty());
    EXPECT_EQ(window.pnlLabel()->text(), QStringLiteral("NO LIVE FEED — awaiting positions"));
    EXPECT_EQ(window.breakEvenLabel()->text(), QStringLiteral("B/E: —"));
    window.resize(700, 520);
    testing_support::RecordingDevice device(window.size());
    window.render(&device);
    EXPECT_TRUE(device.has(QStringLiteral("NO LIVE FEED — awaiting positions")));

    // The window was built on an empty model and gets no refresh call, so the row and curves below
    // show that it follows the model by itself.
    model.applyFill(QStringLiteral("GSFOLLOW"), QStringLiteral("BUY"), 10, 20.0, 5.0);
    ASSERT_EQ(window.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(window.rows[0].multiplier, 5.0);
    EXPECT_NEAR(window.pnlCurve[40], 10 * 5 * 0.1 * 20, 1e-9);
    EXPECT_EQ(window.gammaCurve, std::vector<double>(41, 0.0));
}

TEST_F(GreeksSlideWindowTest, PaintsGainRightOfTheNowLineAndLossLeft)
{
    model.applyFill(QStringLiteral("GSPAINT"), QStringLiteral("BUY"), 100, 50.0, 1.0);
    GreeksSlideWindow window(&model);
    window.resize(700, 520);
    QImage image(window.size(), QImage::Format_ARGB32);
    window.render(&image);
    // Chart area assumed for a 700 x 520 window: 36 px in from the left, right and bottom, 150 px
    // from the top. It has to move with the panel's layout, or the counts below sample the wrong
    // pixels.
    const QRect chart(36, 150, 700 - 72, 520 - 186);
    const auto tinted = [&](int x0, int x1, const QColor& colour) {
        int n = 0;
        for (int y = chart.top() + 2; y < chart.bottom() - 2; ++y)
            for (int x = x0; x < x1; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Gain counts as bluish and loss as reddish by a margin of 20 between the two
                // channels, so different shades of the fill are counted as well.
                n += colour == uiPalette().positive ? c.blue() > c.red() + 20 : c.red() > c.blue() + 20;
            }
        return n;
    };
    // The counts leave 20 px free on both sides of the centre, x = 350, to keep the now line out
    // of them.
    const int mid = chart.left() + chart.width() / 2;
    EXPECT_GT(tinted(mid + 20, chart.right() - 20, uiPalette().positive), 500);
    EXPECT_GT(tinted(chart.left() + 20, mid - 20, uiPalette().negative), 500);

    testing_support::RecordingDevice device(window.size());
    window.render(&device);
    EXPECT_TRUE(device.has(QStringLiteral("50.00")));   // the spot tag
    EXPECT_TRUE(device.has(QStringLiteral("45.00")));   // -10 % under the axis
    EXPECT_TRUE(device.has(QStringLiteral("55.00")));
    EXPECT_TRUE(device.has(QStringLiteral("portfolio P&L vs underlying")));
}

} // namespace
} // namespace veltrane
