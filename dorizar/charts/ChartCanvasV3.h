// The price chart: one symbol at one timeframe. Bars are built off the GUI thread from
// the stored history; a frame timer turns changes of state into at most one repaint per
// screen refresh; painting goes to a raster image or, when the GPU path is on, through a
// child GL canvas.
//
// The class is split by concern over the ChartCanvasV3*.cpp sources; what the chart holds
// of a concern is a state record of its own header beside this one (ChartMarketLevels.h,
// ChartDrawingPainter.h, ChartViewMotion.h, ...).
#pragma once

#include "charts/ChartAxesPainter.h"
#include "charts/ChartBuildJob.h"
#include "charts/ChartCanvasParts.h"
#include "charts/ChartChromeState.h"
#include "charts/ChartClocks.h"
#include "charts/ChartComparePainter.h"
#include "charts/ChartCompareState.h"
#include "charts/ChartContextMenu.h"
#include "charts/ChartCrosshairReadout.h"
#include "charts/ChartDataBox.h"
#include "charts/ChartDrawingGesture.h"
#include "charts/ChartDrawingMagnet.h"
#include "charts/ChartDrawingPainter.h"
#include "charts/ChartDrawingPlacement.h"
#include "charts/ChartDrawingSelection.h"
#include "charts/ChartDrawingStyleMenu.h"
#include "charts/ChartDrawingTool.h"
#include "charts/ChartEconMarkerPainter.h"
#include "charts/ChartFirstCandle.h"
#include "charts/ChartFrameKeys.h"
#include "charts/ChartFrameLayout.h"
#include "charts/ChartFramePacer.h"
#include "charts/ChartFramePump.h"
#include "charts/ChartFrameYields.h"
#include "charts/ChartGammaLabels.h"
#include "charts/ChartGammaLadder.h"
#include "charts/ChartGestureState.h"
#include "charts/ChartHeatLayerState.h"
#include "charts/ChartHistoryPaging.h"
#include "charts/ChartHoverState.h"
#include "charts/ChartIdentity.h"
#include "charts/ChartLayerCache.h"
#include "charts/ChartLayerPictures.h"
#include "charts/ChartLayerSwitches.h"
#include "charts/ChartLevelCard.h"
#include "charts/ChartLiveFeed.h"
#include "charts/ChartLook.h"
#include "charts/ChartMarketLevels.h"
#include "charts/ChartOptionOverlays.h"
#include "charts/ChartOptionsChain.h"
#include "charts/ChartOverlayModels.h"
#include "charts/ChartOverlayObjects.h"
#include "charts/ChartOverlaySwitches.h"
#include "charts/ChartOwnerInputs.h"
#include "charts/ChartPaintPass.h"
#include "charts/ChartPerfCounters.h"
#include "charts/ChartPerfReport.h"
#include "charts/ChartPriceLimitWordings.h"
#include "charts/ChartPriceScale.h"
#include "charts/ChartRangeOverlays.h"
#include "charts/ChartRasterSurface.h"
#include "charts/ChartReplayMarks.h"
#include "charts/ChartSessionStatsBox.h"
#include "charts/ChartRoles.h"
#include "charts/ChartSeriesPainter.h"
#include "charts/ChartShelfCache.h"
#include "charts/ChartStatusFlags.h"
#include "charts/ChartStructurePainter.h"
#include "charts/ChartStudyLegend.h"
#include "charts/ChartStudyBuild.h"
#include "charts/ChartStudyLegendRows.h"
#include "charts/ChartStudyPainter.h"
#include "charts/ChartTradingLayer.h"
#include "charts/ChartTrendPanel.h"
#include "charts/ChartTimeBandLayer.h"
#include "charts/ChartTimeScale.h"
#include "charts/ChartViewMotion.h"
#include "charts/ChartViewport.h"
#include "charts/ChartVisibleRange.h"
#include "charts/ChartVolumeProfiles.h"
#include "charts/ChartWorkspaceBuild.h"
#include "charts/ChartWorkspaceFlags.h"
#include "charts/OptionStructure.h"
#include "charts/RestingLevel.h"
#include "charts/VolumeProfileBins.h"
#include "journal/LevelTouchSummary.h"
#include "marketdata/DepthBook.h"
#include "marketdata/TradeTick.h"
#include "studies/StudyListHost.h"
#include "ui/GpuCanvasHooks.h"
#include "ui/GpuCanvasPath.h"
#include "ui/GpuProbe.h"
#include "ui/ChartTheme.h"
#include "ui/GpuRenderPolicy.h"
#include "ui/PaintedPatch.h"
#include "ui/SkiaText.h"
#include "ui/SkiaGlCanvas.h"
#include "voice/AssistantTime.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QPicture>
#include <QPolygonF>
#include <QPoint>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QContextMenuEvent;
class QMenu;
class QMouseEvent;
class QPen;
class QRegion;
class QTimer;

