// The depth-of-market ladder: one symbol's book and prints under the relay, ordering,
// crossed-book and reconnect guards, per-price memories for the renderer, one-click
// order requests for the shell's routing, and the whole frame painted on a raster
// surface or a GL canvas.
//
// The class is split by concern over several sources (DomV2Window*.cpp); each marked
// section of this header belongs to one of them.
#pragma once

#include "dom/DomFlowDetector.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomHeaderStrip.h"
#include "dom/DomPalette.h"
#include "dom/LadderTextImages.h"
#include "journal/HistoricalTickFetcher.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/Mag7Tracker.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaGlCanvas.h"
#include "zorevav/EdgeHint.h"
#include "journal/TradeStats.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QMenu;
class QPushButton;
class QTimer;

class QThreadPool;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
struct DomFrameLayout;

// Every per-price memory of the ladder is keyed by llround(price × 1 000 000).
int64_t ladderPriceKey(double price);

// One ladder row; index 0 is the top (highest price).
struct DomRow {
    double price = 0;
    uint32_t bidSize = 0;
    uint32_t askSize = 0;
    uint32_t bidPeak = 0;
    uint32_t askPeak = 0;
    uint32_t bidAdded = 0;
    uint32_t askAdded = 0;
    int32_t bidChange = 0; // -999..999
    int32_t askChange = 0;

    friend bool operator==(const DomRow&, const DomRow&) = default;
};

// Whether the cached row layer still shows the ladder. Assigning false means something
// the whole layer depends on changed; invalidateContent() is the activity tick's, after
// which only rows whose cells changed need painting again.
struct DomLayerValidity {
    bool valid = false;
    bool contentOnly = false;  // every invalidation since the last paint was the tick's

    DomLayerValidity& operator=(bool v)
    {
        valid = v;
        contentOnly = false;
        return *this;
    }
    void invalidateContent()
    {
        contentOnly = valid || contentOnly;
        valid = false;
    }
    operator bool() const { return valid; }
};

// One optional right-edge column, in the user's order.
struct DomColumn {
    QString key;
    bool on = false;

    friend bool operator==(const DomColumn&, const DomColumn&) = default;
};

using DomBuySell = BuySellVolume;

using DomSizeMap = QHash<int64_t, int>;        // price key → size
using DomProfile = QHash<int64_t, DomBuySell>; // price key → traded buy/sell

// -- book: records --
struct DomPullEvent {
    double price = 0;
    double size = 0;
    bool isBid = false;
    int64_t timeMs = 0;
};
// (end of book: records)

// -- trades: records --
struct DomSecondBucket {
    int64_t secondMs = 0;
    double buy = 0;
    double sell = 0;
};

struct DomPrintSize {
    double size = 0;
    bool isBuy = false;
};

struct DomMtfPrint {
    double price = 0;
    double size = 0;
    int64_t timeMs = 0;
};

// One minute (or one renko brick) of prints by level; level key = llround(price / tick).
struct FootprintBar {
    int64_t timeKey = 0;
    QHash<int64_t, DomBuySell> levels;
    double maxLevelVolume = 0;
    int64_t pocKey = 0;
    double high = 0;
    double low = 0; // 0: unset
    double tick = 0.25;
    bool flag = false; // a renko brick still forming
};

struct DomRenkoPrint {
    int64_t timeMs = 0;
    double price = 0;
    double size = 0;
    bool isBuy = false;
};

struct SizeCluster {
    uint64_t lastSeq = 0;
    bool lastIsBuy = false;
    double lastSize = 0;
    double totalVolume = 0;
    double netVolume = 0; // buys positive
    bool isBig = false;
    uint64_t updateSeq = 0;
};

struct DomPriceFlow {
    double signedVolume = 0;
    int64_t timeMs = 0;
    uint64_t seq = 0;
};

struct DomTapePrint {
    double price = 0;
    double size = 0;
    bool isBuy = false;
    int64_t timeMs = 0;
};

struct DomSignedPrint {
    double price = 0;
    int signedSize = 0;
};

// One cell of the P&L strip (a line of the boxed form): label, value and the value's colour,
// label and value at most 47 bytes of UTF-8 each.
struct PnlCell {
    QString label;
    QString value;
    uint32_t color = 0;
};

// The statistics box of one frame: at most 16 rows, the first sessionRows of them the
// session's, then the edge's; the session fee note's alternatives, longest first.
struct DomStatsBoxContent {
    QList<PnlCell> rows;
    int sessionRows = 0;
    QString title;
    QStringList sessionNotes;
    QStringList edgeNotes;
};

// Five seconds of the tape; an unusable one may have lost prints to the tape's limit.
struct DomTapeBucket {
    double buy = 0;
    double sell = 0;
    bool usable = true;
    bool empty() const { return !(buy > 0 || sell > 0); }
    friend bool operator==(const DomTapeBucket&, const DomTapeBucket&) = default;
};

struct DomVolumeBucket {
    QHash<int64_t, int> byPrice; // price key → signed volume
    int64_t volume = 0;
};
// (end of trades: records)

// -- symbol: records --
struct FootprintBarSummary {
    int64_t timeKey = 0;
    double buy = 0;
    double sell = 0;
    int levels = 0;
    int64_t pocKey = 0;
    double maxLevelVolume = 0;
    double high = 0;
    double low = 0;
    bool flag = false;
};
// (end of symbol: records)

// -- trading: records --
struct DomOrderMove {
    double fromPrice = 0;
    double toPrice = 0;
    bool buy = false;
    int64_t startMs = 0;
};

// A paper fill (strong) or a ladder cancel, flashed on its row.
struct DomRowFlash {
    double price = 0;
    bool buy = false;
    bool strong = true;
    int64_t timeMs = 0;
};
// (end of trading: records)

// +1 buy stop, -1 sell stop, 0 none: a click beyond the far side of the book.
int stopOrderSide(bool inBidColumn, bool inAskColumn, double price, double bestBid, double bestAsk);
inline int stopEntrySide(bool inBidColumn, bool inAskColumn, double price, double bestBid, double bestAsk)
{
    return stopOrderSide(inBidColumn, inAskColumn, price, bestBid, bestAsk);
}

// The footprint's timeframes are 1, 3 and 5 minutes; anything else reads as 1.
int clampFootprintTimeframe(int minutes);
// The size emphasis is the 80th, 85th, 90th or 95th percentile; anything else reads as 90.
int clampSizePercentile(int percentile);

class DomV2Window : public QWidget, public SkiaGlCanvasOwner {
    Q_OBJECT
public:
    enum ReconTapeStyle : int { PhosphorEtch = 0, BlocksReference = 1, CometStreaks = 2 };
    Q_ENUM(ReconTapeStyle)

    // The basket strip's records are the basket tracker's.
    using Mag7Leg = veltrane::Mag7Leg;
    using Mag7Candle = veltrane::Mag7Candle;

    explicit DomV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~DomV2Window() override;

    EngineHandle* engine() const { return engine_; }

    // -- core: interface --
    const QString& symbol() const { return symbol_; }
    uint64_t symbolHash() const { return symbolHash_; }
    int visibleRows() const { return visibleRows_; }
    int tickGroup() const { return tickGroup_; }
    double baseTick() const { return baseTick_; }
    double bookTick() const { return bookTick_; }
    double anchorPrice() const { return anchorPrice_; }
    int scrollTicks() const { return scrollTicks_; }
    double scrollFrac() const { return scrollFrac_; }
    bool followPrice() const { return followPrice_; }
    bool keepCentered() const { return keepCentered_; }
    int sizePct() const { return sizePct_; }
    int sizePercentile() const { return sizePct_; }
    int statsBoxPlacement() const { return statsBoxPlacement_; }
    bool tapePacedFade() const { return tapePacedFade_; }
    int footprintMinutes() const { return fpTimeframeMin_; }
    double footprintBrick() const { return fpBrick_; }
    const QList<DomColumn>& columns() const { return columns_; }
    // False for a hidden column and for an id the ladder does not know.
    bool isColumnVisible(const QString& key) const { return columnOn(key); }
    const std::vector<DomRow>& rows() const { return rows_; }
    bool historyFetchEnabled() const { return historyFetchEnabled_; }
    void setHistoryFetchEnabled(bool on) { historyFetchEnabled_ = on; }
    // For an owner that replays its own prints: no back-fill or session seed from now on,
    // and whatever of them is under way stops.
    void stopLiveBackfill();
    uint64_t recentreCount() const { return recentreCount_; }

    static QList<DomColumn> defaultColumns();
    static QList<DomColumn> loadColumns(const QString& stored);
    static QString serializeColumns(const QList<DomColumn>& columns);
    bool columnOn(const QString& key) const;
    int columnIndex(const QString& key) const;
    void applyColumns();
    void saveColumns();
    void setColumns(const QList<DomColumn>& columns, bool save);

