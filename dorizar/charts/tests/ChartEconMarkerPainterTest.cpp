/*
 * Tests the economic marker painter by itself, without a chart canvas. Its countdown rules are
 * asked for directly, and its painting is judged by counting the pixels of a plain image that
 * differ from the background. Times are offsets from one fixed clock, and the paint fixture maps a
 * second to a pixel, so an event's place can be read off its time.
 */
#include "charts/ChartEconMarkerPainter.h"
#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// A fixed clock lets the cases sit exactly on a limit or one millisecond past it.
constexpr int64_t kEconPainterNowMs = 1'700'000'000'000;

ChartEconEvent econPainterEvent(int64_t timeMs, const char* title, uint8_t importance)
{
    ChartEconEvent event;
    event.timeMs = timeMs;
    event.title = QString::fromUtf8(title);
    event.importance = importance;
    return event;
}

// An event counts down when its importance is 3 and it lies more than 0 and at most 1,800,000 ms
// ahead. One millisecond more and it is still reported as the next release, but no longer as due.
TEST(ChartEconMarkerPainterTest, OnlyAHighImpactReleaseStrictlyAheadWithinHalfAnHourIsDue)
{
    struct Case {
        const char* name;
        QList<ChartEconEvent> events;
        // 0 when no high-impact release lies ahead.
        int64_t next;
        bool due;
    };
    const int64_t now = kEconPainterNowMs;
    const std::vector<Case> cases = {
        {"none", {}, 0, false},
        {"exactly half an hour ahead", {econPainterEvent(now + 1'800'000, "CPI", 3)}, now + 1'800'000, true},
        {"a millisecond past half an hour", {econPainterEvent(now + 1'800'001, "CPI", 3)}, now + 1'800'001, false},
        {"at the clock it is gone", {econPainterEvent(now, "CPI", 3)}, 0, false},
        {"a medium release is not counted", {econPainterEvent(now + 60'000, "Retail", 2)}, 0, false},
        {"the nearest, not the first listed",
         {econPainterEvent(now + 900'000, "Retail", 3), econPainterEvent(now + 60'000, "ISM", 3),
          econPainterEvent(now - 5, "GDP", 3)},
         now + 60'000,
         true},
    };
    for (const Case& c : cases) {
        const ChartEconMarkerPainter painter(c.events, now);
        EXPECT_EQ(painter.nextHighImpactMs(), c.next) << c.name;
        EXPECT_EQ(painter.countdownDue(), c.due) << c.name;
    }
}

// An 800 x 400 plot from (0, 0); a time's x is its seconds after the clock.
class ChartEconMarkerPainterPaintTest : public ::testing::Test {
protected:
    ChartEconMarkerPainterPaintTest()
    {
        // Comes first because Qt needs its application object before text can be painted.
        testing_support::chartTestApp();
        plot.width = 800;
        plot.height = 400;
    }

    // The default pointer lies off the plot, so no marker counts as hovered.
    QImage painted(const QList<ChartEconEvent>& events, QPointF pointer = QPointF(-100, -100),
                   const QString& cornerPill = QString()) const
    {
        QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.bg);
        QPainter painter(&image);
        // A past time has no place on this axis and gives NaN. A time 400,000 ms ahead gives x
        // 400.
        const auto timeToX = [](int64_t ms) {
            return ms < kEconPainterNowMs ? std::numeric_limits<float>::quiet_NaN()
                                          : float(double(ms - kEconPainterNowMs) / 1000.0);
        };
        // 794 is the right edge handed over for the countdown pill, 6 px inside the plot.
        ChartEconMarkerPainter(events, kEconPainterNowMs)
            .paint(painter, {timeToX, plot, theme, pointer, 794, cornerPill});
        return image;
    }

    // The area must lie within the image. QRect's bottom() and right() are inclusive, hence the <=
    // in the loops.
    int inked(const QImage& image, const QRect& area) const
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixel(x, y) != (theme.bg | 0xFF000000u) ? 1 : 0;
        return count;
    }

    ChartPlotGeometry plot;
    ChartTheme theme;
};

TEST_F(ChartEconMarkerPainterPaintTest, AMarkerStandsOnTheBottomEdgeOnlyWherePlaced)
{
    struct Case {
        const char* name;
        // Also the marker's x: 795 seconds ahead is 5 px from the right edge.
        int64_t aheadSec;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"inside the plot", 400, true},
        {"against the left edge", 1, false},
        {"against the right edge", 795, false},
    };
    for (const Case& c : cases) {
        // Medium releases: no countdown pill joins the marker.
        const QImage image = painted({econPainterEvent(kEconPainterNowMs + c.aheadSec * 1000, "Retail", 2)});
        // Rows 386 to 399 hold the marker; the check below covers rows 0 to 384.
        EXPECT_EQ(inked(image, QRect(0, 386, 800, 14)) > 0, c.drawn) << c.name;
        EXPECT_EQ(inked(image, QRect(0, 0, 800, 385)), 0) << c.name << ": nothing but the marker";
    }
}

TEST_F(ChartEconMarkerPainterPaintTest, ThePointerOnAMarkerOpensItsCardAbove)
{
    const QList<ChartEconEvent> events = {econPainterEvent(kEconPainterNowMs + 400'000, "Retail Sales", 2)};
    // The area lies above the marker at x 400. More than 500 differing pixels show a filled panel,
    // not a stray line.
    const QRect cardArea(250, 300, 300, 84);
    EXPECT_EQ(inked(painted(events), cardArea), 0) << "no card without the pointer";
    EXPECT_EQ(inked(painted(events, QPointF(400, 200)), cardArea), 0) << "the pointer away from the marker";
    EXPECT_GT(inked(painted(events, QPointF(402, 393)), cardArea), 500) << "the pointer on the pennant";
}

TEST_F(ChartEconMarkerPainterPaintTest, TheCountdownPillStandsLeftOfACornerPill)
{
    const QList<ChartEconEvent> events = {econPainterEvent(kEconPainterNowMs + 725'000, "Consumer Price Index", 3)};
    // The event's own marker sits at x 725, under the pill's corner; look only at the top rows.
    const auto pillLeft = [&](const QImage& image) {
        for (int x = 0; x < 800; ++x) {
            if (inked(image, QRect(x, 0, 1, 20)) > 0)
                return x;
        }
        return -1;
    };
    const int alone = pillLeft(painted(events));
    const int beside = pillLeft(painted(events, QPointF(-100, -100), QStringLiteral("GEX offline")));
    // Stops here on failure, because the comparison below means nothing if no pill was found.
    ASSERT_GT(alone, 600) << "the pill ends at the given right edge";
    EXPECT_LT(beside, alone - 40) << "moved left of the corner pill";
    EXPECT_EQ(pillLeft(painted({econPainterEvent(kEconPainterNowMs + 1'900'000, "CPI", 3)})), -1)
        << "not due: no pill";
}

} // namespace
} // namespace veltrane
