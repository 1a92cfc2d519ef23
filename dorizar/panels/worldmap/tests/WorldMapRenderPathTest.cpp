// Choosing and leaving the GL presentation: the policy, the stored crash flag, the probe
// verdict, the first-frame watchdog, resizes on both paths and the flag at close.
#include "WorldMapTestSupport.h"
#include "GuiThreadWorkRecorder.h"

#include "services/SettingsBehind.h"
#include "ui/GpuProbeNotifier.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QSettings>
#include <QTest>

namespace veltrane {
namespace {

// Shows map windows whose GPU decisions are answered by hooks instead of a real GL driver, then
// compares the chosen path with the log, the stored crash flag and the raster surface. The hooks
// report back through the fixture's counters and read its presented_ switch, so a test can change
// the answer while a window lives. Showing the window starts an adoption, which continues after
// the flag is written and a queued call is delivered; a shown map is therefore always followed by
// landAdoption. The hooks hold the fixture's address, so a window must be gone before the fixture
// is.
class WorldMapRenderPathTest : public worldmap_test::WorldMapTest {
protected:
    // The two arguments are captured by value because the hooks run long after this call has
    // returned. The remaining hooks capture the fixture and see its members as they are at the
    // time of the call.
    GpuCanvasHooks hooks(bool candidate, int verdict)
    {
        GpuCanvasHooks h;
        h.policy = [candidate] {
            GpuRenderPolicy policy;
            policy.glCandidate = candidate;
            policy.summary = QStringLiteral("test policy");
            policy.adapter = QStringLiteral("Test Adapter");
            // 512 shifted left by 20 bits is 536870912 bytes, which the adoption's log line must
            // print as 512 MB.
            policy.vramBytes = quint64(512) << 20;
            return policy;
        };
        h.persistedVerdict = [verdict] {
            GpuProbeVerdict v;
            v.verdict = verdict;
            v.detail = QStringLiteral("probe detail");
            return v;
        };
        h.scheduleSelfTest = [this] { ++selfTests_; };
        // A plain widget serves as the canvas, so no GL context is needed. The parent owns it, and
        // the canvas owner passed in is ignored.
        h.createCanvas = [this](SkiaGlCanvasOwner*, QWidget* parent) -> QWidget* {
            ++canvases_;
            // What the settings file itself holds, not a change on its way.
            QFile file(testing_support::TestSettings().fileName());
            // Matches the key and value as text in the file. If the file cannot be opened the
            // counter stays put, so a missing file counts as a missing flag.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("worldmap_gpu_init_crashed=true"))
                ++canvasesWithTheFlagOnDisk_;
            return new QWidget(parent);
        };
        // Read at each call, so a test can set presented_ after the canvas exists and just before
        // it runs the watchdog.
        h.hasPresented = [this](QWidget*) { return presented_; };
        // The tests run the watchdog themselves.
        h.firstFrameBudgetMs = 600000;
        return h;
    }

    // The hooks go in before show(), since showing is what consults them. On return the window has
    // settled on GL or raster, and the tests can check it without waiting.
    std::unique_ptr<WorldMapWindow> shownMap(GpuCanvasHooks h)
    {
        auto map = std::make_unique<WorldMapWindow>(nullptr, nullptr);
        map->setGpuHooksForTest(std::move(h));
        map->resize(800, 600);
        map->show();
        landAdoption();
        return map;
    }

    // The crash flag of an adoption reached the disk, and the adoption went on.
    static void landAdoption()
    {
        // The order matters: the write has to finish before the queued calls on the application
        // object are delivered. Delivering first could find nothing queued and leave the window
        // without its canvas.
        waitForSettingsBehind();
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }

    // An invalid value means the key was never stored. toBool() reads false for that as well as
    // for a stored false, so a test that must tell them apart checks isValid().
    static QVariant crashFlag() { return settingValue(QLatin1String(kWorldMapGpuCrashKey)); }