namespace veltrane {

namespace studies {
class SessionLevelsStudy;
class SrZonesStudy;
class Study;
class SwingStructureStudy;
} // namespace studies

class ChartReadoutDialog;
class ChartStudyList;
class ChartV2Workspace;
namespace studies {
class SessionLevelsStudy;
class SrZonesStudy;
class SwingStructureStudy;
class TrendArchitectStudy;
} // namespace studies
struct CompareSeriesData;
class EngineHandle;
class PanelDataFetcher;
class TradeBatchSymbols;
class WorkspaceBuildService;
struct ChartComputedSnapshot;
struct ChartHeatLayer;
class ChartHeatLayerBuilds;
struct ChartHeatSnapshot;
struct SessionTemplate;

inline constexpr auto kRenderGpuModeKey = "render/gpu_mode";
inline constexpr auto kRenderGpuInitCrashedKey = "render/gpu_init_crashed";

// The key under which SnapshotStore keeps a chart's history: "tpo" for "VOL".
QString storeTimeframeKey(const QString& timeframe);


// The prices at which a position reaches two P&L amounts; false when none can be placed.
bool priceAtPnl(double entryPrice, double pnl1, double pnl2, double quantity, double pointValue, int side,
                double& price1, double& price2);

// What the chart asks of the GPU side; tests replace the calls with fakes.
using ChartGpuHooks = GpuCanvasHooks;

class ChartCanvasV3 : public QWidget, public SkiaGlCanvasOwner, public StudyListHost {
    Q_OBJECT
public:
    explicit ChartCanvasV3(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~ChartCanvasV3() override;

    // No external crosshair.
    static constexpr qint64 kNoCrosshair = ChartHoverState::kNoCrosshair;
    static constexpr int64_t kDefaultViewBars = 120;

    // The chart's objects, to be read.
    ChartCanvasParts parts() const;
    // The objects its owner and tests steer directly: the clocks, the live feed, the trading
    // lines' click-trading switch, the drawings' prompts.
    ChartCanvasSteering steer();


    const QString& symbol() const { return identity_.symbol; }

    // Backend and frame pump.
    void chooseRenderBackend();
    void frameTick();
    // What the next frame will do, for the pacer's estimates: whether it records the layers
    // again (new study results or bars), whether there are bars in view or loaded and not
    // laid out yet (the bars in view are counted as a frame is prepared, after the claim
    // for it), and the surface's size as made or as the widget's size would make it.
    ChartFrameOutlook frameOutlook() const;
    void renderScene(QPainter& painter) override;
    void onGpuPathLost() override;
    void markFrameDirty() { pump_.markDirty(); }
    // Shown in the title line instead of the symbol key; `setSymbol` clears it.
    void setDisplaySymbol(const QString& shown)
    {
        identity_.displayLabel = shown;
        markFrameDirty();
    }
    void setReplayMode(bool on)
    {
        flags_.replay = on;
        markFrameDirty();
        update();
    }
    bool replayMode() const { return flags_.replay; }
    void invalidateLayers();
    void invalidateStudies() override;
    void rebuildRasterSurface();

    // Workspace build.
    void rebuildWorkspace(bool force);
    // Null: a result without bars, nothing to install.
    void installWorkspace(ChartComputedSnapshot* snapshot);
    void installParkedWorkspace();
    void refreshLiveState();
    bool isLive() const;
    // The workspace bar as its 13 slots; all zero outside the loaded bars.
    std::array<double, kChartBarSlots> barAt(int64_t index) const { return build_.barAt(index); }

    // View.
    int64_t firstBarTimeMs() const;
    bool zoomToTimeRange(qint64 fromMs, qint64 toMs);
    uint64_t studyLayoutKey() const;
    ChartViewport viewport(const ChartViewState& view, double low, double high) const
    {
        return makeViewport(view, plot_, low, high);
    }


    // 0..3; 0 and 3 draw alike, as do 1 and 2, so only a change across the pairs
    // recomputes the studies.
    void setCandleStyle(int style);

    // Entries of the study list (0 without a list).
    int studyCount() const;
    // Any entry, visible or not, whose study has exactly that type id.
    bool hasStudy(const QString& typeId) const;
    // The new study's id in `studyList`, 0 (and nothing changed) when the registry has no
    // such type.
    quint64 addStudy(const QString& typeId);
    // Null until the first study is added.
    ChartStudyList* studyList() const override { return studyList_.get(); }
    // Recomputes the studies off the GUI thread over the installed workspace.
    void rebuildStudiesAsync() override;
    // The studies as the menus list them: one pair per entry in list order, with the
    // entry's id.
    struct ActiveStudy {
        QString label;
        quint64 id = 0;
    };
    QList<ActiveStudy> activeStudies() const;
    // False for an id no study has.
    bool removeStudy(quint64 id);
    // Removes every study (the list keeps counting ids, so a build still in flight finds
    // no entry for its outputs); no recompute is posted and no studyRemoved is emitted.
    void clearStudies();
    // Adds the type, or replaces every entry of that type by a new one keeping its edited
    // inputs, pane order, visibility and pane weight (a study the editor reloaded). The
    // last new id, 0 when no study of the type could be made.
    quint64 addOrReloadStudy(const QString& typeId);
    void setStudyInput(quint64 id, const std::string& key, const studies::InputValue& value);
    // Moves a pane study up (delta < 0) or down among the pane studies, stepping over
    // hidden ones; only the layer pictures are redrawn.
    void moveStudyPane(quint64 id, int delta);
    // The chart's studies as another window computes them.
    struct StudyContext {
        std::vector<studies::StudySpec> specs;
        QStringList labels;
        QList<QStringList> seriesNames;
        QList<QList<qint64>> levelValues;
        QList<bool> notFaulted;
        QList<bool> onPricePane; // drawn over price rather than in a pane of its own
        double tickSize = 0.25;
        int sessionRollHourUtc = 0;
        bool useSecondaryPrices = true;
    };
    StudyContext studyContext() const;
    // Compact [{"type", "pane", "vis", "pw", "inputs"}, ...] in list order; "[]" without
    // studies.
    QByteArray studiesJson() const;
    // Appends the array's studies to those on the chart; bindings between them are
    // renumbered to their new places. Unreadable bytes change nothing.
    void restoreStudiesJson(const QByteArray& json);

    // The study template file; empty when the chart has no studies.
    QByteArray exportStudyTemplate() const;
    // Replaces the studies with the template's; false with `error` filled (a sentence for
    // the user) and the chart unchanged when the bytes are not a template this build reads.
    bool importStudyTemplate(const QByteArray& bytes, QString& error);

    // The stored levels of the chart's symbol, as the owner hands them over.
    void setLevels(const QList<LevelObject>& levels);
    // The owner could not store the drawing it is being asked for: the tool stays.
    void noteDrawingNotStored() { tool_.noteNotStored(); }
    void setAlertLines(const QList<ChartAlertLine>& lines);


    void setWorkingOrders(const QList<PaperOrder>& orders);
    void setPaperPosition(const PaperPosition& position);

    // -- trade overlay --
    // Every write bumps the revision and marks the frame; the empty record clears the overlay.
    void setTradeOverlay(ChartTradeOverlay overlay);
    // (end of trade overlay)

    // -- time bands of the data panels --
    // A non-empty list replaces the source's bands, an empty one drops them; the drawn
    // list is every source's bands in key order.
    void setSourceTimeBands(const QString& source, const QList<TimeBand>& bands);
    // Spans as short bars with end ticks, single dates as small triangles on a stem.
    void paintTimeBands(QPainter& painter) const;

public slots:
    void setSymbol(const QString& symbol);
    void setCrosshairFraction(double frac);
    void setExternalCrosshairTime(qint64 ms);
    void clearExternalCrosshair() { setExternalCrosshairTime(kNoCrosshair); }
    // Asks for a symbol in the symbol search dialog and shows the chosen one; a film chart
    // keeps the film's symbol and asks nothing.
    void pickSymbol();
    // Renders at twice the ratio, captions and puts the picture on the clipboard.
    void copySnapshotToClipboard();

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
    void undoRequested();
    void redoRequested();
    // A raster frame went on screen; the raster surface's presentedFrame() holds it.
    void framePresented();

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:

    // Backend and frame pump.
    EngineHandle* engine_ = nullptr;
    ChartClocks clocks_;
    GpuCanvasPath gl_;
    ChartHoverState hover_;
    ChartFramePump pump_;

    ChartIdentity identity_;

    // Workspace.
    ChartWorkspaceBuild build_;
    ChartWorkspaceFlags flags_;
    ChartStudyBuild studyBuild_;
    ChartTrendPanel trendPanel_;
    ChartStatusFlags statusFlags_;

    ChartRasterSurface surface_;

    ChartHistoryPaging history_;

    ChartOptionsChain chain_;

    // View.
    ChartTimeScale time_;
    ChartPlotGeometry plot_;
    ChartPriceScale price_;

    ChartOwnerInputs inputs_;
    ChartTimeBandLayer timeBands_;
    // Made by the first study added; the studies that compute and draw.
    std::unique_ptr<ChartStudyList> studyList_;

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
    // x of the visible bar nearest the time (a tie goes to the earlier bar); false
    // outside the visible bars.
    bool timeToX(int64_t ms, const ChartViewport& viewport, float& x) const;


    // (end of timeframe and history)

    // -- live prints and depth heat --
public:
    // One print (no ring entry); another instrument or a price of 0 or less is dropped.
    Q_SLOT void setLastTrade(const QString& symbol, double price, double size, bool isBuy);
    Q_SLOT void setLastTrades(const QList<TradeTick>& batch);
    // The same batch grouped once for every chart it goes to.
    void setGroupedTrades(const TradeBatchSymbols& grouped);
    // {"bids": [{"price", "size"}...], "asks": [...]}
    Q_SLOT void ingestDepthSnapshot(const QString& symbol, const QJsonObject& payload);
    Q_SLOT void ingestDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book);
    // Recorded episodes [{"p", "s", "t0", "t1"}...], shown at once.
    Q_SLOT void seedHeatHistory(const QJsonArray& episodes);
    // The same episodes read on a worker by DepthHeatStore::prepareSeed.
    void seedPreparedHeatHistory(const std::vector<HeatSeedEpisode>& episodes);
    Q_SLOT void setHeatmapEnabled(bool on);
    Q_SLOT void setVolumeProfileEnabled(bool on);
    Q_SLOT void setSessionVolumeProfileEnabled(bool on);
    Q_SLOT void setNakedPocEnabled(bool on);
    Q_SLOT void setDevelopingVaEnabled(bool on);
    Q_SLOT void setClusterBubblesEnabled(bool on);
    Q_SLOT void setSessionStatsEnabled(bool on);
    Q_SLOT void setPriceLimitsEnabled(bool on);
    bool isHeatmapEnabled() const { return switches_.heatmap; }


private:
    ChartLiveFeed live_;
    ChartLayerSwitches switches_;
    // (end of live prints and depth heat)