    void setTickGroup(int n);
    void setFootprintMinutes(int n);
    void setFollowMode(bool follow, bool keepCentered);
    // The FOLLOW, LOCK and CENTER chips as flags: LOCK is neither.
    void setScrollMode(bool autoFollow, bool keepCentered) { setFollowMode(autoFollow, keepCentered); }
    // Re-anchors when the tracked price has left the follow band; the re-centre count says
    // how often it did.
    void enforcePriceOnLadder() { recentreIfFar(); }
    // Rows between the tracked price (the last trade, else the mid) and the anchor; 0 when
    // either or the row step is unknown.
    double centreOffsetRows() const;
    // Signed rows between the last trade and the anchor; 0 when either is unknown.
    int rowsFromAnchor() const;

    // Grid: row i's price is (scrollTicks + visibleRows / 2 − i) × rowStep + anchorPrice.
    Q_INVOKABLE static double snapPriceToRowGrid(double p, double baseTick, int group);
    double tickInUse() const;                       // bookTick, else baseTick, else 0.25
    double effectiveTickSize() const { return tickInUse(); }
    double snapToGrid(double price, double tick) const; // floor onto tickGroup × tick
    double groupPrice(double price, double tick) const { return snapToGrid(price, tick); }
    double rowStep() const;
    double rowPrice(int row) const;
    double fractionalRowForPrice(double price) const;
    int rowForPrice(double price) const;
    bool locatePriceRow(double price, int& row, int& rowsBeyond, int& direction) const;
    int rowAtY(double y) const;
    void resetRows();
    void rebuildRowsFromMaps();

    void loadSymbolSettings();
    void backfillRecentTicks();
    // What the symbol's history fetches could not ask for without a session token (the
    // recent-ticks backfill, the session VWAP seed); each runs once per symbol.
    void fetchOwedHistory();
    static void mergeFootprintBar(FootprintBar& destination, const FootprintBar& source);
    std::vector<FootprintBar> aggregateFootprintBars(int minutes) const;
    std::vector<FootprintBarSummary> footprintBarSummaries(int minutes) const;
    const std::deque<FootprintBar>& footprintBars() const { return footprintBars_; }
    int footprintRetention() const { return 45; }
    int retainedMinuteCount() const { return static_cast<int>(footprintBars_.size()); }
    // 1, 2 or 4 points of renko bricks in the footprint column, anything else time bars;
    // stored per symbol. Returns the previous size.
    double setFootprintBrick(double points);
    QString renkoStatusText() const { return renkoStatus_; }
    // A backend brick answer, as a fetch would deliver it.
    void setRenkoPayload(const QByteArray& body);
    void onRenkoFetched(const QByteArray& body);
    void onRenkoFailed(const QString& reason);
    // The backend's bricks and those continued from the live prints, at most 40.
    std::vector<FootprintBar> renkoBricksForDisplay() const;
    std::vector<FootprintBar> renkoBricks() const { return renkoBricksForDisplay(); }
    std::vector<FootprintBarSummary> renkoBrickSummaries() const;
    int64_t lastBrickMs() const { return lastBrickMs_; }
    double lastBrickClose() const { return lastBrickClose_; }
    bool renkoDelayed() const { return renkoDelayed_; }
    // The 10 s brick refresh runs.
    bool renkoRefreshRunning() const;
    // The session VWAP and profile seed: historical ticks from the session start (18:00 New
    // York) up to the moment the symbol was loaded, one ladder of the process at a time.
    void startSessionVwapSeed();
    void releaseSeedSlot();
    // The shell's restart of every ladder's session at the New York session boundary.
    void startNewSession();
    // 18:00 New York of the trading day the moment belongs to.
    static int64_t sessionStartFor(int64_t ms);
    // Swaps in the fetcher of the seed (tests use a fake); the window owns it.
    void setSeedTickFetcher(HistoricalTickFetcher* fetcher);
    // The seed's clock; the depth clock unless a test drives it.
    void setSeedClock(std::function<int64_t()> clock) { seedClock_ = std::move(clock); }
    int64_t seedNowMs() const { return seedClock_ ? seedClock_() : depthClockMs(); }
    int64_t sessionStartMs() const { return sessionStartMs_; }
    int64_t seedCoveredFromMs() const { return seedCoveredFromMs_; }
    int seedWindowsLeft() const { return seedWindowsLeft_; }
    bool holdsSeedSlot() const { return holdsSeedSlot_; }
    // Swaps in the fetcher that backfills ticks (tests use a fake); the window owns it.
    void setHistoricalTickFetcher(HistoricalTickFetcher* fetcher);
    HistoricalTickFetcher* historicalTickFetcher() const { return backfillFetcher_; }
    const QString& backfilledSymbol() const { return backfilledSymbol_; }
    int backfillWindowsLeft() const { return backfillWindowsLeft_; }
    bool isCrypto() const { return isCrypto_; }
    int clusterGridTicks() const { return clusterGridTicks_; }
    int fadePrints() const { return fadePrints_; }
    double clusterBigVolume() const { return clusterBigVolume_; }
    int seedState() const { return seedState_; }
    int64_t seedAnchorMs() const { return seedAnchorMs_; }

    // (end of core: interface)

    // -- book: interface --
    bool hasBook() const { return hasBook_; }
    // The shell's word on the market feed, shown over a missing book: connected and waiting
    // for the book, reconnecting, session expired, or (any other, and until told) no feed.
    static constexpr int kFeedConnected = 0;
    static constexpr int kFeedReconnecting = 1;
    static constexpr int kFeedSessionExpired = 2;
    static constexpr int kFeedNone = 3;
    void setFeedState(int state);
    int feedState() const { return feedState_; }
    double bestBid() const { return bestBid_; }
    double bestAsk() const { return bestAsk_; }
    double refPrice() const { return refPrice_; }
    int64_t lastBookMs() const { return lastBookMs_; }
    int64_t lastDepthMs() const { return lastDepthMs_; }
    const std::deque<DomPullEvent>& pullEvents() const { return pullEvents_; }
    double liquidityFlow15() const { return liquidityFlow15_; }
    double liquidityFlow20() const { return liquidityFlow20_; }
    double liquidityFlow100() const { return liquidityFlow100_; }
    double liquidityFlowScale() const { return liquidityFlowScale_; }
    const DomSizeMap& depthProfileBids() const { return depthProfileBids_; }
    const DomSizeMap& depthProfileAsks() const { return depthProfileAsks_; }
    uint64_t depthProfileVersion() const { return depthProfileVersion_; }
    uint64_t staticRebuildCount() const { return staticRebuildCount_; }
    // The load bench's readings: full regenerations of the ladder body, the book's
    // invalidations of the static layer, and the per-stage paint profile (empty unless
    // VELTRANE_DOMPROF is set).
    uint64_t bodyRegenCount() const { return layerPaintCount_; }
    uint64_t layerInvalidationCount() const { return staticRebuildCount_; }
    QString profileReport() const { return profileSummaryText(); }
    const DomFlowDetector& flowDetector() const { return flowDetector_; }

    // The ladder's one symbol-match rule, for incoming books and prints and for the paper
    // engine's changes: a root and its dated contracts match either way round, case ignored.
    static bool ladderSymbolMatches(const QString& ladderSymbol, const QString& incoming);
    Q_INVOKABLE static bool isPostReconnectPullGap(qint64 nowMs, qint64 lastDepthMs);
    Q_INVOKABLE static bool depthFrameIsOutOfOrder(int lastKind, qint64 lastValue, int kind, qint64 value);
    Q_INVOKABLE quint64 outOfOrderDepthDrops() const { return outOfOrderDrops_; }
    Q_INVOKABLE QString depthOrderingSource() const;
    Q_INVOKABLE static bool relayTradeIsDuplicate(qint64 nowMs, qint64 brokerTradeUntilMs);
    // (end of book: interface)

    // -- trades: interface --
    double lastTradePrice() const { return lastTradePrice_; }
    bool lastTradeIsBuy() const { return lastTradeIsBuy_; }
    int64_t lastTradeMs() const { return lastTradeMs_; }
    double sessionVwap() const { return sessionVwap_; }
    double avgPrintSize() const { return avgPrintSize_; }
    const DomProfile& sessionProfile() const { return sessionProfile_; }
    double maxPriceDelta() const { return maxPriceDelta_; }
    const std::deque<DomTapePrint>& tape() const { return tape_; }
    const std::deque<DomSecondBucket>& secondBuckets() const { return secondBuckets_; }
    const QHash<int64_t, SizeCluster>& clusters() const { return clusters_; }
    const QHash<int64_t, DomPriceFlow>& priceFlow() const { return priceFlow_; }
    const QList<DomVolumeBucket>& volumeBuckets() const { return volumeBuckets_; }
    const std::deque<DomMtfPrint>& mtfPrints() const { return mtfPrints_; }
    uint64_t printSeq() const { return printSeq_; }
    // (end of trades: interface)