    int selfTests_ = 0;
    int canvases_ = 0;
    int canvasesWithTheFlagOnDisk_ = 0;
    bool presented_ = false;
};

TEST_F(WorldMapRenderPathTest, PolicyWithoutGlKeepsTheRasterPath)
{
    // The verdict is safe here, so the policy alone is what keeps the window on raster.
    auto map = shownMap(hooks(false, kGpuVerdictSafe));
    EXPECT_EQ(map->glCanvas(), nullptr);
    EXPECT_FALSE(map->gpuActive());
    EXPECT_FALSE(crashFlag().isValid()) << "no settings write";
    EXPECT_TRUE(logged("world map: GPU path off (test policy) -> CPU raster"));
    EXPECT_FALSE(map->rasterSurface.isNull());
}

TEST_F(WorldMapRenderPathTest, StoredCrashFlagKeepsTheRasterPathAndTheFlag)
{
    // Stored before the window exists. Policy and verdict both favour GL, so a canvas count of
    // zero can only come from the flag.
    testing_support::TestSettings().setValue(QLatin1String(kWorldMapGpuCrashKey), true);
    auto map = shownMap(hooks(true, kGpuVerdictSafe));
    EXPECT_EQ(canvases_, 0);
    EXPECT_TRUE(crashFlag().toBool());
    EXPECT_TRUE(logged("world map: prior GL-init crash flag set -> CPU raster"));
}

TEST_F(WorldMapRenderPathTest, PendingVerdictSchedulesTheSelfTestAndALaterSafeVerdictAdopts)
{
    GpuCanvasHooks h = hooks(true, kGpuVerdictPending);
    auto map = shownMap(h);
    EXPECT_EQ(selfTests_, 1);
    EXPECT_EQ(map->glCanvas(), nullptr);
    EXPECT_TRUE(logged("world map: GPU not used -> CPU raster (probe detail)"));

    // The new hooks count in the same members as the first set, so canvases_ covers both halves of
    // the test.
    GpuCanvasHooks safe = hooks(true, kGpuVerdictSafe);
    map->setGpuHooksForTest(safe);
    // Hidden before the signal, so that the verdict arrives while there is no visible window to
    // adopt for.
    map->hide();
    emit GpuProbeNotifier::instance()->verdictReady(true);
    EXPECT_EQ(canvases_, 0) << "a hidden map waits for its next show";
    map->show();
    // The wait inside shownMap covered the first show alone; this second show starts an adoption
    // of its own.
    landAdoption();
    EXPECT_EQ(canvases_, 1);
    EXPECT_TRUE(map->gpuActive());
}

// The crash flag reaches the disk before GL is touched, written by the settings writer:
// the GUI thread neither writes nor syncs the settings file for an adoption.
TEST_F(WorldMapRenderPathTest, TheCrashFlagIsOnDiskBeforeGlStartsAndTheGuiThreadNeverWritesIt)
{
    // Declared outside the measured lambda so that the window outlives it. Closing on the GL path
    // changes the flag too, and that must stay out of the count.
    std::unique_ptr<WorldMapWindow> map;
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] { map = shownMap(hooks(true, kGpuVerdictSafe)); }), 0);
    ASSERT_TRUE(map->gpuActive());
    // The canvas hook found the flag already in the file. Had the canvas been made before the
    // write landed, this would be 0 although the GPU path is active.
    EXPECT_EQ(canvasesWithTheFlagOnDisk_, 1);
}

TEST_F(WorldMapRenderPathTest, PresentedFirstFrameClearsTheCrashFlag)
{
    auto map = shownMap(hooks(true, kGpuVerdictSafe));
    ASSERT_NE(map->glCanvas(), nullptr);
    EXPECT_TRUE(map->gpuActive());
    EXPECT_EQ(map->glCanvas()->geometry(), map->rect());
    EXPECT_TRUE(crashFlag().toBool()) << "set before GL is touched";
    EXPECT_TRUE(logged("world map: GPU render ON 'Test Adapter' (512 MB)"));

    // Set before the watchdog runs, because the same handler reverts to raster when the answer is
    // still false.
    presented_ = true;
    map->onFirstFrameWatchdog();
    EXPECT_FALSE(crashFlag().toBool());
    EXPECT_TRUE(map->gpuActive());
}

