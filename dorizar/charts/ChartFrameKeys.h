// How the chart's cache keys are folded: FNV-style folds of what a frame depends on, floats
// entered rounded at a scale and doubles compared exactly by their bits, and the parts of
// the keys that do not need the whole chart to decide.
#pragma once

#include "charts/ChartViewport.h"

#include <QList>
#include <QRectF>
#include <QtGlobal>

#include <cstdint>

namespace veltrane {

class ChartStudyList;
struct ChartLiveBar;
struct PaperOrder;
struct StudyPaneRect;

// What moves the scene over the content it shows: the view's scroll, the trader's
// interaction and, for line charts, the running bar's prices.
struct ChartSceneMotion {
    uint64_t firstBar = 0;
    int64_t pixelOffset = 0;
    bool recentInteraction = false;
    int chartType = 0;
    double lastPrice = 0;
    const ChartLiveBar* liveBar = nullptr;
};

// What the layer pictures, the main layer's image and the heat layer are made for.
struct ChartLayerKeyInputs {
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    qreal surfaceDpr = 0;
    ChartViewState view;
    ChartPlotGeometry plot;
    int64_t visibleBars = 0;
    float barSpacingPx = 0;
    // The price range the pictures were recorded for.
    double recordedLow = 0;
    double recordedHigh = 0;
    uint64_t studyGeneration = 0;
    // The price-pane studies' results, the forming bar's among them, and their layout.
    uint64_t studyResults = 0;
    uint64_t studyLayout = 0;
    int chartType = 0;
    int candleStyle = 0;
    double lastPrice = 0;
    bool live = false;
    bool volumeProfile = false;
    bool sessionVolumeProfile = false;
    bool nakedPoc = false;
    bool developingVa = false;
    bool clusterBubbles = false;
    bool areaFill = false;
    uint64_t ladderGeneration = 0;
    uint64_t themeFingerprint = 0;
};

// What the chart's base content shows, less what reaches it only through new layers.
struct ChartContentKeyInputs {
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    uint64_t studyGeneration = 0;
    uint64_t zoneGeneration = 0;
    ChartPlotGeometry plot;
    double percentBase = 0;
    // A shown study whose overlay moves with the view, and one that also follows the
    // last trade price.
    bool viewBoundStudy = false;
    bool priceBoundStudy = false;
    ChartViewState view;
    int64_t pixelOffset = 0;
    int64_t visibleBars = 0;
    int64_t loadedBars = 0;
    double scaleFactor = 0;
    double centerOffset = 0;
    double displayLow = 0;
    double displayHigh = 0;
    bool grid = false;
    int linkTag = 0;
    // The shown label's hash.
    uint64_t label = 0;
    bool film = false;
    double lastPrice = 0;
    // The running bar's flag, when there is a running bar.
    bool liveBarValid = false;
    int32_t liveBarFlag = 0;
    bool areaFill = false;
    bool volumeProfile = false;
    bool sessionVolumeProfile = false;
    bool nakedPoc = false;
    bool developingVa = false;
    bool heatmap = false;
    // Heat layers installed, and whether the base shows the one there is.
    uint64_t heatInstalled = 0;
    bool heatShown = false;
    int chartType = 0;
    uint64_t themeFingerprint = 0;
    uint64_t chainGeneration = 0;
    bool live = false;
    bool loading = false;
    uint64_t compareGeneration = 0;
    int tool = 0;
    double extraPriceTag = 0;
    // The study panes laid out; none when null.
    const QList<StudyPaneRect>* panes = nullptr;
    uint64_t studyLayout = 0;
};

// What only the live pass paints over the base: the orders, the position, alerts, trade
// marks, time bands, drawings, the hover and the session-stats and price-limit overlays.
struct ChartOverlayKeyInputs {
    int tradeOverlayRevision = 0;
    int timeBandsRevision = 0;
    int alertLineRevision = 0;
    uint64_t hoverGeneration = 0;
    // The trading line a drag moves, where it is.
    uint64_t tradingDrag = 0;
    // The working orders; none when null. They and the position come without a revision:
    // their values stand in for one.
    const QList<PaperOrder>* orders = nullptr;
    int positionQty = 0;
    double positionAvg = 0;
    double positionLast = 0;
    uint64_t tradingOverlayGeneration = 0;
    int levelRevision = 0;
    uint64_t drawingGeneration = 0;
    bool priceLimits = false;
    bool sessionStats = false;
    bool gammaLevels = false;
    // Laid out by the chrome after the overlays, which keep clear of them.
    QRectF trendPanel;
    QRectF studyLegend;
};

class ChartFrameKeys {
public:
    static constexpr uint64_t kSeed = 0xcbf29ce484222325ull;

    static constexpr uint64_t fold(uint64_t hash, uint64_t value) { return (hash ^ value) * 0x100000001b3ull; }
    // `value * scale` rounded; a non-finite or out-of-range value still changes the key,
    // without an undefined cast.
    static uint64_t foldScaled(uint64_t hash, double value, double scale);
    static uint64_t foldBits(uint64_t hash, double value);
    // A switch folds as a constant of its own, so switching on differs from a zero count.
    static uint64_t foldFlag(uint64_t hash, bool on);
    // The running bar's open, high, low and close at cents; nothing without a running bar.
    static uint64_t foldLiveBarPrices(uint64_t hash, const ChartLiveBar& bar);

    // New study results, a heat request and the minute's turn change the chrome and the
    // study panes over the base.
    static uint64_t foldLiveContent(uint64_t key, uint64_t studyResults, uint64_t heatGeneration, int64_t nowMs);
    // The base content and what else forces a full render.
    static uint64_t scene(uint64_t baseContent, const ChartSceneMotion& motion);

    // The base content: what every cached layer and the chrome depend on, less what
    // reaches the base only through new layers.
    static uint64_t baseContent(const ChartContentKeyInputs& in);

    // The overlays only the live pass paints: a paper order each second or the position's
    // last must not render the chart whole.
    static uint64_t overlay(const ChartOverlayKeyInputs& in);

    // Every input of the layer pictures but the displayed range; line charts draw the
    // last price into them.
    static uint64_t layer(const ChartLayerKeyInputs& in);
    // The view a main-layer image was rasterised for: the surface, the view to the
    // sub-bar fraction, the recorded range and the plot.
    static uint64_t layerRaster(const ChartLayerKeyInputs& in);
    // What places the heat on screen, without the memory's generation.
    static uint64_t heatView(const ChartLayerKeyInputs& in);

    // A shown study whose overlay moves with the view; withPrice asks only for those that
    // also follow the last trade price.
    static bool overlayStudyShown(const ChartStudyList* studies, bool withPrice);
};

} // namespace veltrane
