// The world map frame on the raster path. Budgets: a flat 1920 x 1080 frame with 7,499
// wildfires, 9,000 vessels and three 10,000-point overlays <= 8 ms; the base-picture
// replay, as the frame serves it, <= 2 ms; recording the base picture from the detailed
// countries <= 200 ms. With the painters' layers on (night side, 400 trade flows, eight
// positioning chips, 200 news pins, names from zoom 2.3) a frame stays well inside 16 ms,
// and so does a frame with every fixed layer, overlay and panel on and fed, still or with
// its view changed, and the hover test a mouse move runs over all of it.
#include "panels/worldmap/WorldMapWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kFlatFrameBudgetMs = 8.0;
constexpr double kBaseReplayBudgetMs = 2.0;
constexpr double kBaseRecordBudgetMs = 200.0;
// A frame with the painters' layers, or with everything on and fed, and a hover over it.
constexpr double kLayeredFrameBudgetMs = 16.0;

// The process's outlines, read on the pool as the first map asks for them.
void awaitWorldGeometry()
{
    veltrane::WorldGeometryStore& store = veltrane::WorldGeometryStore::shared();
    store.whenReady(QCoreApplication::instance(), [](const std::shared_ptr<const veltrane::WorldGeometrySet>&) {});
    while (!store.geometry())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

std::unique_ptr<veltrane::WorldMapWindow> benchWorldMap(bool globe)
{
    veltrane::bench::ensureCoreApp();
    awaitWorldGeometry();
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

// The painters' layers on and fed: the night side at an hour when it covers Asia and the
// Pacific, 400 trade flows, every positioning chip, a pin on every country with a centroid.
void feedPainterLayers(veltrane::WorldMapWindow& map)
{
    map.showDayNight = true;
    map.timeMachine = true;
    map.timeMachineMs = 1774008000000; // 2026-03-20 12:00 UTC
    map.showTradeFlows = true;
    for (int i = 0; i < 400; ++i)
        map.tradeFlows.push_back({{-120.0 + (i * 37 % 240), -40.0 + (i * 11 % 100)},
                                  {-110.0 + (i * 53 % 230), -35.0 + (i * 17 % 95)}, 1.0 + (i % 50)});
    map.showPositioning = true;
    for (int i = 0; i < int(map.positioningMarkers.size()); ++i) {
        map.positioningMarkers[std::size_t(i)].netRatio = -0.5 + i * 0.13;
        map.positioningMarkers[std::size_t(i)].hasPositioning = true;
    }
    map.showNewsPins = true;
    int pins = 0;
    for (auto it = map.countryCentroids.constBegin(); it != map.countryCentroids.constEnd() && pins < 200; ++it, ++pins) {
        map.eventSeverity.insert(it.key(), 0.5 + (pins % 5) / 10.0);
        map.eventHeadline.insert(it.key(), QStringLiteral("headline"));
    }
}

// A frame, then the pool's drawings of its view landed, then the frame again.
void settleScene(veltrane::WorldMapWindow& map, QImage& target)
{
    {
        QPainter warm(&target);
        map.renderScene(warm);
    }
    while (map.flatBaseDrawPending() || map.layerDrawPending())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QPainter settled(&target);
    map.renderScene(settled);
}

// A 1080p target the scene has been drawn on, so the kept images exist.
QImage warmedSceneTarget(veltrane::WorldMapWindow& map)
{
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    settleScene(map, target);
    return target;
}

void BM_WorldMapFlatScene1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    QImage target = warmedSceneTarget(*map);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&target);
        map->renderScene(painter);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kFlatFrameBudgetMs);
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

// Zoomed past the switch to the detailed outlines: only the countries in the cap are projected.
void BM_WorldMapGlobeSceneZoomed1080p(benchmark::State& state)
{
    auto map = benchWorldMap(true);
    map->globeZoom = 3.0;
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        map->renderScene(painter);
    }
}
BENCHMARK(BM_WorldMapGlobeSceneZoomed1080p)->Unit(benchmark::kMillisecond);


// The base map as a frame gets it: copied from the image kept for the view.
void BM_WorldMapBasePictureReplay(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    QImage target = warmedSceneTarget(*map);
    const QColor background(0x02, 0x02, 0x02);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&target);
        map->paintFlatBase(painter, background);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kBaseReplayBudgetMs);
}
BENCHMARK(BM_WorldMapBasePictureReplay)->Unit(benchmark::kMillisecond);

