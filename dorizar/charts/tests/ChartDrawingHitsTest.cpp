/*
 * Checks which drawing the pointer finds on a painted chart and where the magnet or a held Shift
 * puts a clicked point. The hit tests set levels, paint a frame and probe pixels; the paint has to
 * come first, because answers come from the regions the last frame left. An answer is an id and a
 * part: part 0 is a body, a higher part a handle, and id 0 means nothing was hit. The magnet tests
 * compare prices, times and the marker after direct snaps and after mouse events sent to the
 * chart.
 */
#include "DrawingTestSupport.h"

#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace veltrane {
namespace {

using testing_support::DrawingChartFixture;
using testing_support::swingingBars;

// The reach is 5 px inclusive, measured to the nearest point of the segment: (150, 95) is exactly
// 5 away and hits, (150, 106) is 6 away and misses.
TEST(DrawingHitRegionTest, SegmentsReachFivePixelsAndHandlesBeatBodiesListedEarlier)
{
    const DrawingHitRegion segment = DrawingHitRegion::segment(QPointF(100, 100), QPointF(200, 100), 1, 0);
    EXPECT_TRUE(segment.contains(QPointF(150, 104)));
    EXPECT_TRUE(segment.contains(QPointF(150, 95)));
    EXPECT_FALSE(segment.contains(QPointF(150, 106)));
    EXPECT_TRUE(segment.contains(QPointF(204, 100))) << "past the end the nearest end point counts";
    EXPECT_FALSE(segment.contains(QPointF(206, 100)));
    // With both ends in one place the segment has no direction and acts as a disc: (53, 54) is 3
    // and 4 px off, distance 5, a hit; (54, 54) is about 5.66 off, a miss.
    const DrawingHitRegion dot = DrawingHitRegion::segment(QPointF(50, 50), QPointF(50, 50), 2, 0);
    EXPECT_TRUE(dot.contains(QPointF(53, 54)));
    EXPECT_FALSE(dot.contains(QPointF(54, 54)));

    // At (150, 100) the three regions overlap, and the handle has to beat the body listed before
    // it. At (120, 100) the handle's box, x 144 to 156, is out of the way and the two bodies
    // compete by list order.
    const QList<DrawingHitRegion> regions{
        DrawingHitRegion::box(QRectF(0, 90, 400, 20), 7, 0),
        DrawingHitRegion::box(QRectF(144, 94, 12, 12), 8, 2),
        segment,
    };
    const DrawingHit onHandle = hitTestDrawingRegions(regions, QPointF(150, 100));
    EXPECT_EQ(onHandle.id, 8);
    EXPECT_EQ(onHandle.part, 2);
    const DrawingHit onBody = hitTestDrawingRegions(regions, QPointF(120, 100));
    EXPECT_EQ(onBody.id, 7) << "of two bodies the first in the list wins";
    EXPECT_EQ(onBody.part, 0);
    EXPECT_EQ(hitTestDrawingRegions(regions, QPointF(120, 200)).id, 0);
}

class ChartDrawingHitsTest : public DrawingChartFixture {
protected:
    // The regions of one painted frame holding only `obj`.
    void paintOnly(const LevelObject& obj)
    {
        // setLevels alone leaves the old frame's regions in place, so a probe means something only
        // after the paint that follows.
        chart->setLevels({obj});
        paintDrawings();
    }

