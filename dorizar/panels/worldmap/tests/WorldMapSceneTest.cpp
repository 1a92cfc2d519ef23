// The frame of the world map: the first-frame fit, the background and halo by theme, the
// culling margins, contours of outlines on both views, decimation and the base picture's life.
#include "WorldMapTestSupport.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

using worldmap_test::contourCount;

// Renders frames of the map into images and checks the view state, single pixels and the contours
// of projected outlines. A frame does more than paint: it fits zoom and pan once per size, and
// records the base picture when that is missing or marked dirty. The tests therefore set the mode,
// zoom or pan first, render, and then read the result, while a pan that should survive is set
// after the first frame. New maps start on the globe, so flat tests switch globeMode off before
// rendering.
class WorldMapSceneTest : public worldmap_test::WorldMapTest {};

// The zoom and the restored pan are put into the window before its first frame; the last three
// fields are what that frame must leave there.
struct FirstFrameCase {
    const char* name;
    int width;
    int height;
    double zoom;
    double restoredPanX;
    double restoredPanY;
    double fittedZoom;
    double panX;
    double panY;
};

TEST_F(WorldMapSceneTest, FirstFrameClampsTheZoomAndCentresOrClampsThePan)
{
    // At 800 x 600 a zoom of 0.5 is raised to 1, giving a map of 800 x 400 and a vertical pan of
    // (600 - 400) / 2 = 100. In the third case the map is 2400 x 1200, so clamping alone would
    // leave the pan at -900, -600; the expected 0, 0 shows that the restored pan was dropped
    // first.
    const FirstFrameCase cases[] = {
        {"zoom below 1, map shorter than the window", 800, 600, 0.5, 0.0, 0.0, 1.0, 0.0, 100.0},
        {"zoom above 8, map larger both ways", 800, 600, 12.0, 0.0, 0.0, 8.0, 0.0, 0.0},
        {"a restored pan is dropped before the clamp", 800, 600, 3.0, -900.0, -700.0, 3.0, 0.0, 0.0},
        {"window twice as wide as high is filled", 1000, 500, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0},
        {"tall window centres the map vertically", 600, 900, 1.0, 0.0, 0.0, 1.0, 0.0, 300.0},
    };
    for (const FirstFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window per case, because the fit is skipped once viewFitted is set.
        auto map = makeMap(c.width, c.height);
        map->globeMode = false;
        map->flatZoom = c.zoom;
        map->panX = c.restoredPanX;
        map->panY = c.restoredPanY;
        renderFrame(*map);
        EXPECT_TRUE(map->viewFitted);
        EXPECT_DOUBLE_EQ(map->flatZoom, c.fittedZoom);
        EXPECT_DOUBLE_EQ(map->panX, c.panX);
        EXPECT_DOUBLE_EQ(map->panY, c.panY);
    }
}

TEST_F(WorldMapSceneTest, LaterFramesKeepThePanUntilTheNextResize)
{
    auto map = makeMap();
    map->globeMode = false;
    map->flatZoom = 2.0;
    renderFrame(*map);
    // Set after the first frame, which would have dropped it. At zoom 2 the map is 1600 wide and
    // the pan may run from -800 to 0, so the clamp has no reason to change -300.
    map->panX = -300.0;
    renderFrame(*map);
    EXPECT_DOUBLE_EQ(map->panX, -300.0) << "the fit runs once per size";

    // The resize just clears viewFitted. At 900 wide -300 would still be within the limits, so the
    // 0 after the next frame comes from a new fit and not from the clamp.
    resizeMap(*map, 900, 600);
    EXPECT_FALSE(map->viewFitted);
    renderFrame(*map);
    EXPECT_DOUBLE_EQ(map->panX, 0.0);
}

// panX and panY go in, clampedX and clampedY are expected out, all in window pixels.
struct PanClampCase {
    const char* name;
    double zoom;
    double panX;
    double panY;
    double clampedX;
    double clampedY;
};

