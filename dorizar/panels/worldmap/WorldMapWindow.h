// The world map panel: a flat Robinson map or a globe of the embedded countries, tinted by
// risk or market moves, with the live layers of the backend's map feeds. One frame is one
// call of renderScene, presented by a GL child canvas or from the window's raster image.
#pragma once

#include "panels/worldmap/FlatMapScene.h"
#include "panels/worldmap/MapProjection.h"
#include "panels/worldmap/WorldGeometry.h"
#include "panels/worldmap/WorldGeometryStore.h"
#include "panels/worldmap/WorldMapRecords.h"
#include "ui/GpuCanvasHooks.h"
#include "ui/GpuCanvasPath.h"
#include "ui/SkiaText.h"
#include "ui/SkiaGlCanvas.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPicture>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QJsonObject;
class QPainter;
class QTimer;

namespace veltrane {

class PanelDataFetcher;
class SymbolBus;

struct SessionRowHit {
    float top = 0.0f;
    float bottom = 0.0f;
    double lon = 0.0;
    double lat = 0.0;
};

struct SearchHit {
    float top = 0.0f;
    float bottom = 0.0f;
    int countryIndex = -1;
    double lon = 0.0;
    double lat = 0.0;
};

// One row the search found, built for each frame.
struct SearchResult {
    QString label;
    QString kind;
    int index = -1;
    double lon = 0.0;
    double lat = 0.0;
};

struct MenuRowHit {
    float top = 0.0f;
    float bottom = 0.0f;
    std::function<void()> action;
};

// One row of the layer panel, made afresh each frame; a count below 0 is not shown.
struct LayerMenuItem {
    QString label;
    QRgb color = 0;
    bool ticked = false;
    int count = -1;
    std::function<void()> action;
};

struct LayerMenuGroup {
    QString name;
    std::vector<LayerMenuItem> items;
};

// A feed badge's state word: LIVE, STALE or OFFLINE.
enum class MapFeedState : int { Offline = 0, Live = 1, Stale = 2 };
// Offline unless the last answer was good; stale 20 minutes after it.
MapFeedState feedState(int64_t nowMs, bool ok, int64_t lastGoodMs);

// The signals panel's number formats of the strip.
QString formatStripPercent(double value);
QString formatStripLevel(double value);
// "%1h%2m" from an hour on, else "%1m".
QString formatCountdown(int minutes);

// The fixed feeds in the order the window creates them.
enum class MapFeed : int {
    Events, Earthquakes, Storms, Wildfires, Volcanoes, ShippingLanes, Fabs, Refineries, LngTerminals,
    Airports, CountryEtfs, WorldBank, Vessels, SanctionedVessels, SanctionsEvents, Rates, Co2, Sanctions,
    SpaceWeather, Enso, GasStorage, FacilityTickers, TradeFlows, Cot, MacroIndices, FxMatrix, Count
};
inline constexpr int kMapFeedCount = int(MapFeed::Count);
// Answers up to this size are read on the GUI thread at once (about 4 ms); larger ones on the pool.
inline constexpr qsizetype kInlineReadBytes = 128 * 1024;

enum ChoroplethMode : int { Risk = 0, Equity = 1, Fx = 2 };

// Fixed layer indices of layerEnabled.
enum MapLayer : int {
    LayerQuakes, LayerStorms, LayerWildfires, LayerVolcanoes, LayerShipLanes, LayerFabs, LayerEnergy,
    LayerAirports, LayerVessels, LayerSanctionedShips, LayerSanctionZones, LayerCount
};

inline constexpr char kWorldMapGpuCrashKey[] = "render/worldmap_gpu_init_crashed";

// A symbol a backend file may put on the symbol bus: 1 to 16 of A-Z 0-9 . ^ = / -.
bool isMapTickerText(const QString& symbol);
// Backend path of a fixed feed.
QString mapFeedPath(MapFeed feed);
// Every n / k-th record of a big point set is drawn; never below 1.
int decimationStride(int count, int budget);
// The markers' pulse, 0 to 1, from the animation phase.
double mapPulse(int phase);

// The globe's graticule and countries (each in its fill) under the view, cut at the horizon.
void paintGlobeCountries(QPainter& canvas, const MapViewport& view, const std::vector<CountryShape>& countries,
                         const std::vector<QRgb>& fills, const MapPalette& palette);

// On the globe, limits what the painter draws to the globe's disc.
void clipToGlobeDisc(QPainter& canvas, const MapViewport& view);
// Whether a screen point is inside the view less 6 px at the top, with a margin elsewhere.
bool isOnView(const MapViewport& view, float x, float y, float margin);
// A ring or polyline on a view: hidden vertices and (optionally) jumps of more than 180
// degrees of longitude start a new contour. Safe on any thread.
QPainterPath geoPathOnView(const MapViewport& view, const std::vector<GeoPoint>& points, bool closed,
                           bool breakAtAntimeridian = true);

// Text of the map's painters: the mono face at a pixel size, drawn at a baseline point.
SkFont mapFont(float size);
float mapTextWidth(const SkFont& font, const QString& text);
void drawMapText(QPainter& canvas, const QString& text, float x, float y, const SkFont& font, const QColor& colour);
void drawMapTextRight(QPainter& canvas, const QString& text, float right, float y, const SkFont& font,
                      const QColor& colour);
QColor withAlpha(QColor colour, int alpha);
// Whether any of the sites lies less than `km` from the point.
bool nearAnySite(double lat, double lon, const std::vector<SiteMarker>& sites, double km);
// The country card's instruments of an upper-case ISO code, in display order.
std::vector<QString> countryInstruments(const QString& iso2);
// A text broken at spaces into at most `maxLines` lines of `width` px; a word wider than
// that is cut; what does not fit is dropped.
std::vector<QString> wrapMapText(const QString& text, const SkFont& font, float width, int maxLines);

// The night side: where the sun stands overhead at an instant (epoch ms), its elevation
// over a point, and the shade of a cell whose centre sees the sun at that elevation
// (transparent in daylight).
struct SubsolarPoint {
    double lon = 0.0;
    double declinationDeg = 0.0;
};
SubsolarPoint subsolarPoint(int64_t epochMs);
double solarElevationDeg(const SubsolarPoint& sun, double lon, double lat);
QColor dayNightShade(double elevationDeg, const MapPalette& palette = mapPalette());

class WorldMapWindow : public QWidget, public SkiaGlCanvasOwner {
    Q_OBJECT
public:
    // The outlines come from `geometry`, the process's store when it is null.
    explicit WorldMapWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr,
                            WorldGeometryStore* geometry = nullptr);
    ~WorldMapWindow() override;