    // A point `pixels` to the side of the middle of a-b.
    static QPointF beside(const QPointF& a, const QPointF& b, double pixels)
    {
        // Turns a-b by a quarter to get the sideways direction: for a-b running right by (100, 0)
        // it is (0, 1), so positive pixels go down the screen and negative ones up. The two points
        // must differ, since the length divides.
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        return (a + b) / 2 + QPointF(-d.y() / length, d.x() / length) * pixels;
    }
};

// One pointer position and the answer due there; id 0 with part 0 stands for a miss.
struct HitProbe {
    QPointF point;
    int64_t id;
    int32_t part;
};

// One drawing kind and its probes. Both are functions, so the drawing is built just before its
// frame and the probes are worked out from that same drawing after the paint.
struct KindHitCase {
    const char* name;
    std::function<LevelObject()> make;
    std::function<std::vector<HitProbe>(const LevelObject&)> probes;
};

// Gives each kind a frame to itself, so no other drawing can answer a probe. The misses matter as
// much as the hits: they fix which parts of a drawing do not react to the pointer.
TEST_F(ChartDrawingHitsTest, EveryKindIsFoundOnItsBodyAndHandlesAndNotBesideThem)
{
    chartOver(swingingBars());
    const auto at = [this](int bar, double share) { return pointOf(bar, priceAt(share)); };
    // Fills the anchors in list order: the first pair goes to price1 and t1_ms, the second to
    // price2 and t2_ms, the third to price3 and t3_ms. Three is the limit, as a fourth pair would
    // write over the third.
    const auto anchored = [this](int64_t id, int32_t kind, std::initializer_list<std::pair<int, double>> anchors) {
        LevelObject obj = drawing(id, kind);
        int i = 0;
        for (const auto& [bar, share] : anchors) {
            const double price = priceAt(share);
            const int64_t ms = barMs(bar);
            (i == 0 ? obj.price1 : i == 1 ? obj.price2 : obj.price3) = price;
            (i == 0 ? obj.t1_ms : i == 1 ? obj.t2_ms : obj.t3_ms) = ms;
            ++i;
        }
        return obj;
    };
    const double plotLeft = plotRect().left();
    const double plotTop = plotRect().top();
    const std::vector<KindHitCase> cases{
        {"level", [&]() { return anchored(1, LevelObject::kPlainLevel, {{0, 0.5}}); },
         [&](const LevelObject& o) {
             // The line is expected on a half pixel, such as 150.5 for 150.3, and the probes count
             // from there: 4 px is in reach, 12 px is not.
             const double y = std::round(yOf(o.price1)) + 0.5;
             return std::vector<HitProbe>{{{plotLeft + 300, y + 4}, 1, 0}, {{plotLeft + 300, y + 12}, 0, 0}};
         }},
        {"zone", [&]() { return anchored(2, LevelObject::kZone, {{0, 0.4}, {0, 0.6}}); },
         [&](const LevelObject& o) {
             // A point 3 px from an edge must give that edge's part, 1 for price1 and 2 for
             // price2, and not the body's. The last probe, at share 0.7, lies past the band's end
             // at 0.6.
             return std::vector<HitProbe>{{{plotLeft + 300, yOf(priceAt(0.5))}, 2, 0},
                                          {{plotLeft + 300, yOf(o.price1) - 3}, 2, 1},
                                          {{plotLeft + 300, yOf(o.price2) + 3}, 2, 2},
                                          {{plotLeft + 300, yOf(priceAt(0.7))}, 0, 0}};
         }},
        {"trend", [&]() { return anchored(3, LevelObject::kTrend, {{10, 0.3}, {30, 0.7}}); },
         [&](const LevelObject&) {
             // 4 and 6 px lie on either side of a line's 5 px reach. Near the anchors both the
             // line and a handle are close, and the handle has to answer.
             const QPointF a = at(10, 0.3), b = at(30, 0.7);
             return std::vector<HitProbe>{{beside(a, b, 4), 3, 0}, {beside(a, b, 6), 0, 0},
                                          {a + QPointF(5, 0), 3, 1}, {b - QPointF(0, 5), 3, 2}};
         }},
        {"arrow", [&]() { return anchored(4, LevelObject::kArrow, {{10, 0.3}, {30, 0.7}}); },
         [&](const LevelObject&) {
             // Negative offsets try the side of the line that the trend case leaves out.
             const QPointF a = at(10, 0.3), b = at(30, 0.7);
             return std::vector<HitProbe>{{beside(a, b, -4), 4, 0}, {beside(a, b, -7), 0, 0}, {a, 4, 1}, {b, 4, 2}};
         }},
        {"fib", [&]() { return anchored(5, LevelObject::kFib, {{10, 0.2}, {40, 0.8}}); },
         [&](const LevelObject&) {
             const QPointF a = at(10, 0.2), b = at(40, 0.8);
             return std::vector<HitProbe>{{(a + b) / 2, 5, 0}, {b, 5, 2}, {a, 5, 1}, {beside(a, b, 20), 0, 0}};
         }},
        {"box: a body only along its diagonal", [&]() { return anchored(6, LevelObject::kBox, {{10, 0.3}, {30, 0.7}}); },
         [&](const LevelObject&) {
             // The last probe is 10 px left of b's column and 10 px above a's row, near a corner
             // the diagonal does not touch.
             const QPointF a = at(10, 0.3), b = at(30, 0.7);
             return std::vector<HitProbe>{{(a + b) / 2, 6, 0}, {a, 6, 1}, {b, 6, 2},
                                          {QPointF(b.x() - 10, a.y() - 10), 0, 0}};
         }},
        {"anchored vwap: a handle, no body", [&]() { return anchored(7, LevelObject::kAvwap, {{10, 0.5}}); },
         [&](const LevelObject&) {
             // (4, 4) is about 5.66 px from the anchor, beyond a line's reach of 5, so the hit
             // shows that a handle reaches further than a line does.
             return std::vector<HitProbe>{{at(10, 0.5) + QPointF(4, 4), 7, 1}, {at(30, 0.5), 0, 0}};
         }},
        {"pitchfork", [&]() { return anchored(8, LevelObject::kFork, {{10, 0.5}, {25, 0.7}, {25, 0.3}}); },
         [&](const LevelObject&) {
             // The second and third anchors share bar 25 at shares 0.7 and 0.3, so their middle is
             // at 0.5 and the line to it from the first anchor runs flat. Bar 40 lies past that
             // middle, so the hit shows the body carrying on beyond it.
             const double y = yOf(priceAt(0.5));
             return std::vector<HitProbe>{{{xOfBar(40), y + 3}, 8, 0}, {{xOfBar(40), y + 9}, 0, 0},
                                          {at(10, 0.5), 8, 1}, {at(25, 0.7), 8, 2}, {at(25, 0.3), 8, 3}};
         }},
        {"channel", [&]() { return anchored(9, LevelObject::kChannel, {{10, 0.4}, {30, 0.5}, {15, 0.7}}); },
         [&](const LevelObject&) {
             // Measures how far c is from a-b at c's own x, and shifts by that along y. In shares,
             // a-b is at 0.425 over bar 15 and c at 0.7, so the parallel is 0.275 away. The middle
             // of that parallel must miss, as the body is a-b itself.
             const QPointF a = at(10, 0.4), b = at(30, 0.5), c = at(15, 0.7);
             const double slope = (b.y() - a.y()) / (b.x() - a.x());
             const QPointF offset(0, c.y() - (a.y() + (c.x() - a.x()) * slope));
             return std::vector<HitProbe>{{(a + b) / 2, 9, 0}, {(a + b) / 2 + offset, 0, 0}, {a, 9, 1},
                                          {b, 9, 2}, {c, 9, 3}};
         }},
        {"gann: the origin only", [&]() { return anchored(10, LevelObject::kGann, {{10, 0.5}}); },
         [&](const LevelObject&) {
             const QPointF o = at(10, 0.5);
             return std::vector<HitProbe>{{o + QPointF(6, 0), 10, 1}, {o + QPointF(60, -60), 0, 0}};
         }},
        {"risk-reward",
         [&]() {
             LevelObject o = anchored(11, LevelObject::kRiskReward, {{10, 0.5}, {20, 0.45}});
             // Puts the third price on the other side of the entry at twice the stop's distance:
             // shares 0.5 and 0.45 give 0.6.
             o.price3 = o.price1 + 2 * (o.price1 - o.price2);
             return o;
         },
         [&](const LevelObject& o) {
             // The body is the line from entry to stop. The last probe is 2 px from the third
             // price, near enough for a line there to answer, and still expects a miss.
             const QPointF entry(xOfBar(10), yOf(o.price1));
             const QPointF stop(xOfBar(20), yOf(o.price2));
             return std::vector<HitProbe>{{(entry + stop) / 2, 11, 0}, {entry, 11, 1}, {stop, 11, 2},
                                          {{xOfBar(19), yOf(o.price3) + 2}, 0, 0}};
         }},
        {"range profile", [&]() { return anchored(12, LevelObject::kVpvr, {{10, 0.5}, {30, 0.5}}); },
         [&](const LevelObject&) {
             // The probes take their height from the plot's middle and not from the anchor prices;
             // the anchors supply just the bars, 10 and 30.
             const double middle = plotRect().center().y();
             return std::vector<HitProbe>{{{xOfBar(20), middle + 2}, 12, 0}, {{xOfBar(20), middle + 30}, 0, 0},
                                          {{xOfBar(10), middle}, 12, 1}, {{xOfBar(30), middle}, 12, 2}};
         }},
        {"zigzag: its legs",
         [&]() {
             LevelObject o = drawing(13, LevelObject::kZigZag);
             o.params_json = QStringLiteral("{\"reversalPct\":1,\"depth\":1}");
             return o;
         },
         [&](const LevelObject& o) {
             // This drawing is given no anchors, so the legs are worked out again by running
             // zigZagPivots over the chart's bars with the drawing's own params_json. The first
             // two pivots bound the leg that is probed.
             const ChartV2Result* bars = chartBarsOf(chart->parts().workspaceBuild.workspace().get());
             std::vector<ZigZagPivot> pivots;
             zigZagPivots(bars->bars, int64_t(bars->bar_count), zigZagParams(o.params_json), pivots);
             EXPECT_GE(pivots.size(), 3u);
             const QPointF a = pointOf(int(pivots[0].bar), pivots[0].price);
             const QPointF b = pointOf(int(pivots[1].bar), pivots[1].price);
             return std::vector<HitProbe>{{(a + b) / 2, 13, 0}, {beside(a, b, 10), 0, 0}};
         }},
        {"text note: its text box is the handle",
         [&]() {
             LevelObject o = anchored(14, LevelObject::kNote, {{20, 0.5}});
             o.note = QStringLiteral("hello there");
             return o;
         },
         [&](const LevelObject&) {
             // The text box opens to the right of the anchor: 30 px right is inside it and 10 px
             // left is outside.
             const QPointF p = at(20, 0.5);
             return std::vector<HitProbe>{{p + QPointF(30, 2), 14, 1}, {p + QPointF(-10, 0), 0, 0}};
         }},
        {"vertical line", [&]() { return anchored(15, LevelObject::kVertical, {{20, 0.5}}); },
         [&](const LevelObject&) {
             // Near the plot's top the line answers as its handle, part 1, and 200 px down as its
             // body. 3 and 6 px to the side lie within and beyond the reach.
             const double x = std::round(xOfBar(20)) + 0.5;
             return std::vector<HitProbe>{{{x, plotTop + 5}, 15, 1}, {{x + 3, plotTop + 200}, 15, 0},
                                          {{x + 6, plotTop + 200}, 0, 0}};
         }},
    };
    for (const KindHitCase& kc : cases) {
        const LevelObject obj = kc.make();
        paintOnly(obj);
        // On a frame without regions the probes that expect a miss would pass for the wrong
        // reason, so that is ruled out first.
        EXPECT_FALSE(chart->parts().drawingPainter.hitRegions().isEmpty()) << kc.name;
        for (const HitProbe& probe : kc.probes(obj)) {
            const DrawingHit hit = chart->hitTestDrawings(probe.point);
            EXPECT_EQ(hit.id, probe.id) << kc.name << " at " << probe.point.x() << "," << probe.point.y();
            EXPECT_EQ(hit.part, probe.part) << kc.name << " at " << probe.point.x() << "," << probe.point.y();
        }
    }
}

// The level runs through the trend's first anchor and comes first in the list, so both are under
// the pointer at bar 10. Bar 40 is past the trend's end at bar 30, where the level is left alone.
TEST_F(ChartDrawingHitsTest, AnAnchorHandleWinsOverTheBodyOfADrawingListedBeforeIt)
{
    chartOver(swingingBars());
    LevelObject level = drawing(1, LevelObject::kPlainLevel);
    level.price1 = priceAt(0.5);
    LevelObject trend = drawing(2, LevelObject::kTrend);
    trend.price1 = level.price1;
    trend.t1_ms = barMs(10);
    trend.price2 = priceAt(0.8);
    trend.t2_ms = barMs(30);
    chart->setLevels({level, trend});
    paintDrawings();
    const DrawingHit hit = chart->hitTestDrawings(pointOf(10, level.price1));
    EXPECT_EQ(hit.id, 2);
    EXPECT_EQ(hit.part, 1);
    EXPECT_EQ(chart->hitTestDrawings(pointOf(40, level.price1)).id, 1);
}

TEST_F(ChartDrawingHitsTest, RegionsLiveFromOnePaintedFrameToTheNext)
{
    chartOver(swingingBars());
    LevelObject level = drawing(1, LevelObject::kPlainLevel);
    level.price1 = priceAt(0.5);
    chart->setLevels({level});
    const QPointF onLine(plotRect().left() + 100, yOf(level.price1));
    EXPECT_EQ(chart->hitTestDrawings(onLine).id, 0) << "nothing painted yet";
    paintDrawings();
    EXPECT_EQ(chart->hitTestDrawings(onLine).id, 1);
    chart->setLevels({});
    EXPECT_EQ(chart->hitTestDrawings(onLine).id, 1) << "the last frame's regions until the next frame";
    paintDrawings();
    EXPECT_EQ(chart->hitTestDrawings(onLine).id, 0);
}

class ChartMagnetTest : public DrawingChartFixture {
protected:
    // The bar whose high the snaps aim at. Its neighbours 24 and 26 must be loaded as well, since
    // nearestOtherSquared reads them.
    static constexpr int kBar = 25;

