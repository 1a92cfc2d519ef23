/*
 * Checks which replay marks a clock reveals, which fills are kept, when the ghost track id changes
 * and what gets painted. The first tests drive the setters and read counts and ids, with no
 * painting. The paint fixture then draws one of the two lists, fills or moves, into a small image
 * and looks for pixels that differ from the background. Its frame maps a time straight to an x
 * position, so a mark's time is also the column where it is expected.
 */
#include "charts/ChartReplayMarks.h"
#include "ChartOwnerFixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

constexpr double kInfinitePrice = std::numeric_limits<double>::infinity();
// What the frame's time mapping returns for a time that is not on the chart. The painter has to
// skip such a mark rather than draw at a NaN position.
constexpr float kNoPlace = std::numeric_limits<float>::quiet_NaN();

TEST(ChartReplayMarksTest, TheRevealedCountFollowsTheClockAndTheLists)
{
    ChartReplayMarks marks;
    EXPECT_EQ(marks.revealedCount(), 0);
    marks.setFills({{100, 5000, 1, true}, {300, 5001, 2, false}});
    EXPECT_EQ(marks.revealedCount(), 2) << "no clock yet: everything shows";

    struct Step {
        const char* name;
        qint64 clock;
        bool changed;
        int revealed;
    };
    // The steps run in order on one object. setClock reports whether the revealed count changed,
    // not whether the clock did: going from 100 to 299 keeps one fill revealed and returns false,
    // and the first step returns true because the count falls from 2 to 0.
    const std::vector<Step> steps = {
        {"before every mark", 50, true, 0},
        {"at the first fill, inclusive", 100, true, 1},
        {"between the marks: the same count", 299, false, 1},
        {"at the second", 300, true, 2},
        {"back before both", 99, true, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(marks.setClock(step.clock), step.changed) << step.name;
        EXPECT_EQ(marks.revealedCount(), step.revealed) << step.name;
        // The clock is stored even when setClock returns false.
        EXPECT_EQ(marks.clockMs(), step.clock) << step.name;
    }

    marks.setClock(200);
    // Under the clock of 200 the fill at 100 and the move at 150 show, which makes 2; the move at
    // 250 does not. Removing the fills then leaves 1.
    marks.setMoves({{150, 1}, {250, 2}});
    EXPECT_EQ(marks.revealedCount(), 2) << "the new moves count at once, under the held clock";
    marks.setFills({});
    EXPECT_EQ(marks.revealedCount(), 1) << "the fills that left no longer count";
}

TEST(ChartReplayMarksTest, UnreadableFillsAreNotKeptAndOnlyANewListIsANewTrack)
{
    ChartReplayMarks marks;
    EXPECT_EQ(marks.ghostTrackId(), 0u) << "no fills, no track";
    // A price that is NaN or infinite drops the whole fill, so one of these three remains.
    marks.setFills({{100, std::nan(""), 1, true}, {200, kInfinitePrice, 1, true}, {300, 5000, 1, true}});
    ASSERT_EQ(marks.fills().size(), 1);
    EXPECT_EQ(marks.fills().front().tMs, 300);
    EXPECT_EQ(marks.revealedCount(), 1) << "the dropped ones are not counted";
    const quint64 track = marks.ghostTrackId();
    EXPECT_NE(track, 0u);

    // The lists are compared after the unreadable fills are dropped. The infinite one goes, what
    // remains equals the list already held, and the id stays.
    marks.setFills({{300, 5000, 1, true}, {400, -kInfinitePrice, 1, true}});
    EXPECT_EQ(marks.ghostTrackId(), track) << "the same readable fills are the same track";
    marks.setFills({{300, 5000, 2, true}});
    EXPECT_NE(marks.ghostTrackId(), track) << "another fill is another track";
    marks.setFills({});
    EXPECT_EQ(marks.ghostTrackId(), 0u);
}

class ChartReplayMarksPaintTest : public ::testing::Test {
protected:
    ChartReplayMarksPaintTest()
    {
        testing_support::chartTestApp();
        plot.left = 0;
        plot.top = 20;
        plot.width = 200;
        plot.height = 160;
        ChartViewState view;
        view.barCount = 20;
        // Computed once from the plot as it is here. A test that changes the plot afterwards
        // leaves this viewport as it was.
        viewport = makeViewport(view, plot, 90, 110);
    }

    // Times are x in pixels; 0 and below have no place.
    QImage painted(const ChartReplayMarks& marks, bool fills) const
    {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.bg);
        QPainter painter(&image);
        const ChartReplayMarks::Frame frame{
            [](int64_t ms) { return ms > 0 ? float(ms) : kNoPlace; }, viewport, plot, theme};
        if (fills)
            marks.paintFills(painter, frame);
        else
            marks.paintMoves(painter, frame);
        return image;
    }

    // Whether anything but the background is in column x.
    bool columnPainted(const QImage& image, int x) const
    {
        for (int y = 0; y < image.height(); ++y) {
            // The background gets its alpha bits set because pixel() returns ARGB with the alpha
            // included, and a difference in alpha alone would count as paint.
            if (image.pixel(x, y) != (theme.bg | 0xFF000000u))
                return true;
        }
        return false;
    }

    ChartPlotGeometry plot;
    ChartViewport viewport;
    ChartTheme theme;
};