    // -- trading: interface --
    bool isArmed() const { return armed_; }
    bool isRiskLocked() const { return riskLockout_; }
    bool riskLockout() const { return riskLockout_; }
    bool zorevavEnabled() const { return zorevavEnabled_; }
    int tradeQty() const { return tradeQty_; }
    const QString& tradeModeLabel() const { return tradeModeLabel_; }
    int tpTicks() const { return tpTicks_; }
    int slTicks() const { return slTicks_; }
    int bracketMode() const { return bracketMode_; }
    int bracketPresetIndex() const { return bracketPresetIndex_; }
    bool hedgingAllowed() const { return hedgingAllowed_; }
    const QList<PaperOrder>& workingOrders() const { return workingOrders_; }
    const PaperPosition& paperPosition() const { return position_; }
    const SymbolSessionStats& sessionStats() const { return sessionStats_; }
    const std::deque<DomOrderMove>& orderMoves() const { return orderMoves_; }
    int64_t clickFlashMs() const { return clickFlashMs_; }
    int64_t notArmedFlashMs() const { return notArmedFlashMs_; }
    // A paper fill or a ladder cancel flashes its row (the shell's paper wiring calls it).
    void addRowFlash(double price, bool buy, bool strong);
    const std::deque<DomRowFlash>& rowFlashes() const { return rowFlashes_; }

    bool hotkeyArmedCheck();
    void recordClickFlash(bool buy, int qty, double price);
    // The header's arm chip: arming flips unless the risk manager forbids trading.
    void toggleArmedFromChip();
    // Makes the eight order-bar buttons (the constructor calls it once).
    void buildOrderBar();
    // BUY, SELL, Mkt, Lmt, Cancel, Flatten, Reverse, Hedge; null before buildOrderBar.
    QList<QPushButton*> orderBarButtons() const;
    double clickFlashPrice() const { return clickFlashPrice_; }
    bool clickFlashBuy() const { return clickFlashBuy_; }
    int clickFlashQty() const { return clickFlashQty_; }
    const EdgeHint& statsEdge() const { return statsEdge_; }
    int64_t statsEdgeMs() const { return statsEdgeMs_; }
    // The bracket preset table: menu label, chip text ("CUSTOM" outside the table) and
    // the contracts a preset sets (0 leaves the quantity alone).
    static QString bracketPresetLabel(int index);
    static QString bracketPresetChipText(int index);
    static int bracketPresetContracts(int index);
    // (end of trading: interface)

    // -- presentation: interface --
    bool gpuOn() const { return gpuOn_; }
    bool hasGlCanvas() const { return glCanvas_ != nullptr; }
    const QImage& rasterSurface() const { return rasterSurface_; }
    int surfaceWidth() const { return surfaceW_; }
    int surfaceHeight() const { return surfaceH_; }
    void resizeGlCanvas();
    // One step of the 16 ms pacing timer; returns whether a repaint was asked for.
    bool paceFrame();
    // What the ladder claims for its next frame in the pass it joins: the running mean of
    // its frames and of how far they strayed from it.
    double expectedFrameMs() const { return expectedFrameMs_ + frameSpreadMs_; }
    // A frame took `ms`.
    void noteFrameCost(double ms);
    // What a paced frame repaints: the ladder without its order bar's opaque buttons, which
    // would otherwise paint again with every frame.
    QRegion liveFrameRegion() const;
    // The interval the pacing timer would use now, in ms; 0 means no repaint is due.
    int paceIntervalMs() const;

    bool isVolumeBucketsEnabled() const { return volumeBucketsOn_; }
    bool isTapeStripEnabled() const { return tapeStripOn_; }
    bool isReconTapeEnabled() const { return reconTapeOn_; }
    bool isCumDepthEnabled() const { return cumDepthOn_; }
    ReconTapeStyle reconTapeStyle() const { return reconTapeStyle_; }
    bool isDepthProfileEnabled() const { return depthProfileOn_; }
    bool isGexEnabled() const { return gexOn_; }
    bool isFootprintEnabled() const { return footprintOn_; }
    bool isMtfVaEnabled() const { return mtfVaOn_; }
    bool isMag7Enabled() const { return mag7On_; }
    bool isClusterBubblesEnabled() const { return clusterBubblesOn_; }
    bool isScreenshotMode() const { return screenshotMode_; }
    void setScreenshotMode(bool on);
    void setTheme(const ChartTheme& theme);
    const ChartTheme& theme() const { return theme_; }
    const QList<DorizarGexLevel>& gexLevels() const { return gexLevels_; }
    const QString& gexStatus() const { return gexStatus_; }
    uint64_t basketVersion() const { return basketVersion_; }
    const QList<Mag7Leg>& mag7Legs() const { return mag7Legs_; }
    const QList<Mag7Candle>& mag7Candles() const { return mag7Candles_; }

    // Mode 0 all prices, 1 above the last price, 2 below it, 3 whole session (no baseline).
    void resetDeltaProfile(int mode);
    void resetDelta(int mode, double price);
    bool deltaResetActive() const { return baselineActive_; }
    void clearDeltaBaseline();
    void snapshotForPaint(int64_t nowMs);
    QMap<int64_t, DomBuySell> sortedProfileSnapshot();
    // The traded buy and sell by price key that the delta column paints: the session's,
    // less a reset's baseline while one is in force.
    QMap<int64_t, DomBuySell> deltaView() { return sortedProfileSnapshot(); }
    QString profileSummaryText() const;
    const DomProfile& paintProfile() const { return paintProfile_; }
    int snapshotVersion() const { return snapshotVersion_; }
    void recentreIfFar();

    static constexpr auto kGpuSettingKey = "render/dom_gpu";
    static constexpr auto kGpuInitCrashedKey = "render/dom_gpu_init_crashed";
    static constexpr int64_t kGpuCacheBytes = 50331648; // 48 MiB
    static constexpr int kOrderBarHeight = 24;

    // The GPU calls (policy, verdict, canvas creation); tests replace them.
    void setGpuHooks(GpuCanvasHooks hooks);
    QWidget* glCanvas() const { return glCanvas_; }
    // Remembers `canvas`: acts only while it is still this window's canvas.
    void gpuFirstFrameWatchdog(QPointer<QWidget> canvas);
    // Frame size for the current widget size: the order bar takes the bottom 24 pixels.
    QSize targetSurfaceSize() const;
    bool isSurfaceInSync() const;
    bool surfaceMatchesSize() const { return isSurfaceInSync(); }
    bool surfacePainted() const { return surfacePainted_; }
    // A rebuilt surface's images are made and first touched on a pool; until they land the
    // ladder shows its last frame stretched, or its background (surfaceImagesLanded says when).
    bool surfaceImagesPending() const { return surfaceImagesPending_; }
    // The pool those images are made on (the ladders' own unless a test steers another).
    void setSurfaceImagePool(QThreadPool* pool) { surfaceImagePool_ = pool; }
    bool resizeRebuildPending() const;
    // How soon after the last one a resize counts as part of a drag (200 ms); a slow test
    // machine widens it so that its two quick resizes still read as one drag.
    void setResizeBurstMs(int ms) { resizeBurstMs_ = ms; }
    void rebuildSurface();
    void layoutOrderBar();
    int64_t lastPaintTickMs() const { return lastPaintTickMs_; }
    bool staticLayerValid() const { return staticLayerValid_; }
    bool repaintSoon() const { return repaintSoon_; }
    void requestRepaintSoon() { repaintSoon_ = true; }
    int64_t baselineMs() const { return baselineMs_; }
    const DomProfile& baselineProfile() const { return baselineProfile_; }
    double deltaAnchorPrice() const { return deltaAnchorPrice_; }
    // (end of presentation: interface)