    // -- market overlays --
    // Gamma levels and ladder, period levels and economic events, pushed by the shell's
    // market context. Lists that come again unchanged on every refresh are compared first,
    // so a periodic push neither drops the layer caches nor repaints.
public:
    Q_SLOT void setGexLevels(const QList<veltrane::DorizarGexLevel>& levels);
    Q_SLOT void setGexEnabled(bool on);
    Q_SLOT void setPeriodLevels(const QList<veltrane::ChartPeriodLevel>& levels);
    Q_SLOT void setEconEvents(const QList<veltrane::ChartEconEvent>& events);
    Q_SLOT void setGexStatus(const QString& status);
    Q_SLOT void setGexStrikes(const QList<veltrane::GexStrike>& strikes);
    Q_SLOT void setGexPriors(const QList<veltrane::GexPriorWindow>& priors);
    Q_SLOT void setGexTopStrikes(const QList<QPointF>& tops);
    Q_SLOT void setGexSummary(const veltrane::GexSummary& summary);
    Q_SLOT void setGammaLadderEnabled(bool on);
    Q_SLOT void setGammaLadderPos(int pos);


private:
    ChartMarketLevels market_;
    // (end of market overlays)

    // -- snapshot and probes --
public:
    // The chart rendered off-screen at scale x the current ratio; null without a size or
    // for a scale that is not positive. The on-screen state is restored either way.
    QImage grabImage(float scale);
    // The next paint renders every layer anew (the export check's control render).
    void resetFrameCaches();
    // A new frame of the GPU canvas, caches untouched.
    void requestFrame();
    // Bars of the installed workspace, 0 without one.
    int64_t barCount() const;
    // The last bar's time in seconds (a stored millisecond time is divided by 1000).
    int64_t lastBarTimeSec() const;
    // The same in milliseconds; 0 without bars.
    int64_t lastBarTimeMs() const { return lastBarTimeSec() * 1000; }
    // (end of snapshot and probes)

