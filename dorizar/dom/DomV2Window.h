// The depth-of-market ladder: one symbol's book and prints under the relay, ordering,
// crossed-book and reconnect guards, per-price memories for the renderer, one-click
// order requests for the shell's routing, and the whole frame painted on a raster
// surface or a GL canvas.
//
// The class is split by concern over several sources (DomV2Window*.cpp); each marked
// section of this header belongs to one of them. What the ladder holds of a concern is a
// state record of its own header beside this one (DomSessionSeed.h, DomBookGuards.h, ...).
#pragma once

#include "dom/DomBarSummaries.h"
#include "dom/DomBasketStrip.h"
#include "dom/DomBookGuards.h"
#include "dom/DomBookMemory.h"
#include "dom/LadderPriceKey.h"
#include "dom/DomBookPanel.h"
#include "dom/DomBookQuote.h"
#include "dom/DomBookTotalsLine.h"
#include "dom/DomClickTrading.h"
#include "dom/DomColumns.h"
#include "dom/DomContextMenu.h"
#include "dom/DomCumulativeDepth.h"
#include "dom/DomDeltaBaseline.h"
#include "dom/DomFeedStatus.h"
#include "dom/DomFlowDetector.h"
#include "dom/DomFlowGauges.h"
#include "dom/DomFootprintColumn.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomFramePump.h"
#include "dom/DomGammaLevels.h"
#include "dom/DomHeaderChips.h"
#include "dom/DomHeaderStrip.h"
#include "dom/DomIdentity.h"
#include "dom/DomLadderParts.h"
#include "dom/DomLadderSettings.h"
#include "dom/DomLevelLines.h"
#include "dom/DomMtfWindows.h"
#include "dom/DomOrderAsks.h"
#include "dom/DomOrderBar.h"
#include "dom/DomOrderDrag.h"
#include "dom/DomOrderMarks.h"
#include "dom/DomOverlays.h"
#include "dom/DomOwnerModes.h"
#include "dom/DomPaintSnapshot.h"
#include "dom/DomPalette.h"
#include "dom/DomPointerState.h"
#include "dom/DomPressTargets.h"
#include "dom/DomPrintMemory.h"
#include "dom/DomRasterSurface.h"
#include "dom/DomRebuildPacing.h"
#include "dom/DomRenkoBricks.h"
#include "dom/DomRenkoRefresh.h"
#include "dom/DomRowCells.h"
#include "dom/DomRowGrid.h"
#include "dom/DomResizeTiming.h"
#include "dom/DomRowLayer.h"
#include "dom/DomRowScales.h"
#include "dom/DomRowsBackdrop.h"
#include "dom/DomScrolledStrips.h"
#include "dom/DomSessionSeed.h"
#include "dom/DomStatsBox.h"
#include "dom/DomSymbolConstants.h"
#include "dom/DomSymbolSettings.h"
#include "dom/DomTapeStrip.h"
#include "dom/DomTextWarmup.h"
#include "dom/DomTickBackfill.h"
#include "dom/DomViewSwitches.h"
#include "dom/LadderTextImages.h"
#include "journal/HistoricalTickFetcher.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/Mag7Tracker.h"
#include "ui/ChartTheme.h"
#include "ui/GpuCanvasPath.h"
#include "ui/SkiaGlCanvas.h"

#include <QByteArray>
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




inline int stopEntrySide(bool inBidColumn, bool inAskColumn, double price, double bestBid, double bestAsk)
{
    return stopOrderSide(inBidColumn, inAskColumn, price, bestBid, bestAsk);
}

// The size emphasis is the 80th, 85th, 90th or 95th percentile; anything else reads as 90.
int clampSizePercentile(int percentile);

class DomV2Window : public QWidget, public SkiaGlCanvasOwner {
    Q_OBJECT
public:
    enum ReconTapeStyle : int {
        PhosphorEtch = kReconTapePhosphorEtch,
        BlocksReference = kReconTapeBlocks,
        CometStreaks = kReconTapeComets
    };
    Q_ENUM(ReconTapeStyle)

    // The least width its prices need, with the dock area's border round it: docks and
    // splitters ask this, not minimumSize.
    QSize minimumSizeHint() const override;

    // The basket strip's records are the basket tracker's.
    using Mag7Leg = veltrane::Mag7Leg;
    using Mag7Candle = veltrane::Mag7Candle;

