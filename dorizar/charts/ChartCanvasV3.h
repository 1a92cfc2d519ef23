// The price chart: one symbol at one timeframe. Bars are built off the GUI thread from
// the stored history; a frame timer turns changes of state into at most one repaint per
// screen refresh; painting goes to a raster image or, when the GPU path is on, through a
// child GL canvas.
#pragma once

#include "charts/ChartBuildJob.h"
#include "charts/ChartLiveBar.h"
#include "charts/ChartPrintRing.h"
#include "charts/ChartViewport.h"
#include "charts/DepthHeatStore.h"
#include "journal/LevelObject.h"
#include "marketdata/DepthBook.h"
#include "marketdata/TradeTick.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"
#include "ui/GpuProbe.h"
#include "ui/GpuRenderPolicy.h"
#include "ui/SkiaGlCanvas.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPicture>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

class QTimer;

namespace veltrane {

class ChartStudyList;
class ChartV2Workspace;
class EngineHandle;
class PanelDataFetcher;
struct ChartComputedSnapshot;
struct SessionTemplate;

inline constexpr auto kRenderGpuModeKey = "render/gpu_mode";
inline constexpr auto kRenderGpuInitCrashedKey = "render/gpu_init_crashed";

// The key under which SnapshotStore keeps a chart's history: "tpo" for "VOL".
QString storeTimeframeKey(const QString& timeframe);

// Whether the history must be requested again at `nowMs`.
bool historyPollDue(int64_t nowMs, int64_t barMs, int64_t lastPollMs, int64_t lastPollBar, int32_t printsSincePoll);

// A price alert drawn on the chart: the alert's id and its threshold.
struct ChartAlertLine {
    QString id;
    double price = 0.0;
};

// -- trade overlay --
// One fill of the journal trade shown on the chart.
struct TradeOverlayFill {
    qint64 timeMs = 0;
    double price = 0.0;
    bool buy = false;
    // True for the entry fills, false for the exits.
    bool entry = false;
};

// The journal trade the chart shows; the empty record (all zero, not shown, no fills)
// shows none. MFE and MAE prices are 0 when the trade cannot place them.
struct ChartTradeOverlay {
    qint64 tradeId = 0;
    qint64 entryMs = 0;
    qint64 exitMs = 0;
    double mfePrice = 0.0;
    double maePrice = 0.0;
    qint64 mfeMs = 0;
    qint64 maeMs = 0;
    double netPnl = 0.0;
    bool shown = false;
    QList<TradeOverlayFill> fills;
};
// (end of trade overlay)

// What the chart asks of the GPU side; tests replace the calls with fakes.
struct ChartGpuHooks {
    std::function<GpuRenderPolicy()> policy;
    std::function<GpuProbeVerdict()> persistedVerdict;
    std::function<void()> scheduleSelfTest;
    std::function<QWidget*(SkiaGlCanvasOwner* owner, QWidget* parent)> createCanvas;
    // Forces the GL start; a failure calls the owner's onGpuPathLost before it returns.
    std::function<void(QWidget* canvas)> startGl;
    std::function<bool(QWidget* canvas)> hasPresented;

