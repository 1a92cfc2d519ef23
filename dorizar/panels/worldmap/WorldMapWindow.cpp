/*
 * Builds the world map window and keeps its data and clocks moving. The constructor makes one
 * fetcher for each fixed feed, registers the overlay layers, asks for the country outlines and
 * requests the feeds. From then on a slow timer polls the live feeds again, while a fast one
 * advances the pulse, the time machine and the expiry of signals. Answers go to onFeedFetched, and
 * outlines arrive through onWorldGeometryRead. The projection helpers all work from the snapshot
 * that viewport() takes of the pan, zoom and globe state.
 */
#include "panels/worldmap/WorldMapWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "services/SettingsBehind.h"
#include "ui/GpuProbeNotifier.h"

#include <QTimer>

#include <algorithm>

namespace veltrane {
namespace {

constexpr int kWorldMapFetchTimeoutMs = 9000;
constexpr int kWorldMapRefreshMs = 60000;
constexpr int kWorldMapTickMs = 200;
constexpr int64_t kSignalLifetimeMs = 20000;
// 14 minutes of map time for each 200 ms tick, so playback crosses the 24 hour span in 103 ticks,
// about 21 seconds.
constexpr int64_t kTimeMachineStepMs = 840000;
constexpr int64_t kTimeMachineSpanMs = 86400000;

// Indexed by the value of MapFeed, so the entries must stay in the enum's order; a swapped pair
// would send one feed's answer to another feed's reader.
constexpr const char* kMapFeedPaths[kMapFeedCount] = {
    "/api/panels/world-map/events",
    "/api/panels/world-map/earthquakes",
    "/api/panels/world-map/storms",
    "/api/panels/world-map/wildfires",
    "/api/panels/world-map/volcanoes",
    "/map-data/shipping-lanes.json",
    "/map-data/fabs.json",
    "/map-data/refineries.json",
    "/map-data/lng-terminals.json",
    "/map-data/airports.json",
    "/map-data/country-etfs.json",
    "/api/panels/world-map/worldbank",
    "/api/panels/world-map/vessels",
    "/api/panels/world-map/sanctioned-vessels",
    "/api/panels/world-map/sanctions-events",
    "/api/panels/world-map/rates",
    "/api/panels/world-map/co2",
    "/map-data/sanctions.json",
    "/api/panels/world-map/space-weather",
    "/api/panels/world-map/enso",
    "/api/panels/world-map/gas-storage",
    "/map-data/facility-tickers.json",
    "/map-data/trade-flows.json",
    "/api/panels/world-map/cot",
    "/api/panels/macro-indices",
    "/api/panels/fx-matrix",
};

// Requested once, by the constructor. A feed belongs in this list or in the live one; FxMatrix is
// in neither because refreshLiveLayers asks for it by colouring mode.
constexpr MapFeed kOnceFeedOrder[] = {
    MapFeed::ShippingLanes, MapFeed::Fabs,      MapFeed::Refineries, MapFeed::LngTerminals,    MapFeed::Airports,
    MapFeed::CountryEtfs,   MapFeed::WorldBank, MapFeed::Sanctions,  MapFeed::FacilityTickers, MapFeed::TradeFlows,
};

constexpr MapFeed kLiveFeedOrder[] = {
    MapFeed::Events,   MapFeed::Earthquakes,       MapFeed::Storms,          MapFeed::Wildfires,
    MapFeed::Volcanoes, MapFeed::Vessels,          MapFeed::SanctionedVessels, MapFeed::SanctionsEvents,
    MapFeed::Rates,    MapFeed::Co2,               MapFeed::SpaceWeather,    MapFeed::Enso,
    MapFeed::GasStorage, MapFeed::Cot,             MapFeed::MacroIndices,
};

struct PositioningSeed {
    const char* symbol;
    double lat;
    double lon;
};

constexpr PositioningSeed kPositioningSeeds[] = {
    {"CL", 27.0, 50.0},   {"NG", 31.0, -95.0}, {"GC", 39.0, -117.0}, {"SI", 23.6, -102.5},
    {"HG", -24.0, -69.0}, {"ZC", 41.5, -93.0}, {"ZS", -15.0, -56.0}, {"ZW", 39.0, -98.0},
};

} // namespace

QString mapFeedPath(MapFeed feed)
{
    const int index = int(feed);
    // MapFeed::Count is refused here too, as it equals kMapFeedCount; the result is then an empty
    // string.
    if (index < 0 || index >= kMapFeedCount)
        return {};
    return QLatin1String(kMapFeedPaths[index]);
}

// The division rounds down, so the budget is a target and not a cap: 2500 records with a budget of
// 1000 give stride 2 and 1250 drawn, while 1999 give stride 1 and all are drawn. A budget of zero
// or less also gives 1.
int decimationStride(int count, int budget)
{
    return std::max(1, budget > 0 ? count / budget : 1);
}

WorldMapWindow::WorldMapWindow(SymbolBus* bus, QWidget* parent, WorldGeometryStore* geometry)
    : QWidget(parent), symbolBus(bus)
{
    setWindowTitle(QStringLiteral("World Map"));
    setMinimumSize(520, 320);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);