    // SkiaGlCanvasOwner
    void renderScene(QPainter& canvas) override;
    void onGpuPathLost() override;

    void requestRepaint();
    void tryGpuAdoption();
    void startGpu(const GpuRenderPolicy& policy);
    void onFirstFrameWatchdog();
    void refreshLiveLayers();
    void onAnimationTick();

    // Projection and clocks of the current view.
    MapViewport viewport() const;
    double flatScale() const;
    double globeRadius() const;
    bool project(double lon, double lat, float& x, float& y) const;
    void unproject(float x, float y, double& lon, double& lat) const;
    int64_t mapNowMs() const;
    // The globe's zoom on the globe, the flat zoom on the flat map.
    double activeZoom() const;
    bool isOnScreen(float x, float y, float margin) const;
    // A ring or polyline in screen space: hidden vertices and (optionally) jumps of more
    // than 180 degrees of longitude start a new contour.
    QPainterPath geoPath(const std::vector<GeoPoint>& points, bool closed, bool breakAtAntimeridian = true) const;

    // Asks the store for the outlines; until they land the map shows its background.
    void loadWorldGeometry(WorldGeometryStore& store);
    void onWorldGeometryRead(const std::shared_ptr<const WorldGeometrySet>& set);
    bool hasWorldGeometry() const { return !countriesFine.empty(); }
    void rebuildBasePicture();
    // The recorded flat map under the view's pan and scale.
    void replayBasePicture(QPainter& canvas) const;
    // The background and the flat map over the whole view, as the frame starts: copied
    // from the image kept for this view where the target is a plain raster image like it,
    // else filled and replayed.
    void paintFlatBase(QPainter& canvas, const QColor& background);
    void drawGlobeCountries(QPainter& canvas);
    void clampPan();
    void rebuildCountryTones();
    void setChoroplethMode(int mode);
    QRgb countryFillColor(const QString& iso2) const;
    void saveViewState();
    void restoreViewState();