    static ChartGpuHooks real();
};

class ChartCanvasV3 : public QWidget, public SkiaGlCanvasOwner {
    Q_OBJECT
public:
    explicit ChartCanvasV3(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~ChartCanvasV3() override;

    // No external crosshair.
    static constexpr qint64 kNoCrosshair = std::numeric_limits<qint64>::min();
    static constexpr int64_t kDefaultViewBars = 120;

    // The one seam: the wall clock and the GPU calls.
    void setClockForTest(std::function<qint64()> clock);
    void setGpuHooksForTest(ChartGpuHooks hooks);
    qint64 nowMs() const;

    EngineHandle* engine() const { return engine_; }
    const QString& symbol() const { return symbol_; }
    const QString& timeframe() const { return timeframe_; }

    // Backend and frame pump.
    void chooseRenderBackend();
    void adaptFrameInterval();
    // floor(1000 / hz) clamped to 6..32 ms; 16 ms for no screen or 1 Hz or less.
    static int frameIntervalForRate(double hz);
    void frameTick();
    void historyPollTick();
    // Run 1.5 s after the GPU path is switched on.
    void firstFrameWatchdog();
    void renderScene(QPainter& painter) override;
    void onGpuPathLost() override;
    bool isGpuActive() const { return glActive_; }
    QWidget* glCanvas() const { return glCanvas_; }
    int frameInterval() const { return frameInterval_; }
    bool isFrameDirty() const { return dirty_; }
    uint64_t updateCount() const { return perfUpdates_; }
    uint64_t idleTickCount() const { return perfIdleTicks_; }
    uint64_t paintCount() const { return perfPaints_; }
    void markFrameDirty() { dirty_ = true; }
    void invalidateLayers();
    void invalidateStudies();
    void dropAllLayerCaches();
    void rebuildRasterSurface();
    const QImage& rasterSurface() const { return surface_; }
    bool hasCachedLayers() const { return !layerImage_.isNull(); }

    // Workspace build.
    void rebuildWorkspace(bool force);
    void installWorkspace(const ChartComputedSnapshot& snapshot);
    void installParkedWorkspace();
    void reseedLiveBar();
    void refreshLiveState();
    bool isLive() const;
    int64_t currentBarEndMs() const;
    uint64_t dataTailHash() const;
    // Bar length in ms; 0 for timeframes without a fixed length.
    static int64_t timeframeMs(const QString& timeframe);
    void refreshSymbolDerived();
    void resetInteraction();
    const std::shared_ptr<ChartV2Workspace>& workspace() const { return workspace_; }
    int64_t loadedBars() const;
    // The workspace bar as its 13 slots; all zero outside the loaded bars.
    std::array<double, kChartBarSlots> barAt(int64_t index) const;
    // Pixel rows of the raster surface, at least 1.
    int surfacePixelHeight() const;
    qulonglong workspaceToken() const { return workspaceToken_; }
    int buildsSubmitted() const { return buildsSubmitted_; }
    uint64_t workspaceGeneration() const { return workspaceGeneration_; }
    bool hasParkedWorkspace() const { return parkedSnapshot_ != nullptr; }
    bool rebuildPending() const { return rebuildAgain_; }
    bool isLoading() const { return loading_; }
    bool liveFlag() const { return liveFlag_; }
    double tickSize() const { return cachedTickSize_; }
    int64_t cachedTimeframeMs() const { return cachedTimeframeMs_; }
    const SessionTemplate* sessionTemplate() const { return cachedSessionTemplate_; }

    // View.
    int64_t firstBarTimeMs() const;
    int64_t lowerBoundBarTime(int64_t timeMs) const;
    bool zoomToTimeRange(qint64 fromMs, qint64 toMs);
    uint64_t studyLayoutKey() const;
    const ChartViewState& viewState() const { return view_; }
    int64_t viewBarCount() const { return view_.barCount; }
    const ChartPlotGeometry& plotGeometry() const { return plot_; }
    ChartViewport viewport(const ChartViewState& view, double low, double high) const
    {
        return makeViewport(view, plot_, low, high);
    }

    // Drags of the input handlers; while one runs, build results are parked.
    bool panDragging = false;
    bool scaleDragging = false;

    // Only the main chart offers the click-trading entries of its context menu.
    bool chartTradingEnabled() const { return chartTrading_; }
    void setChartTradingEnabled(bool on) { chartTrading_ = on; }

    bool isGexEnabled() const { return gex_; }
    bool isGammaLadderEnabled() const { return gammaLadder_; }
    int gammaLadderPos() const { return gammaLadderPos_; }

    // 0..3; 0 and 3 draw alike, as do 1 and 2, so only a change across the pairs
    // recomputes the studies.
    int candleStyle() const { return candleStyle_; }
    void setCandleStyle(int style);
    int chartType() const { return chartType_; }
    int scaleMode() const { return plot_.scaleMode; }
    // A new price-scale mode also drops the scale offset.
    void setScaleMode(int mode);
    bool isScaleInverted() const { return plot_.inverted; }
    void setScaleInverted(bool inverted) { applySwitch(plot_.inverted, inverted); }

    // Trimmed and upper-cased; the chart's own symbol counts as none. A new compare symbol
    // asks for its history at the chart's timeframe.
    const QString& compareSymbol() const { return compareSymbol_; }
    void setCompareSymbol(const QString& symbol);
    int compareSeriesResets() const { return compareSeriesResets_; }
    bool isCompareSpread() const { return compareSpread_; }
    void setCompareSpread(bool on) { applySwitch(compareSpread_, on); }

    // Study types on the chart, in order. The restore replaces them from a
    // [{type, pane, inputs}, ...] array; anything else leaves them as they are.
    const QStringList& studyTypes() const { return studyTypes_; }
    int studyCount() const { return int(studyTypes_.size()); }
    bool hasStudy(const QString& typeId) const { return studyTypes_.contains(typeId); }
    void addStudy(const QString& typeId);
    void restoreStudiesJson(const QByteArray& json);
    uint64_t studyGeneration() const { return studyGeneration_; }

    // The study template: {"version": 1, "studies": [{"type": ...}, ...]}; empty when the
    // chart has no studies.
    QByteArray exportStudyTemplate() const;
    // Replaces the studies with the template's; false with `error` filled when the bytes
    // are no template or name a study without a type, leaving the studies as they were.
    bool importStudyTemplate(const QByteArray& bytes, QString& error);

    // The stored levels of the chart's symbol, as the owner hands them over.
    const QList<LevelObject>& levels() const { return levels_; }
    void setLevels(const QList<LevelObject>& levels);
    int levelRevision() const { return levelRevision_; }
    const QList<ChartAlertLine>& alertLines() const { return alertLines_; }
    void setAlertLines(const QList<ChartAlertLine>& lines);
    int alertLineRevision() const { return alertLineRevision_; }

    qint64 externalCrosshairTime() const { return externalCrosshairMs_; }
    double crosshairFraction() const { return externalCrosshairFraction_; }
    int layerInvalidations() const { return layerInvalidations_; }

    const QList<PaperOrder>& workingPaperOrders() const { return paperOrders_; }
    void setWorkingPaperOrders(const QList<PaperOrder>& orders) { paperOrders_ = orders; }
    const PaperPosition& paperPosition() const { return paperPosition_; }
    void setPaperPosition(const PaperPosition& position) { paperPosition_ = position; }

    // -- trade overlay --
    const ChartTradeOverlay& tradeOverlay() const { return tradeOverlay_; }
    int tradeOverlayRevision() const { return tradeOverlayRevision_; }
    // Every write bumps the revision and marks the frame; the empty record clears the overlay.
    void setTradeOverlay(ChartTradeOverlay overlay);
    // (end of trade overlay)

    // The drawing tool in force (0 select) and the snapshots asked for; drawing and the
    // snapshot image come with the chart itself.
    int drawTool() const { return drawTool_; }
    int snapshotRequests = 0;

public slots:
    void setSymbol(const QString& symbol);
    void onDisplayClockChanged();
    void setCrosshairFraction(double frac);
    void setExternalCrosshairTime(qint64 ms);
    void clearExternalCrosshair() { setExternalCrosshairTime(kNoCrosshair); }
    void setDrawTool(int tool);
    void copySnapshotToClipboard() { ++snapshotRequests; }

    void setGexEnabled(bool on) { applySwitch(gex_, on); }
    void setGammaLadderEnabled(bool on) { applySwitch(gammaLadder_, on); }
    void setGammaLadderPos(int pos);

signals:
    void activated();
    void symbolChanged(const QString& symbol);
    void timeframeChanged(const QString& tf);
    void crosshairFractionChanged(double frac);
    void crosshairTimeChanged(qint64 ms);
    void historyRequested(const QString& symbol, const QString& timeframe);
    void olderHistoryRequested(const QString& symbol, const QString& timeframe, qint64 beforeSec);
    void jumpToDateFailed(const QString& reason);
    void alertAtPriceRequested(const QString& symbol, double price, bool above);
    void alertMoveRequested(const QString& alertId, double price);
    void alertDisarmRequested(const QString& alertId);
    void snapshotCopied(const QString& symbol);
    void cancelOrderRequested(quint64 orderId);
    void modifyOrderRequested(quint64 orderId, double newPrice);
    void chartOrderRequested(const QString& symbol, bool buy, double price, bool stop);
    void studiesMenuRequested(const QPoint& globalPos);
    void studyConfigRequested(quint64 id, const QPoint& globalPos);
    void studyRemoved(const QString& typeId);
    void themeOverrideSelected(const QString& presetId);
    void themeCustomizeRequested();
    void filmRoomRequested(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);
    void patternMemoryRequested(const QString& symbol, qint64 lastMinuteStartMs, const QString& contextLine);
    void levelCreateRequested(const veltrane::LevelObject& obj);
    void levelEditRequested(const veltrane::LevelObject& obj);
    void levelDeleteRequested(qint64 id);
    void levelDeleteBatchRequested(const QList<qint64>& ids);
    void levelEditBatchRequested(const QList<veltrane::LevelObject>& before, const QList<veltrane::LevelObject>& after);
    void levelMuteToggleRequested(qint64 id, bool muted);
    void drawToolChanged(int tool);
    void undoRequested();
    void redoRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onWorkspaceBuilt(qulonglong token, std::shared_ptr<void> result);
    void onChainFetched(const QByteArray& body);

private:
    static int candleGroup(int style) { return style == 1 || style == 2 ? 1 : 0; }
    // Each switch compares first, so a value applied twice changes nothing.
    void applySwitch(bool& field, bool on);
    void finishBuildResult();
    void fetchOptionsChain();
    void reparseOptionsChain();
    void switchGpuOn(const QString& reason);
    void partialRepaint();
    void logPerformance();
    int64_t normalizedBarSpan(int64_t& lastBarMs) const;

    // Backend and frame pump.
    EngineHandle* engine_ = nullptr;
    std::function<qint64()> clock_;
    ChartGpuHooks gpu_;
    QWidget* glCanvas_ = nullptr;
    bool glActive_ = false;
    bool crosshairRepaintPending_ = false;
    bool dirty_ = true;
    bool animationRunning_ = false;
    int32_t prevCrosshairX_ = -1;
    int32_t prevCrosshairY_ = -1;
    int32_t crosshairX_ = -1;
    int32_t crosshairY_ = -1;
    QTimer* frameTimer_ = nullptr;
    int32_t frameInterval_ = 16;
    int64_t currentMinute_ = 0;
    int64_t lastLiveCheckMs_ = 0;
    int64_t lastThrottledFrameMs_ = 0;
    uint64_t perfPaints_ = 0;
    uint64_t perfDraws_ = 0;
    uint64_t perfBlits_ = 0;
    uint64_t perfLayerRecordings_ = 0;
    uint64_t perfImageRasters_ = 0;
    uint64_t perfStudyComputes_ = 0;
    uint64_t perfUpdates_ = 0;
    uint64_t perfIdleTicks_ = 0;
    int64_t lastPerfLogMs_ = 0;
    // The last paint durations (ms) for the performance line's percentiles.
    std::array<float, 64> paintMs_{};
    uint32_t paintMsCount_ = 0;
    // The cached layers: two recordings, the frame without the crosshair and five more
    // images the painting keeps.
    QImage layerImage_;
    QImage overlayImage_;
    QImage frameImage_;
    QImage extraLayerImages_[5];
    uint64_t studyGeneration_ = 0;
    QColor background_;
    bool screenHooked_ = false;

    // Identity.
    QString symbol_ = QStringLiteral("ES");
    QString timeframe_ = QStringLiteral("VOL");
    QString displayLabel_;
    int64_t cachedTimeframeMs_ = 0;
    double cachedTickSize_ = 0.01;
    const SessionTemplate* cachedSessionTemplate_ = nullptr;
    QString compareSymbol_;

    // Workspace.
    std::shared_ptr<ChartV2Workspace> workspace_;
    QByteArray workspaceBytes_;
    QByteArray pendingBytes_;
    qulonglong workspaceToken_ = 0;
    bool rebuildAgain_ = false;
    uint64_t workspaceGeneration_ = 0;
    std::shared_ptr<ChartComputedSnapshot> parkedSnapshot_;
    uint64_t tailHashAtSubmit_ = 0;
    uint64_t studyKeyAtSubmit_ = 0;
    bool liveFlag_ = false;
    bool replayMode_ = false;
    bool frozenView_ = false;
    bool loading_ = false;
    int64_t loadingSinceMs_ = 0;
    qulonglong studiesToken_ = 0;
    qulonglong compareToken_ = 0;
    uint64_t studyOutputsGeneration_ = 0;
    bool studyTailPending_ = false;
    uint64_t studyResultsVersion_ = 0;
    int buildsSubmitted_ = 0;
    bool statusLive_ = false;
    int32_t statusLastUpdateSec_ = 0;
    bool statusStale_ = false;

    // Raster surface.
    QImage surface_;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    qreal surfaceDpr_ = 0;
    bool surfacePresented_ = false;
    QTimer* resizeTimer_ = nullptr;
    QElapsedTimer resizeClock_;
    int64_t lastResizeMs_ = 0;

    // History poll.
    QTimer* historyPollTimer_ = nullptr;
    int64_t lastHistoryPollMs_ = 0;
    int64_t lastPollBar_ = -1;

    // Options chain.
    PanelDataFetcher* chainFetcher_ = nullptr;
    QTimer* chainTimer_ = nullptr;
    QString chainUnderlying_;
    QString chainStatus_;
    QJsonArray chainPoints_;
    double chainSpot_ = 0;
    int64_t chainExpirySec_ = 0;
    uint64_t chainGeneration_ = 0;

    // View.
    ChartViewState view_;
    ChartPlotGeometry plot_;
    double priceScaleFactor_ = 1.0;
    double priceCenterOffset_ = 0.0;
    bool manualPriceScale_ = false;
    bool manualRangeSet_ = false;
    double priceLow_ = 0.0;
    double priceHigh_ = 1.0;
    double percentBase_ = 0.0;
    int64_t knownBarCount_ = 0;
    double lastPlotWidth_ = -1.0;
    double externalCrosshairFraction_ = -1.0;
    qint64 externalCrosshairMs_ = kNoCrosshair;
    int chartType_ = 0;
    int candleStyle_ = 1;

    // Overlay inputs and studies.
    ChartTradeOverlay tradeOverlay_;
    int tradeOverlayRevision_ = 0;
    ChartStudyList* studyList_ = nullptr;
    bool chartTrading_ = false;
    bool gex_ = true;
    bool gammaLadder_ = true;
    int gammaLadderPos_ = 2;
    bool compareSpread_ = false;
    int compareSeriesResets_ = 0;
    QStringList studyTypes_;
    QList<LevelObject> levels_;
    int levelRevision_ = 0;
    QList<ChartAlertLine> alertLines_;
    int alertLineRevision_ = 0;
    int drawTool_ = 0;
    int layerInvalidations_ = 0;
    QList<PaperOrder> paperOrders_;
    PaperPosition paperPosition_;

    // -- timeframe and history --
public:
    // The table's spelling of a timeframe ("1d" → "1D"); any other text as given. An empty
    // or unchanged result does nothing.
    Q_SLOT void setTimeframe(const QString& timeframe);
    // The owner's answer to an older-history request: bars added, 0 none, negative failed.
    Q_SLOT void noteOlderHistoryResult(int added);
    // Shows that day (midnight to midnight in the display zone), paging older history
    // in when it lies before the loaded bars; an invalid date is ignored.
    void jumpToDate(const QDate& date);
    // Acts on the pending jump; run again whenever bars arrive.
    void jumpToTime();
    int32_t displayZoneOffsetSec(int64_t unixSec) const;
    // x of the visible bar nearest the time (a tie goes to the earlier bar); false
    // outside the visible bars.
    bool timeToX(int64_t ms, const ChartViewport& viewport, float& x) const;
    int64_t timeframeMsValue() const { return cachedTimeframeMs_; }
    // Whether the view may ask for bars before beforeSec now: nothing in flight, history
    // not exhausted, a new beforeSec, a timeframe with a length, and not the page that
    // just failed within the retry gap.
    bool olderRequestAllowed(qint64 beforeSec) const;
    void requestOlderHistory(qint64 beforeSec);
    // The frame layout's paging step, run for every frame laid out with bars: remembers
    // the oldest bar, ends the request in flight once older bars came or the view left
    // the oldest bars, and asks for older bars when the user has scrolled to bar 0.
    void followOlderHistory();
    // The view defaults a new symbol or timeframe starts from.
    void resetViewState();
    void resetPagingState();

    int64_t oldestLoadedMs() const { return oldestLoadedMs_; }
    bool olderRequestInFlight() const { return olderRequestInFlight_; }
    qint64 lastOlderRequestSec() const { return lastOlderRequestSec_; }
    bool historyExhausted() const { return historyExhausted_; }
    int64_t pendingJumpMs() const { return pendingJumpMs_; }
    int64_t pendingJumpEndMs() const { return pendingJumpEndMs_; }
    int jumpAttemptsLeft() const { return jumpAttemptsLeft_; }

private:
    Q_SLOT void onHistoryIngested(const QString& symbol, const QString& timeframe);
    void failJump(const QString& reason);
    bool olderRequestWaitsForRetry(qint64 beforeSec) const;
    // Bars older than the last page's beforeSec mean that page has arrived.
    void settleOlderRequest();
    void scheduleJumpRetry();

    int64_t oldestLoadedMs_ = 0;
    bool olderRequestInFlight_ = false;
    qint64 lastOlderRequestSec_ = 0;
    bool historyExhausted_ = false;
    // The page that failed last and when, so it is not asked again at once.
    qint64 olderFailedBeforeSec_ = 0;
    int64_t olderFailedAtMs_ = 0;
    int64_t pendingJumpMs_ = 0;
    int64_t pendingJumpEndMs_ = 0;
    int jumpAttemptsLeft_ = 0;
    QTimer* jumpRetryTimer_ = nullptr;
    // (end of timeframe and history)

    // -- live prints and depth heat --
public:
    // One print (no ring entry); another instrument or a price of 0 or less is dropped.
    Q_SLOT void setLastTrade(const QString& symbol, double price, double size, bool isBuy);
    Q_SLOT void setLastTrades(const QList<TradeTick>& batch);
    // {"bids": [{"price", "size"}...], "asks": [...]}
    Q_SLOT void ingestDepthSnapshot(const QString& symbol, const QJsonObject& payload);
    Q_SLOT void ingestDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book);
    // Recorded episodes [{"p", "s", "t0", "t1"}...], shown at once.
    Q_SLOT void seedHeatHistory(const QJsonArray& episodes);
    Q_SLOT void setHeatmapEnabled(bool on);
    Q_SLOT void setVolumeProfileEnabled(bool on);
    Q_SLOT void setSessionVolumeProfileEnabled(bool on);
    Q_SLOT void setNakedPocEnabled(bool on);
    Q_SLOT void setDevelopingVaEnabled(bool on);
    Q_SLOT void setClusterBubblesEnabled(bool on);
    Q_SLOT void setSessionStatsEnabled(bool on);
    Q_SLOT void setPriceLimitsEnabled(bool on);
    bool isHeatmapEnabled() const { return heatmapEnabled_; }
    bool isVolumeProfileEnabled() const { return volumeProfileEnabled_; }
    bool isSessionVolumeProfileEnabled() const { return sessionVolumeProfileEnabled_; }
    bool isNakedPocEnabled() const { return nakedPocEnabled_; }
    bool isDevelopingVaEnabled() const { return developingVaEnabled_; }
    bool isClusterBubblesEnabled() const { return clusterBubblesEnabled_; }
    bool isSessionStatsEnabled() const { return sessionStatsEnabled_; }
    bool isPriceLimitsEnabled() const { return priceLimitsEnabled_; }

