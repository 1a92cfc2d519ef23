// The chart's volume profiles and session value areas as the layer picture records them:
// the side profile against the plot's right edge, one profile per regular session, the
// developing POC and value area, and naked POCs with their labels.
#include "ChartProfileFixture.h"
#include "OverlayPaintProbe.h"

#include "charts/ChartPaint.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <QPointingDevice>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace veltrane {
namespace {

using testing_support::argbNear;
using testing_support::ChartProfileFixture;
using testing_support::ProfileTestBar;
using testing_support::utcMs;

// Day of March 2026, a Monday, so the three sessions built from it fall on Monday to Wednesday.
constexpr int kSessionsFirstDay = 2;

// 40 minute bars cycling over five prices, heaviest at 5002; 70 % of each bar bought
// unless `split` is off (no buy or sell volume reported).
QList<ProfileTestBar> cyclingMinuteBars(bool split)
{
    QList<ProfileTestBar> bars;
    // Bar 39 opens one minute before the fixture's clock and bar 0 opens 39 minutes earlier. Each
    // price gets eight bars, so 5002 collects 3200 lots against 800 at each other price, which
    // keeps the POC clear of a tie.
    const int64_t last = testing_support::kChartNowMs - testing_support::kMinuteMs;
    for (int i = 0; i < 40; ++i) {
        const double mid = 5000 + (i % 5);
        const double volume = i % 5 == 2 ? 400 : 100;
        bars.append({last - (39 - i) * testing_support::kMinuteMs, mid, 0.5, volume, split ? volume * 0.7 : 0,
                     split ? volume * 0.3 : 0});
    }
    return bars;
}

// Hourly bars, 2 to 4 March 2026 (US Eastern winter time): each day's regular session is
// 14:30 to 20:30 UTC. Day one trades 5000 (a flat 1000-lot bar at 15:30 is its POC, 60 %
// bought) and leaves for 5010 at 18:30 without volume; the nights and the later days
// trade around 5010, never back at 5000.
QList<ProfileTestBar> threeSessionHourlyBars()
{
    QList<ProfileTestBar> bars;
    // The sell volume is whatever the buy share leaves: 1000 lots at 0.6 become 600 bought and 400
    // sold.
    const auto add = [&](int day, int hour, double mid, double range, double volume, double buyShare) {
        bars.append({utcMs(2026, 3, day, hour, 30), mid, range, volume, volume * buyShare, volume * (1 - buyShare)});
    };
    const int d1 = kSessionsFirstDay;
    add(d1, 14, 5000, 2, 500, 0.6);
    add(d1, 15, 5000, 0, 1000, 0.6);
    add(d1, 16, 5000, 2, 500, 0.6);
    add(d1, 17, 5000, 1, 500, 0.6);
    // These three bars stretch day one's range up to 5010.5 but add no volume, so price leaves
    // 5000 while the POC stays there.
    for (int hour = 18; hour <= 20; ++hour)
        add(d1, hour, 5010, 0.5, 0, 0);
    for (int day = d1; day < d1 + 2; ++day) {
        // The hour runs on past midnight and is folded back into a day and an hour: 26 on day 2
        // becomes 02:30 on day 3. The seventeen bars from 21:30 to 13:30 fill the gap up to the
        // next session.
        for (int hour = 21; hour < 24 + 14; ++hour)
            add(day + hour / 24, hour % 24, 5010, 0.5, 10, 0.5);
        for (int hour = 14; hour <= 20; ++hour)
            add(day + 1, hour, 5010, day == d1 ? 1 : 3, 200, 0.5);
    }
    return bars;
}

// x spans of the three regular sessions in the layer picture (bar edges).
struct SessionSpan {
    int first;
    int last;
};
// Seven session bars alternate with seventeen night bars, which gives these indices and 55 bars in
// total. Changing the hours in threeSessionHourlyBars means changing the spans as well.
constexpr SessionSpan kSessionSpans[] = {{0, 6}, {24, 30}, {48, 54}};

// The helpers turn prices and bar indices into pixels through the viewport of the layer picture
// itself, so the expected positions follow the plot's size and scale instead of being fixed
// numbers.
class ChartProfilesTest : public ChartProfileFixture {
protected:
    // Rows of bin i of the profile in the layer picture, less those a profile line crosses.
    static std::vector<int> freeBinRows(const ChartViewport& vp, const VolumeProfileBins& bins, int i,
                                        const std::set<int>& lineRows)
    {
        // Bin i covers lowPrice + i * binHeight up to one binHeight more: with a low of 4998 and
        // bins of 0.25, bin 8 is 5000 to 5000.25. Both edges are rounded to rows, and the swap
        // keeps top the smaller row whichever way the axis runs.
        int top = int(std::round(vp.priceToY(bins.lowPrice + (i + 1) * bins.binHeight)));
        int bottom = int(std::round(vp.priceToY(bins.lowPrice + i * bins.binHeight)));
        if (top > bottom)
            std::swap(top, bottom);
        std::vector<int> rows;
        // A bin thinner than a pixel can round to the same row at both edges; top + 1 still gives
        // it one row. The result is empty when a line covers every row of the bin.
        for (int row = top; row < std::max(bottom, top + 1); ++row) {
            if (!lineRows.count(row))
                rows.push_back(row);
        }
        return rows;
    }