// The recording itself drawn, as the pool does for a new view (off the GUI thread).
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

// A frame after every change of view: the kept image moved, while the pool draws the view.
void BM_WorldMapFlatSceneViewChanged1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    QImage target = warmedSceneTarget(*map);
    double nudge = 0.25;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        map->panX = -nudge;
        nudge = 0.75 - nudge;
        QPainter painter(&target);
        map->renderScene(painter);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kFlatFrameBudgetMs);
}
BENCHMARK(BM_WorldMapFlatSceneViewChanged1080p)->Unit(benchmark::kMillisecond);

// The first frame after each resize of a full-screen map, between 1920 x 1080 and
// 1900 x 1060, with the fed point layers: the kept images scaled to the new size while
// the pool draws it. Budget: 8 ms.
void BM_WorldMapFirstFrameAfterResize1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    QImage full = warmedSceneTarget(*map);
    QImage smaller(1900, 1060, QImage::Format_ARGB32_Premultiplied);
    bool toSmaller = true;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QImage& target = toSmaller ? smaller : full;
        QResizeEvent resize(target.size(), QSize(map->viewWidth, map->viewHeight));
        QCoreApplication::sendEvent(map.get(), &resize);
        QPainter painter(&target);
        map->renderScene(painter);
        toSmaller = !toSmaller;
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kFlatFrameBudgetMs);
}
BENCHMARK(BM_WorldMapFirstFrameAfterResize1080p)->Unit(benchmark::kMillisecond);

// Reading the embedded outlines, once per process on the pool.
void BM_WorldGeometryRead(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::readWorldGeometrySet());
}
BENCHMARK(BM_WorldGeometryRead)->Unit(benchmark::kMillisecond);

void BM_WorldMapRebuildBasePicture(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        map->rebuildBasePicture();
        benchmark::DoNotOptimize(map->basePicture.get());
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kBaseRecordBudgetMs);
}
BENCHMARK(BM_WorldMapRebuildBasePicture)->Unit(benchmark::kMillisecond);

// The frame with every read-out fed: the brief's distance scans (300 quakes against 60
// fabs, 12 storms against 120 energy sites, 200 severities), the legend, ten callouts,
// the ribbon and five signal cards.
void BM_WorldMapFlatSceneFed1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    for (int i = 0; i < 300; ++i)
        map->quakes.push_back({-60.0 + (i * 7 % 120), -170.0 + (i * 13 % 340), 4.0 + (i % 30) / 10.0, int64_t(i)});
    for (int i = 0; i < 60; ++i)
        map->fabs.push_back({-40.0 + (i * 3 % 80), -150.0 + (i * 11 % 300), QStringLiteral("OP"), QStringLiteral("Fab")});
    for (int i = 0; i < 120; ++i) {
        veltrane::SiteMarker site{-40.0 + (i * 5 % 80), -160.0 + (i * 17 % 320), QStringLiteral("OP"), QString()};
        (i % 3 == 0 ? map->lngTerminals : map->refineries).push_back(site);
    }
    for (int i = 0; i < 12; ++i) {
        veltrane::StormTrack storm;
        storm.lat = 15.0 + i;
        storm.lon = -80.0 + 20.0 * i;
        storm.category = i % 5;
        map->storms.push_back(storm);
    }
    for (int i = 0; i < 200; ++i)
        map->eventSeverity.insert(QStringLiteral("C%1").arg(i), (i % 100) / 100.0);
    map->parseWorldMarkets(R"({"indices": [
        {"symbol": "SPX", "last_price": 5000, "change": 20}, {"symbol": "FTSE", "last_price": 8000, "change": -20},
        {"symbol": "DAX", "last_price": 18000, "change": 90}, {"symbol": "CAC", "last_price": 7500, "change": 10},
        {"symbol": "SMI", "last_price": 11900, "change": -5}, {"symbol": "N225", "last_price": 38000, "change": 300},
        {"symbol": "HSI", "last_price": 17000, "change": -100}, {"symbol": "SHCOMP", "last_price": 3000, "change": 5},
        {"symbol": "KOSPI", "last_price": 2600, "change": -8}, {"symbol": "NIFTY", "last_price": 23000, "change": 40},
        {"symbol": "NDX", "last_price": 18000, "change": 40}, {"symbol": "US10Y", "last_price": 4.25, "change": 0.02},
        {"symbol": "DXY", "last_price": 104, "change": 0.1}, {"symbol": "GOLD", "last_price": 2650, "change": 4},
        {"symbol": "WTI", "last_price": 71, "change": -0.4}, {"symbol": "BTC", "last_price": 65000, "change": 900},
        {"symbol": "VIX", "last_price": 16, "change": 0.5}]})");
    for (int i = 0; i < 5; ++i)
        map->pushSignal(QStringLiteral("k%1").arg(i), QStringLiteral("signal"), QStringLiteral("detail"),
                        i % 2 ? QStringLiteral("CL") : QString(), 0xFFFF6B35);
    QImage target = warmedSceneTarget(*map);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&target);
        map->renderScene(painter);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLayeredFrameBudgetMs);
}
BENCHMARK(BM_WorldMapFlatSceneFed1080p)->Unit(benchmark::kMillisecond);