    void applyLivePrint(double price, double size, bool isBuy);
    // fromMs <= time < toMs, oldest first.
    QList<ChartPrint> printsBetween(int64_t fromMs, int64_t toMs) const;
    void recordHeatObservation(int64_t key, uint32_t size, int64_t timeMs, bool& touched);
    void trimHeatStore(bool touched);
    static bool depthSymbolMatches(const QString& incoming, const QString& chartSymbol);
    // Live bar, last price, recent prints, heat store and heat caches, for a new symbol.
    void resetLiveState();
    void clearLiveBar();

    double lastPrice() const { return lastPrice_; }
    const ChartLiveBar& liveBar() const { return liveBar_; }
    int32_t printsSincePoll() const { return printsSincePoll_; }
    const ChartPrintRing& recentPrints() const { return recentPrints_; }
    const DepthHeatStore& heatStore() const { return heatStore_; }
    uint64_t heatGeneration() const { return heatGeneration_; }
    bool hasHeatCaches() const { return !cachedHeatImage_.isNull() || !cachedHeatPicture_.isNull(); }
    int64_t priceLimitState() const { return priceLimitState_; }
    void setHeatCachesForTest(const QImage& image, const QPicture& picture);

private:
    // Store, drop the layer pictures, repaint; the same value does nothing.
    void setLayerSwitch(bool& field, bool on);
    void dropHeatCaches();

    double lastPrice_ = 0.0;
    ChartLiveBar liveBar_;
    // Read and reset by the history poll.
    int32_t printsSincePoll_ = 0;
    ChartPrintRing recentPrints_;
    DepthHeatStore heatStore_;
    uint64_t heatGeneration_ = 0;
    int64_t lastHeatRepaintMs_ = 0;
    QImage cachedHeatImage_;
    QPicture cachedHeatPicture_;
    bool heatmapEnabled_ = true;
    bool volumeProfileEnabled_ = true;
    bool sessionVolumeProfileEnabled_ = false;
    bool nakedPocEnabled_ = false;
    bool developingVaEnabled_ = false;
    bool clusterBubblesEnabled_ = true;
    bool sessionStatsEnabled_ = true;
    bool priceLimitsEnabled_ = false;
    int64_t priceLimitState_ = 0;
    // (end of live prints and depth heat)

    // -- frame layout --
    // (end of frame layout)

    // -- paint path and layers --
    // (end of paint path and layers)

    // -- frame preparation --
    // (end of frame preparation)

    // -- theme and price series --
    // (end of theme and price series)

    // -- grid, axes and price tags --
    // (end of grid, axes and price tags)

    // -- gestures --
    // (end of gestures)
};

} // namespace veltrane