    // Overlay layers: registration and the generic reader of their documents.
    void addPointLayer(const QString& label, const QString& path, const QString& arrayKey, QRgb color, float radius,
                       bool isStatic);
    void addPolygonLayer(const QString& label, const QString& path, const QString& arrayKey, const QString& shapeKey,
                         const QString& valueKey, bool severityText, QRgb color);
    void addLineLayer(const QString& label, const QString& path, const QString& arrayKey, const QString& shapeKey,
                      QRgb color);
    // A line layer of an embedded file; its lines come with the outlines.
    void addResourceLineLayer(const QString& label, const QString& resourcePath, QRgb color, bool detailOnly);
    void setLayerTooltip(const QString& label, const QString& titleKey,
                         const std::vector<std::pair<QString, QString>>& fields);
    void ingestOverlayLayer(int index, const QByteArray& body);
    static float severityWeight(const QString& text);
    // The legend's switch of an overlay layer: a layer switched on without data is fetched once.
    void setOverlayLayerEnabled(int index, bool on);

    // The feeds' readers; each takes one reply body.
    void onFeedFetched(MapFeed feed, const QByteArray& body);
    void parseWorldMarkets(const QByteArray& body);
    void parseFxStrengths(const QByteArray& body);

    // The signals panel's candidates from the feeds as they stand, ranked by score (equal
    // scores in the order of their rules), the first `keep` of them.
    std::vector<SignalCandidate> signalCandidates(std::size_t keep = 9) const;

    // Signals derived from new data; each key fires once per trading day.
    void deriveSignals();
    void pushSignal(const QString& key, const QString& text, const QString& detail, const QString& ticker,
                    QRgb color);

    // Search and fly-to.
    void openSearch();
    void flyTo(double lon, double lat, int countryIndex);
    void flyStep();
    QString positioningSymbolAt(float x, float y) const;
    std::vector<SearchResult> searchResults() const;

    // Painters the frame calls in its fixed order.
    void drawAreaOverlays(QPainter& canvas);
    void drawDayNight(QPainter& canvas);
    void drawFixedLayers(QPainter& canvas);
    // Lanes, airports, energy sites, fabs, wildfires and vessels, kept as one image.
    void drawKeptFleet(QPainter& canvas);
    // Volcanoes and the quakes' discs, kept as one image.
    void drawKeptHazards(QPainter& canvas);
    void drawPointLineOverlays(QPainter& canvas);
    void drawCountryLabels(QPainter& canvas);
    void drawTopBar(QPainter& canvas);
    void drawLayerPanel(QPainter& canvas);
    void drawCountryHoverBox(QPainter& canvas);
    void drawTradeFlows(QPainter& canvas);
    void drawCotChips(QPainter& canvas);
    void drawIndexCallouts(QPainter& canvas);
    void drawNewsPins(QPainter& canvas);
    void drawMarketSessions(QPainter& canvas);
    void drawMacroStrip(QPainter& canvas);
    void drawChoroplethLegend(QPainter& canvas);
    void drawMacroBrief(QPainter& canvas);
    void drawCountryCard(QPainter& canvas);
    void paintSignalsPanel(QPainter& canvas);
    void drawMarketsRibbon(QPainter& canvas);
    void drawTimeMachineBar(QPainter& canvas);
    void paintHoverCard(QPainter& canvas);
    void drawSignalCards(QPainter& canvas);
    void drawSearchOverlay(QPainter& canvas);
    // The layer panel's groups and rows as the state stands; the master switch's set.
    std::vector<LayerMenuGroup> layerMenuGroups();
    LayerMenuItem makeLayerToggle(const QString& label, QRgb color, int layer, int count);
    bool anyLayerOn() const;
    void setAllLayers(bool on);
    void toggleOverlayLayer(int index);
    void setTimeMachine(bool on);
    float drawFeedBadge(QPainter& canvas, float right, const QString& name, MapFeedState state);
    // The point item within 7.5 px of the pointer, written into hoverCard.
    void updateHover(float x, float y);
    // Where a box of w x h goes beside the pointer: right of and below it by (dx, dy),
    // flipped to the left or above where it would leave the view.
    QPointF besidePointer(float w, float h, float dx, float dy) const;
    // Index into countriesFine of the country under a screen point, -1 for none.
    int countryAt(float x, float y) const;
    // Puts a symbol on the bus unless an armed ladder would follow it; true when loaded.
    bool loadSymbol(const QString& symbol);
    // Asked before every load; true refuses it (the shell answers whether a ladder is armed).
    std::function<bool()> symbolLoadRefused;
    // The line shown under the top bar after a refused load, and until when.
    QString statusLine;
    int64_t statusLineUntilMs = 0;
    // The slider's rule: the last 24 hours between x 196 and the view's width - 126.
    void scrubTimeMachine(float x);
    // The ticker of the first site within 7 px of a screen point whose operator has one.
    QString facilityTickerAt(QPointF point, const std::vector<SiteMarker>& facilities) const;