// The most the GUI thread reads of one answer: a vessels answer and a flights answer
// each just under the size above which they are read on the pool.
void BM_WorldMapIngestAtTheInlineLimit(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    QByteArray vessels = "{\"vessels\": [";
    QByteArray flights = "{\"flights\": [";
    for (int i = 0;; ++i) {
        const QByteArray item = "{\"latitude\": " + QByteArray::number(-50.0 + (i % 100)) + ", \"longitude\": " +
                                QByteArray::number(-175.0 + (i % 350)) +
                                ", \"ship_name\": \"SHIP\", \"ship_type\": \"Tanker\", \"imo\": \"" +
                                QByteArray::number(9000000 + i) + "\", \"heading_deg\": 90, \"velocity_kn\": 12}";
        if (vessels.size() + item.size() + 3 > veltrane::kInlineReadBytes)
            break;
        vessels += (i ? "," : "") + item;
    }
    for (int i = 0;; ++i) {
        const QByteArray item = "{\"lat\": " + QByteArray::number(-50.0 + (i % 100)) + ", \"lon\": " +
                                QByteArray::number(-175.0 + (i % 350)) +
                                ", \"callsign\": \"ABC123\", \"origin_country\": \"US\", \"altitude_m\": 10000, "
                                "\"heading_deg\": 45}";
        if (flights.size() + item.size() + 3 > veltrane::kInlineReadBytes)
            break;
        flights += (i ? "," : "") + item;
    }
    vessels += "]}";
    flights += "]}";
    for (auto _ : state) {
        map->onFeedFetched(veltrane::MapFeed::Vessels, vessels);
        map->ingestOverlayLayer(0, flights);
        benchmark::DoNotOptimize(map->vessels.data());
    }
    state.counters["vessels"] = double(map->vessels.size());
    state.counters["flights"] = double(map->overlayLayers[0].points.size());
}
BENCHMARK(BM_WorldMapIngestAtTheInlineLimit)->Unit(benchmark::kMillisecond);

void BM_WorldMapFlatSceneLayersOn1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    feedPainterLayers(*map);
    QImage target = warmedSceneTarget(*map);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&target);
        map->renderScene(painter);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLayeredFrameBudgetMs);
}
BENCHMARK(BM_WorldMapFlatSceneLayersOn1080p)->Unit(benchmark::kMillisecond);

// Zoomed into Europe, where the country names are drawn.
void BM_WorldMapFlatSceneNamesOn1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    feedPainterLayers(*map);
    map->flatZoom = 3.0;
    QImage target = warmedSceneTarget(*map);
    map->panX = -2300.0;
    map->panY = -500.0;
    map->clampPan();
    settleScene(*map, target);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&target);
        map->renderScene(painter);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLayeredFrameBudgetMs);
}
BENCHMARK(BM_WorldMapFlatSceneNamesOn1080p)->Unit(benchmark::kMillisecond);

void BM_WorldMapGlobeSceneLayersOn1080p(benchmark::State& state)
{
    auto map = benchWorldMap(true);
    feedPainterLayers(*map);
    map->globeCenterLon = 100.0;
    QImage target = warmedSceneTarget(*map);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&target);
        map->renderScene(painter);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLayeredFrameBudgetMs);
}
BENCHMARK(BM_WorldMapGlobeSceneLayersOn1080p)->Unit(benchmark::kMillisecond);