TEST_F(WorldMapSceneTest, PanClampKeepsAWiderMapOverTheWholeWindow)
{
    // 800 x 600: the map is 800 x zoom wide and half that high.
    const PanClampCase cases[] = {
        {"left edge never right of the window's", 2.0, 250.0, 40.0, 0.0, 0.0},
        {"right edge never left of the window's", 2.0, -5000.0, -5000.0, -800.0, -200.0},
        {"inside the limits the pan stays", 2.0, -300.0, -100.0, -300.0, -100.0},
        {"a narrower map is centred", 1.0, -300.0, 0.0, 0.0, 100.0},
    };
    auto map = makeMap();
    map->globeMode = false;
    for (const PanClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        map->flatZoom = c.zoom;
        map->panX = c.panX;
        map->panY = c.panY;
        // Called directly, since a first frame would reset the pan before clamping it. At zoom 2
        // the map is 1600 x 800, so the lower limits are 800 - 1600 = -800 and 600 - 800 = -200.
        // At zoom 1 it is 400 high and is centred at 100 whatever the pan was.
        map->clampPan();
        EXPECT_DOUBLE_EQ(map->panX, c.clampedX);
        EXPECT_DOUBLE_EQ(map->panY, c.clampedY);
    }
}

TEST_F(WorldMapSceneTest, BackgroundAndHaloFollowTheTheme)
{
    auto map = makeMap();
    ASSERT_TRUE(map->globeMode);
    const double radius = map->globeRadius();
    // 1.03 radii from the centre is a point 3 % outside the rim, where the disc itself no longer
    // covers the halo.
    const int haloX = int(std::lround(map->viewWidth / 2.0 + radius * 1.03));
    // The globe's centre lies 13 px below the middle of the window: (600 + 26) / 2 = 313.
    const int centreY = int(std::lround((map->viewHeight + 26) / 2.0));

    const QImage dark = renderFrame(*map);
    // Below the top bar, left of the globe and the panels.
    EXPECT_EQ(dark.pixel(3, 40), QColor(0x02, 0x02, 0x02).rgb());
    const QColor haloDark = dark.pixelColor(haloX, centreY);
    // The background's blue is 2, so the halo must reach at least 11 here; a rounding difference
    // is not enough.
    EXPECT_GT(haloDark.blue(), 0x02 + 8) << "the blue halo lies just outside the rim";

    // The same window is rendered again, so a colour kept from the dark frame would show up here.
    setThemeMode(1);
    const QImage light = renderFrame(*map);
    EXPECT_EQ(light.pixel(3, 40), QColor(Qt::white).rgb());
    EXPECT_EQ(light.pixel(haloX, centreY), QColor(Qt::white).rgb()) << "no halo in the light theme";
}

TEST_F(WorldMapSceneTest, FlatFrameDrawsTheBasePictureUnderThePanAndScale)
{
    auto map = makeMap();
    map->globeMode = false;
    const QImage frame = renderFrame(*map);
    // Zoom 1 at 800 x 600: the map spans y 100 to 500, the rest is background.
    EXPECT_EQ(frame.pixel(500, 80), QColor(0x02, 0x02, 0x02).rgb()) << "clear of the legend and the panels";
    EXPECT_NE(frame.pixel(400, 300), QColor(0x02, 0x02, 0x02).rgb());
    EXPECT_NE(frame.pixel(400, 300), QColor(Qt::magenta).rgb());
}

// margin is how far a point may lie beyond the left, right or bottom edge and still be drawn. It
// does not widen the top.
struct OnScreenCase {
    const char* name;
    float x;
    float y;
    float margin;
    bool onScreen;
};

TEST_F(WorldMapSceneTest, CullingUsesTheLayerMarginAndNeverTheTopRows)
{
    // With a margin of 40 the left limit is -40 and x -30 passes; with 20 it is -20 and the same
    // point is culled. On the right the limit is 800 + 20, and 820 itself is already out. At the
    // top y must exceed 6 for either margin.
    const OnScreenCase cases[] = {
        {"30 px left, fab margin", -30.0f, 100.0f, 40.0f, true},
        {"30 px left, quake margin", -30.0f, 100.0f, 20.0f, false},
        {"y 5 with the wide margin", 100.0f, 5.0f, 40.0f, false},
        {"y 6 is still off", 100.0f, 6.0f, 40.0f, false},
        {"just below y 6", 100.0f, 6.5f, 20.0f, true},
        {"right of the view within the margin", 815.0f, 100.0f, 20.0f, true},
        {"right of the view past the margin", 820.0f, 100.0f, 20.0f, false},
        {"below the view within the margin", 100.0f, 635.0f, 40.0f, true},
    };
    auto map = makeMap();
    for (const OnScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map->isOnScreen(c.x, c.y, c.margin), c.onScreen);
    }
}