    // Rounds the same way as freeBinRows, so a line and a bin edge at the same price land on the
    // same row and the exclusion matches.
    static std::set<int> lineRowsOf(const ChartViewport& vp, std::initializer_list<double> prices)
    {
        std::set<int> rows;
        for (const double price : prices)
            rows.insert(int(std::round(vp.priceToY(price))));
        return rows;
    }

    // A left-button drag across the plot by dx pixels, in one move (no fling).
    static void panBy(ChartCanvasV3& c, int dx)
    {
        const QPoint from(int(c.parts().plotGeometry.left + c.parts().plotGeometry.width / 2),
                          int(c.parts().plotGeometry.top + 60));
        const QPoint to = from + QPoint(dx, 0);
        const auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(pos), QPointF(c.mapToGlobal(pos)), button, held, Qt::NoModifier,
                              QPointingDevice::primaryPointingDevice());
            QCoreApplication::sendEvent(&c, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // A move event names no button of its own; the held set is what tells the chart that the
        // left button is still down.
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // One Ctrl+wheel step over the plot: the price scale zooms about its centre.
    static void wheelPriceScale(ChartCanvasV3& c, int dy)
    {
        const QPointF at(c.parts().plotGeometry.left + 100, c.parts().plotGeometry.top + 60);
        QWheelEvent event(at, c.mapToGlobal(at), QPoint(0, 0), QPoint(0, dy), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&c, &event);
    }

    // barToX gives the middle of a bar, so an edge lies half a bar width away: a centre at 100 and
    // a width of 10 give 95 and 105.
    static float edgeOf(const ChartViewport& vp, int bar, bool right)
    {
        return vp.barToX(uint64_t(bar)) + (right ? 0.5f : -0.5f) * vp.barWidth;
    }

    // Counts pixels with any alpha at all, which works because the theme makes the candles
    // transparent. The area is taken in image pixels, with no device pixel ratio applied.
    static int paintedIn(const QImage& image, const QRectF& area)
    {
        int found = 0;
        const QRect device = area.toAlignedRect().intersected(image.rect());
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (int x = device.left(); x <= device.right(); ++x)
                found += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
        }
        return found;
    }
};

// -- the side profile --

TEST_F(ChartProfilesTest, SideProfileSplitsEachBinIntoBuyAtTheRightEdgeAndSellBeyond)
{
    ChartCanvasV3& c = chartWithBars(cyclingMinuteBars(true));
    // The layer is painted before the tag is read, because extraPriceTag is compared below as that
    // pass left it. The bins are then computed again for the same view, to have expected values to
    // hold against the pixels.
    const QImage& image = layerImage(c);
    const VolumeProfileBins bins = c.computeVisibleVolumeProfile();
    ASSERT_TRUE(bins.hasProfile());
    EXPECT_DOUBLE_EQ(c.extraPriceTag, bins.pocPrice()) << "the price axis tags the POC";
    EXPECT_NEAR(bins.pocPrice(), 5002, 0.5);

    const ChartViewport vp = layerViewport(c);
    const float right = float(c.computeLayout().profileRect.right());
    EXPECT_FLOAT_EQ(right, c.parts().plotGeometry.left + c.parts().plotGeometry.width) << "no ladder: the plot's edge";
    // The fullest bin takes 24 % of the plot width and the others scale with their volume. On a
    // plot 500 pixels wide that is 120, and a bin with half the largest volume gets 60.
    const float longest = c.parts().plotGeometry.width * 0.24f;
    const std::set<int> lines = lineRowsOf(vp, {bins.pocPrice(), bins.vahPrice(), bins.valPrice()});
    // The alpha tells the bins apart: 200 for the POC bin, 77 for one outside the value area.
    // valBin - 1 needs a value area that does not begin at bin 0, and the volume check in the loop
    // rules out an empty bin, which would have no bar to probe.
    const struct {
        const char* name;
        int bin;
        int alpha;
    } cases[] = {
        {"the POC bin", bins.pocBin, 200},
        {"a bin below the value area", bins.valBin - 1, 77},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_GT(bins.totalVolume[std::size_t(k.bin)], 0);
        const float length = float(bins.totalVolume[std::size_t(k.bin)] / bins.largestBinVolume) * longest;
        const std::vector<int> rows = freeBinRows(vp, bins, k.bin, lines);
        ASSERT_FALSE(rows.empty());
        const int row = rows.front();
        // The bar grows leftwards from the edge, bought part first. For a length of 120 with 70 %
        // bought, 84 pixels at the edge are buy and the outer 36 are sell. The probes sit a pixel
        // or more inside or outside the ends, where blending could change the colour.
        EXPECT_TRUE(argbNear(image.pixel(int(right) - 1, row), skPositiveColor(k.alpha))) << "bought, at the edge";
        EXPECT_TRUE(argbNear(image.pixel(int(std::ceil(right - length)) + 1, row), skNegativeColor(k.alpha)))
            << "sold, the outer 30 %";
        EXPECT_EQ(qAlpha(image.pixel(int(right - length) - 3, row)), 0) << "nothing beyond the bar";
    }

    // The side profile covers at most the right 24 % of the plot, so near the left edge a painted
    // pixel on these rows can come from the lines alone.
    const float left = c.parts().plotGeometry.left + 2;
    EXPECT_TRUE(
        argbNear(image.pixel(int(left), int(std::round(vp.priceToY(bins.pocPrice())))), c.parts().look.theme.accent))
        << "the POC line crosses the plot";
    EXPECT_TRUE(argbNear(image.pixel(int(left), int(std::round(vp.priceToY(bins.vahPrice())))),
                         withAlpha(c.parts().look.theme.accent, 0x66)))
        << "the VAH line";
    EXPECT_TRUE(argbNear(image.pixel(int(left), int(std::round(vp.priceToY(bins.valPrice())))),
                         withAlpha(c.parts().look.theme.accent, 0x66)))
        << "the VAL line";
}

TEST_F(ChartProfilesTest, SideProfileBinsWithoutBuyAndSellVolumeAreSteelBlue)
{
    ChartCanvasV3& c = chartWithBars(cyclingMinuteBars(false));
    const QImage& image = layerImage(c);
    const VolumeProfileBins bins = c.computeVisibleVolumeProfile();
    ASSERT_TRUE(bins.hasProfile());
    const ChartViewport vp = layerViewport(c);
    const float right = c.parts().plotGeometry.left + c.parts().plotGeometry.width;
    const std::set<int> lines = lineRowsOf(vp, {bins.pocPrice(), bins.vahPrice(), bins.valPrice()});
    const int pocRow = freeBinRows(vp, bins, bins.pocBin, lines).front();
    const int otherRow = freeBinRows(vp, bins, bins.valBin - 1, lines).front();
    // Both bins share one colour and differ in alpha, 0xD0 for the POC bin against 0x46 outside
    // the value area.
    EXPECT_TRUE(argbNear(image.pixel(int(right) - 1, pocRow), 0xD06E9BD8u));
    EXPECT_TRUE(argbNear(image.pixel(int(right) - 1, otherRow), 0x466E9BD8u));
}

TEST_F(ChartProfilesTest, SideProfileDrawsNothingAndClearsTheTagWhenThereIsNoVolume)
{
    struct Case {
        const char* name;
        bool withVolume;
        bool profileOn;
    };
    for (const Case& k : {Case{"bars without volume", false, true}, Case{"profile switched off", true, false}}) {
        SCOPED_TRACE(k.name);
        QList<ProfileTestBar> bars = cyclingMinuteBars(true);
        // Only the total is zeroed; buy and sell keep their values, 280 and 120 on a 400-lot bar.
        // An empty picture therefore shows that the total volume decides whether there is a
        // profile.
        for (ProfileTestBar& bar : bars)
            bar.volume = k.withVolume ? bar.volume : 0;
        ChartCanvasV3& c = chartWithBars(bars);
        c.setVolumeProfileEnabled(k.profileOn);
        settleFrames(c);
        const QImage& image = layerImage(c);
        EXPECT_EQ(c.extraPriceTag, 0.0);
        EXPECT_EQ(paintedIn(image, image.rect()), 0);
    }
}

TEST_F(ChartProfilesTest, ANewPocRepaintsTheLivePassThatTagsIt)
{
    ChartCanvasV3& c = chartWithBars(cyclingMinuteBars(true));
    layerImage(c);
    const uint64_t before = c.contentKey();
    ASSERT_GT(c.extraPriceTag, 0);
    // The tag is moved by hand in place of a repaint that finds another POC. Nothing else changes
    // between the two keys, so a difference can only come from the tag.
    c.extraPriceTag += 0.25;
    EXPECT_NE(c.contentKey(), before);
}

// -- session profiles --

TEST_F(ChartProfilesTest, SessionProfilesOnePerRegularSessionEachWithinItsOwnSpan)
{
    ChartCanvasV3& c = chartWithBars(threeSessionHourlyBars(), QStringLiteral("1h"));
    c.setVolumeProfileEnabled(false);
    c.setSessionVolumeProfileEnabled(true);
    settleFrames(c);
    // All 55 bars have to be in view, since each session's profile is expected to reach from its
    // first bar to its last across the full span.
    ASSERT_EQ(c.visibleBarCount(), 55);
    const QImage& image = layerImage(c);
    const ChartViewport vp = layerViewport(c);
    const float top = c.parts().plotGeometry.top;
    const float height = c.parts().plotGeometry.height;

    float previousRight = -1;
    for (const SessionSpan& span : kSessionSpans) {
        SCOPED_TRACE(span.first);
        const float left = edgeOf(vp, span.first, false);
        const float right = edgeOf(vp, span.last, true);
        EXPECT_GT(paintedIn(image, QRectF(QPointF(left + 1, top), QPointF(right - 1, top + height))), 100);
        // previousRight starts at -1, so the first session skips this check, having no night
        // before it. The strips are drawn in by a pixel on each side to stay off blended edges.
        if (previousRight > 0) {
            EXPECT_EQ(paintedIn(image, QRectF(QPointF(previousRight + 1, top), QPointF(left - 1, top + height))), 0)
                << "nothing over the night before";
        }
        previousRight = right;
    }

    // Day one's POC: the flat 1000-lot bar at 5000, 60 % bought, drawn from the left edge.
    const VolumeProfileBins grid = c.computeVisibleVolumeProfile();
    // The conversion to int rounds down to the bin holding 5000: with a grid low of 4998 and bins
    // of 0.25 it is bin 8.
    const int pocBin = int((5000 - grid.lowPrice) / grid.binHeight);
    const float left = edgeOf(vp, 0, false);
    // The POC bin is the fullest of its session, so it takes the whole permitted length, 92 % of
    // the session's width. Buy comes first from the left and sell fills the outer 40 %, the
    // reverse of the side profile's direction.
    const float longest = (edgeOf(vp, 6, true) - left) * 0.92f;
    const double low = grid.lowPrice + pocBin * grid.binHeight;
    // The row at the middle of the bin is left out, as a line drawn at the POC would colour it
    // differently from the bar.
    const std::vector<int> rows = freeBinRows(vp, grid, pocBin, lineRowsOf(vp, {low + grid.binHeight * 0.5}));
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(argbNear(image.pixel(int(std::ceil(left)) + 1, rows.front()), skPositiveColor(0x9A)));
    EXPECT_TRUE(argbNear(image.pixel(int(left + longest) - 2, rows.front()), skNegativeColor(0x9A)));
    EXPECT_EQ(qAlpha(image.pixel(int(left + longest) + 2, rows.front())), 0);
}

TEST_F(ChartProfilesTest, DailyBarsAndASingleVisibleBarGetNoSessionProfiles)
{
    struct Case {
        const char* name;
        QString timeframe;
        int bars;
        int64_t stepMs;
    };
    const Case cases[] = {
        {"daily bars", QStringLiteral("1D"), 20, 86'400'000},
        {"one bar", QStringLiteral("1h"), 1, 3'600'000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QList<ProfileTestBar> bars;
        // Each bar has volume and opens at 15:30 UTC, inside the regular session, so neither
        // missing volume nor the hour explains the empty picture. What remains is the daily
        // timeframe in one case and the lone bar in the other.
        for (int i = 0; i < k.bars; ++i)
            bars.append({utcMs(2026, 2, 2, 15, 30) + i * k.stepMs, 5000.0 + i, 2, 500, 300, 200});
        ChartCanvasV3& c = chartWithBars(bars, k.timeframe);
        c.setVolumeProfileEnabled(false);
        c.setSessionVolumeProfileEnabled(true);
        settleFrames(c);
        const QImage& image = layerImage(c);
        EXPECT_EQ(paintedIn(image, image.rect()), 0);
    }
}

// -- developing value area and naked POCs --

TEST_F(ChartProfilesTest, DevelopingPocFollowsTheSessionBarByBar)
{
    ChartCanvasV3& c = chartWithBars(threeSessionHourlyBars(), QStringLiteral("1h"));
    c.setVolumeProfileEnabled(false);
    c.setDevelopingVaEnabled(true);
    settleFrames(c);
    const QImage& image = layerImage(c);
    const ChartViewport vp = layerViewport(c);
    const float top = c.parts().plotGeometry.top;
    const float bottom = top + c.parts().plotGeometry.height;
    const uint32_t poc = withAlpha(c.parts().look.theme.accent, 0x7A);
    const uint32_t band = withAlpha(c.parts().look.theme.accent, 0x46);

    // Day one spans 4998..5010.5 on 51 one-tick bins: from its second bar the POC is the
    // bin holding 5000, centred at 4998 + 8.5 x 12.5 / 51.
    const float pocY = vp.priceToY(4998 + 8.5 * 12.5 / 51);
    // Halfway between the right edges of bars 2 and 3. The 1000-lot bar is bar 1, so the POC has
    // settled at 5000 by then and the path is level here.
    const float x = (edgeOf(vp, 2, true) + edgeOf(vp, 3, true)) / 2;
    EXPECT_GT(testing_support::ChartProfileFixture::countNear(image, poc, QRectF(x - 1, pocY - 1.5, 2, 3)), 0);
    for (const SessionSpan& span : kSessionSpans) {
        SCOPED_TRACE(span.first);
        const QRectF area(QPointF(edgeOf(vp, span.first, false), top), QPointF(edgeOf(vp, span.last, true) + 1, bottom));
        EXPECT_GT(countNear(image, poc, area), 10) << "the POC path";
        EXPECT_GT(countNear(image, band, area), 4) << "the dashed VAH and VAL paths";
    }
    // The night is bars 7 to 23. One bar is left out at each end so that the ends of the
    // neighbouring sessions' lines do not count.
    const QRectF night(QPointF(edgeOf(vp, 8, false), top), QPointF(edgeOf(vp, 22, true), bottom));
    EXPECT_EQ(paintedIn(image, night), 0) << "no session, no lines";
    EXPECT_TRUE(c.parts().overlays.nakedPocs.isEmpty()) << "naked POCs are off";
}

TEST_F(ChartProfilesTest, DevelopingLinesOfASessionBegunBeforeTheViewStartAtItsFirstBar)
{
    const QList<ProfileTestBar> bars = threeSessionHourlyBars();
    ChartCanvasV3& c = chartWithBars(bars, QStringLiteral("1h"));
    c.setVolumeProfileEnabled(false);
    c.setDevelopingVaEnabled(true);
    settleFrames(c);
    // Day two (bars 24 to 30) opens a few bars before the view.
    ASSERT_TRUE(c.zoomToTimeRange(bars[24].ms, bars.last().ms));
    settleFrames(c);
    // Aims for bar 27 as the first visible one, in the middle of day two. If the view begins at
    // bar 24, the shift is 3, and at 10 pixels a bar the chart is dragged 30 pixels to the left.
    const int64_t shift = 27 - int64_t(c.parts().frameLayout.firstVisibleBar);
    panBy(c, -int(std::lround(double(shift) * layerViewport(c).barWidth)));
    settleFrames(c);
    // The view must begin strictly inside day two. Starting at bar 24 or earlier, the session
    // would open in view and the check below would no longer test lines that come in from outside.
    ASSERT_GT(c.parts().frameLayout.firstVisibleBar, 24u);
    ASSERT_LT(c.parts().frameLayout.firstVisibleBar, 30u);
    const QImage& image = layerImage(c);
    const ChartViewport vp = layerViewport(c);
    const float left = c.parts().plotGeometry.left;
    const int first = int(c.parts().frameLayout.firstVisibleBar);
    // The strip ends two pixels short of the first visible bar's right edge, so path pixels in it
    // must belong to a stretch that reaches that edge from further left.
    const QRectF beforeFirstVisibleEdge(
        QPointF(left, c.parts().plotGeometry.top),
        QPointF(edgeOf(vp, first, true) - 2, c.parts().plotGeometry.top + c.parts().plotGeometry.height));
    EXPECT_GT(countNear(image, withAlpha(c.parts().look.theme.accent, 0x7A), beforeFirstVisibleEdge), 0)
        << "the POC path comes in from the left of the plot";
}

TEST_F(ChartProfilesTest, ALaterBarReachingTheBandEdgeTradesThePocThrough)
{
    // Day one's POC is 5000 on a 0.245-point grid with a 0.25 tick: its band is 0.125 either
    // side. One night bar reaches down to a low of 5010 - range.
    struct Case {
        const char* name;
        double range;
        bool naked;
    };
    const Case cases[] = {
        {"a low exactly at the band's top edge", 9.875, false},
        {"a low a tick above it", 9.75, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QList<ProfileTestBar> bars = threeSessionHourlyBars();
        // Bar 9 belongs to the first night, so widening it leaves day one's own profile alone. A
        // range of 9.875 puts its low at 5000.125, exactly on the band, which counts as traded
        // through; 9.75 stops at 5000.25 and leaves the POC naked.
        bars[9].range = k.range;
        ChartCanvasV3& c = chartWithBars(bars, QStringLiteral("1h"));
        ASSERT_DOUBLE_EQ(c.parts().identity.tickSize, 0.25);
        c.setVolumeProfileEnabled(false);
        c.setNakedPocEnabled(true);
        settleFrames(c);
        layerImage(c);
        const QList<ChartCanvasV3::NakedPocLine>& lines = c.parts().overlays.nakedPocs;
        // The exact comparison works because the line carries a price on the tick grid, although
        // the bin holding 5000 is centred near 5000.083.
        const bool dayOne = std::any_of(lines.begin(), lines.end(),
                                        [](const ChartCanvasV3::NakedPocLine& line) { return line.price == 5000.0; });
        EXPECT_EQ(dayOne, k.naked);
        chart.reset();
        owner.reset();
        settle();
        // The next case's bars replace these rather than merge with them.
        SnapshotStore::instance().clear();
    }
}

TEST_F(ChartProfilesTest, NakedPocRunsFromItsSessionToThePlotEdgeUntilTradedThrough)
{
    ChartCanvasV3& c = chartWithBars(threeSessionHourlyBars(), QStringLiteral("1h"));
    c.setVolumeProfileEnabled(false);
    c.setNakedPocEnabled(true);
    settleFrames(c);
    // With the market closed the last session counts as finished, so its own POC may appear in the
    // list as well. The test therefore searches for lines by price or start instead of expecting a
    // fixed count.
    ASSERT_FALSE(c.parts().flags.live);
    const QImage& image = layerImage(c);
    const ChartViewport vp = layerViewport(c);
    // Day one's POC is naked; day two's is traded through by day three (day three's own,
    // the market being closed, starts at the plot's right edge).
    const QList<ChartCanvasV3::NakedPocLine>& lines = c.parts().overlays.nakedPocs;
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [](const ChartCanvasV3::NakedPocLine& line) { return line.price == 5000.0; });
    ASSERT_NE(found, lines.end());
    const ChartCanvasV3::NakedPocLine line = *found;
    // Bar 6 is the last of day one's session, so the line begins where the session stops and does
    // not run over the bars that made the POC.
    EXPECT_FLOAT_EQ(line.startX, edgeOf(vp, 6, true)) << "from the end of its session";
    EXPECT_EQ(line.label, QStringLiteral("nPOC 5000.00"));
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [&](const ChartCanvasV3::NakedPocLine& other) {
        return other.startX == edgeOf(vp, 30, true);
    })) << "day two was traded through";