    // -- frame layout --
public:
    // Lays out the frame: visible bars, bar width, price range, spread and study panes,
    // older-history paging. True when the plot has room to draw in.
    bool layoutFrame();
    PlotOverlayLayout computeLayout() const;
    // Price under y on the displayed range, rounded to the tick; 0 outside the plot.
    double priceAtY(float y) const;
    // Time (ms) of the bar under x; 0 without visible bars.
    int64_t barTimeAtX(float x) const;
    // x of the time; outside the loaded bars `inside` is false and x is extrapolated along
    // the visible bars.
    float timeToXClamped(int64_t timeMs, const ChartViewport& viewport, bool& inside) const;
    // x of the loaded bar nearest the time, clamped to the plot.
    float heatTimeToX(int64_t timeMs, const ChartViewport& viewport) const;
    // 0 linear, 1 logarithmic, 2 percent, 3 indexed.
    void setScaleMode(int mode);
    void setScaleInverted(bool on);

    int64_t visibleBarCount() const { return frame_.visibleBarCount; }
    // The view as the harness gates read it: the first bar in view, how many are in view,
    // and whether the last bar is among them.
    uint64_t viewFrom() const { return frame_.firstVisibleBar; }
    int64_t visibleBars() const { return frame_.visibleBarCount; }
    bool liveEdgeVisible() const;
    double priceLow() const { return price_.low(); }
    double priceHigh() const { return price_.high(); }
    double priceSpan() const { return price_.span(); }
    // The held price range the wheel, drag and automatic fit leave alone.
    bool priceScaleLocked() const { return price_.isManual(); }
    void setPriceScaleLocked(bool on);

private:
    // The plot's mapping of the price range on screen, which may still ease toward its target.
    ChartViewport displayedViewport() const { return price_.displayedViewport(time_.view(), plot_); }

    ChartVisibleRange visibleRange_;
    ChartFrameLayout frame_;
    // (end of frame layout)

    // -- paint path and layers --
public:
    // The cached pictures: main holds every layer, variant leaves out the translucent
    // fills, lite leaves out the heavy layers shown while the user interacts.
    using LayerRole = ChartLayerRole;
    using LayerPicture = std::shared_ptr<const QPicture>;

    // The live pass on top of the cached layers: the running bar, the marks and the axes.
    void renderFrame(QPainter& painter);
    void recordLayers();
    LayerPicture recordLayerPicture(LayerRole role);
    void recordHeatLayer();
    void rasterizeMainLayer();
    // What the main-layer image depends on besides the picture's content.
    uint64_t layerRasterKey() const;
    void startAsyncLayerRaster();
    void onAsyncLayerRaster(const QImage& image, uint64_t generation, uint64_t key);
    // Before a draw off screen (a hidden chart's picture): records what the draw needs and
    // makes the main layer's image on the pool, which a hidden chart's draw would otherwise
    // rasterise on the GUI thread. `ready` runs once nothing is left to wait for: at once
    // when the image is there or is made synchronously anyway, else when the pool's answer
    // has landed. It never runs once the chart is gone.
    void prepareOffscreenDraw(std::function<void()> ready);
    // The chart drawn into its surface as a paint would draw it, the surface returned
    // shared: a picture without a widget grab, whose image of its own was fresh memory at
    // every draw. Null for a GL chart or one of no size.
    QImage drawnFrame();

private:
    // What the layer pictures, their image and the heat layer are made for, as the frame
    // keys fold it.
    ChartLayerKeyInputs layerKeyInputs() const;

    ChartLayerPictures layers_;
    ChartHeatLayerState heat_;
    ChartPaintPass pass_;
    // Whether a paint gives its turn up and shows the frame it has instead.
    ChartFrameYields yields_;
    // (end of paint path and layers)

    // -- frame preparation --
public:
    static constexpr uint64_t kNoHoverBar = ChartHoverState::kNoBar;

    // The seed of the chart's cache keys, which ChartFrameKeys folds.
    static constexpr uint64_t kKeySeed = ChartFrameKeys::kSeed;

    // Runs once per rendered frame, GUI thread: advances the kinetic scroll, the spacing
    // animation and the price-range easing, lays the frame out, finds the hovered bar and
    // lets the layer cache decide; returns the frame key.
    uint64_t prepareFrame();
    // What every cached layer and the chrome depend on.
    uint64_t contentKey() const;
    // contentKey less what reaches the base only through new layers.
    uint64_t baseContentKey() const;
    // baseContentKey and what else forces a full render.
    uint64_t sceneKey() const;
    // sceneKey and what else needs at least the live pass.
    uint64_t frameKey() const;


private:

    ChartViewMotion motion_;
    // (end of frame preparation)