    // -- frame: interface --
    // Draws one whole frame of surfaceWidth × surfaceHeight.
    void renderScene(QPainter& painter) override;
    uint64_t framePaintCount() const { return framePaintCount_; }
    float rowsTop() const { return rowsTop_; }
    float rowHeight() const { return rowHeight_; }
    QRectF bidColumnRect() const { return bidColumnRect_; }
    QRectF askColumnRect() const { return askColumnRect_; }
    QRectF titleRect() const { return titleRect_; }
    QRectF armChipRect() const { return armChipRect_; }
    QRectF followChipRect() const { return followChipRect_; }
    QRectF tickGroupChipRect() const { return tickGroupChipRect_; }
    QRectF baselineChipRect() const { return baselineChipRect_; }
    QRectF basketChipRect() const { return basketChipRect_; }
    QRectF slChipRect() const { return slChipRect_; }
    QRectF tpChipRect() const { return tpChipRect_; }
    QRectF presetChipRect() const { return presetChipRect_; }
    QRectF qtyChipRect() const { return qtyChipRect_; }
    int bestBidRow() const;
    int bestAskRow() const;
    std::vector<int64_t> cumDepth() const;
    // The header chip with this id as the next frame would draw it (empty / 0 when absent).
    QString headerChipText(int id) const;
    // The header's title: the symbol, and the tick when it is only its kind's default.
    QString headerTitle() const;
    uint32_t headerChipColor(int id) const;
    // (end of frame: interface)

public slots:
    // -- core: slots --
    void setSymbol(const QString& symbol);
    // The catalogue has settled `symbol`'s record: the rows take its tick now, book or not.
    void onInstrumentRecordSettled(const QString& symbol);
    void domshotApplyScroll(int absoluteTicks);
    void domshotApplyFrac(double frac);
    void onBackfillWindowReady(const QString& symbol, qint64 fromMs, qint64 toMs, const QList<HistoricalTick>& ticks,
                               bool truncated, bool clamped);
    // (end of core: slots)

    // -- book: slots --
    void ingestDepthSnapshot(const QString& symbol, const QJsonObject& data, bool brokerDirect = false);
    void ingestDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book, bool brokerDirect = false);
    // (end of book: slots)

    // -- trades: slots --
    void ingestTrade(const QString& symbol, double price, double size, bool isBuy, bool brokerDirect = false);
    void ingestTradeAtTime(const QString& symbol, double price, double size, bool isBuy, qint64 mtfTimeMs,
                           bool brokerDirect = false);
    // The recent prints of `other` on this ladder's market, for a ladder whose tape is empty:
    // the stream hands each print once, to the ladders then open. Only what shows the last
    // trades (the tape strip, the last-trade mark) is taken; the session's sums come with
    // the ladder's own backfill.
    void takeRecentPrints(const DomV2Window& other);
    // (end of trades: slots)

    // -- flow: slots --
    void loadFlowSettings();
    void saveFlowSettings();
    void openFlowSettingsDialog();
    // (end of flow: slots)

    // -- trading: slots --
    bool hotkeyBuyBid();
    bool hotkeySellAsk();
    bool hotkeyMarket(bool buy);
    bool hotkeyQtyPreset(int index);
    bool hotkeyCancelLast();
    bool hotkeyCancelAll();
    bool cycleBracketPreset();
    bool hotkeyFlatten();
    void setRiskLockout(bool locked);
    void setZorevavEnabled(bool enabled);
    void setHedgingAllowed(bool allowed);
    void setTradeModeLabel(const QString& label);
    void setWorkingOrders(const QList<PaperOrder>& orders);
    void setPaperPosition(const PaperPosition& pos);
    void setSessionStats(const SymbolSessionStats& stats);
    // (end of trading: slots)

    // -- presentation: slots --
    void retryGpuAdoption();
    void startGpu(const QString& reason);
    void onGpuPathLost() override;
    void setVolumeBucketsEnabled(bool on);
    void setTapeStripEnabled(bool on);
    void setReconTapeEnabled(bool on);
    void setCumDepthEnabled(bool on);
    void setReconTapeStyle(ReconTapeStyle s);
    void setDepthProfileEnabled(bool on);
    void setGexLevels(const QList<DorizarGexLevel>& g);
    void setGexEnabled(bool on);
    void setGexStatus(const QString& status);
    void setMtfVaEnabled(bool on);
    void setFootprintEnabled(bool on);
    void setClusterBubblesEnabled(bool on);
    void setMag7Enabled(bool on);
    void setMag7State(const QList<Mag7Leg>& legs, double legNorm, const QList<Mag7Candle>& candles, double basketTick);
    void onGpuVerdictReady(bool safe);
    void onFrameTimer();
    // (end of presentation: slots)

signals:
    void armedChanged(bool armed);
    void tradeQtyChanged(int qty);
    void orderClickRequested(const QString& symbol, bool buy, int qty, double limitPrice, int tpTicks, int slTicks,
                             double tick, int bracketMode);
    void marketOrderRequested(const QString& symbol, bool buy, int qty, int tpTicks, int slTicks, double tick,
                              int bracketMode);
    void flattenRequested(const QString& symbol);
    void reverseRequested(const QString& symbol);
    void hedgingToggleRequested();
    void cancelOrderRequested(qint64 orderId);
    void modifyOrderRequested(qint64 orderId, double newPrice);
    void alertAtPriceRequested(const QString& symbol, double price, bool above);
    void stopOrderRequested(const QString& symbol, bool buy, int qty, double stopPrice, int tpTicks, int slTicks,
                            double tick);
    void symbolChangeRequested();
    void sessionFlipRequested();
    // The pool's images of a rebuilt surface are in place; the frame they held back is asked for.
    void surfaceImagesLanded();

protected:
    // -- presentation: events --
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // A paint of the whole live frame stands for the pacing tick's frame.
    void notePacedFramePainted(const QRegion& painted);
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // (end of presentation: events)