    explicit DomV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~DomV2Window() override;

    EngineHandle* engine() const { return engine_; }

    // -- core: interface --
    const QString& symbol() const { return identity_.symbol; }
    uint64_t symbolHash() const { return identity_.symbolHash; }
    // The ladder's objects, read-only: the grid, the switches, the memories and caches.
    DomLadderParts parts() const;
    int sizePercentile() const { return settings_.sizePct; }
    const QList<DomColumn>& columns() const { return settings_.columns; }
    // False for a hidden column and for an id the ladder does not know.
    bool isColumnVisible(const QString& key) const { return DomColumns::isOn(settings_.columns, key); }
    void setHistoryFetchEnabled(bool on) { modes_.historyFetch = on; }
    // For an owner that replays its own prints: no back-fill or session seed from now on,
    // and whatever of them is under way stops.
    void stopLiveBackfill();
    uint64_t recentreCount() const { return pacing_.recentres; }

    static QList<DomColumn> defaultColumns();
    static QList<DomColumn> loadColumns(const QString& stored);
    static QString serializeColumns(const QList<DomColumn>& columns);
    void applyColumns();
    void saveColumns();
    void setColumns(const QList<DomColumn>& columns, bool save);

    void setTickGroup(int n);
    void setFootprintMinutes(int n);
    // The FOLLOW, LOCK and CENTER chips as flags: LOCK is neither.
    void setScrollMode(bool autoFollow, bool keepCentered)
    {
        settings_.followPrice = autoFollow;
        settings_.keepCentered = keepCentered;
    }
    // Re-anchors when the tracked price has left the follow band; the re-centre count says
    // how often it did.
    void enforcePriceOnLadder();
    // Rows between the tracked price (the last trade, else the mid) and the anchor; 0 when
    // either or the row step is unknown.
    double centreOffsetRows() const;

    // Grid: row i's price is (scrollTicks + visibleRows / 2 − i) × rowStep + anchorPrice.
    Q_INVOKABLE static double snapPriceToRowGrid(double p, double baseTick, int group)
    {
        return DomRowGrid::snapPriceToRowGrid(p, baseTick, group);
    }
    double tickInUse() const { return grid_.tickInUse(); } // bookTick, else baseTick, else 0.25
    double effectiveTickSize() const { return tickInUse(); }
    double snapToGrid(double price, double tick) const { return grid_.snapToGrid(price, tick); }
    double groupPrice(double price, double tick) const { return snapToGrid(price, tick); }
    void resetRows();
    void rebuildRowsFromMaps();

    void loadSymbolSettings();
    void backfillRecentTicks();
    // What the symbol's history fetches could not ask for without a session token (the
    // recent-ticks backfill, the session VWAP seed); each runs once per symbol.
    void fetchOwedHistory();
    const std::deque<FootprintBar>& footprintBars() const { return prints_.footprintBars(); }
    int footprintRetention() const { return 45; }
    int retainedMinuteCount() const { return static_cast<int>(prints_.footprintBars().size()); }
    // 1, 2 or 4 points of renko bricks in the footprint column, anything else time bars;
    // stored per symbol. Returns the previous size.
    double setFootprintBrick(double points);
    QString renkoStatusText() const { return renko_.status(); }
    // A backend brick answer, as a fetch would deliver it.
    void setRenkoPayload(const QByteArray& body);
    // The backend's bricks and those continued from the live prints, at most 40.
    std::vector<FootprintBar> renkoBricks() const;
    // The shell's restart of every ladder's session at the New York session boundary.
    void startNewSession();
    // Swaps in the fetcher of the seed (tests use a fake); the window owns it.
    void setSeedTickFetcher(HistoricalTickFetcher* fetcher);
    // The seed's clock; the depth clock unless a test drives it.
    void setSeedClock(std::function<int64_t()> clock) { seed_.setClock(std::move(clock)); }
    // Swaps in the fetcher that backfills ticks (tests use a fake); the window owns it.
    void setHistoricalTickFetcher(HistoricalTickFetcher* fetcher);

    // (end of core: interface)