    PanelDataFetcher* feedFetcher(MapFeed feed) const { return fetchers[std::size_t(feed)]; }
    // How often the flat base picture was recorded.
    int pictureRebuilds() const { return pictureRebuilds_; }
    // How often the kept image of the flat map was drawn from the picture.
    int keptBaseRedraws() const { return keptBaseRedraws_; }
    // Whether the pool is drawing the flat map for a view the kept image does not show.
    bool flatBaseDrawPending() const { return flatBaseInFlight_; }
    void setGpuHooksForTest(GpuCanvasHooks hooks) { gl_.hooks = std::move(hooks); }
    // How often a kept layer (globe base, night side, trade flows) was drawn again.
    int keptLayerRedraws() const { return keptLayerRedraws_; }
    // Whether the pool is drawing a kept layer for a view or state its image does not show.
    bool layerDrawPending() const
    {
        return keptGlobe_.inFlight || keptNight_.inFlight || keptFlows_.inFlight || keptFleet_.inFlight
            || keptOverlays_.inFlight || keptHazards_.inFlight;
    }
    // The pulse and the scene clock, read once at the start of each frame.
    double framePulse() const { return framePulse_; }
    int64_t frameNowMs() const { return frameNowMs_; }

    QWidget* glCanvas() const { return gl_.canvas(); }
    bool gpuActive() const { return gl_.active(); }
    // The raster target (premultiplied ARGB, device pixels, drawn in view pixels).
    QImage rasterSurface;
    int viewWidth = 0;
    int viewHeight = 0;
    std::shared_ptr<const FlatMapScene> basePicture;
    bool basePictureDirty = true;
    SharedCountries countriesFine;
    SharedCountries countriesCoarse;
    QHash<QString, double> eventSeverity;
    QHash<QString, QString> eventHeadline;
    std::vector<QuakeMarker> quakes;
    std::vector<StormTrack> storms;
    std::vector<FireMarker> wildfires;
    std::vector<VolcanoMarker> volcanoes;
    std::vector<ShippingLane> shippingLanes;
    std::vector<SiteMarker> fabs;
    std::vector<SiteMarker> refineries;
    std::vector<SiteMarker> lngTerminals;
    std::vector<SiteMarker> airports;
    QHash<QString, QString> countryEtfs;
    QHash<QString, QString> operatorTickers;
    QHash<QString, GeoPoint> countryCentroids;
    std::vector<TradeFlow> tradeFlows;
    bool showTradeFlows = false;
    std::vector<PositioningMarker> positioningMarkers;
    bool showPositioning = false;
    bool timeMachine = false;
    bool timeMachinePlaying = false;
    int64_t timeMachineMs = 0;
    bool showMacroBrief = true;
    int vesselsNearChokepoints = 0;
    std::vector<TickerRow> briefRows;
    float briefTop = 0.0f;
    float briefHeight = 0.0f;
    bool showSignals = true;
    std::vector<TickerRow> cardRowHits;
    std::vector<TickerRow> signalRows;
    bool searchOpen = false;
    QString searchText;
    int searchSelected = 0;
    std::vector<SearchHit> searchHitRows;
    bool flyActive = false;
    bool flyGlobe = false;
    double flyT = 0.0;
    double flyStartLon = 0.0, flyStartLat = 0.0, flyStartZoom = 0.0;
    double flyTargetLon = 0.0, flyTargetLat = 0.0, flyTargetZoom = 0.0;
    int flyTargetCountry = -1;
    QTimer* flyTimer = nullptr;
    bool showSessions = true;
    int sessionScroll = 0;
    QRectF sessionsPanelRect;
    std::vector<SessionRowHit> sessionRowHits;
    std::vector<WorldMarketQuote> worldMarkets;
    bool haveWorldMarkets = false;
    int64_t worldMarketsAsOfMs = 0;
    int choroplethMode = Risk;
    QHash<QString, double> countryTones;
    QHash<QString, double> fxStrengths;
    bool haveFx = false;
    bool showIndexBoard = true;
    bool showQuoteRibbon = true;
    bool showNewsPins = true;
    // `signals` is a Qt keyword here.
    std::vector<MapSignal> mapSignals;
    QSet<QString> firedSignalKeys;
    // The trading day the held keys fired on; a later day clears them.
    QDate firedSignalsDay;
    std::vector<TickerRow> signalCardRows;
    bool showAlerts = true;
    QHash<QString, WorldBankRow> worldBank;
    QHash<QString, SanctionRegime> sanctionRegimes;
    std::vector<VesselMarker> vessels;
    QHash<QString, QString> sanctionedImo;
    int sanctionedVesselCount = 0;
    std::vector<SanctionEventRow> sanctionEvents;
    std::vector<OverlayLayer> overlayLayers;
    std::array<bool, 4> groupCollapsed{};
    bool showDayNight = true;
    int selectedCountry = -1;
    // NaN until the rates feed answers with them.
    double us10yPct = std::numeric_limits<double>::quiet_NaN();
    double us10y5dChangeBps = std::numeric_limits<double>::quiet_NaN();
    double us2yPct = std::numeric_limits<double>::quiet_NaN();
    double spread2s10sBps = std::numeric_limits<double>::quiet_NaN();
    double vix = std::numeric_limits<double>::quiet_NaN();
    double dxy = std::numeric_limits<double>::quiet_NaN();
    double co2Ppm = 0.0, co2YoyDelta = 0.0, kpIndex = 0.0, ensoOni = 0.0, henryHubUsd = 0.0, euGasStoragePct = 0.0;
    QString ensoLabel;
    bool haveRates = false, haveCo2 = false, haveKp = false, haveEnso = false, haveGasStorage = false;
    std::array<bool, LayerCount> layerEnabled{true, true, false, true, false, true, true, false, false, false, false};
    double flatZoom = 1.0;
    double panX = 0.0;
    double panY = 0.0;
    bool dragging = false;
    bool timeMachineDragging = false;
    QPointF pressPos;
    QPointF dragAnchor;
    double pressPanX = 0.0;
    double pressPanY = 0.0;
    bool viewFitted = false;
    bool globeMode = true;
    double globeCenterLat = 20.0;
    double globeCenterLon = 0.0;
    double globeZoom = 1.0;
    double pressGlobeLat = 0.0;
    double pressGlobeLon = 0.0;
    bool globeFineGeometry = false;
    float hoverX = -1.0f;
    float hoverY = -1.0f;
    int hoveredCountry = -1;
    HoverCard hoverCard;
    SymbolBus* symbolBus = nullptr;
    std::array<PanelDataFetcher*, kMapFeedCount> fetchers{};
    int64_t eventsAsOfMs = 0;
    int64_t quakesAsOfMs = 0;
    // When the last good answer of the quakes and risk feeds came in.
    int64_t quakesFeedMs = 0;
    int64_t riskFeedMs = 0;
    bool haveEvents = false, haveQuakes = false, haveStorms = false, haveFires = false, haveVolcanoes = false;
    int pulsePhase = 0;
    // Rewritten by the layer panel every frame.
    std::vector<MenuRowHit> menuRows;
    float layerPanelTop = 0.0f;
    // Rows of the layer panel scrolled out over its top, when not all of them fit.
    int layerScroll = 0;
    bool layerPanelScrolls = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Everything the flat map's pixels depend on besides the picture's own content.
    struct FlatBaseKey {
        std::shared_ptr<const FlatMapScene> picture;
        int width = 0;
        int height = 0;
        double pixelRatio = 1.0;
        QImage::Format format = QImage::Format_Invalid;
        double panX = 0.0;
        double panY = 0.0;
        double scale = 0.0;
        QRgb background = 0;
        unsigned renderHints = 0;
        bool operator==(const FlatBaseKey&) const = default;
    };

public:
    // The columns [left, right) of one band of a kept image's rows that hold anything.
    struct BandExtent {
        int left = 0;
        int right = 0;
    };

private:
    struct KeptImage {
        QImage image;
        std::vector<BandExtent> bands;
    };