TEST_F(WorldMapRenderPathTest, WatchdogWithoutAPresentFallsBackToRaster)
{
    auto map = shownMap(hooks(true, kGpuVerdictSafe));
    ASSERT_NE(map->glCanvas(), nullptr);
    // Resizes on the GL path make no raster surface; the fallback makes one of the current size.
    map->resize(900, 700);
    // Compares sizes instead of asking for a null surface: one left from before the adoption is
    // allowed, a new one of 900 x 700 is not.
    EXPECT_NE(map->rasterSurface.size(), QSize(900, 700));

    // presented_ is still false, so this call takes the failure branch.
    map->onFirstFrameWatchdog();
    EXPECT_FALSE(map->gpuActive());
    EXPECT_EQ(map->glCanvas(), nullptr);
    EXPECT_EQ(map->rasterSurface.size(), QSize(900, 700));
    EXPECT_TRUE(crashFlag().toBool()) << "the next start goes straight to raster";
    EXPECT_TRUE(logged("world map: GPU first-frame watchdog fired (no present in 1.5s) -> reverting to CPU raster"));
    EXPECT_TRUE(logged("world map: GPU path unavailable -> reverting to CPU raster"));

    // Both ways of losing the path are tried again on a window already on raster. The canvas count
    // of 1 shows that neither starts another adoption.
    map->onFirstFrameWatchdog();
    map->onGpuPathLost();
    EXPECT_EQ(canvases_, 1) << "a second loss does nothing";
}

TEST_F(WorldMapRenderPathTest, ACanvasDeletedUnderTheMapReturnsItToRaster)
{
    auto map = shownMap(hooks(true, kGpuVerdictSafe));
    ASSERT_TRUE(map->gpuActive());
    // Resized before the loss, so the surface checked below must be made for the current size and
    // not the 800 x 600 of the first show.
    map->resize(900, 700);
    delete map->glCanvas();
    EXPECT_FALSE(map->gpuActive()) << "no GPU path without its canvas";
    EXPECT_EQ(map->glCanvas(), nullptr);
    // The canvas pointer is cleared at once, but the return to raster is a call queued to the
    // window. Without this delivery there would be no surface of the new size to check.
    QCoreApplication::sendPostedEvents(map.get(), QEvent::MetaCall);
    EXPECT_EQ(map->rasterSurface.size(), QSize(900, 700));
    EXPECT_TRUE(logged("world map: GPU path unavailable -> reverting to CPU raster"));
}