    // -- book: interface --
    // The shell's word on the market feed, shown over a missing book: connected and waiting
    // for the book, reconnecting, session expired, or (any other, and until told) no feed.
    static constexpr int kFeedConnected = DomFeedStatus::Connected;
    static constexpr int kFeedReconnecting = DomFeedStatus::Reconnecting;
    static constexpr int kFeedSessionExpired = DomFeedStatus::SessionExpired;
    static constexpr int kFeedNone = DomFeedStatus::None;
    void setFeedState(int state);
    // The load bench's readings: full regenerations of the ladder body, the book's
    // invalidations of the static layer, and the per-stage paint profile (empty unless
    // VELTRANE_DOMPROF is set).
    uint64_t bodyRegenCount() const { return layer_.paintCount; }
    uint64_t layerInvalidationCount() const { return pacing_.rebuilds; }
    QString profileReport() const { return frameProfile_.summaryText(); }

    Q_INVOKABLE static bool isPostReconnectPullGap(qint64 nowMs, qint64 lastDepthMs);
    Q_INVOKABLE static bool relayTradeIsDuplicate(qint64 nowMs, qint64 brokerTradeUntilMs);
    // (end of book: interface)

    // -- trades: interface --
    // (end of trades: interface)

    // -- trading: interface --
    bool isArmed() const { return trading_.armed(); }
    bool riskLockout() const { return trading_.riskLockout(); }
    // A paper fill or a ladder cancel flashes its row (the shell's paper wiring calls it).
    void addRowFlash(double price, bool buy, bool strong);

    // The header's arm chip: arming flips unless the risk manager forbids trading.
    void toggleArmedFromChip();
    // Makes the eight order-bar buttons and wires what the ladder asks the shell for (the
    // constructor calls it once).
    void buildOrderBar();
    // (end of trading: interface)

    // -- presentation: interface --
    void resizeGlCanvas();
    // One step of the 16 ms pacing timer; returns whether a repaint was asked for.
    bool paceFrame();
    // What a paced frame repaints: the ladder without its order bar's opaque buttons, which
    // would otherwise paint again with every frame.
    QRegion liveFrameRegion() const;
    // The interval the pacing timer would use now, in ms; 0 means no repaint is due.
    int paceIntervalMs() const;

    void setScreenshotMode(bool on);
    void setTheme(const ChartTheme& theme);
    const ChartTheme& theme() const { return theme_; }

    // Mode 0 all prices, 1 above the last price, 2 below it, 3 whole session (no baseline);
    // a price of 0 or less resets about the reference price, else the best bid.
    void resetDelta(int mode, double price);
    bool deltaResetActive() const { return baseline_.active(); }
    void snapshotForPaint(int64_t nowMs);
    // The traded buy and sell by price key that the delta column paints: the session's,
    // less a reset's baseline while one is in force.
    QMap<int64_t, DomBuySell> deltaView();

    static constexpr auto kGpuSettingKey = "render/dom_gpu";
    static constexpr auto kGpuInitCrashedKey = "render/dom_gpu_init_crashed";
    static constexpr int64_t kGpuCacheBytes = 50331648; // 48 MiB
    // The order bar's height with one row of buttons; a narrow ladder wraps them onto more.
    static constexpr int kOrderBarHeight = DomOrderBar::kOneRowHeight;
    static constexpr int kOrderBarButtons = DomOrderBar::kButtons;

    // The GPU calls (policy, verdict, canvas creation); tests replace them.
    void setGpuHooks(GpuCanvasHooks hooks);
    // Remembers `canvas`: acts only while it is still this window's canvas.
    void gpuFirstFrameWatchdog(QPointer<QWidget> canvas);
    bool surfaceMatchesSize() const;
    // A rebuilt surface's images are made and first touched on a pool; until they land the
    // ladder shows its last frame stretched, or its background (surfaceImagesLanded says when).
    // The pool those images are made on (the ladders' own unless a test steers another).
    void setSurfaceImagePool(QThreadPool* pool) { surface_.images.setPool(pool); }
    // How soon after the last one a resize counts as part of a drag (200 ms); a slow test
    // machine widens it so that its two quick resizes still read as one drag.
    void setResizeBurstMs(int ms) { resize_.burstMs = ms; }
    void rebuildSurface();
    void requestRepaintSoon() { frames_.repaintSoon = true; }
    // (end of presentation: interface)