TEST_F(ChartReplayMarksPaintTest, OnlyRevealedMarksWithAPlaceArePainted)
{
    for (const bool fills : {true, false}) {
        SCOPED_TRACE(fills ? "fills" : "moves");
        ChartReplayMarks marks;
        if (fills)
            marks.setFills({{40, 100, 1, true}, {-5, 100, 1, true}, {120, 100, 1, false}});
        else
            marks.setMoves({{40, 1}, {-5, 2}, {120, 3}});
        // The clock lies between 40 and 120. The mark at -5 is revealed too, so only its missing
        // place keeps it out of the picture.
        marks.setClock(100);
        const QImage image = painted(marks, fills);
        EXPECT_TRUE(columnPainted(image, 40)) << "revealed and placed";
        EXPECT_FALSE(columnPainted(image, 120)) << "after the clock";
        int columns = 0;
        for (int x = 0; x < image.width(); ++x)
            columns += columnPainted(image, x) ? 1 : 0;
        // Room for one mark around column 40. A second mark drawn anywhere else would widen the
        // count past this.
        EXPECT_LE(columns, 12) << "the one without a place is nowhere";
    }
}

TEST_F(ChartReplayMarksPaintTest, ABuyPointsUpFromBelowItsPriceAndASellDownFromAbove)
{
    ChartReplayMarks marks;
    // No clock is set, so both fills show.
    marks.setFills({{50, 100, 1, true}, {150, 100, 1, false}});
    const QImage image = painted(marks, true);
    // y grows downwards on the image, so y + 10 is below the price and y - 10 above it.
    const int y = int(std::lround(viewport.priceToY(100)));
    const auto paintedAt = [&](int x, int row) { return image.pixel(x, row) != (theme.bg | 0xFF000000u); };
    EXPECT_TRUE(paintedAt(50, y + 10)) << "the buy's base under the price";
    EXPECT_FALSE(paintedAt(50, y - 10));
    EXPECT_TRUE(paintedAt(150, y - 10)) << "the sell's base over the price";
    EXPECT_FALSE(paintedAt(150, y + 10));
}

TEST_F(ChartReplayMarksPaintTest, APlotTooSmallPaintsNothing)
{
    ChartReplayMarks marks;
    marks.setFills({{40, 100, 1, true}});
    marks.setMoves({{60, 1}});
    // The viewport still fits the 200 px plot, so the plot handed over in the frame is what tells
    // the painter there is no room.
    plot.width = 1;
    EXPECT_FALSE(columnPainted(painted(marks, true), 40));
    EXPECT_FALSE(columnPainted(painted(marks, false), 60));
}

} // namespace
} // namespace veltrane