    // The pointer's squared distance to the nearest bar price other than the bar's high.
    double nearestOtherSquared(const QPointF& pointer)
    {
        // Takes the least of eleven distances, four prices on three bars less the high itself. The
        // result stays squared, so it has to be compared with a squared reach.
        double best = 1e18;
        for (int i = kBar - 1; i <= kBar + 1; ++i) {
            const auto bar = chart->barAt(i);
            for (const int slot : {chart_slot::kOpen, chart_slot::kHigh, chart_slot::kLow, chart_slot::kClose}) {
                if (i == kBar && slot == chart_slot::kHigh)
                    continue;
                const QPointF p = pointOf(i, bar[std::size_t(slot)]);
                best = std::min(best, std::pow(p.x() - pointer.x(), 2) + std::pow(p.y() - pointer.y(), 2));
            }
        }
        return best;
    }
};

// One chart serves the cases in turn, so the 13 px miss right after the 10 px snap also shows that
// a miss clears the marker.
TEST_F(ChartMagnetTest, ClicksWithinTwelvePixelsOfABarPriceTakeThatExactPrice)
{
    ChartCanvasV3& c = chartOver(swingingBars());
    const double high = c.barAt(kBar)[chart_slot::kHigh];
    const QPointF highPoint = pointOf(kBar, high);
    const struct {
        const char* name;
        double above;
        Qt::KeyboardModifiers modifiers;
        bool magnetOn;
        bool snaps;
    } cases[] = {
        {"10 px above the high", 10, Qt::NoModifier, true, true},
        {"13 px above the high", 13, Qt::NoModifier, true, false},
        {"Alt held", 10, Qt::AltModifier, true, false},
        {"magnet off", 10, Qt::NoModifier, false, false},
    };
    for (const auto& mc : cases) {
        c.setMagnetOhlc(mc.magnetOn);
        const QPointF pointer = highPoint - QPointF(0, mc.above);
        // 169 is 13 squared: with the other prices more than 13 px away, a snap can come from the
        // high alone and an expected miss cannot be spoiled by a neighbour.
        ASSERT_GT(nearestOtherSquared(pointer), 169) << mc.name << ": only the high is near";
        const ChartCanvasV3::DrawingPoint got = c.magnetSnap(float(pointer.x()), float(pointer.y()), mc.modifiers);
        EXPECT_EQ(got.snapped, mc.snaps) << mc.name;
        EXPECT_EQ(c.parts().magnet.snapped(), mc.snaps) << mc.name;
        // The pointer stays in the bar's column, so the time is the bar's with or without a snap.
        EXPECT_EQ(got.timeMs, barMs(kBar)) << mc.name;
        if (mc.snaps) {
            EXPECT_DOUBLE_EQ(got.price, high) << mc.name << ": the exact high, not tick-rounded";
            EXPECT_NEAR(c.parts().magnet.point().x(), highPoint.x(), 0.01) << mc.name;
            EXPECT_NEAR(c.parts().magnet.point().y(), highPoint.y(), 0.01) << mc.name;
        } else {
            EXPECT_DOUBLE_EQ(got.price, c.priceAtY(float(pointer.y()))) << mc.name;
            EXPECT_EQ(c.parts().magnet.point(), QPointF(-1, -1)) << mc.name;
        }
    }
}

TEST_F(ChartMagnetTest, AChartThatNeverStoredTheSettingSnapsAndTheProbeSaysSo)
{
    ChartCanvasV3& c = chartOver(swingingBars());
    // This has to be the chart's first use of the magnet, because the check that follows credits
    // the probe with loading the setting.
    const std::optional<ChartCanvasV3::MagnetProbe> probe = c.magnetProbe(kBar);
    EXPECT_TRUE(c.parts().magnet.loaded()) << "the probe's snap read the setting";
    EXPECT_TRUE(c.parts().magnet.enabled());
    ASSERT_TRUE(probe.has_value());
    EXPECT_TRUE(probe->snapped);
    EXPECT_TRUE(probe->exact);
    EXPECT_DOUBLE_EQ(probe->price, c.barAt(kBar)[chart_slot::kHigh]);
    // Bar indexes end at loadedBars() - 1, so the count itself is one too far and gives no probe,
    // as does -1.
    EXPECT_FALSE(c.magnetProbe(c.parts().workspaceBuild.loadedBars()).has_value());
    EXPECT_FALSE(c.magnetProbe(-1).has_value());
}

TEST_F(ChartMagnetTest, ShiftHoldsTheSecondTrendPointStraightOrAtFortyFiveDegrees)
{
    ChartCanvasV3& c = chartOver(swingingBars());
    QList<LevelObject> created;
    // Collects finished drawings. A line is reported on its second click, which is why the checks
    // below expect exactly one entry.
    QObject::connect(&c, &ChartCanvasV3::levelCreateRequested, &c,
                     [&created](const LevelObject& obj) { created.append(obj); });
    // A left press and release at `at` with `modifiers` held.
    const auto click = [&c](const QPointF& at, Qt::KeyboardModifiers modifiers) {
        // The press lists the left button as held and the release lists none, as in a real click.
        // sendEvent delivers at once, so results can be read right after the call.
        QMouseEvent down(QEvent::MouseButtonPress, at, c.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(&c, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, c.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(&c, &up);
        return down.isAccepted();
    };
    const double anchorPrice = priceAt(0.5);
    const QPointF anchor = pointOf(10, anchorPrice);
    c.setDrawTool(ChartCanvasV3::Trendline);
    const QPointF first = anchor + QPointF(100, -30);
    // Read before the click and without Shift: with no first point to hold to, the click must
    // store this same price.
    const double firstPrice = c.magnetSnap(float(first.x()), float(first.y())).price;
    ASSERT_TRUE(click(first, Qt::ShiftModifier));
    ASSERT_TRUE(c.parts().drawingPlacement.pendingFirst());
    EXPECT_DOUBLE_EQ(c.parts().drawingPlacement.pendingFirst()->price, firstPrice) << "no first point yet";
    // Leaves the tool with the line half placed. The cases below need their placeDrawingClick to
    // count as a first point, not as this line's second.
    c.setDrawTool(ChartCanvasV3::Select);

    // The direction decides: (100, -30) is about 17 degrees off level and goes flat, (20, -100)
    // about 79 and goes upright, (100, -60) about 31 and goes diagonal. On the diagonal both
    // offsets become their mean, (100 + 60) / 2 = 80.
    const struct {
        const char* name;
        QPointF pointer;
        QPointF expected;
    } cases[] = {
        {"flat enough: horizontal", {100, -30}, {100, 0}},
        {"steep enough: vertical", {20, -100}, {0, -100}},
        {"between: the diagonal", {100, -60}, {80, -80}},
    };
    for (const auto& ac : cases) {
        c.setDrawTool(ChartCanvasV3::Trendline);
        c.placeDrawingClick(anchorPrice, barMs(10));
        // The second click with Shift stores the constrained point and no magnet marker stays.
        ASSERT_TRUE(click(anchor + ac.pointer, Qt::ShiftModifier)) << ac.name;
        ASSERT_EQ(created.size(), 1) << ac.name;
        const QPointF expected = anchor + ac.expected;
        // Both stored values must belong to the constrained pixel, not to the pointer: its y gives
        // price2 and its x gives t2_ms.
        EXPECT_DOUBLE_EQ(created.first().price2, c.priceAtY(float(expected.y()))) << ac.name;
        EXPECT_EQ(created.first().t2_ms, c.barTimeAtX(float(expected.x()))) << ac.name;
        EXPECT_FALSE(c.parts().magnet.snapped()) << ac.name;
        created.clear();
    }

    const QPointF pointer = anchor + QPointF(100, -30);
    const double unheld = c.magnetSnap(float(pointer.x()), float(pointer.y())).price;
    // A held point would take the anchor's price here. If the free reading were equal to it, the
    // checks below could not tell the two apart.
    ASSERT_NE(unheld, c.priceAtY(float(anchor.y())));
    c.setDrawTool(ChartCanvasV3::Trendline);
    c.placeDrawingClick(anchorPrice, barMs(10));
    ASSERT_TRUE(click(pointer, Qt::NoModifier));
    ASSERT_EQ(created.size(), 1);
    EXPECT_DOUBLE_EQ(created.first().price2, unheld) << "without Shift the point is the pointer's";
    created.clear();

    // Same anchor, pointer and Shift as the first case above, so the tool is the sole difference.
    c.setDrawTool(ChartCanvasV3::Rect);
    c.placeDrawingClick(anchorPrice, barMs(10));
    ASSERT_TRUE(click(pointer, Qt::ShiftModifier));
    ASSERT_EQ(created.size(), 1);
    EXPECT_DOUBLE_EQ(created.first().price2, unheld) << "only trend lines and retracements are held";
}

TEST_F(ChartDrawingHitsTest, TheCardDiagnosticPointsAtTheLevelsBody)
{
    chartOver(swingingBars());
    LevelObject level = drawing(1, LevelObject::kPlainLevel);
    level.price1 = priceAt(0.5);
    LevelObject trend = drawing(2, LevelObject::kTrend);
    trend.price1 = priceAt(0.3);
    trend.t1_ms = barMs(10);
    trend.price2 = priceAt(0.7);
    trend.t2_ms = barMs(30);
    chart->setLevels({level, trend});
    // The card is aimed at a body from the painted frame, so the paint comes before the hovers.
    paintDrawings();

    const uint64_t generation = chart->drawingGeneration;
    chart->hoverLevel(1);
    const QRectF plot = plotRect();
    EXPECT_EQ(chart->parts().drawingPainter.cardTarget().id, 1);
    // On a level's line the card's point is 45 percent along the plot; on the trend below it is
    // the middle between the anchors.
    EXPECT_NEAR(chart->parts().drawingPainter.cardTarget().point.x(), plot.left() + 0.45 * plot.width(), 0.01);
    EXPECT_NEAR(chart->parts().drawingPainter.cardTarget().point.y(), std::round(yOf(level.price1)) + 0.5, 0.01);
    EXPECT_GT(chart->drawingGeneration, generation);

    chart->hoverLevel(2);
    const QPointF middle = (pointOf(10, trend.price1) + pointOf(30, trend.price2)) / 2;
    EXPECT_NEAR(chart->parts().drawingPainter.cardTarget().point.x(), middle.x(), 0.01);
    EXPECT_NEAR(chart->parts().drawingPainter.cardTarget().point.y(), middle.y(), 0.01);

    chart->hoverLevel(99);
    EXPECT_EQ(chart->parts().drawingPainter.cardTarget().id, 2) << "a level without a body leaves the card alone";
    // No paint follows, so it is setLevels itself that drops the card once level 2 is missing from
    // the list.
    chart->setLevels({level});
    EXPECT_EQ(chart->parts().drawingPainter.cardTarget().id, 0) << "the card goes with its level";
}

} // namespace
} // namespace veltrane