    // -- theme and price series --
public:
    // A theme that looks the same (equal fingerprint) changes nothing.
    void setTheme(const ChartTheme& theme);
    void setThemeOverrideId(const QString& id) { look_.overrideId = id; }
    // 0 candles, 1 line, 2 area, 3 baseline; other values are ignored.
    void setChartType(int type);
    // The fading close line behind candles.
    Q_SLOT void setAreaFillEnabled(bool on);

    // One candle, OHLC bar or merged group of bars in the chart's theme and candle style.
    void paintCandle(QPainter& canvas, const ChartViewport& viewport, int64_t barIndex, double open, double high,
                     double low, double close, bool up, int climaxTier, float width) const
    {
        series_.paintCandle(canvas, look_.theme, viewport, barIndex, open, high, low, close, up, climaxTier, width);
    }
    void paintLineSeries(QPainter& canvas, const ChartViewport& viewport) const;
    void paintAreaFill(QPainter& canvas, const ChartViewport& viewport) const;

private:
    ChartLook look_;
    ChartSeriesPainter series_;
    // (end of theme and price series)

    // -- grid, axes and price tags --
public:
    using LabelBlob = ChartLabelBlob;
    // Every axis label is drawn through this cache; variant 0 is the 10-point label font,
    // 1 the 9-point font. The reference lives until the next call.
    const LabelBlob& labelBlob(const SkFont& font, int variant, const QString& text);

    // Out-of-session shading, price grid, bar grid and previous-close line.
    void drawGrid(QPainter& painter);
    // Last-price line and tags and the time labels, with the status line, the readouts
    // and the legend in their places; nothing without visible bars or plot width.
    void drawAxesAndCrosshair(QPainter& painter);
    // The header line, the toolbar band, the study overlays and the price labels.
    void drawHeaderBand(QPainter& painter);
    // Last price, change, the loading or stale pill and the bar countdown, right of the
    // header line.
    void drawStatusLine(QPainter& painter);
    void drawCrosshairReadouts(QPainter& painter);
    void drawStudyLegend(QPainter& painter);

    // A second price tag (the visible profile's point of control); 0 for none. Cleared
    // when the layers are recorded, set again by the profile's painter.
    double extraPriceTag = 0;

private:
    ChartAxesPainter axes_;

    ChartFirstCandle firstCandle_;
    // (end of grid, axes and price tags)

    // -- gestures --
public:
    // The drawing gesture the left button drives.
    using GestureMode = ChartDrawingGesture::Mode;

    // Default view: the latest 120 bars, automatic price range, no animation.
    void resetView();


protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    ChartGestureState gesture_;
    ChartDrawingGesture drawingGesture_;
    // (end of gestures)

    // -- compare series --
public:
    // Trimmed and upper-cased; the chart's own symbol counts as none. A new compare symbol
    // asks for its history at the chart's timeframe and builds from what is stored.
    void setCompareSymbol(const QString& symbol);
    void setCompareSpread(bool on);
    // The compare closes rebased onto the chart's price at the first shared bar in view.
    void drawCompareOverlay(QPainter& painter);
    // The chart's price less the compare close, in its pane under the price pane.
    void drawSpreadPane(QPainter& painter);

private:
    void rebuildCompareSeries();

    ChartCompareState compare_;
    // (end of compare series)

    // -- options chain --
public:

    // The greeks study's status line, or its delta and vega profiles with their legend.
    void drawGreeksProfile(QPainter& canvas, const ChartViewport& viewport, bool delta, bool vega) const;
    using GreekColumn = ChartStudyPainter::GreekColumn;
    // |call delta| or |call vega| / maxVega along the price axis, interpolated between strikes.
    void drawGreeksProfileCurve(QPainter& canvas, const ChartViewport& viewport, GreekColumn column, uint32_t argb,
                                double maxVega) const;
    // (end of options chain)

    // -- readouts --
public:
    // Modal; they return when the dialog is closed.
    void openCandleAutopsy(int64_t barIndex);
    void openPriceDossier(double price);
    // (end of readouts)
    // -- crosshair, hover and trading-line drags --
public:
    // The order whose tag is held: armed by a press on the tag, started once the pointer
    // has moved 4 px (x and y distances added).
    // -- trading lines and film marks --
public:
    // What the last frame drew of the trading lines, for the press and move handlers.
    using OrderTagHit = ChartOrderTagHit;
    using AlertButtonHit = ChartAlertButtonHit;
    using AlertLineHit = ChartAlertLineHit;

    // The held order tag and alert line; the painter draws them at the dragged price.
    using OrderDrag = ChartOrderDrag;
    using AlertDrag = ChartAlertDrag;
    using DisplayedBar = ChartDisplayedBar;
    using DataBoxRow = ChartDataBoxRow;
    using DataBoxContent = ChartDataBoxContent;

    // The Qt side of what the trading lines ask after a step of a drag.
    void applyTradingAsk(const ChartTradingAsk& ask);
    // Any drag held: pan, price scale, an order tag or an alert line.
    bool gestureInProgress() const
    {
        return gesture_.panning() || gesture_.priceAxisDragging() || tradingLines_.holdsOrder() || tradingLines_.holdsAlert();
    }
    // Wheel zoom here moves in whole steps: no glide ever runs.
    bool zoomGlideActive() const { return false; }
    // The candle area as the last frame clipped it.
    QRect candleClipRect() const { return pass_.plotAsDrawn.toAlignedRect(); }
    // Hit rectangles of the last frame; an index out of range gives an empty rectangle.
    int alertObjectCount() const { return int(tradingLines_.alertLineHits().size()); }
    // An alert's label button, the part of it a click acts on (it disarms the alert); each
    // drawn alert line has one.
    QRect alertObjectRect(int i) const
    {
        return i >= 0 && i < tradingLines_.alertDisarmHits().size()
                   ? tradingLines_.alertDisarmHits().at(i).rect.toAlignedRect()
                   : QRect();
    }
    int orderObjectCount() const { return int(tradingLines_.orderTagHits().size()); }
    QRect orderObjectRect(int i) const
    {
        return i >= 0 && i < tradingLines_.orderTagHits().size() ? tradingLines_.orderTagHits().at(i).rect.toAlignedRect()
                                                               : QRect();
    }
    // The bar the readouts show at `index`, the forming bar as the prints moved it; zeros
    // outside the loaded bars.
    DisplayedBar readoutValues(int64_t index) const { return displayBar(index); }
    // The y of the alert line labelled `label` (its id) in the last frame, -1 when none.
    int alertLabelY(const QString& label) const
    {
        for (const AlertLineHit& hit : tradingLines_.alertLineHits()) {
            if (hit.alertId == label)
                return int(hit.y);
        }
        return -1;
    }
    // Own-trade marks are on while a journal trade is overlaid.
    bool tradeOverlayEnabled() const { return tradingLines_.tradeOverlay().shown; }
    DisplayedBar displayBar(int64_t index) const;