private:
    EngineHandle* engine_ = nullptr;

    // -- core: members --
    QString symbol_ = QStringLiteral("ES");
    uint64_t symbolHash_ = 0;
    ChartTheme theme_;
    int visibleRows_ = 60;
    bool followPrice_ = true;
    bool keepCentered_ = false;
    int tickGroup_ = 1;
    double baseTick_ = 0.25;
    int fpTimeframeMin_ = 1;
    double fpBrick_ = 0;
    int sizePct_ = 90;
    bool tapePacedFade_ = false;
    ReconTapeStyle reconTapeStyle_ = BlocksReference;
    int statsBoxPlacement_ = 1;
    QList<DomColumn> columns_;
    bool depthProfileOn_ = true;
    bool gexOn_ = true;
    bool volumeBucketsOn_ = false;
    bool tapeStripOn_ = false;
    bool reconTapeOn_ = false;
    bool cumDepthOn_ = false;
    bool footprintOn_ = true;
    bool clusterBubblesOn_ = false;
    bool mtfVaOn_ = false;
    bool mag7On_ = true;
    bool historyFetchEnabled_ = true;
    bool screenshotMode_ = false;
    DomLayerValidity staticLayerValid_;
    bool repaintSoon_ = false;
    uint64_t recentreCount_ = 0;

    // Grid.
    double anchorPrice_ = 0;
    double bookTick_ = 0;
    int scrollTicks_ = 0;
    double scrollFrac_ = 0;
    std::vector<DomRow> rows_;
    // The renderer's two per-row arrays (its row layer's keys and stamps).
    std::vector<int32_t> layerRowKeys_;
    std::vector<int32_t> layerRowStamps_;

    // Symbol constants and backfill.
    bool isCrypto_ = false;
    int clusterGridTicks_ = 1;
    int fadePrints_ = 100;
    int clusterStaleFactor_ = 10;
    double clusterBigVolume_ = 275;
    double clusterMinPrint_ = 0;
    HistoricalTickFetcher* backfillFetcher_ = nullptr;
    QString backfilledSymbol_;
    int backfillWindowsLeft_ = 0;

    // Session VWAP seed: 0 idle, 1 seeding or queued, 2 complete, 3 partial, 4 no data.
    uint8_t seedState_ = 0;
    QString seedSymbol_;
    int64_t seedAnchorMs_ = 0;
    int64_t sessionStartMs_ = 0;
    int64_t seedCoveredFromMs_ = 0;
    int64_t seedCursorMs_ = 0;
    int seedWindowsLeft_ = 0;
    bool seedGotData_ = false;
    int seedEmptyWindows_ = 0;
    bool seedTruncated_ = false;
    bool holdsSeedSlot_ = false;
    HistoricalTickFetcher* seedFetcher_ = nullptr;
    std::function<int64_t()> seedClock_;
    // Replaces the fetcher in the slot, dropping the old one's reply; true when the new
    // one is taken and its signals are still to connect.
    bool adoptTickFetcher(HistoricalTickFetcher*& slot, HistoricalTickFetcher* fetcher);
    void seedStep();
    void requestSeedWindow(int64_t from, int64_t to);
    void foldSeedTicks(const QList<HistoricalTick>& ticks);
    // A print of the session's history into the profile, and into the baseline when it came
    // before the baseline's moment.
    void addSeedTickToProfile(const HistoricalTick& tick);
    void finishSeed(int state);
    void onSeedWindowReady(const QString& symbol, qint64 fromMs, qint64 toMs, const QList<HistoricalTick>& ticks,
                           bool truncated, bool clamped);
    void onSeedWindowFailed(const QString& symbol, qint64 fromMs, qint64 toMs, int httpStatus,
                            const QString& reason);
    // Renko bricks of the footprint column.
    std::vector<FootprintBar> renkoBricks_;
    int64_t lastBrickMs_ = 0;
    double lastBrickClose_ = 0;
    double serverBrick_ = 0;
    QString renkoStatus_;
    bool renkoDelayed_ = false;
    PanelDataFetcher* renkoFetcher_ = nullptr;
    QTimer* renkoTimer_ = nullptr;
    void fetchRenkoBricks();

    struct SymbolSettings {
        int tickGroup = 1;
        int footprintMinutes = 1;
        double footprintBrick = 0;
    };
    SymbolSettings readSymbolSettings() const;
    void readFeelSettings();
    void applySymbolConstants();
    // (end of core: members)

    // -- book: members --
    int64_t lastRecentreMs_ = 0;
    double refPrice_ = 0;
    double bestBid_ = 0;
    double bestAsk_ = 0;
    bool hasBook_ = false;
    int feedState_ = kFeedNone;
    int64_t lastBookMs_ = 0;
    int64_t lastDepthMs_ = 0;
    int64_t brokerDepthUntilMs_ = 0;
    int crossedRun_ = 0;
    DepthStampKind lastKeyKind_ = DepthStampKind::None;
    int64_t lastKeyValue_ = 0;
    bool haveLastKey_ = false;
    bool lastKeyBrokerDirect_ = false;
    int backwardRun_ = 0;
    uint64_t outOfOrderDrops_ = 0;
    bool warnedCrossed_ = false;
    bool warnedOutOfOrder_ = false;
    bool warnedNoKey_ = false;
    DomSizeMap bidPeakSizes_;
    DomSizeMap askPeakSizes_;
    DomSizeMap prevBidSizes_;
    DomSizeMap prevAskSizes_;
    std::deque<DomPullEvent> pullEvents_; // newest first, at most 200
    double liquidityFlow15_ = 0;
    double liquidityFlow20_ = 0;
    double liquidityFlow100_ = 0;
    double liquidityFlowScale_ = 1;
    DomSizeMap depthProfileBids_;
    DomSizeMap depthProfileAsks_;
    uint64_t depthProfileVersion_ = 0;
    uint64_t staticRebuildCount_ = 0;
    int64_t lastUserScrollMs_ = 0;
    int64_t lastStaticRebuildMs_ = 0;
    bool dragActive_ = false;
    bool warnedBackwardRebase_ = false;
    int64_t staleAgeMs_ = -1; // harness book ageing, read once; -1 not read yet
    std::vector<DomRow> spareRows_;

    bool passDepthGuards(const DepthBook& book, bool brokerDirect, int64_t now, bool& rebase);
    int64_t domshotStaleAgeMs();
    double bookTickFor(const DepthBook& book, double bid, double ask) const;
    // The instrument's one tick, or the book's own estimate while nothing knows the instrument.
    double instrumentBookTick(const QString& bookSymbol, const DepthBook& book, double bid, double ask);
    void placeAnchor(double reference, double step, double t, int64_t now);
    void addSideToRows(const std::vector<DepthLevel>& levels, bool bidSide, bool rebase, std::vector<DomRow>& rows);
    void raiseRowPeaks(std::vector<DomRow>& rows) const;
    static void fillFreshMap(const std::vector<DepthLevel>& levels, DomSizeMap& fresh, DomSizeMap& peaks);
    void prunePeaks(double reference, double step);
    void recordPulls(const DomSizeMap& previous, const DomSizeMap& fresh, bool bidSide, int64_t now);
    void updateLiquidityGauges(const DomSizeMap& freshBids, const DomSizeMap& freshAsks, double mid, double t,
                               bool rebase);
    void feedFlowDetector(const DomSizeMap& freshBids, const DomSizeMap& freshAsks, double bid, double ask, double t,
                          int64_t now);
    void installFirstBook(const DepthBook& book, double bid, double ask);
    // (end of book: members)

    // -- trades: members --
    int64_t brokerTradeUntilMs_ = 0;
    double lastTradePrice_ = 0;
    bool lastTradeIsBuy_ = true;
    int64_t lastTradeMs_ = 0;
    int64_t lastTradeRowKey_ = 0;
    bool lastTradeRowChanged_ = false;
    bool lastTradeRowIsBuy_ = true;
    double lastTradeSize_ = 0;
    std::deque<DomSecondBucket> secondBuckets_;
    std::deque<DomPrintSize> recentPrintSizes_;
    DomProfile sessionProfile_;
    double maxPriceDelta_ = 1;
    bool profileDirty_ = false;
    double vwapNotional_ = 0;
    double vwapVolume_ = 0;
    double sessionVwap_ = 0;
    double avgPrintSize_ = 0;
    std::deque<DomMtfPrint> mtfPrints_;
    std::deque<FootprintBar> footprintBars_;
    std::deque<DomRenkoPrint> renkoPrints_;
    QHash<int64_t, SizeCluster> clusters_;
    uint64_t printSeq_ = 0;
    std::array<DomProfile, 4> recentSlots_;
    int64_t slotStartMs_ = 0;
    int slotIndex_ = 0;
    int64_t slotLengthMs_ = 15000;
    QHash<int64_t, DomPriceFlow> priceFlow_;
    std::deque<DomTapePrint> tape_;
    std::deque<DomSignedPrint> recentSignedPrints_;
    QHash<int64_t, int> bucketByPrice_;
    int64_t bucketVolume_ = 0;
    QList<DomVolumeBucket> volumeBuckets_;
    bool volumeBucketsDirty_ = true;

    void addToSecondBucket(int64_t now, double size, bool isBuy);
    void addToFootprint(double price, double size, bool isBuy, int64_t tradeMs);
    void addToCluster(double price, double size, bool isBuy);
    void addToRecentSlot(int64_t key, double size, bool isBuy, int64_t now);
    void addToPriceFlow(int64_t key, double size, bool isBuy, int64_t tradeMs, int64_t now);
    void addToVolumeBucket(int64_t key, int signedSize, double size);
    // (end of trades: members)

    // -- flow: members --
    DomFlowDetector flowDetector_;
    int64_t flowDetectorLastMs_ = 0;
    // (end of flow: members)

public:
    // Fill and cancel marks the shell writes and the ladder flashes at their prices; the
    // writer keeps the newest kMaxOrderMarks.
    struct OrderMark {
        double price = 0;
        bool buy = true;
        bool isFill = false;
        int64_t timeMs = 0;
    };
    static constexpr std::size_t kMaxOrderMarks = 16;
    std::deque<OrderMark> recentOrderMarks;
    int64_t lastOrderMarkMs = 0;
    bool fullRepaint = false;

private:
    // -- trading: members --
    bool armed_ = false;
    bool riskLockout_ = false;
    bool zorevavEnabled_ = true;
    int tradeQty_ = 1;
    QString tradeModeLabel_ = QStringLiteral("PAPER");
    int tpTicks_ = 0;
    int slTicks_ = 0;
    int bracketMode_ = 0;
    int bracketPresetIndex_ = 0;
    double clickFlashPrice_ = 0;
    bool clickFlashBuy_ = true;
    int clickFlashQty_ = 0;
    int64_t clickFlashMs_ = 0;
    int64_t notArmedFlashMs_ = 0;
    QList<PaperOrder> workingOrders_;
    std::deque<DomOrderMove> orderMoves_;
    PaperPosition position_;
    SymbolSessionStats sessionStats_;
    EdgeHint statsEdge_;
    int64_t statsEdgeMs_ = 0;
    int statsEdgeTrades_ = -1;
    std::deque<DomRowFlash> rowFlashes_;
    QPushButton* buyButton_ = nullptr;
    QPushButton* sellButton_ = nullptr;
    QPushButton* mktButton_ = nullptr;
    QPushButton* lmtButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* flattenButton_ = nullptr;
    QPushButton* reverseButton_ = nullptr;
    QPushButton* hedgeButton_ = nullptr;
    bool hedgingAllowed_ = false;

    void onBuyClicked();
    void onSellClicked();
    void onReverseClicked();
    void onFlattenClicked();
    void onCancelClicked();
    void onHedgeClicked();
    void refuseNotArmed();
    bool exitActionAllowed();
    double marketFlashPrice() const;
    void requestMarketOrder(bool buy);
    bool hotkeyLimitAtBest(bool buy);
    void cancelEveryWorkingOrder();
    void refreshEdgeHint();
    // (end of trading: members)

    // -- input: members --
