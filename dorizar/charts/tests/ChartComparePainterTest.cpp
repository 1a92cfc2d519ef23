/*
 * Tests the compare painter without a chart: a compare state is put together by hand, painted into
 * a small image, and single pixels are read back. comparePainterState takes the state through
 * body, token and table, painted runs either the overlay or the spread pane over a plain
 * background, and inkedNear looks for whatever differs from that background. Bar times come from
 * comparePainterTime on both sides, in the table and in the painter's time callback, so a bar
 * number leads to the same key in each.
 */
#include "charts/ChartComparePainter.h"
#include "ChartOwnerFixture.h"

#include "charts/CompareSeriesData.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

constexpr qint64 kComparePainterStartMs = 1'700'000'040'000;

qint64 comparePainterTime(int64_t bar)
{
    return kComparePainterStartMs + bar * 60'000;
}

// A compare on NQ whose table holds `closes` for bars from `firstBar` on.
ChartCompareState comparePainterState(const std::vector<double>& closes, int64_t firstBar = 0)
{
    ChartCompareState compare;
    compare.setSymbol(QStringLiteral("NQ"), QStringLiteral("ES"));
    compare.takeBody("body");
    // A body and a token other than 0 come first, as for a build in flight; install then brings
    // the table as that build's result.
    compare.noteSubmitted(1);
    auto data = std::make_shared<CompareSeriesData>();
    for (size_t i = 0; i < closes.size(); ++i)
        data->closes.insert(comparePainterTime(firstBar + int64_t(i)), closes[i]);
    compare.install(data);
    return compare;
}

// A 400 x 300 price plot over 90 to 110 with a spread pane from 320 to 400; twenty bars
// whose own close is 100.
class ChartComparePainterTest : public ::testing::Test {
protected:
    ChartComparePainterTest()
    {
        testing_support::chartTestApp();
        // The plot's size has to be set before makeViewport, which takes the plot as input.
        plot.width = 400;
        plot.height = 300;
        ChartViewState view;
        view.barCount = 20;
        viewport = makeViewport(view, plot, 90, 110);
    }

    QImage painted(const ChartCompareState& compare, bool spread) const
    {
        // 400 px of plot and 64 px to its right make the width; 300 px of plot, a gap of 20 and
        // the pane's 80 make the height.
        QImage image(464, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.bg);
        QPainter painter(&image);
        const ChartComparePainter painterOf(
            compare, {viewport, plot, theme, 20, 0, 20, [](int64_t) { return 100.0; },
                      [](int64_t bar) { return double(comparePainterTime(bar)); }, 90, 110, QStringLiteral("es"),
                      464, 320, 80});
        if (spread)
            painterOf.paintSpreadPane(painter);
        else
            painterOf.paintOverlay(painter);
        return image;
    }

    // The lowest row at the bar's x in the compare colour's neighbourhood that is inked.
    bool inkedNear(const QImage& image, int x, int y) const
    {
        // One column and five rows: x has to be exact, while y may be 2 px off to allow for
        // rounding.
        for (int dy = -2; dy <= 2; ++dy)
            if (image.pixel(x, y + dy) != (theme.bg | 0xFF000000u))
                return true;
        return false;
    }

    ChartPlotGeometry plot;
    ChartViewport viewport;
    ChartTheme theme;
};

TEST_F(ChartComparePainterTest, TheCompareIsRebasedOntoTheChartsPriceAtTheFirstSharedBar)
{
    // The compare starts at bar 5 at 50 and ends at 52.5: 5% up, rebased from 100 to 105.
    std::vector<double> closes(15, 50.0);
    // Fifteen closes from bar 5 on end at bar 19, the last in view; 100 * 52.5 / 50 gives the 105.
    closes.back() = 52.5;
    const QImage image = painted(comparePainterState(closes, 5), false);
    const int firstX = int(viewport.barToX(6));
    EXPECT_TRUE(inkedNear(image, firstX, int(viewport.priceToY(100)))) << "at the chart's price where it starts";
    EXPECT_FALSE(inkedNear(image, int(viewport.barToX(3)), int(viewport.priceToY(100)))) << "before the shared bars";
    EXPECT_TRUE(inkedNear(image, int(viewport.barToX(19)) - 1, int(viewport.priceToY(105)))) << "5% up at the end";
}

TEST_F(ChartComparePainterTest, WithoutSharedBarsOrATableANoticeSaysSo)
{
    struct Case {
        const char* name;
        ChartCompareState compare;
        bool notice;
    };
    ChartCompareState waiting;
    waiting.setSymbol(QStringLiteral("NQ"), QStringLiteral("ES"));
    std::vector<Case> cases;
    cases.push_back({"waiting for the table", waiting, true});
    cases.push_back({"no shared bars in view", comparePainterState({50, 51}, 40), true});
    cases.push_back({"no compare at all", ChartCompareState(), false});
    // The rows start 21 px above the plot's bottom edge, 300 - 21 = 279. QRect's right and bottom
    // are inclusive (105 and 293), hence the <= in the loops over its 1500 pixels.
    const QRect noticeArea(6, 279, 100, 15);
    for (const Case& c : cases) {
        const QImage image = painted(c.compare, false);
        int inked = 0;
        for (int y = noticeArea.top(); y <= noticeArea.bottom(); ++y)
            for (int x = noticeArea.left(); x <= noticeArea.right(); ++x)
                inked += image.pixel(x, y) != (theme.bg | 0xFF000000u) ? 1 : 0;
        EXPECT_EQ(inked > 100, c.notice) << c.name;
    }
}

TEST_F(ChartComparePainterTest, TheSpreadPaneDrawsOnlyWhenSwitchedOnAndCrossesZeroOnItsDashedLine)
{
    std::vector<double> closes(20, 99.0);
    for (size_t i = 10; i < closes.size(); ++i)
        closes[i] = 101.0;
    ChartCompareState compare = comparePainterState(closes);
    QImage blank(464, 400, QImage::Format_ARGB32_Premultiplied);
    blank.fill(theme.bg);
    // painted calls paintSpreadPane regardless of the switch, so the painter itself has to leave
    // the image untouched.
    EXPECT_EQ(painted(compare, true), blank) << "the pane is off";
    compare.setSpread(true);
    const QImage pane = painted(compare, true);
    // Spreads of +1 and -1: zero is the pane's middle row.
    const ChartSpreadScale scale = ChartCompareState::spreadScale(-1, 1);
    // scale.top lands on row 320 and top - span on row 400; a spread of 0 gives 320 + 0.5 * 80 =
    // 360.
    const auto rowOf = [&](double spread) { return int(std::round(320 + (scale.top - spread) / scale.span * 80)); };
    EXPECT_TRUE(inkedNear(pane, 50, rowOf(0))) << "the zero line, away from the cross";
    EXPECT_TRUE(inkedNear(pane, int(viewport.barToX(3)), rowOf(1))) << "+1 before the cross";
    EXPECT_TRUE(inkedNear(pane, int(viewport.barToX(15)), rowOf(-1))) << "-1 after it";
    EXPECT_FALSE(inkedNear(pane, int(viewport.barToX(15)), rowOf(1)));
}

} // namespace
} // namespace veltrane