    tryGpuAdoption();
    // The attempt above may come before the probe has its verdict, so a good verdict tries again;
    // a bad one changes nothing here.
    connect(GpuProbeNotifier::instance(), &GpuProbeNotifier::verdictReady, this, [this](bool safe) {
        if (safe)
            tryGpuAdoption();
    });

    for (int i = 0; i < kMapFeedCount; ++i) {
        auto* fetcher = new PanelDataFetcher(this);
        fetchers[std::size_t(i)] = fetcher;
        // Captured by value in the handlers below, which ties each answer to the feed its fetcher
        // was made for.
        const auto feed = MapFeed(i);
        // Only answers are taken: a failed fetch leaves the last good data on the map.
        connect(fetcher, &PanelDataFetcher::fetched, this,
                [this, feed](const QByteArray& body) { onFeedFetched(feed, body); });
        // The top bar's badges say OFFLINE once their feed's last request failed.
        if (feed == MapFeed::Earthquakes || feed == MapFeed::Events)
            connect(fetcher, &PanelDataFetcher::failed, this, [this, feed] {
                (feed == MapFeed::Earthquakes ? haveQuakes : haveEvents) = false;
                requestRepaint();
            });
    }

    for (const PositioningSeed& seed : kPositioningSeeds) {
        PositioningMarker marker;
        marker.symbol = QLatin1String(seed.symbol);
        marker.label = marker.symbol;
        marker.lat = seed.lat;
        marker.lon = seed.lon;
        positioningMarkers.push_back(marker);
    }

    // Comes before the outlines are requested, because onWorldGeometryRead hands lines only to
    // layers already in overlayLayers.
    registerOverlayLayers();
    loadWorldGeometry(geometry != nullptr ? *geometry : WorldGeometryStore::shared());
    restoreViewState();

    for (MapFeed feed : kOnceFeedOrder)
        fetchFeed(feed);

    auto* refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &WorldMapWindow::refreshLiveLayers);
    refreshTimer->start(kWorldMapRefreshMs);

    auto* animationTimer = new QTimer(this);
    connect(animationTimer, &QTimer::timeout, this, &WorldMapWindow::onAnimationTick);
    animationTimer->start(kWorldMapTickMs);

    // Only created and connected here; unlike the other two timers it is not started.
    flyTimer = new QTimer(this);
    connect(flyTimer, &QTimer::timeout, this, &WorldMapWindow::flyStep);

    // The refresh timer first fires after a full minute, so the first round of live feeds is
    // requested by hand.
    refreshLiveLayers();
}