public:
    // Why the last ladder click sent nothing; the banner over the rows says it.
    enum class ClickRefusal : uint8_t { NotArmed, NoBook, StaleBook };
    // A working order's badge as last drawn: the mouse presses it to drag or cancel.
    struct OrderMarker {
        QRectF rect;
        uint64_t orderId = 0;
    };
    const std::vector<OrderMarker>& orderMarkerRects() const { return orderMarkerRects_; }
    uint64_t dragOrderId() const { return dragOrderId_; }
    bool dragOrderMoved() const { return dragOrderMoved_; }
    double dragPrice() const { return dragPrice_; }
    int hoverRow() const { return hoverRow_; }
    bool hoverIsBid() const { return hoverIsBid_; }
    ClickRefusal clickRefusal() const { return clickRefusal_; }
    // The banner text for the last refused click ("" once it has faded).
    QString refusalBannerText(int64_t nowMs) const;
    // A book installed longer ago than the trading gate allows refuses priced entries.
    static constexpr int64_t kTradingBookMaxAgeMs = 4000;
    bool bookTooOldToTrade(int64_t nowMs) const;
    static constexpr auto kKeepCenteredKey = "dom/keep_centered";

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::vector<OrderMarker> orderMarkerRects_;
    ClickRefusal clickRefusal_ = ClickRefusal::NotArmed;
    uint64_t dragOrderId_ = 0;
    bool dragOrderMoved_ = false;
    QPointF dragStartPos_;
    double dragPrice_ = 0;
    double dragOrigPrice_ = 0;
    bool dragOrderIsBuy_ = false;
    bool mouseDownOnLadder_ = false;
    bool priceColumnPress_ = false;
    float dragStartY_ = 0;
    int dragStartScroll_ = 0;
    double dragStartFrac_ = 0;
    double wheelAccum_ = 0;
    int64_t lastWheelMs_ = 0;
    int hoverRow_ = -1;
    bool hoverIsBid_ = false;

    void refuseClick(ClickRefusal reason);
    bool pressHeaderChip(const QPointF& pos, const QPoint& globalPos);
    void cycleFollowChip();
    void cycleQtyChip();
    void openBracketPresetMenu(const QPoint& globalPos);
    void applyBracketPreset(int index);
    void setTradeQtyCapped(int qty);
    bool pressOrderMarker(const QPointF& pos);
    bool pressLadderRows(const QPointF& pos);
    void prepareViewDrag(float y, bool priceColumn);
    void dragView(float y);
    void dragOrderTo(const QPointF& pos);
    void updateHover(const QPointF& pos);
    // Whole wheel steps in this event: one per notch, else 120 units of a finer delta each.
    int takeWheelSteps(int angleDelta, bool notched, int64_t now);
    void scrollRowsBy(int rows);
    bool stepBracketTicksByWheel(const QPointF& pos, int steps);
    // D, G, T and V show or hide a column; false for any other key.
    bool toggleColumnForKey(int key);
    // The best bid, snapped to the grid, becomes the anchor (when there is one).
    void anchorOnBestBid();
    // The grid moved: rows from the size memories when a book is shown, else a repaint.
    void rebuildRowsOrRepaint();
    // The frame's geometry for the current surface and switches.
    DomFrameLayout currentFrameLayout() const;
    void paintOverlays(QPainter& painter, const DomFrameLayout& layout, int64_t now);
    void paintRefusalBanner(QPainter& painter, int64_t now);
    // (end of input: members)

    // -- presentation: members --
    QImage rasterSurface_;
    int surfaceW_ = 0;
    int surfaceH_ = 0;
    bool surfacePainted_ = false;
    bool surfaceImagesPending_ = false;
    uint64_t surfaceImagesGeneration_ = 0;
    QThreadPool* surfaceImagePool_ = nullptr;
    // The row layer's image of the surface's size, made with it on the pool.
    QImage rowLayerSpare_;
    void makeSurfaceImagesOnPool(QSize size);
    // Images asked for before land unused: the surface is no longer waiting for them.
    void forgetSurfaceImagesOnTheirWay();
    void onSurfaceImagesMade(uint64_t generation, const QImage& surface, const QImage& layer);
    void paintUnreadySurface(QPainter& painter);
    QPointer<QWidget> glCanvas_;
    bool gpuOn_ = false;
    // The crash flag is on its way to the disk; GL is touched once it landed.
    bool gpuFlagPending_ = false;
    int64_t lastPaintTickMs_ = 0;
    int64_t legAnimUntilMs_ = 0;
    int64_t lastLayerPaintMs_ = 0;
    double expectedFrameMs_ = 0;
    double frameSpreadMs_ = 0;
    QTimer* paceTimer_ = nullptr;

    DomProfile baselineProfile_;
    bool baselineActive_ = false;
    int64_t baselineMs_ = 0;
    DomProfile paintProfile_;
    std::array<DomProfile, 4> paintSlots_;
    QList<DomVolumeBucket> paintVolumeBuckets_;
    QHash<int64_t, int> paintOpenBucket_;
    int64_t paintOpenBucketVolume_ = 0;
    double paintVwap_ = 0;
    int paintSeedState_ = 0;
    int64_t paintSeedCoveredMs_ = 0;
    int64_t snapshotSecond_ = -1;
    int snapshotVersion_ = 0;

    QList<DorizarGexLevel> gexLevels_;
    QString gexStatus_;
    QList<Mag7Leg> mag7Legs_;
    QList<Mag7Candle> mag7Candles_;
    double mag7LegNorm_ = 1;
    double basketTick_ = 1;
    uint64_t basketVersion_ = 0;

    GpuCanvasHooks gpuHooks_ = GpuCanvasHooks::real();
    QElapsedTimer resizeClock_;
    int resizeBurstMs_ = 200;
    QTimer* resizeTimer_ = nullptr;
    double deltaAnchorPrice_ = 0;

    void applyDeltaReset(int mode, double lastPrice);
    // (end of presentation: members)

    // -- frame: members --
    uint64_t framePaintCount_ = 0;
    float rowsTop_ = 0;
    float rowHeight_ = 0;
    QRectF bidColumnRect_;
    QRectF askColumnRect_;
    QRectF titleRect_;
    QRectF followChipRect_;
    QRectF tickGroupChipRect_;
    QRectF baselineChipRect_;
    QRectF basketChipRect_;
    QRectF armChipRect_;
    QRectF slChipRect_;
    QRectF tpChipRect_;
    QRectF presetChipRect_;
    QRectF qtyChipRect_;
    DomFrameProfile frameProfile_;

    PanelHeaderStripCache headerStrip_;

    void paintFrame(QPainter& painter);
    void paintHeaderStrip(QPainter& painter, int64_t nowMs);

    // -- rows: the frame's scales, the cached row layer and its cells --
public:
    // The statistics of one frame that the row cells are drawn against.
    struct FrameScales {
        int peakMax = 1;
        uint64_t bidPeakSum = 0;
        uint64_t askPeakSum = 0;
        double volMax = 1;
        double reconMax = 0;
        double reconScale = 0;
        double bidScale = 1;
        double askScale = 1;
        int decimals = 2;
        bool is32nds = false;
        int64_t now = 0;
        double flowScale = 1;
        double markScale = 1;
        double printsScale = 1;
        int firstBidRow = -1;
        int lastAskRow = -1;
        bool spreadShown = false;
        int curRow = -1;
        double curRowPrice = 0;
        int64_t curRowKey = -1;
        int64_t lastTradeKey = -1;
        double deltaScale = 1;
    };
    // Buy and sell printed at one price in the last five seconds.
    struct RecentPrints {
        int64_t key = 0;
        double buy = 0;
        double sell = 0;
    };
    static constexpr int kLayerSpareRows = 20;
    // A big cluster stays on the recon tape this many times longer.
    static constexpr int kBigFadeFactor = 3;

    const FrameScales& frameScales() const { return frameScales_; }
    const DomFrameLayout& frameLayout() const { return frameLayout_; }
    double visiblePoc() const { return visiblePoc_; }
    // Sorted by price key.
    const std::vector<RecentPrints>& prints5s() const { return prints5s_; }
    const QImage& rowLayerImage() const { return rowLayerImage_; }
    // The smallest rectangle holding every layer pixel beside the opaque band that is not
    // zero, as the blit knows it.
    QRect layerInkBesideBand() const { return layerInkIn(rowLayerSurface_.rect()); }
    QRect layerOpaqueBand() const { return layerOpaqueBand_; }
    bool layerIsViewport() const { return layerIsViewport_; }
    int layerScrollTicks() const { return layerScrollTicks_; }
    const LayerScales& layerScales() const { return layerScales_; }
    const std::vector<DomRow>& rowSnapshot() const { return rowSnapshot_; }
    uint64_t layerPaintCount() const { return layerPaintCount_; }
    int64_t lastLayerPaintMs() const { return lastLayerPaintMs_; }
    // Layer rows the last layer update painted, in order (all of them after a full paint).
    const std::vector<int>& paintedLayerRows() const { return paintedLayerRows_; }
    // Those of them whose volume columns alone were repainted, in order.
    const std::vector<int>& volumeOnlyLayerRows() const { return volumeOnlyLayerRows_; }
    // The y of layer row 0 in the last blit, in frame pixels.
    double layerBlitY() const { return layerBlitY_; }
    const std::vector<double>& cumDepthColumn() const { return cumDepth_; }
    double cumDepthMax() const { return cumDepthMax_; }
    // "+" only with `withSign` and value >= 0; "%.2f" below 100 for fractional sizes.
    static QString compactSizeText(double value, bool withSign, bool fractional);