    // The header's symbol chip as the chrome painter last drew it; empty while none.
    QRectF symbolChipRect;

private:
    ChartCrosshairReadout crosshair_;
    // The widget's side of the hover's steps.
    ChartHoverState::Sink hoverSink_;

    // (end of crosshair, hover and trading-line drags)

public:
    // Working orders, alert lines and the position, rebuilding the hit lists.
    void paintZorevavOverlay(QPainter& painter);

    // The film's fills and moves, hidden after the replay clock.
    void setReplayFillMarks(const QList<FilmFill>& fills);
    void setReplayMoveMarks(const QList<FilmMark>& marks);
    // Repaints only when the number of marks at or before the clock changes.
    void setReplayClock(qint64 ms);
    // The film's ghost track: its fills, and which track is shown (0 none; a new id each
    // time a different track replaces it).
    int ghostFillCount() const { return int(film_.fills().size()); }
    quint64 ghostTrackId() const { return film_.ghostTrackId(); }
    void paintFilmFills(QPainter& painter) const;
    void paintFilmMarks(QPainter& painter) const;
    void paintTradeOverlay(QPainter& painter) const;

private:
    // Its generation moves with every write of orders, position, alerts, film marks, time
    // bands and the trade overlay.
    ChartTradingLayer tradingLines_;
    ChartReplayMarks film_;
    // (end of trading lines and film marks)
    // -- option and range overlays --
public:
    // The at-expiry profit and loss of structure 1..7 in the box at the plot's left; any
    // other value draws nothing.
    void drawOptionPayoff(QPainter& canvas, const ChartViewport& viewport, int structure);
    // The structure's delta or vega now and close to expiry in the same box.
    void drawDeltaCone(QPainter& canvas, const ChartViewport& viewport, int structure);
    void drawVegaCone(QPainter& canvas, const ChartViewport& viewport, int structure);
    // One status line of an option overlay in place of its title block.
    void drawOverlayStatus(QPainter& canvas, const QString& text) const;
    // A cone curve through one x per second pixel row from the plot top.
    void drawConeCurve(QPainter& canvas, const std::vector<float>& xs, uint32_t argb, bool dashed) const;

    using VolConeModel = ChartVolConeModel;
    using ForecastConeModel = ChartForecastConeModel;
    // Over the newest min(loaded, visible) bars, cached until the bars or that count change.
    const VolConeModel& volConeModel();
    // model 1 EWMA, any other GARCH(1,1).
    const ForecastConeModel& forecastConeModel(int model);
    // The 1-sigma fill, recorded into the main layer picture.
    void fillVolCone(QPainter& canvas, const ChartViewport& viewport);
    void fillForecastCone(QPainter& canvas, const ChartViewport& viewport, int model);
    // Edges, anchor line and labels, each frame.
    void drawVolCone(QPainter& canvas, const ChartViewport& viewport);
    void drawForecastCone(QPainter& canvas, const ChartViewport& viewport, int model);

    using CloseStats = ChartCloseStats;
    // Population spread of the visible closes, cached until the bars or the window change.
    CloseStats visibleCloseStats();
    void drawSigmaBands(QPainter& canvas, const ChartViewport& viewport);
    void drawRiskReward(QPainter& canvas, const ChartViewport& viewport, bool longPlan, double ratio);

private:
    ChartOptionOverlays optionOverlays_;
    ChartRangeOverlays rangeOverlays_;
    // (end of option and range overlays)
    // -- drawings --
    // The drawings are the owner's LevelObject list (setLevels); the chart paints them,
    // finds them under the pointer and asks for every change through its level signals.
public:
    // The value 8 has no name: only the self-test sets it, and with it presses on the
    // plot neither select nor create drawings.
    enum DrawTool : int {
        Select = 0,
        Horizontal = 1,
        Zone = 2,
        Trendline = 3,
        Fib = 4,
        Rect = 5,
        Avwap = 6,
        Measure = 7,
        RiskReward = 9,
        Vpvr = 10,
        Gann = 11,
        Channel = 12,
        Fork = 13,
        Text = 14,
        Vertical = 15,
        Arrow = 16,
        PriceLabel = 17,
    };
    Q_ENUM(DrawTool)

    DrawTool drawTool() const { return tool_.current(); }
    // A new tool drops any placement in progress.
    Q_SLOT void setDrawTool(veltrane::ChartCanvasV3::DrawTool tool);
    // The tool no placement can use (8: not a tool of the toolbar).
    static constexpr DrawTool kDisabledTool = DrawTool(8);
    // Off: the tool becomes the disabled one and anchors and the pending point are dropped.
    void setDrawingAuthoring(bool on);
    // Anchors placed by the placement in progress.
    int anchorCount() const { return placement_.anchorCount(); }
    // An anchor, a pending point, a drag or an armed tool is left over.
    bool hasDrawingResidue() const
    {
        return anchorCount() > 0 || placement_.measure().active || gestureInProgress() ||
               tool_.placing();
    }
    // Stored as given, no comparison; the header shows the delay.
    void setDelayedFeed(bool delayed, int minutes);