    // A layer kept as an image of the whole view, drawn again only when its key changes.
    struct KeptLayer {
        std::vector<double> key;
        QImage image;
        // Empty for an opaque layer: all of it is drawn.
        std::vector<BandExtent> bands;
        // The newest request and the drawing that serves it, run on the pool.
        std::vector<double> wanted;
        std::function<QImage()> wantedDraw;
        bool inFlight = false;
    };

    bool canKeepFlatBase(const QPainter& canvas) const;
    // Blits the layer's image for `key`; `draw` (safe on any thread) makes a new one, at
    // once when nothing of this size is kept, else on the pool while the kept image stands in.
    // `clipped` tells that `draw` keeps within the globe's disc itself, so the blit needs no
    // clip of the frame's (a blit under an anti-aliased clip costs several times a plain one).
    void drawKeptLayer(QPainter& canvas, KeptLayer& layer, std::vector<double> key, bool opaque,
                       std::function<QImage()> draw, bool clipped = false);
    void startKeptLayerDraw(KeptLayer& layer);
    // Whether the layer's image shows `key` or the pool is drawing it, so the caller need
    // not make a drawing (a copy of its data) for it.
    bool keptLayerHolds(const KeptLayer& layer, const std::vector<double>& key) const;
    std::vector<double> viewKey() const;
    std::vector<QRgb> globeFills(const std::vector<CountryShape>& countries) const;
    void chooseGlobeGeometry();
    static QImage drawnFlatBase(const FlatBaseKey& key);
    void startFlatBaseDraw();
    void onFlatBaseDrawn(const FlatBaseKey& key, QImage image);
    void fillBackground(QPainter& canvas, const QColor& background) const;
    void fetchFeed(MapFeed feed);
    void registerOverlayLayers();
    void addFetchedLayer(OverlayLayer layer);
    void applyOverlayData(int index, uint64_t serial, OverlayData data);
    void applyVessels(uint64_t serial, VesselBatch batch);
    void applyWildfires(uint64_t serial, FireBatch batch);
    void fetchOverlayLayerIfEmpty(OverlayLayer& layer);
    void parseEvents(const QJsonObject& root);
    void parseEarthquakes(const QJsonObject& root);
    void parseStorms(const QJsonObject& root);
    void parseVolcanoes(const QJsonObject& root);
    void parseSanctionedVessels(const QJsonObject& root);
    void parseSanctionsEvents(const QJsonObject& root);
    void parseRates(const QJsonObject& root);
    void parsePositioning(const QJsonObject& root);
    void parseShippingLanes(const QJsonObject& root);
    void parseWorldBank(const QJsonObject& root);
    void parseSanctionRegimes(const QJsonObject& root);
    void parseTradeFlows(const QJsonObject& root);