private:
    struct RowFonts;
    struct RowContext;

    DomFrameLayout frameLayout_;
    FrameScales frameScales_;
    double visiblePoc_ = 0;
    std::vector<RecentPrints> prints5s_;
    std::vector<double> quantileScratch_;

    QImage rowLayerSurface_;
    QImage rowLayerImage_;
    // Per pixel line of the layer, the first and last pixel that is not zero left of the
    // opaque band and right of it (on lines beside the band, or with none, the whole line
    // counts as left): blending the layer's zero pixels changes nothing, so the blit skips them.
    struct LayerInkLine {
        int leftFirst = 0;
        int leftLast = -1;
        int rightFirst = 0;
        int rightLast = -1;
    };
    std::vector<LayerInkLine> layerInk_;
    QRect layerInkBand_;
    // Rescans the layer's pixel lines [from, to) for their ink beside the band.
    void scanLayerInk(int from, int to);
    // The smallest rectangle holding every pixel of `part` that is not zero in the layer.
    QRect layerInkIn(const QRect& part) const;
    const void* layerContext_ = nullptr;
    int layerScrollTicks_ = 0;
    float layerRowHeight_ = 0;
    int layerWidth_ = 0;
    bool layerIsViewport_ = true;
    LayerScales layerScales_;
    std::vector<DomRow> rowSnapshot_;
    uint64_t layerPaintCount_ = 0;
    LadderLabelCache labelCache_;
    LadderTextImages textImages_;
    std::vector<int> paintedLayerRows_;
    // What each layer row was painted from, and what the whole layer was: a rebuild with
    // the same layer key paints only the rows whose key moved.
    std::vector<uint64_t> rowKeys_;
    uint64_t layerKey_ = 0;
    // The key of each row's volume cells, and whether the row's other texts keep out of
    // the volume columns (so that those can be repainted alone).
    std::vector<uint64_t> rowVolumeKeys_;
    std::vector<bool> rowVolumeApart_;
    // Whether a text of the row reaches into a row beside it.
    std::vector<bool> rowSpills_;
    std::vector<int> volumeOnlyLayerRows_;
    std::vector<uint8_t> layerRowScratch_;
    // Layer pixels every row's band paints opaque.
    QRect layerOpaqueBand_;
    double layerBlitY_ = 0;
    std::shared_ptr<RowFonts> rowFonts_;

    std::vector<double> cumDepth_;
    double cumDepthMax_ = 0;
    int cumFirstBidRow_ = -1;
    int cumLastAskRow_ = -1;

    std::optional<ProfileScope> blitProfile_;

    uint64_t reconTapeWindow(bool isBig) const;
    double quantileOfScratch(double q);
    void computeRowScales();
    void computeTradeScales();
    void fillRecentPrints(int64_t now);
    void placeCurrentRow();
    LayerScales frameLayerScales() const;
    void updateRowLayer(QPainter& painter, int layerRows, int layerHeight, float layerTop, bool viewport);
    void snapshotLayerRows(int layerRows, bool viewport);
    enum class LayerPaint { All, Changed };
    // False when it had to paint every row: the layer's own key had moved.
    bool paintLayerRows(LayerPaint mode, float layerTop);
    uint64_t layerPaintKey(const RowContext& c) const;
    struct RowPaintKeys {
        uint64_t rest = 0;
        uint64_t volume = 0;
    };
    RowPaintKeys rowPaintKeys(const RowContext& c, int i, const DomRow& row) const;
    // What traded at a row's price and at the prices its imbalances compare with.
    struct TradedAtRow {
        DomBuySell here;
        double sellBelow = 0;
        double buyAbove = 0;
        bool buyImbalance() const;
        bool sellImbalance() const;
    };
    TradedAtRow tradedAtRow(double price, double step) const;
    bool levelTagOnRow(double price, int64_t rowKey) const;
    std::pair<double, double> tradeFlowStrength(const DomPriceFlow& flow, const FrameScales& s) const;
    void blitRowLayer(QPainter& painter, bool viewport, double scrollPx, bool scrolling);
    void computeCumulativeDepth();
    const RowFonts& rowFontsFor(float rowH);
    QRect opaqueRowBand(const RowContext& c, int layerRows) const;
    void paintRowCells(QPainter& painter, const RowContext& c, int i, const DomRow& row);
    bool paintRowVolumeCells(QPainter& painter, const RowContext& c, int i, const DomRow& row);
    void paintLevelTags(QPainter& painter, const RowContext& c, const DomRow& row, float y);
    void paintPriceText(QPainter& painter, const RowContext& c, int i, const DomRow& row, float y, bool current,
                        int textAlpha);
    void paintBookCells(QPainter& painter, const RowContext& c, int i, const DomRow& row, float y, int barAlpha,
                        int textAlpha);
    void paintVolumeCells(QPainter& painter, const RowContext& c, const DomRow& row, float y);
    void paintTradeFlowCell(QPainter& painter, const RowContext& c, int64_t key, float y);
    void paintRecentPrintsCell(QPainter& painter, const RowContext& c, int64_t key, float y);
    void paintReconTapeCell(QPainter& painter, const RowContext& c, double price, float y);
    // (end of rows)

    // Later layers of the frame.
    void paintFeedStatusOverlay(QPainter& painter);

public:
    // The two lines a frame without a book shows for a feed state, in the language shown.
    static std::pair<QString, QString> feedStatusLines(int feedState);

private:
    void computeFrameScales();
    // How this frame's row layer goes onto the frame.
    struct LayerBlit {
        bool viewport = false;
        double scrollPx = 0;
        bool scrolling = false;
    };
    LayerBlit updateFrameRowLayer(QPainter& painter);
    // The pixels blitRowLayer copies whole over whatever lies beneath them.
    QRect layerCopiedBand(const LayerBlit& blit) const;
    // The frame's background, less what this frame covers with opaque pixels regardless.
    void fillFrameBackground(QPainter& painter, const QRect& copiedBand);
    // direct: the frame's image when painting may write its pixels itself (see paintGridLines).
    void paintGridAndOverlays(QPainter& painter, QImage* direct);
    // Row and column rules and the spread lines over the blitted rows. With `direct`, the
    // painter clipped to the rows alone and not moved, the column rules are blended straight
    // into its pixels, as the raster engine would blend them.
    void paintGridLines(QPainter& painter, QImage* direct);
    void paintSidePanelsAndStrips(QPainter& painter);
    // The flow column: its fill and frame, and the basket legs when the basket view is on.
    void paintFlowColumn(QPainter& painter, int64_t now);
    void paintBasketLegs(QPainter& painter, const QRectF& area, int64_t now);
    // The right-hand panel in the basket view: the basket's candles as a footprint.
    void paintBasketFootprintPanel(QPainter& painter);
    void paintBasketCandles(QPainter& painter, const QRectF& area);
    // Folds the panel's geometry into the basket version.
    uint64_t basketPanelKey(const QRectF& area) const;
    QImage basketPanelImage_;
    uint64_t basketPanelImageKey_ = 0;
public:
    // Times the basket panel was painted afresh rather than reused.
    uint64_t basketPanelPaints() const { return basketPanelPaints_; }
private:
    uint64_t basketPanelPaints_ = 0;
    // The y of the reference price in the flow column; far off the canvas without one.
    float basketPriceLineY() const;
    void stepBasketLegAnimation(int64_t now);
    std::vector<float> basketLegSmoothed_;
    int64_t basketLegAnimMs_ = 0;
public:
    // The seven gauges of the flow column, each -1..1: book balance of the visible rows,
    // the three liquidity flows, the signed size of the newest 50, 200 and all kept prints.
    // Advances the decaying print normaliser, as every gauge frame does.
    std::array<double, 7> stepFlowGauges();
    double printFlowPeak() const { return printFlowPeak_; }
private:
    void paintFlowGauges(QPainter& painter, const QRectF& area);
    double printFlowPeak_ = 1;