    // -- frame: interface --
    // Draws one whole frame of surfaceWidth × surfaceHeight.
    void renderScene(QPainter& painter) override;
    QRectF armChipRect() const { return header_.rect(ChipArm); }
    int bestBidRow() const;
    int bestAskRow() const;
    std::vector<int64_t> cumDepth() const;
    // What the header strip reads of the window at `nowMs`, as the next frame draws it.
    DomHeaderState headerState(int64_t nowMs = depthClockMs()) const;
    // (end of frame: interface)

public slots:
    // -- core: slots --
    void setSymbol(const QString& symbol);
    // The catalogue has settled `symbol`'s record: the rows take its tick now, book or not.
    void onInstrumentRecordSettled(const QString& symbol);
    void domshotApplyScroll(int absoluteTicks);
    void domshotApplyFrac(double frac);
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
    DomIdentity identity_;
    ChartTheme theme_;
    DomLadderSettings settings_;
    DomViewSwitches switches_;
    DomOwnerModes modes_;
    DomLayerValidity staticLayerValid_;
    DomFramePump frames_;

    DomRowGrid grid_;

    // Symbol constants and backfill.
    DomSymbolConstants constants_;
    DomTickBackfill backfill_;

    DomSessionSeed seed_;
    DomRenkoBricks renko_;
    DomRenkoRefresh renkoRefresh_{this};

    // (end of core: members)

    // -- book: members --
    DomRebuildPacing pacing_;
    DomBookQuote quote_;
    static_assert(DomBookQuote{}.feedState == kFeedNone);
    DomBookGuards guards_;
    DomBookMemory bookMemory_;
    std::vector<DomRow> spareRows_;
    // (end of book: members)

    // -- trades: members --
    DomPrintMemory prints_;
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
    DomClickTrading trading_;
    DomOrderMarks orders_;
    DomStatsBox stats_;
    DomOrderBar orderBar_;
    DomOrderAsks asks_{trading_, orders_};
    // (end of trading: members)

    // -- input: members --
public:
    using ClickRefusal = DomClickRefusal;
    using OrderMarker = DomOrderMarker;
    // A book installed longer ago than the trading gate allows refuses priced entries.
    static constexpr int64_t kTradingBookMaxAgeMs = DomBookGuards::kTradingMaxAgeMs;
    static constexpr auto kKeepCenteredKey = DomSymbolSettings::kKeepCenteredKey;

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    DomPointerState pointer_;
    DomOrderDrag orderDrag_;

    bool pressHeaderChip(const QPointF& pos, const QPoint& globalPos);
    // What a press at pos hits, from the last frame's rows and columns.
    DomRowPress rowPressAt(const QPointF& pos) const;
    // (end of input: members)

    // -- presentation: members --
    DomRasterSurface surface_;
    GpuCanvasPath gl_;

    DomDeltaBaseline baseline_;
    DomPaintSnapshot paintSnapshot_;

    DomGammaLevels gamma_;
    DomBasketStrip basket_;

    DomResizeTiming resize_;
    // (end of presentation: members)

    // -- frame: members --
    DomPressTargets targets_;
    DomHeaderTargets header_;
    DomFrameProfile frameProfile_;

    PanelHeaderStripCache headerStrip_;

    void paintFrame(QPainter& painter);

    // -- rows: the frame's scales, the cached row layer and its cells --
public:
    using FrameScales = DomFrameScales;
    using RecentPrints = DomRecentPrints;
    static constexpr int kLayerSpareRows = DomRowLayer::kSpareRows;
    // A big cluster stays on the recon tape this many times longer.
    static constexpr int kBigFadeFactor = DomRowScales::kBigFadeFactor;


private:
    DomFrameLayout frameLayout_;
    DomRowScales scales_;

    DomRowLayer layer_;
    LadderTextImages textImages_;
    DomRowCells rowCells_;

    std::optional<ProfileScope> blitProfile_;

    // (end of rows)


    DomFlowGauges flowGauges_;

    DomBookPanel bookPanel_;


    DomScrolledStrips strips_;
    DomTapeStrip tapeStrip_;


public:
    // The right-click menu for a click at pos (widget coordinates), not yet shown.
    std::unique_ptr<QMenu> buildContextMenu(const QPointF& pos);
    void applyMenuChoice(const DomContextMenu::Entry& entry, bool on);
private:
    // (end of frame: members)

    // -- text warm-up --
public:

private:
    DomTextWarmup warmup_;
    // (end of text warm-up)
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