    const int row = int(line.y);
    const float plotRight = c.parts().plotGeometry.left + c.parts().plotGeometry.width;
    const uint32_t dashes = withAlpha(c.parts().look.theme.accent, 0x92);
    // The strip is a single row and the dashes leave gaps, so the count asks for more than 40
    // matching pixels instead of the full width.
    EXPECT_GT(countNear(image, dashes, QRectF(line.startX, row, plotRight - line.startX, 1)), 40)
        << "dashed to the plot's right edge";
    EXPECT_EQ(countNear(image, dashes, QRectF(c.parts().plotGeometry.left, row, line.startX - 10, 1)), 0)
        << "not before its session ends";
    // The painter's own render on the chart's background shows the label's text.
    QImage shown(c.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(QColor::fromRgba(c.parts().look.theme.bg));
    {
        // The inner block ends the painter before the image is read. The background is filled
        // first because the text is translucent and is compared as it looks blended over that
        // colour.
        QPainter painter(&shown);
        c.paintSessionValueAreas(painter, vp);
    }
    EXPECT_TRUE(testing_support::showsOverlayText(shown, line.label, line.startX + 4, line.y - 3, 8.5f,
                                                  withAlpha(c.parts().look.theme.accent, 0xC8)))
        << "the label above the line";
}

TEST_F(ChartProfilesTest, TheFormingSessionHasNoNakedPocAndAnEarlierOneStartsAtThePlotEdge)
{
    struct Case {
        const char* name;
        bool live;
        int lines;
    };
    for (const Case& k : {Case{"market closed", false, 2}, Case{"last session still forming", true, 1}}) {
        SCOPED_TRACE(k.name);
        const QList<ProfileTestBar> bars = threeSessionHourlyBars();
        // The clock is set before the chart is made. Ten minutes after the last bar opens it is
        // 20:40 UTC, so that hourly bar and its session are still forming.
        clockMs = k.live ? bars.last().ms + 10 * testing_support::kMinuteMs : testing_support::kChartNowMs;
        ChartCanvasV3& c = chartWithBars(bars, QStringLiteral("1h"));
        c.setVolumeProfileEnabled(false);
        c.setNakedPocEnabled(true);
        settleFrames(c);
        ASSERT_EQ(c.parts().flags.live, k.live);
        // Days two and three in view, panned toward the newest bars (leaving empty slots
        // right of the last one), the price scale zoomed out to show day one's POC.
        ASSERT_TRUE(c.zoomToTimeRange(bars[24].ms, bars.last().ms));
        settleFrames(c);
        panBy(c, -200);
        for (int notch = 0; notch < 4; ++notch)
            wheelPriceScale(c, -120);
        settleFrames(c);
        layerImage(c);
        const ChartViewport vp = layerViewport(c);
        const float plotLeft = c.parts().plotGeometry.left;
        const float lastEdge = edgeOf(vp, 54, true);
        // Without empty slots to the right, the last bar's edge would lie at or near the plot's
        // edge, and a line starting there could not be told from one starting at the plot's own
        // right edge.
        ASSERT_LT(lastEdge, plotLeft + c.parts().plotGeometry.width - 20) << "room right of the last bar";
        ASSERT_GT(c.parts().frameLayout.firstVisibleBar, 6u) << "day one is out of view";

        const QList<ChartCanvasV3::NakedPocLine>& lines = c.parts().overlays.nakedPocs;
        // Day two's POC is traded through in both cases. Closed, day one and day three leave two
        // lines; while day three is still forming, only day one's is left.
        ASSERT_EQ(lines.size(), k.lines);
        const auto at = [&](float x) {
            // Exact equality of floats is meant here: the start is expected to be the plot's left
            // edge itself or the result of the same edge calculation on the same viewport.
            return std::any_of(lines.begin(), lines.end(),
                               [&](const ChartCanvasV3::NakedPocLine& line) { return line.startX == x; });
        };
        EXPECT_TRUE(at(plotLeft)) << "day one's line crosses the whole plot";
        EXPECT_EQ(at(lastEdge), !k.live) << "the last session's own POC, once the market has closed";
        chart.reset();
        owner.reset();
        settle();
    }
}

TEST_F(ChartProfilesTest, NakedPocLabelsCloserThanNinePixelsShowOnlyTheUpperOne)
{
    // Two sessions whose POCs, 5000 and 5000.5, no later bar reaches (each leaves upward
    // without volume), a few pixels apart on a 30-point range.
    QList<ProfileTestBar> bars;
    const auto add = [&](int day, int hour, double mid, double range, double volume) {
        // Hours of 24 and more are carried over as whole days in milliseconds, so hour 26 of day 2
        // is 02:30 on day 3.
        bars.append({utcMs(2026, 3, day, hour % 24, 30) + (hour / 24) * 86'400'000, mid, range, volume, 0, 0});
    };
    for (int day = 2; day <= 3; ++day) {
        const double poc = day == 2 ? 5000 : 5000.5;
        // Only day 2 has a range around its POC. Day 3 trades flat at 5000.5, because a low
        // reaching down to 5000 would trade the first POC through.
        add(day, 14, poc, day == 2 ? 2 : 0, 500);
        add(day, 15, poc, 0, 1000);
        add(day, 16, poc, day == 2 ? 1 : 0, 500);
        add(day, 17, poc, 0, 0);
        for (int hour = 18; hour <= 20; ++hour)
            add(day, hour, 5030, 0.5, 0);
        // The night goes back down toward the next POC only on day two's.
        for (int hour = 21; hour < 24 + 14; ++hour)
            add(day, hour, day == 2 && hour >= 26 ? 5000.5 : 5030, 0, 10);
    }
    ChartCanvasV3& c = chartWithBars(bars, QStringLiteral("1h"));
    c.setVolumeProfileEnabled(false);
    c.setNakedPocEnabled(true);
    settleFrames(c);
    layerImage(c);
    const QList<ChartCanvasV3::NakedPocLine>& lines = c.parts().overlays.nakedPocs;
    ASSERT_EQ(lines.size(), 2);
    ASSERT_LT(std::abs(lines[1].y - lines[0].y), 9.0f);
    // The list is ordered from the top of the plot, so the higher price comes first. That order
    // decides which label survives: the second lies under nine pixels below the first and loses
    // its text, while its entry stays in the list.
    EXPECT_EQ(lines[0].price, 5000.5) << "top first";
    EXPECT_EQ(lines[0].label, QStringLiteral("nPOC 5000.50"));
    EXPECT_EQ(lines[1].price, 5000.0);
    EXPECT_TRUE(lines[1].label.isEmpty()) << "its line stays, its label goes";
}

} // namespace
} // namespace veltrane