public:
    // The range and largest size of the book last painted into the panel.
    double bookLo() const { return bookLo_; }
    double bookHi() const { return bookHi_; }
    int bookMaxSize() const { return bookMaxSize_; }
    // Times the book panel was painted afresh rather than reused.
    uint64_t bookPanelPaints() const { return bookPanelPaints_; }
    bool bookSurfaceValid() const { return bookSurfaceValid_; }
private:
    void paintBookPanel(QPainter& painter, int64_t now);
    void paintBookLevels(QPainter& painter, const QRectF& area);
    void paintBookOverlays(QPainter& painter, const QRectF& area, int64_t now);
    uint64_t bookPanelKey(const QRectF& area) const;
    double bookPriceUnit() const;
    QImage bookSurface_;
    QPoint bookSurfaceOrigin_;
    bool bookSurfaceValid_ = false;
    uint64_t bookSurfaceKey_ = 0;
    double bookLo_ = 0;
    double bookHi_ = 0;
    int bookMaxSize_ = 1;
    uint64_t bookPanelPaints_ = 0;

public:
    // "SEEDING", "PARTIAL 45m" or "PARTIAL 3h", "SINCE OPEN", or nothing for seed states
    // idle and complete.
    static QString seedStateSuffix(int seedState, int64_t coveredMs);
    // The pixel-centred y of a price snapped to the row step.
    float levelLineY(double price) const;
private:
    // The session VWAP and POC lines and the gamma levels, in the scrolled overlay context.
    void paintLevelLines(QPainter& painter);
    void paintLevelLine(QPainter& painter, QList<float>& labels, double price, uint32_t argb, const QString& label,
                        float offset, const QString& suffix);
    double levelLineStep() const;

    // The buckets, the prints strip, the multi-window profile, the footprint column and the
    // level lines ride along with a scroll still animating.
    void paintScrolledStrips(QPainter& painter);
    void paintVolumeBuckets(QPainter& painter);
    void paintPrintsStrip(QPainter& painter);
    void paintMtfProfile(QPainter& painter);
    void rebuildMtfWindows(int64_t now, double step);
    void paintFootprintColumn(QPainter& painter);
    // One shown footprint bar as last drawn: what it was drawn from, the pixels round it
    // before and after.
    struct FootprintColumnImage {
        uint64_t key = 0;
        QRect area;
        QImage background;
        QImage pixels;
        bool kept = false;
        // What the bar's cells were drawn from besides their levels, and each cell: a bar
        // whose cells keep to their own pixels redraws only the cells that changed.
        uint64_t sharedKey = 0;
        QHash<int64_t, DomBuySell> cells;
        int64_t pocKey = 0;
        // Every cell kept, its texts included, lies on pixels of its own.
        bool cellsApart = false;
    };
    uint64_t footprintCellPaints_ = 0;
    std::vector<FootprintColumnImage> footprintColumnImages_;
    uint64_t footprintColumnPaints_ = 0;
    std::array<QHash<int64_t, double>, 4> mtfWindows_;
    // The tape strip of one frame: its buckets, newest first, and what they are drawn against.
    struct TapeStripContent {
        std::vector<DomTapeBucket> buckets;
        int64_t newest = 0;
        int filled = 0;
        double averageTotal = 0;
        double scale = 0;
        long long cum = 0;
        long long lowest = 0;
        long long highest = 0;
    };
    struct TapeStripColumn {
        DomTapeBucket bucket;
        bool strong = false;
        friend bool operator==(const TapeStripColumn&, const TapeStripColumn&) = default;
    };
    // What the strip on screen was drawn from: the figures every column shares, each column,
    // and where the cumulative delta's text begins.
    struct TapeStripDrawn {
        QByteArray shared;
        std::vector<TapeStripColumn> columns;
        int deltaTextLeft = 0;
    };
    TapeStripDrawn tapeStripDrawn_;
    QImage tapeStripPixels_;
    int lastTapeStripRepaintX_ = 0;

    TapeStripContent tapeStripContent() const;
    TapeStripDrawn tapeStripDrawnFrom(const TapeStripContent& strip, float y, const QPainter& painter,
                                      const QImage& target);
    int tapeStripRepaintFrom(const TapeStripDrawn& was, const TapeStripDrawn& now) const;
    void paintTapeStrip(QPainter& painter);
    void paintTapeStripLayers(QPainter& painter, const TapeStripContent& strip, float y, int fromX);
    void paintTapeBuckets(QPainter& painter, const TapeStripContent& strip, float y, int fromX);
    void paintBookTotalsLine(QPainter& painter);
    void paintStatsBox(QPainter& painter);
    int64_t mtfBuiltMs_ = 0;
    double mtfBuiltStep_ = 0;

public:
    // Footprint bars drawn afresh rather than copied from the last frame.
    uint64_t footprintColumnPaints() const { return footprintColumnPaints_; }
    // Footprint cells drawn afresh, in whole bars or alone.
    uint64_t footprintCellPaints() const { return footprintCellPaints_; }
    // The multi-window profile's volume by row key, windows of 2, 5, 15 and 30 minutes.
    const std::array<QHash<int64_t, double>, 4>& mtfWindows() const { return mtfWindows_; }
    // Columns of the tape strip for a frame this wide, at least 4.
    static int tapeBucketColumns(int surfaceW);
    // How the last frame drew the tape strip: 0 whole, -1 copied from the frame before,
    // else redrawn from this x rightward.
    int lastTapeStripRepaintX() const { return lastTapeStripRepaintX_; }
    // The label of a column in the columns dialog.
    static QString columnLabel(const QString& key);
    // An armed right-click beyond the market asks for a stop at that row; true when it did.
    bool placeArmedStopAt(const QPointF& pos);
    // The right-click menu for a click at pos (widget coordinates), not yet shown.
    std::unique_ptr<QMenu> buildContextMenu(const QPointF& pos);
    // "DOM Columns", not yet run; applyColumnsDialog takes what an accepted one shows.
    std::unique_ptr<QDialog> makeColumnsDialog();
    void applyColumnsDialog(const QDialog& dialog);
    void openColumnsDialog();
    // The rows and notes the statistics box shows for the current figures.
    DomStatsBoxContent statsBoxContent() const;
    static DomStatsBoxContent statsBoxContentFor(const SymbolSessionStats& stats, const EdgeHint& edge,
                                                 const QString& symbol);
private:
    // (end of frame: members)

    // -- text warm-up --
public:
    // The row height whose fonts were last laid out and drawn off the paint (0: none yet),
    // and whether that is still under way.
    float warmedRowHeight() const { return warmedRowH_; }
    bool textWarmupPending() const { return warmupStep_ >= 0; }

private:
    // A ladder's first frame at a row height meets every glyph of its fonts for the first
    // time: loading and measuring them costs more than the whole frame otherwise. Once the
    // surface is sized, the fonts are drawn into a scratch image a few at a time, each in
    // an event of its own.
    void scheduleTextWarmup();
    void warmTextStep();
    float warmedRowH_ = 0;
    float warmupRowH_ = 0;
    int warmupStep_ = -1;
    // (end of text warm-up)

    // -- render helpers: resting-size clusters --
public:
    // Centre row of the three-row run with the most resting size on one side, counting only
    // runs whose largest size is positive and reaches the threshold; the first of equal runs
    // wins; -1 when none counts.
    static int densestRestingWindow(const std::vector<DomRow>& rows, bool bid, double threshold);
    // A row for a marker label on one side: the row itself when free, else the nearest free
    // row away from the ladder's middle; with none free, the row itself, unclaimed. Rows
    // outside 0..rows - 1 come back unchanged.
    static int claimMarkerRow(std::array<bool, kDomMaxRows>& taken, int row, int rows);
    static constexpr uint32_t kBidClusterBracket = 0xff5a9be8u;
    static constexpr uint32_t kAskClusterBracket = 0xffe05545u;

private:
    // Corner brackets round the three rows centred on `centre` in a column at x, w wide.
    void drawClusterBrackets(QPainter& painter, float x, float w, int centre, uint32_t argb) const;
    void paintRestingClusters(QPainter& painter);
    // (end of render helpers)
};

// Free forms of the ladder's gap, relay and row-grid rules.
inline bool isDepthGap(qint64 nowMs, qint64 lastDepthMs)
{
    return DomV2Window::isPostReconnectPullGap(nowMs, lastDepthMs);
}
inline bool isRelayDuplicate(qint64 nowMs, qint64 brokerTradeUntilMs)
{
    return DomV2Window::relayTradeIsDuplicate(nowMs, brokerTradeUntilMs);
}
inline double snapToRowGrid(double price, double baseTick, int ticksPerRow)
{
    return DomV2Window::snapPriceToRowGrid(price, baseTick, ticksPerRow);
}

} // namespace veltrane