TEST_F(WorldMapRenderPathTest, ResizesOnBothPaths)
{
    auto raster = makeMap();
    // The frame sets viewFitted; otherwise the checks below could not tell a kept fit from one
    // that never happened.
    renderFrame(*raster);
    ASSERT_TRUE(raster->viewFitted);
    resizeMap(*raster, 0, 300);
    EXPECT_TRUE(raster->rasterSurface.isNull());
    EXPECT_TRUE(raster->viewFitted) << "a zero size leaves the fit alone";
    // A usable size makes a new surface and clears viewFitted, so the next frame fits the view
    // again.
    resizeMap(*raster, 640, 480);
    EXPECT_EQ(raster->rasterSurface.size(), QSize(640, 480));
    EXPECT_EQ(raster->rasterSurface.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(raster->viewFitted);

    auto gpu = shownMap(hooks(true, kGpuVerdictSafe));
    ASSERT_TRUE(gpu->gpuActive());
    // No frame is rendered on this path, so the fit is marked by hand to let the resize be seen
    // clearing it.
    gpu->viewFitted = true;
    gpu->resize(900, 700);
    EXPECT_EQ(gpu->glCanvas()->geometry(), QRect(0, 0, 900, 700));
    EXPECT_FALSE(gpu->viewFitted);
}

TEST_F(WorldMapRenderPathTest, ClosingOnTheGlPathClearsTheFlagAndOnRasterLeavesIt)
{
    {
        // The inner block destroys the window at its end. No frame was presented and the watchdog
        // did not run, so the clearing seen afterwards comes from closing.
        auto gpu = shownMap(hooks(true, kGpuVerdictSafe));
        ASSERT_TRUE(crashFlag().toBool());
    }
    EXPECT_FALSE(crashFlag().toBool());

    writeSettingBehind(QLatin1String(kWorldMapGpuCrashKey), true);
    {
        // The policy refuses GL, so this window never set the flag itself. Closing it must keep
        // the record of an earlier failed start.
        auto raster = shownMap(hooks(false, kGpuVerdictSafe));
    }
    EXPECT_TRUE(crashFlag().toBool());
}

TEST_F(WorldMapRenderPathTest, WindowIsBuiltAsTheMapPanel)
{
    auto map = makeMap();
    EXPECT_EQ(map->windowTitle(), QStringLiteral("World Map"));
    EXPECT_EQ(map->minimumSize(), QSize(520, 320));
    EXPECT_TRUE(map->hasMouseTracking());
    EXPECT_EQ(map->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(map->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_TRUE(map->globeMode);
    EXPECT_DOUBLE_EQ(map->globeCenterLat, 20.0);
    EXPECT_DOUBLE_EQ(map->globeZoom, 1.0);
    // An assertion, not an expectation, because index 4 is read next and must exist.
    ASSERT_EQ(map->positioningMarkers.size(), 8u);
    EXPECT_EQ(map->positioningMarkers[4].symbol, QStringLiteral("HG"));
    EXPECT_DOUBLE_EQ(map->positioningMarkers[4].lat, -24.0);
    // Casting the index relies on the feed values running without gaps from 0 to kMapFeedCount -
    // 1.
    for (int i = 0; i < kMapFeedCount; ++i)
        EXPECT_NE(map->feedFetcher(MapFeed(i)), nullptr);
    EXPECT_EQ(mapFeedPath(MapFeed::Cot), QStringLiteral("/api/panels/world-map/cot"));
}

TEST_F(WorldMapRenderPathTest, AnimationTickAdvancesThePulseAndLoopsTheReplay)
{
    auto map = makeMap();
    // 999 is the last phase: one tick wraps it to 0 instead of reaching 1000.
    map->pulsePhase = 999;
    map->onAnimationTick();
    EXPECT_EQ(map->pulsePhase, 0);

    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    map->timeMachine = true;
    map->timeMachinePlaying = true;
    map->timeMachineMs = now - 86400000;
    int ticks = 0;
    // The limit of 200 ends the loop if the replay never wraps. 102 steps of 14 minutes cover 1428
    // of the day's 1440 minutes; the 103rd would reach 1442, past now, so the clock jumps back and
    // the loop breaks.
    for (int64_t previous = map->timeMachineMs; ticks < 200; previous = map->timeMachineMs) {
        map->onAnimationTick();
        ++ticks;
        if (map->timeMachineMs < previous)
            break;
    }
    EXPECT_EQ(ticks, 103) << "24 hours in 14-minute steps, then back to a day ago";

    // An age of 20001 ms is enough for the tick to drop a signal, while the one stamped now
    // survives.
    map->mapSignals.push_back(MapSignal{QStringLiteral("old"), {}, {}, 0, QDateTime::currentMSecsSinceEpoch() - 20001});
    map->mapSignals.push_back(MapSignal{QStringLiteral("new"), {}, {}, 0, QDateTime::currentMSecsSinceEpoch()});
    map->onAnimationTick();
    ASSERT_EQ(map->mapSignals.size(), 1u);
    EXPECT_EQ(map->mapSignals[0].text, QStringLiteral("new"));
}

// On a screen of twice the density every layer is drawn at the surface's own pixels, so
// outlines and the chrome's small text stay sharp.
TEST_F(WorldMapRenderPathTest, ADenserSurfaceGetsEveryLayerAtItsOwnResolution)
{
    auto map = makeMap(800, 600);
    // These layers are switched off because text or shading in the sampled area could make
    // neighbouring pixels differ and raise the count without any sharp outline.
    map->showSignals = false;
    map->showSessions = false;
    map->showMacroBrief = false;
    map->showDayNight = false;
    const auto frame = [&map] {
        QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
        // Must be set before the painter is opened on the image. The painter then works in 800 x
        // 600 logical units, two device pixels to each.
        image.setDevicePixelRatio(2.0);
        QPainter painter(&image);
        map->renderScene(painter);
        return image;
    };
    // The first frame's image is thrown away: it sets off the layer drawing, and the wait below
    // lets that finish so the second frame can show it.
    frame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !map->layerDrawPending() && !map->flatBaseDrawPending(); }, 10000));
    const QImage image = frame();
    // Where a border crosses a 2 x 2 block of device pixels its four pixels differ; a layer
    // drawn at half the resolution and scaled up gives uniform blocks only.
    int detailed = 0;
    // Samples 400 x 400 device pixels around the image centre (800, 600), which is 40000 blocks.
    // Even starts and steps of 2 keep the blocks aligned with logical pixels; an odd start would
    // straddle two of them and see differences even in a scaled-up layer.
    for (int y = 400; y < 800; y += 2) {
        for (int x = 600; x < 1000; x += 2) {
            const QRgb a = image.pixel(x, y);
            detailed += a != image.pixel(x + 1, y) || a != image.pixel(x, y + 1) || a != image.pixel(x + 1, y + 1);
        }
    }
    EXPECT_GT(detailed, 200);
}

} // namespace
} // namespace veltrane
