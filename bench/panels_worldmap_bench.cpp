// The world map frame on the raster path. Budgets: a flat 1920 x 1080 frame with 7,499
// wildfires, 9,000 vessels and three 10,000-point overlays <= 8 ms; the base-picture
// replay, as the frame serves it, <= 2 ms; recording the base picture from the detailed
// countries <= 200 ms.
#include "panels/worldmap/WorldMapWindow.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<veltrane::WorldMapWindow> benchWorldMap(bool globe)
{
    veltrane::bench::ensureCoreApp();
    // The 26 feeds send nothing.
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    auto map = std::make_unique<veltrane::WorldMapWindow>(nullptr, nullptr);
    QResizeEvent resize(QSize(1920, 1080), QSize());
    QCoreApplication::sendEvent(map.get(), &resize);
    map->globeMode = globe;
    for (int i = 0; i < 7499; ++i) {
        veltrane::FireMarker fire;
        fire.lat = -60.0 + (i % 120);
        fire.lon = -170.0 + (i % 340);
        fire.frp = 10.0;
        map->wildfires.push_back(fire);
    }
    for (int i = 0; i < 9000; ++i) {
        veltrane::VesselMarker vessel;
        vessel.lat = -50.0 + (i % 100);
        vessel.lon = -175.0 + (i % 350);
        map->vessels.push_back(vessel);
    }
    for (int layer = 0; layer < 3; ++layer) {
        veltrane::OverlayLayer overlay;
        overlay.enabled = true;
        for (int i = 0; i < 10000; ++i)
            overlay.points.push_back({-179.0 + (i * 7 % 358), -70.0 + (i * 3 % 140)});
        map->overlayLayers.push_back(std::move(overlay));
    }
    return map;
}

// A 1080p target the scene has been drawn on once, so the kept images exist.
QImage warmedSceneTarget(veltrane::WorldMapWindow& map)
{
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter warm(&target);
        map.renderScene(warm);
    }
    return target;
}

void BM_WorldMapFlatScene1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    QImage target = warmedSceneTarget(*map);
    for (auto _ : state) {
        QPainter painter(&target);
        map->renderScene(painter);
    }
}
BENCHMARK(BM_WorldMapFlatScene1080p)->Unit(benchmark::kMillisecond);

void BM_WorldMapGlobeScene1080p(benchmark::State& state)
{
    auto map = benchWorldMap(true);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        map->renderScene(painter);
    }
}
BENCHMARK(BM_WorldMapGlobeScene1080p)->Unit(benchmark::kMillisecond);

// The base map as a frame gets it: copied from the image kept for the view.
void BM_WorldMapBasePictureReplay(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    QImage target = warmedSceneTarget(*map);
    const QColor background(0x02, 0x02, 0x02);
    for (auto _ : state) {
        QPainter painter(&target);
        map->paintFlatBase(painter, background);
    }
}
BENCHMARK(BM_WorldMapBasePictureReplay)->Unit(benchmark::kMillisecond);

// The picture itself replayed, as when the view changed.
void BM_WorldMapBasePicturePlainReplay(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    QImage target = warmedSceneTarget(*map);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing, true);
        map->replayBasePicture(painter);
    }
}
BENCHMARK(BM_WorldMapBasePicturePlainReplay)->Unit(benchmark::kMillisecond);

// A frame after every change of view: the kept image is drawn again, then copied.
void BM_WorldMapFlatSceneViewChanged1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    QImage target = warmedSceneTarget(*map);
    double nudge = 0.25;
    for (auto _ : state) {
        map->panX = -nudge;
        nudge = 0.75 - nudge;
        QPainter painter(&target);
        map->renderScene(painter);
    }
}
BENCHMARK(BM_WorldMapFlatSceneViewChanged1080p)->Unit(benchmark::kMillisecond);

void BM_WorldMapRebuildBasePicture(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    for (auto _ : state) {
        map->rebuildBasePicture();
        benchmark::DoNotOptimize(map->basePicture.get());
    }
}
BENCHMARK(BM_WorldMapRebuildBasePicture)->Unit(benchmark::kMillisecond);

} // namespace