// A globe dragged: every frame a new centre, so the kept globe, night side and flows
// are drawn again on the pool while the frame blits the images kept.
void BM_WorldMapGlobeSceneDragged1080p(benchmark::State& state)
{
    auto map = benchWorldMap(true);
    feedPainterLayers(*map);
    QImage target = warmedSceneTarget(*map);
    double lon = 0.0;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        lon += 0.5;
        map->globeCenterLon = lon;
        QPainter painter(&target);
        map->renderScene(painter);
        QCoreApplication::processEvents();
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLayeredFrameBudgetMs);
}
BENCHMARK(BM_WorldMapGlobeSceneDragged1080p)->Unit(benchmark::kMillisecond);

// The painters alone on the flat map, as a frame calls them.
void BM_WorldMapOverlayPaintersFlat1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    feedPainterLayers(*map);
    QImage target = warmedSceneTarget(*map);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing, true);
        map->drawDayNight(painter);
        map->drawCountryLabels(painter);
        map->drawTradeFlows(painter);
        map->drawCotChips(painter);
        map->drawNewsPins(painter);
    }
}
BENCHMARK(BM_WorldMapOverlayPaintersFlat1080p)->Unit(benchmark::kMillisecond);

// Every fixed layer and panel on and fed on top of the big point sets: 300 quakes, 12
// storms with cones and tracks, 60 fabs, 160 energy sites, 900 airports, 40 lanes, 60
// sanction zones, the sanctioned ships among the vessels, wildfires and vessels drawn, the
// sessions list, the signals panel with its nine rows, the macro strip, the time machine's
// bar, the quote ribbon and a hover card.
void feedEveryLayer(veltrane::WorldMapWindow& map)
{
    feedPainterLayers(map);
    map.layerEnabled.fill(true);
    for (int i = 0; i < 300; ++i)
        map.quakes.push_back({-60.0 + (i * 7 % 120), -170.0 + (i * 13 % 340), 4.0 + (i % 30) / 10.0,
                              map.timeMachineMs - int64_t(i) * 200000});
    for (int i = 0; i < 12; ++i) {
        veltrane::StormTrack storm;
        storm.lat = 15.0 + i;
        storm.lon = -80.0 + 20.0 * i;
        storm.category = i % 5;
        for (int d = 0; d <= 5; ++d) {
            storm.forecast.push_back({storm.lon - 2.0 * d, storm.lat + 1.0 * d});
            storm.cone.push_back({storm.lon - 2.0 * d - 0.3 * d, storm.lat + 1.0 * d + 0.7 * d});
        }
        for (int d = 5; d >= 0; --d)
            storm.cone.push_back({storm.lon - 2.0 * d + 0.3 * d, storm.lat + 1.0 * d - 0.7 * d});
        map.storms.push_back(storm);
    }
    for (int i = 0; i < 60; ++i)
        map.fabs.push_back({-40.0 + (i * 3 % 80), -150.0 + (i * 11 % 300), QStringLiteral("OP"), QStringLiteral("Fab")});
    for (int i = 0; i < 160; ++i) {
        veltrane::SiteMarker site{-40.0 + (i * 5 % 80), -160.0 + (i * 17 % 320), QStringLiteral("OP"), QStringLiteral("Site")};
        (i % 3 == 0 ? map.lngTerminals : map.refineries).push_back(site);
    }
    for (int i = 0; i < 900; ++i)
        map.airports.push_back({-50.0 + (i * 7 % 110), -175.0 + (i * 29 % 350), QStringLiteral("XYZ"), QStringLiteral("Airport")});
    for (int i = 0; i < 40; ++i) {
        veltrane::ShippingLane lane;
        lane.tier = i % 5;
        for (int k = 0; k < 30; ++k)
            lane.path.push_back({-170.0 + (i * 8 + k * 9) % 340, -40.0 + (i * 13 + k * 3) % 80});
        map.shippingLanes.push_back(std::move(lane));
    }
    for (int i = 0; i < 60; ++i)
        map.sanctionEvents.push_back({QStringLiteral("C%1").arg(i), 10 + i * 7, QStringLiteral("PROGRAM"), QStringLiteral("Entity"),
                                      veltrane::GeoPoint{-150.0 + i * 5.0, -30.0 + (i % 12) * 5.0}});
    for (std::size_t i = 0; i < map.vessels.size(); i += 40) {
        map.vessels[i].sanctioned = true;
        map.vessels[i].headingDeg = double(i % 360);
    }
    map.sanctionedVesselCount = int(map.vessels.size() / 40);
    map.showSessions = true;
    map.showSignals = true;
    map.showQuoteRibbon = true;
    map.showMacroBrief = true;
    map.haveRates = true;
    map.us10yPct = 4.21;
    map.us10y5dChangeBps = 12.0;
    map.us2yPct = 4.02;
    map.spread2s10sBps = 19.0;
    map.vix = 15.2;
    map.dxy = 103.4;
    map.haveKp = true;
    map.kpIndex = 5.67;
    map.haveCo2 = true;
    map.co2Ppm = 425.0;
    map.haveGasStorage = true;
    map.euGasStoragePct = 41.0;
    map.henryHubUsd = 2.9;
    map.vesselsNearChokepoints = 380;
    map.hoverX = 900.0f;
    map.hoverY = 500.0f;
    map.hoverCard = veltrane::HoverCard{true, 900.0f, 500.0f, 0xFFFF6B35, QStringLiteral("M5.4 earthquake"),
                                        QStringLiteral("live seismic"), QString(), QString(), QString()};
}