TEST_F(WorldMapSceneTest, FlatLaneAcrossTheAntimeridianIsTwoPieces)
{
    auto map = makeMap();
    map->globeMode = false;
    // The frame fits the flat view, so the lane is projected with a settled zoom and pan.
    renderFrame(*map);
    // The middle step goes from 170 to -170: 20 degrees on the ground, but 340 degrees across the
    // flat map. That is where the path has to break.
    const std::vector<GeoPoint> lane{{160.0, 10.0}, {170.0, 12.0}, {-170.0, 14.0}, {-160.0, 15.0}};
    const QPainterPath broken = map->geoPath(lane, false);
    EXPECT_EQ(contourCount(broken), 2);
    // Neither piece reaches across the map: each spans only its own 10 to 20 degrees.
    double widest = 0.0;
    double left = 0.0;
    double right = 0.0;
    for (int i = 0; i < broken.elementCount(); ++i) {
        const QPainterPath::Element e = broken.elementAt(i);
        // A moveTo starts a new piece, so the extent restarts there; otherwise the gap between the
        // two pieces would count as width.
        if (e.isMoveTo()) {
            left = right = e.x;
        } else {
            left = std::min(left, e.x);
            right = std::max(right, e.x);
        }
        widest = std::max(widest, right - left);
    }
    // Ten degrees are about 22 px at this zoom and the limit is 80 px. A line drawn from 170 to
    // -170 would be about 755 px wide.
    EXPECT_LT(widest, map->viewWidth / 10.0);

    // The third argument turns off the break at the antimeridian, so the same four points stay one
    // contour.
    const QPainterPath storm = map->geoPath(lane, false, false);
    EXPECT_EQ(contourCount(storm), 1) << "storm tracks only break on hidden vertices";
}

TEST_F(WorldMapSceneTest, GlobeRingOverTheHorizonBreaksIntoContours)
{
    auto map = makeMap();
    ASSERT_TRUE(map->globeMode);
    // The two vertices at longitude 120 are over the horizon. The first contour ends after (30, 0)
    // and the second starts at (0, 10).
    const std::vector<GeoPoint> ring{{0.0, 0.0}, {30.0, 0.0}, {120.0, 0.0}, {120.0, 10.0}, {0.0, 10.0}, {10.0, 5.0}};
    const QPainterPath path = map->geoPath(ring, true);
    EXPECT_EQ(contourCount(path), 2);
    const QRectF box = path.boundingRect();
    const double radius = map->globeRadius();
    // The half pixel allows for rounding at the rim.
    EXPECT_LE(box.right(), map->viewWidth / 2.0 + radius + 0.5) << "nothing of it lies beyond the disc";
}

struct NonFiniteCase {
    const char* name;
    bool globe;
    double lon;
    double lat;
};

TEST_F(WorldMapSceneTest, NonFiniteVertexEndsItsContourOnBothViews)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const NonFiniteCase cases[] = {
        {"flat, NaN longitude", false, nan, 10.0},
        {"flat, infinite latitude", false, 5.0, inf},
        {"globe, NaN latitude", true, 5.0, nan},
        {"globe, infinite longitude", true, inf, 10.0},
    };
    for (const NonFiniteCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = makeMap();
        map->globeMode = c.globe;
        renderFrame(*map);
        float x = 0.0f;
        float y = 0.0f;
        // A refused point still gets both coordinates written, so a caller that ignores the result
        // does not go on with old values.
        EXPECT_FALSE(map->project(c.lon, c.lat, x, y));
        EXPECT_EQ(x, kOffMapCoordinate);
        EXPECT_EQ(y, kOffMapCoordinate);

        // The bad vertex has two good ones on either side, so both contours keep a real segment
        // and dropping either would change the count.
        const std::vector<GeoPoint> line{{0.0, 10.0}, {5.0, 12.0}, {c.lon, c.lat}, {10.0, 14.0}, {15.0, 15.0}};
        const QPainterPath path = map->geoPath(line, false);
        EXPECT_EQ(contourCount(path), 2);
        // No spoke to the map's centre (or anywhere off the line's own span).
        EXPECT_LT(path.boundingRect().width(), map->viewWidth / 4.0);
    }
}