    void makeRasterSurface();

    GpuCanvasPath gl_;
    int pictureRebuilds_ = 0;
    std::shared_ptr<const FlatMapGeometry> flatGeometry_;
    QImage keptBase_;
    FlatBaseKey keptBaseKey_;
    FlatBaseKey flatBaseWanted_;
    bool flatBaseInFlight_ = false;
    int keptBaseRedraws_ = 0;
    KeptLayer keptGlobe_;
    KeptLayer keptNight_;
    KeptLayer keptFlows_;
    // The dense fixed layers (lanes, sites, wildfires, vessels) and the point and line overlays.
    KeptLayer keptFleet_;
    KeptLayer keptOverlays_;
    KeptLayer keptHazards_;
    int keptLayerRedraws_ = 0;
    // Where each of countriesFine's names goes.
    std::vector<GeoPoint> labelAnchors_;
    const CountryShape* labelAnchorsSource_ = nullptr;
    // The outlines the globe draws, held for the pool.
    std::shared_ptr<const std::vector<CountryShape>> globeCountries_;
    double framePulse_ = 0.5;
    // Device pixels per view pixel of the frame being drawn.
    double framePixelRatio_ = 1.0;
    int64_t frameNowMs_ = 0;
    // Answers larger than this are read on the pool; the serials drop a read that a later
    // answer overtook.
    QHash<int, uint64_t> overlayReadSerial_;
    uint64_t vesselReadSerial_ = 0;
    uint64_t fireReadSerial_ = 0;
    // The instant of the current deriveSignals pass.
    int64_t signalStampMs_ = 0;
    // Angle delta of a fine wheel not yet worth a whole step.
    int wheelRemainder_ = 0;
    bool clickOnRows(QPointF at);
    void clickOnMap(QPointF at);
};

// The brief's counted rows and the signal on crowded straits, in the language's number form.
QString shipsNearStraitsText(int ships);
QString quakesText(qsizetype quakes, const QString& maxMagnitude, const QString& nearFabs);
QString vesselsText(qsizetype vessels, int nearChokepoints);
QString sanctionRegimesText(qsizetype jurisdictions, int comprehensive);

} // namespace veltrane