    // Bumped whenever what the drawings show changes (placement, selection, edits).
    uint64_t drawingGeneration = 0;

    // One click of the current tool at (price, bar time): stores an anchor or creates the
    // drawing. False for tools that are not placed by clicks (Select, Zone, Measure, 8).
    bool placeDrawingClick(double price, int64_t timeMs);

    // Hit-testing against the regions the last painted frame registered.
    DrawingHit hitTestDrawings(const QPointF& point) const;

    // The price and bar time a point stands for: the nearest open, high, low or close of
    // the bar under x or its neighbours within 12 px, else the tick-rounded price under y.
    using DrawingPoint = ChartDrawingMagnet::Point;
    DrawingPoint magnetSnap(float x, float y, Qt::KeyboardModifiers modifiers);
    DrawingPoint magnetSnap(float x, float y);
    // The magnet (setting chart/magnet_ohlc, default on, read on first use).
    Q_SLOT void setMagnetOhlc(bool on);
    // Diagnostic: whether the magnet, 2 px right and 3 px below the bar's high, snaps to
    // exactly that high. False when the bar or its high is not on the plot.
    struct MagnetProbe {
        bool snapped = false;
        double price = 0;
        bool exact = false;
    };
    std::optional<MagnetProbe> magnetProbe(int64_t index);
    void setMagnetEnabled(bool on) { setMagnetOhlc(on); }
    // The pointer resting on the level: its card shows at the level's body, as the
    // pointer would point it.
    void hoverLevel(qint64 id);

    // Every drawing in list order with its handles, tags and hit regions, then the card
    // of the level the pointer rests on; drawn on the frame, never into the layers.
    void drawDrawings(QPainter& painter);
    // The owner's touch statistics per level id.
    void setLevelSummaries(const QHash<int64_t, LevelTouchSummary>& summaries);
    // The shared level-touch layer under the name the harness uses: the summaries above.
    void setLevelTouchLayer(const QHash<int64_t, LevelTouchSummary>& layer) { setLevelSummaries(layer); }

signals:
    void drawToolChanged(veltrane::ChartCanvasV3::DrawTool tool);

private:
    ChartDrawingTool<DrawTool> tool_;
    ChartDrawingPlacement placement_;
    ChartDrawingMagnet magnet_;
    ChartDrawingPainter drawingPainter_;
    // (end of drawings)

    // -- depth heat, bubbles and readouts --
public:
    // The resting depth of the heat memory whose prices lie in [low, high], as bars over
    // the periods each level rested, and reference lines at the three largest levels.
    void paintDepthHeat(QPainter& painter, const ChartViewport& viewport, double low, double high) const;

    // The workspace's trade clusters as bubbles sized by volume among the clusters in view.
    void paintClusterBubbles(QPainter& painter, const ChartViewport& viewport) const;

    // The Session Stats box.
    using SessionBarStats = ChartSessionBarStats;
    void drawSessionStats(QPainter& painter);
    // Where this frame drew the box; null when it drew none. Labels at the plot's top
    // right keep clear of it.
    QRectF sessionStatsRect;

    // The shortest wording that fits, at the plot's bottom left.
    void drawPriceLimitLine(QPainter& painter);
    // Rebuilds the four wordings when the language, the symbol or the minute changed.
    void refreshPriceLimitLines();

    // Markers of the economic events in view, the hovered one's card and the countdown
    // pill of a high-impact release due within 30 minutes.
    void drawEconMarkers(QPainter& painter);

private:
    ChartSessionStatsBox sessionStatsBox_;
    mutable ChartShelfCache shelves_;
    ChartPriceLimitWordings priceLimits_;
    // (end of depth heat, bubbles and readouts)
    // -- volume profiles and gamma --
public:
    // The bars in view spread over the displayed price range (one bin per 3 px of plot
    // height); computed whatever the switches say, for the profile and the gamma levels.
    VolumeProfileBins computeVisibleVolumeProfile() const;
    // Recorded with the main and variant pictures: the side profile (which sets
    // extraPriceTag to its POC), one profile per regular session in view, and the session
    // value areas and naked POCs of all loaded bars.
    void paintVisibleVolumeProfile(QPainter& canvas, const ChartViewport& viewport);
    void paintSessionVolumeProfiles(QPainter& canvas, const ChartViewport& viewport) const;
    void paintSessionValueAreas(QPainter& canvas, const ChartViewport& viewport);

    // Gamma levels as lines with labels (or edge markers beyond the range), or the feed's
    // status pill when there are none; live pass, while the GEX switch is on.
    void paintGexLevels(QPainter& canvas);
    // Book levels resting now (seen within 5 s of nowMs) with a price in [low, high].
    // `freshUntilMs`, when given, gets the first instant one of them is no longer fresh.
    QList<RestingLevel> freshRestingLevels(double low, double high, int64_t nowMs,
                                           int64_t* freshUntilMs = nullptr) const;
    // 1 for a level beyond the walls and the flip or outside the displayed range.
    int gexLevelConfluence(const DorizarGexLevel& level, const VolumeProfileBins& profile,
                           const QList<RestingLevel>& shelves) const;
    // "LABEL price" per level above 0, with "  ·  N agree" where two or more agree;
    // highest price first, for the chart menu's gamma alert entries.
    QStringList gammaAlertMenuItems() const;