WorldMapWindow::~WorldMapWindow()
{
    // A clean exit on the GPU path clears the crash flag its start left set.
    if (gl_.active())
        writeSettingBehind(QLatin1String(kWorldMapGpuCrashKey), false);
    saveViewState();
    basePicture.reset();
    rasterSurface = QImage();
}

void WorldMapWindow::fetchFeed(MapFeed feed)
{
    if (PanelDataFetcher* fetcher = feedFetcher(feed))
        fetcher->fetch(mapFeedPath(feed), kWorldMapFetchTimeoutMs);
}

void WorldMapWindow::refreshLiveLayers()
{
    for (MapFeed feed : kLiveFeedOrder)
        fetchFeed(feed);
    // The FX matrix is polled only while the countries are coloured by it.
    if (choroplethMode == Fx)
        fetchFeed(MapFeed::FxMatrix);
    for (OverlayLayer& layer : overlayLayers) {
        if (layer.enabled && !layer.isStatic && layer.fetcher != nullptr)
            layer.fetcher->fetch(layer.path, kWorldMapFetchTimeoutMs);
    }
}

void WorldMapWindow::onAnimationTick()
{
    // Wraps after 1000 ticks, which is 200 seconds.
    pulsePhase = (pulsePhase + 1) % 1000;
    const int64_t now = depthClockMs();
    if (timeMachine && timeMachinePlaying) {
        timeMachineMs += kTimeMachineStepMs;
        // Playback loops: on reaching the present it jumps back to 24 hours ago.
        if (timeMachineMs >= now)
            timeMachineMs = now - kTimeMachineSpanMs;
    }
    if (!mapSignals.empty()) {
        // Ages are measured on the real clock even while the time machine runs; a signal exactly
        // 20 seconds old survives this tick.
        std::erase_if(mapSignals, [now](const MapSignal& signal) { return signal.stampMs < now - kSignalLifetimeMs; });
    }
    requestRepaint();
}

MapViewport WorldMapWindow::viewport() const
{
    MapViewport view;
    view.width = viewWidth;
    view.height = viewHeight;
    view.flatZoom = flatZoom;
    view.panX = panX;
    view.panY = panY;
    view.globe = globeMode;
    view.centerLat = globeCenterLat;
    view.centerLon = globeCenterLon;
    view.globeZoom = globeZoom;
    view.pixelRatio = framePixelRatio_;
    return view;
}

double WorldMapWindow::flatScale() const
{
    return flatScaleOf(viewport());
}

double WorldMapWindow::globeRadius() const
{
    return globeRadiusOf(viewport());
}

bool WorldMapWindow::project(double lon, double lat, float& x, float& y) const
{
    return projectOnView(viewport(), lon, lat, x, y);
}

void WorldMapWindow::unproject(float x, float y, double& lon, double& lat) const
{
    unprojectOnView(viewport(), x, y, lon, lat);
}

// The instant the map depicts: the replayed time in time machine mode, otherwise the present.
int64_t WorldMapWindow::mapNowMs() const
{
    return timeMachine ? timeMachineMs : depthClockMs();
}

void WorldMapWindow::loadWorldGeometry(WorldGeometryStore& store)
{
    store.whenReady(this, [this](const std::shared_ptr<const WorldGeometrySet>& set) { onWorldGeometryRead(set); });
}

void WorldMapWindow::onWorldGeometryRead(const std::shared_ptr<const WorldGeometrySet>& set)
{
    countriesFine = set->fine;
    countriesCoarse = set->coarse;
    countryCentroids = set->centroids;
    flatGeometry_ = set->flat;
    for (OverlayLayer& layer : overlayLayers) {
        // Picks the layers of embedded files, which have no fetcher; their path is the key of
        // their lines in the set.
        if (layer.isStatic && layer.isLine && layer.fetcher == nullptr)
            layer.shapes = set->lines.value(layer.path);
    }
    // A base picture recorded before the outlines landed lacks them, so it has to be recorded
    // again.
    basePictureDirty = true;
    requestRepaint();
}

} // namespace veltrane