struct StrideCase {
    const char* name;
    int count;
    int budget;
    int stride;
};

TEST_F(WorldMapSceneTest, BigPointSetsAreDecimatedByStride)
{
    const StrideCase cases[] = {
        {"7499 wildfires", 7499, 2500, 2}, {"2499 wildfires", 2499, 2500, 1}, {"no wildfires", 0, 2500, 1},
        {"9000 vessels", 9000, 4500, 2},   {"14999 overlay points", 14999, 5000, 2},
        {"15000 overlay points", 15000, 5000, 3},
    };
    for (const StrideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The stride is the whole-number quotient, but at least 1: 7499 / 2500 gives 2, and 0 /
        // 2500 still gives 1, so a loop stepping by it moves on. Rounding down means the budget
        // can be exceeded: 7499 points at stride 2 leave 3750.
        EXPECT_EQ(decimationStride(c.count, c.budget), c.stride);
    }
}

TEST_F(WorldMapSceneTest, PulseAndSceneClockAreTakenOncePerFrame)
{
    auto map = makeMap();
    // One frame each, without waiting for the pool: the tick would move the phase meanwhile.
    map->pulsePhase = 0;
    renderOnce(*map);
    // At phase 0 the sine is 0, which leaves the middle value 0.5.
    EXPECT_DOUBLE_EQ(map->framePulse(), 0.5);
    map->pulsePhase = 5;
    map->timeMachine = true;
    map->timeMachineMs = 1'700'000'000'000;
    renderOnce(*map);
    // Phase 5 corresponds to an angle of 1 radian, so the pulse is about 0.92.
    EXPECT_NEAR(map->framePulse(), 0.5 + 0.5 * std::sin(1.0), 1e-12);
    EXPECT_EQ(map->frameNowMs(), 1'700'000'000'000);
}

TEST_F(WorldMapSceneTest, GlobeToggleKeepsTheBasePictureAndAModeChangeRecordsIt)
{
    auto map = makeMap();
    map->globeMode = false;
    renderFrame(*map);
    // Kept as a starting value, so the checks below count recordings made after this frame and do
    // not depend on how many came before.
    const int recorded = map->pictureRebuilds();
    EXPECT_FALSE(map->basePictureDirty);

    map->globeMode = true;
    renderFrame(*map);
    map->globeMode = false;
    renderFrame(*map);
    EXPECT_EQ(map->pictureRebuilds(), recorded) << "GLOBE 3D does not re-record the flat picture";

    // The setter marks the picture dirty and leaves the recording to the next frame, so several
    // mode changes between two frames need one recording.
    map->setChoroplethMode(Equity);
    EXPECT_TRUE(map->basePictureDirty);
    EXPECT_EQ(map->pictureRebuilds(), recorded) << "recorded at the next frame, not at once";
    renderFrame(*map);
    EXPECT_EQ(map->pictureRebuilds(), recorded + 1);

    // The last frame cleared the dirty mark; it must stay clear, or choosing the current mode
    // again would cost a recording.
    map->setChoroplethMode(Equity);
    EXPECT_FALSE(map->basePictureDirty) << "the same mode again changes nothing";
}

TEST_F(WorldMapSceneTest, GlobeFrameRecordsAMissingPictureToo)
{
    auto map = makeMap();
    ASSERT_TRUE(map->globeMode);
    // Nothing is recorded at construction. The globe's first frame makes the flat picture as well,
    // so it is there when the view is switched.
    EXPECT_EQ(map->basePicture, nullptr);
    renderFrame(*map);
    EXPECT_NE(map->basePicture, nullptr);
    EXPECT_FALSE(map->basePictureDirty);
}

} // namespace
} // namespace veltrane