    // The ladder shows: switched on, strikes held and some gamma in the displayed range.
    bool gammaLadderVisible() const;
    // The ladder's bars, recorded with the main and variant pictures.
    void paintGammaLadder(QPainter& canvas, const ChartViewport& viewport) const;
    // The nearest strongest-tier strikes above and below the last trade.
    using GammaWalls = ChartGammaLadder::Walls;
    GammaWalls nearestGammaWalls() const;
    void paintTopStrikeMarkers(QPainter& canvas) const;

    using GexLabel = ChartGexLabel;
    // A naked POC line as the last recording drew it.
    using NakedPocLine = ChartNakedPocLine;

private:
    ChartGammaLabels gammaLabels_;
    QList<NakedPocLine> nakedPocLines_;
    // (end of volume profiles and gamma)

    // -- performance counters and scenario --
public:
    static constexpr int kPerfRingFrames = ChartPerfCounters::kRingFrames;
    using PerfCounters = ChartPerfCounters;
    PerfCounters perf;
    // Wall-clock ms of the last perf log line; resetPerfCounters keeps it.
    int64_t lastPerfLogMs = 0;

    void recordFrameTime(double ms);
    void resetPerfCounters();
    // 0 without recorded frames.
    double frameTimePercentile(double p) const;
    bool isReadyForMeasurement() const;
    void drawPerfHud(QPainter& painter);

    // The scripted scenario: once per process, on the first chart that paints data.
    // Scheduled by the constructor and the show event, and run only once the chart is on
    // screen: the shell pumps events while it builds its window, and a chart not yet shown
    // would hold that build up for the whole wait.
    Q_SLOT void runPerfScenario();
    // The chrome painter blits its whole cached image while this is set.
    bool chromeWholeBlit = false;

    // (end of performance counters and scenario)

    // -- chart chrome, status line, study panes and legend --
public:
    using BandRange = ChartBandRange;
    static constexpr int kChartTypeChips = ChartToolbarBand::kChartTypeChips;
    static constexpr int kTimeframeChips = ChartToolbarBand::kTimeframeChips;
    static constexpr int kToolChips = ChartToolbarBand::kToolChips;

    // The chrome of this frame: blitted from its image while contentKey holds, else
    // painted directly (the image is made on the second frame with an unchanged key).
    void drawChromeCached(QPainter& painter);
    void rasterizeChrome();
    void drawChrome(QPainter& painter);
    // The next frame paints the chrome anew, as after a drag that skipped overlays.
    // The chart the replay film window embeds: no timeframe chips, studies button or tools,
    // and no symbol, timeframe, link, compare, drawing, order or replay menu entries.
    void setChromeLocked(bool on);
    // The grid's active cell wears an accent frame.
    void setGridActive(bool active);


    // Price-pane study series, recorded into the layer pictures.
    void drawOverlayStudyLines(QPainter& painter);
    // The study panes, live, through their cached image (raster) or picture (GPU).
    void drawStudyPanes(QPainter& painter);

    // The study legend as the last frame laid it out: its rect on the price pane, and the
    // hovered rows and pane titles whose buttons the press handler reads.
    using LegendRowHit = ChartLegendRowHit;
    using PaneTitleHit = ChartPaneTitleHit;
    bool trendPanelShown();

private:
    ChartChromeState chrome_;
    ChartRoles roles_;
    ChartStudyLegend legend_;
    ChartStudyLegendRows legendRows_;
    // What presses on the legend's buttons ask of the chart.
    ChartStudyLegendRows::Actions legendActions_;
    // What presses on the toolbar band ask of the chart.
    ChartToolbarBand::Actions bandActions_;

    // (end of chart chrome, status line, study panes and legend)
    // -- drawing edits --
    // Selecting drawings with the Select tool and reshaping them by mouse, the style menu
    // and prompts of one drawing, the hover card and the placement preview. Every change
    // leaves as a level signal; the owner's next setLevels brings it back stored.
public:
    void selectDrawing(qint64 id);
    // Adds the drawing to the selection, or takes it out (the primary then passes on).
    void toggleDrawingSelection(qint64 id);
    void clearDrawingSelection();

    // The drawing's menu: mute, prompts, ray, width, style, presets, delete; the style and
    // delete entries act on the whole selection when the drawing is part of one.
    void showDrawingStyleMenu(const LevelObject& drawing, const QPoint& globalPos);
    void editLevelPrice(const LevelObject& drawing);
    void editFibRatios(const LevelObject& drawing);
    void editNoteText(const LevelObject& drawing);


private:
    ChartDrawingSelection drawingSelection_;
    // Its requests leave as the level signals through the outlet the constructor sets.
    ChartDrawingStyleMenu styleMenu_;
    // (end of drawing edits)
    // -- context menu --
    // The right-click menu: a drawing's own menu over a drawing, else the chart menu built
    // afresh for the pointer; entries about other windows leave as the chart's signals.
public:
    // The chart menu for a pointer at pos (widget pixels), top to bottom.
    void buildContextMenu(QMenu& menu, const QPoint& pos);
    // Asks the owner to delete every drawing on the chart (the list changes when the store
    // answers); the number of ids asked for, 0 in film mode, with authoring off or without
    // drawings.
    int clearAllDrawings();
    // The clear-all request under the harness's name.
    int requestDeleteAllLevels() { return clearAllDrawings(); }
    // The entries of the alert menu ("Alert at a Gamma Level"), top to bottom.
    QStringList alertMenuEntries() const { return gammaAlertMenuItems(); }


private:
    // Acts on the entry chosen in the chart menu.
    void applyMenuChoice(const ChartMenuChoice& choice);
    // (end of context menu)
};

} // namespace veltrane