// Frames of a still view on a 1080p target the scene has been drawn on once.
void renderStillFrames(benchmark::State& state, veltrane::WorldMapWindow& map)
{
    QImage target = warmedSceneTarget(map);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        QPainter painter(&target);
        map.renderScene(painter);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLayeredFrameBudgetMs);
}

void BM_WorldMapFlatSceneEverythingOn1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    feedEveryLayer(*map);
    renderStillFrames(state, *map);
}
BENCHMARK(BM_WorldMapFlatSceneEverythingOn1080p)->Unit(benchmark::kMillisecond);

// Everything on, the view changed every frame: the kept images moved while the pool draws.
void BM_WorldMapFlatSceneEverythingOnViewChanged1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    feedEveryLayer(*map);
    QImage target = warmedSceneTarget(*map);
    double nudge = 0.25;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        map->panX = -nudge;
        nudge = 0.75 - nudge;
        QPainter painter(&target);
        map->renderScene(painter);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLayeredFrameBudgetMs);
}
BENCHMARK(BM_WorldMapFlatSceneEverythingOnViewChanged1080p)->Unit(benchmark::kMillisecond);

void BM_WorldMapGlobeSceneEverythingOn1080p(benchmark::State& state)
{
    auto map = benchWorldMap(true);
    feedEveryLayer(*map);
    map->globeCenterLon = -40.0;
    renderStillFrames(state, *map);
}
BENCHMARK(BM_WorldMapGlobeSceneEverythingOn1080p)->Unit(benchmark::kMillisecond);

// Zoomed in on the flat map: vessels as arrows, the detail-only overlays shown.
void BM_WorldMapFlatSceneEverythingOnZoomed1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    feedEveryLayer(*map);
    map->flatZoom = 4.0;
    for (std::size_t i = 0; i < map->vessels.size(); ++i)
        map->vessels[i].headingDeg = double(i % 360);
    renderStillFrames(state, *map);
}
BENCHMARK(BM_WorldMapFlatSceneEverythingOnZoomed1080p)->Unit(benchmark::kMillisecond);

// The country card in the signals panel's place.
void BM_WorldMapFlatSceneCountryCard1080p(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    feedEveryLayer(*map);
    map->selectedCountry = 0;
    renderStillFrames(state, *map);
}
BENCHMARK(BM_WorldMapFlatSceneCountryCard1080p)->Unit(benchmark::kMillisecond);

// What one mouse move costs: the country under the pointer and the nearest item.
void BM_WorldMapHoverEverythingOn(benchmark::State& state)
{
    auto map = benchWorldMap(false);
    feedEveryLayer(*map);
    QImage target = warmedSceneTarget(*map);
    float x = 700.0f;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state) {
        x = x > 1200.0f ? 700.0f : x + 3.0f;
        map->hoveredCountry = map->countryAt(x, 520.0f);
        map->updateHover(x, 520.0f);
        benchmark::DoNotOptimize(map->hoverCard.visible);
    }
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), kLayeredFrameBudgetMs);
}
BENCHMARK(BM_WorldMapHoverEverythingOn)->Unit(benchmark::kMillisecond);

} // namespace
