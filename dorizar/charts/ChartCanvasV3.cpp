/*
 * Wires the chart widget to the objects that hold its state and routes events between them. The
 * constructor gives the style menu, hover, legend and band their callbacks, then connects the
 * stores, timers and builder. Stored history leads to a workspace rebuild, whose result comes back
 * later under a token and is installed, parked or dropped. Changing the symbol clears the state
 * tied to the old one before it asks for new bars. Setters mark the frame dirty or invalidate the
 * recorded layers, and the frame timer started here drives frameTick.
 */
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBarTimes.h"
#include "charts/ChartBuildJob.h"
#include "charts/ChartNavigationDrags.h"
#include "charts/ChartShotStaging.h"
#include "charts/CompareSeriesData.h"
#include "charts/SessionTemplates.h"
#include "marketdata/InstrumentRecordSignals.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "studies/ChartStudyList.h"
#include "ui/GpuProbeNotifier.h"

#include <QMetaMethod>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

constexpr int kChainIntervalMs = 30000;
// How often the poll timer asks, not how often history is requested: ChartHistoryPaging::takePoll
// can refuse a tick.
constexpr int kHistoryPollMs = 1000;

} // namespace

// Maps the chart's timeframe to the key its history is matched under. "VOL" becomes "tpo", so an
// arrival of "tpo" history rebuilds a VOL chart; every other timeframe is returned unchanged.
QString storeTimeframeKey(const QString& timeframe)
{
    return timeframe == QLatin1String("VOL") ? QStringLiteral("tpo") : timeframe;
}

// The callbacks are set before the first rebuildWorkspace, and the frame timer starts after it.
// The lambdas capture this, and the connections name this as context, so Qt drops them when the
// widget is destroyed.
ChartCanvasV3::ChartCanvasV3(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine)
{
    setWindowTitle(QStringLiteral("Chart"));
    setMinimumSize(260, 200);
    // Without tracking, Qt sends move events only while a button is held, and the hover would not
    // follow a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    identity_.refreshDerived();
    // Qt no longer erases the background before a paint, so painting must cover the whole widget
    // or old pixels stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    layers_.setRecorder([this](LayerRole role) { return recordLayerPicture(role); });
    styleMenu_.setOutlet({
        .clearSelection = [this] { clearDrawingSelection(); },
        .repaint =
            [this] {
                ++drawingGeneration;
                markFrameDirty();
                update();
            },
        .edit = [this](const LevelObject& edited) { emit levelEditRequested(edited); },
        .editBatch = [this](const QList<LevelObject>& before,
                            const QList<LevelObject>& after) { emit levelEditBatchRequested(before, after); },
        .mute = [this](qint64 id, bool muted) { emit levelMuteToggleRequested(id, muted); },
        .deleteOne = [this](qint64 id) { emit levelDeleteRequested(id); },
        .deleteBatch = [this](const QList<qint64>& ids) { emit levelDeleteBatchRequested(ids); },
        .dialogs = [this] { return ChartDrawingStyleMenu::dialogs(this, symbol()); },
    });
    // The tool can ask whether anyone listens for new levels before it emits one.
    // isSignalConnected is a protected QObject member, so the question has to go through a lambda
    // made here.
    tool_.setStore([this] { return isSignalConnected(QMetaMethod::fromSignal(&ChartCanvasV3::levelCreateRequested)); },
                   [this](const LevelObject& made) { emit levelCreateRequested(made); });

    // The widget's side of the hover's steps and of the legend's and band's presses.
    hoverSink_ = {
        [this](Qt::CursorShape shape) { setCursor(shape); },
        [this] { unsetCursor(); },
        [this](qint64 id, QPointF at) { drawingPainter_.pointCardAt(id, at); },
        [this] { drawingPainter_.hideCard(); },
        [this] { markFrameDirty(); },
        [this](double fraction) { emit crosshairFractionChanged(fraction); },
        [this](qint64 ms) { emit crosshairTimeChanged(ms); }};
    legendActions_ = {
        [this](quint64 id, QPoint global) { emit studyConfigRequested(id, global); },
        [this] {
            invalidateLayers();
            update();
        },
        [this](quint64 id) {
            removeStudy(id);
            update();
        },
        [this](quint64 id, int step) { moveStudyPane(id, step); }};
    bandActions_ = {
        [this](int chip) {
            // A move between the Heikin-Ashi and the plain candle family recomputes the studies.
            const ChartSeriesPainter::ChipChoice choice = series_.chipChoice(chip);
            if (choice.candleStyle >= 0) {
                setCandleStyle(choice.candleStyle);
                markFrameDirty();
            } else if (choice.chartType >= 0) {
                setChartType(choice.chartType);
            } else {
                invalidateLayers();
            }
            update();
        },
        [this](const QString& timeframe) {
            setTimeframe(timeframe);
            update();
        },
        [this](QPoint under) { emit studiesMenuRequested(mapToGlobal(under)); },
        [this](int tool) {
            setDrawTool(DrawTool(tool));
            update();
        },
        [this](QPoint under) {
            // The menu gets the band's own tool callback, so a tool picked there takes the same
            // path as one picked on the band. bandActions_ is read when the menu opens, by which
            // time the assignment has finished.
            chrome_.band.openOverflowMenu(
                this, mapToGlobal(under), studyCount(), int(tool_.current()),
                [this](QPoint at) { emit studiesMenuRequested(at); }, bandActions_.tool);
        }};

    SnapshotStore& store = SnapshotStore::instance();
    connect(&store, &SnapshotStore::historyIngested, this, [this](const QString& symbol, const QString& timeframe) {
        // One arrival is tested against both the chart's symbol and the compare symbol, with an
        // empty string standing for no compare. The timeframe is matched by its store key, not by
        // the chart's own name for it.
        const ChartHistoryPaging::Arrival arrival =
            ChartHistoryPaging::arrival(symbol, timeframe, identity_.symbol, storeTimeframeKey(identity_.timeframe),
                                        compare_.isActive() ? compare_.symbol() : QString());
        // The compare series is handled first because the next check returns for history that is
        // not the chart's own.
        if (arrival.compare)
            rebuildCompareSeries();
        if (!arrival.own)
            return;
        build_.stopLoading();
        rebuildWorkspace(false);
        markFrameDirty();
    });
    // Results of every background job land here and are told apart by token. A result whose token
    // matches no current holder is dropped, which is how work overtaken by a newer job is ignored.
    // Zero is turned away first, so it can't match a holder whose token happens to be zero.
    build_.deliverTo(this, [this](qulonglong token, std::shared_ptr<void> result) {
        if (token == 0)
            return;
        if (token == studyBuild_.token()) {
            // The study result is weighed against the present study list, build generation and
            // layout key, since these may have moved on while the job ran. Resubmit starts a new
            // job.
            if (studyBuild_.take(token, result, studyList_.get(), build_.generation(), studyLayoutKey())
                == ChartStudyBuild::Taken::Resubmit)
                rebuildStudiesAsync();
            markFrameDirty();
            return;
        }
        if (token == compare_.token()) {
            // A job that threw arrives as null and counts as an empty table.
            if (compare_.install(std::static_pointer_cast<const CompareSeriesData>(result))) {
                markFrameDirty();
                update();
            }
            return;
        }
        if (token != build_.token())
            return;
        std::shared_ptr<ChartComputedSnapshot> snapshot = build_.takeResult(token, result);
        // A finished workspace is held back while the user pans or drags the price axis, so the
        // bars and scales don't change under the pointer. Only a real result is parked; a null one
        // goes on to the log line and the install even during a drag.
        if (snapshot && (gesture_.panning() || gesture_.priceAxisDragging())) {
            build_.park(std::move(snapshot));
            return;
        }
        if (!snapshot)
            logFormat(LogLevel::Info, "ChartCanvasV3 off-thread build produced no workspace for {}",
                      identity_.symbol.toStdString());
        // installWorkspace must accept null, which is what a failed build passes. The pointer is
        // borrowed: the local snapshot keeps the object alive only until this lambda returns,
        // unless another owner holds it.
        installWorkspace(snapshot.get());
    });
    connect(&InstrumentRecordSignals::instance(), &InstrumentRecordSignals::recordSettled, this,
            [this](const QString& symbol) {
                if (!identity_.takeSettledRecord(symbol))
                    return;
                // Everything built on the old tick (readouts in ticks, footprint and TPO rows,
                // studies, drags) is built again on the new one.
                rebuildWorkspace(true);
                invalidateStudies();
                update();
            });

    chain_.owner = {this, [this] { return ChartOptionsChain::wantedBy(studyList_.get()); },
                    [this] { markFrameDirty(); }};
    chain_.fetcher = new PanelDataFetcher(this);
    connect(chain_.fetcher, &PanelDataFetcher::fetched, this, [this](const QByteArray& body) { chain_.takeReply(body); });
    connect(chain_.fetcher, &PanelDataFetcher::failed, this,
            [this](const QString& reason) { chain_.fetchFailed(reason); });
    // The chain arrives under the underlying's symbol, not the chart's, so the chart's symbol is
    // mapped first. Both sides are upper-cased to make the match ignore case.
    connect(&store, &SnapshotStore::optionsChainIngested, this, [this](const QString& symbol) {
        if (symbol.toUpper() == optionsUnderlyingFor(identity_.symbol).toUpper())
            chain_.reparse(identity_.symbol, ChartOptionOverlays::referencePrice(live_.lastPrice, build_));
    });
    chain_.timer = new QTimer(this);
    chain_.timer->setInterval(kChainIntervalMs);
    connect(chain_.timer, &QTimer::timeout, this, [this] { chain_.fetch(identity_.symbol); });

    // The panel-shot harness finds it among the children.
    new ChartShotStaging(
        this, {[this] { return build_.loadedBars(); },
               [this] { return std::pair<int64_t, int64_t>(int64_t(time_.view().firstBar), time_.view().barCount); },
               [this](int64_t bar) { return barTimeMs(barAt(bar)[0]); }, [this] { return identity_.symbol; },
               [this](int64_t bars, int64_t loaded) {
                   // Before the first layout the plot has no width, so one is estimated from the
                   // widget: 800 pixels wide gives 710, while 260 gives 170 and is raised to 200.
                   time_.showNewestBars(bars, loaded, plot_.width > 0 ? plot_.width : float(std::max(width() - 90, 200)));
                   markFrameDirty();
               },
               [this](const QDate& date) { jumpToDate(date); },
               [this](int64_t fromMs, int64_t toMs, int olderPages) {
                   if (history_.startJump(fromMs, toMs, olderPages))
                       jumpToTime();
               },
               [this] { return hover_.externalTime(); }, [this](qint64 ms) { setExternalCrosshairTime(ms); },
               [this](const QList<LevelObject>& levels) { setLevels(levels); }});

    rebuildWorkspace(false);

    auto* frameTimer = new QTimer(this);
    connect(frameTimer, &QTimer::timeout, this, &ChartCanvasV3::frameTick);
    pump_.start(frameTimer, ChartFramePacer::intervalForRate(0.0), clocks_.wallMs());
    pump_.adaptToScreen(screen());
    if (ChartPerfCounters::scenarioRequested())
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                runPerfScenario();
        });

    auto* historyPoll = new QTimer(this);
    historyPoll->setObjectName(QStringLiteral("historyPoll"));
    historyPoll->setInterval(kHistoryPollMs);
    connect(historyPoll, &QTimer::timeout, this, [this] {
        // This returns before takePoll, so a hidden chart or one without a symbol does not use up
        // a poll.
        if (identity_.symbol.isEmpty() || !isVisible())
            return;
        if (!history_.takePoll(clocks_.wallMs(), identity_.timeframeMs, live_.printsSincePoll()))
            return;
        // The print count is reset only when a poll is accepted. After a refused tick it keeps
        // growing, so the next takePoll sees all prints since the last request.
        live_.resetPoll();
        emit historyRequested(identity_.symbol, identity_.timeframe);
        if (compare_.isActive())
            emit historyRequested(compare_.symbol(), identity_.timeframe);
    });
    historyPoll->start();

    // The backend is chosen here, on each show and again when the GPU probe gives a favourable
    // verdict. An unfavourable verdict triggers nothing in this class.
    chooseRenderBackend();
    connect(GpuProbeNotifier::instance(), &GpuProbeNotifier::verdictReady, this, [this](bool safe) {
        if (safe)
            chooseRenderBackend();
    });
}

// Builds a fresh bundle of references on each call and copies none of the chart's objects into its
// reference members, so it must not outlive the chart. Designated initialisers have to follow the
// declaration order in ChartCanvasParts.
ChartCanvasParts ChartCanvasV3::parts() const
{
    return {
        .identity = identity_,
        .roles = roles_,
        .flags = flags_,
        .ownerInputs = inputs_,
        .workspaceBuild = build_,
        .history = history_,
        .liveFeed = live_,
        .compare = compare_,
        .optionsChain = chain_,
        .studyBuild = studyBuild_,
        .trendPanel = trendPanel_,
        .priceScale = price_,
        .timeScale = time_,
        .plotGeometry = plot_,
        .frameLayout = frame_,
        .motion = motion_,
        .look = look_,
        .framePump = pump_,
        .gpu = gl_,
        .axes = axes_,
        .chrome = chrome_,
        .layerPictures = layers_,
        .rasterSurface = surface_,
        .paintPass = pass_,
        .firstCandle = firstCandle_,
        .seriesPainter = series_,
        .heatLayer = heat_,
        .timeBandLayer = timeBands_,
        .studyLegend = legendRows_,
        .overlays = {market_, tradingLines_, film_, sessionStatsBox_, priceLimits_, shelves_, gammaLabels_,
                     nakedPocLines_},
        .overlaySwitches = {switches_, market_},
        .gestures = gesture_,
        .hover = hover_,
        .drawingGesture = drawingGesture_,
        .drawingPlacement = placement_,
        .drawingSelection = drawingSelection_,
        .drawingPainter = drawingPainter_,
        .magnet = magnet_,
        .clocks = clocks_,
    };
}

// Writes made through these references go straight to the objects and skip the chart's setters,
// along with the invalidation and signals those setters add.
ChartCanvasSteering ChartCanvasV3::steer()
{
    return {
        .clocks = clocks_,
        .flags = flags_,
        .liveFeed = live_,
        .heatLayer = heat_,
        .timeScale = time_,
        .tradingLines = tradingLines_,
        .crosshairReadout = crosshair_,
        .firstCandle = firstCandle_,
        .gestures = gesture_,
        .drawingGesture = drawingGesture_,
        .drawingPlacement = placement_,
        .drawingSelection = drawingSelection_,
        .drawingStyleMenu = styleMenu_,
        .workspaceBuild = build_,
        .history = history_,
        .gpu = gl_,
        .framePump = pump_,
    };
}

// The setting is touched only when the GL path is active, so closing a raster chart leaves a
// recorded crash mark as it was.
ChartCanvasV3::~ChartCanvasV3()
{
    // A GL chart that closes normally did not crash in GL start.
    if (gl_.active())
        writeSettingBehind(QLatin1String(kRenderGpuInitCrashedKey), false);
}

// History is requested on every show because the poll skips hidden charts and the bars may have
// fallen behind meanwhile.
void ChartCanvasV3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!identity_.symbol.isEmpty())
        emit historyRequested(identity_.symbol, identity_.timeframe);
    chooseRenderBackend();
    pump_.adaptToScreen(screen());
    if (ChartPerfCounters::scenarioRequested())
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                runPerfScenario();
        });
    // The native window may not exist yet, and then hookScreen is not even asked, which leaves the
    // hook for a later show.
    if (window()->windowHandle() != nullptr && pump_.hookScreen()) {
        connect(window()->windowHandle(), &QWindow::screenChanged, this, [this] { pump_.adaptToScreen(screen()); });
    }
}

// An empty or unchanged symbol is ignored. Otherwise the order matters: drags and pending builds
// end while the old symbol still stands, the identity changes next, then the view, paging, feed
// and heat data are cleared, and only then is the workspace rebuilt.
void ChartCanvasV3::setSymbol(const QString& symbol)
{
    if (symbol.isEmpty() || symbol == identity_.symbol)
        return;
    ChartNavigationDrags(gesture_, time_, price_).abandon(drawingGesture_);
    tradingLines_.dropLostDrags();
    unsetCursor();
    // A result parked during a drag belongs to the old symbol or timeframe.
    build_.forgetPendingWork();
    identity_.symbol = symbol;
    live_.forgetSymbols();
    // The old symbol's trades are replaced with an empty overlay, so they are not drawn over the
    // new bars.
    setTradeOverlay(ChartTradeOverlay{});
    identity_.refreshDerived();
    identity_.displayLabel.clear();
    frame_.resetView(time_, price_);
    history_.resetPaging();
    live_.clear();
    heat_.clear();
    build_.startLoading(clocks_.wallMs());
    chain_.dropPoints();
    // A chart is not compared with itself. With "ABC" as the compare symbol, switching the chart
    // to "abc" upper-cases to the same name and ends the comparison.
    if (compare_.isActive() && compare_.symbol() == symbol.toUpper())
        setCompareSymbol(QString());
    rebuildWorkspace(true);
    invalidateStudies();
    // Emitted after the state has been switched, so a listener that reads the chart back finds the
    // new symbol.
    emit symbolChanged(identity_.symbol);
    emit historyRequested(identity_.symbol, identity_.timeframe);
    chain_.fetch(identity_.symbol);
}

// Marks the frame dirty but does not call update(); callers that want a Qt repaint at once, such
// as the legend callbacks, call it themselves.
void ChartCanvasV3::invalidateLayers()
{
    layers_.invalidateAll();
    markFrameDirty();
}

// The layers go too, because their recorded pictures may show the old study values.
void ChartCanvasV3::invalidateStudies()
{
    studyBuild_.invalidate();
    invalidateLayers();
}

void ChartCanvasV3::setCandleStyle(int style)
{
    // Must be read before the setter below changes the series; read afterwards, the comparison
    // would never see a change.
    const bool plainBefore = series_.usesPlainPrices();
    if (!series_.setCandleStyle(style))
        return;
    // Only a move between the two price families costs a study rebuild. A switch between two
    // styles that both use plain prices just redraws the layers.
    const bool classChanged = series_.usesPlainPrices() != plainBefore;
    if (classChanged) {
        // The studies read the other price set now.
        invalidateStudies();
        rebuildStudiesAsync();
    } else {
        invalidateLayers();
    }
}

void ChartCanvasV3::setAlertLines(const QList<ChartAlertLine>& lines)
{
    tradingLines_.setAlertLines(lines);
    markFrameDirty();
}

void ChartCanvasV3::setTradeOverlay(ChartTradeOverlay overlay)
{
    // The overlay is moved into the trading layer, which answers with what it needs from the
    // chart, and applyTradingAsk carries that out.
    applyTradingAsk(tradingLines_.setTradeOverlay(std::move(overlay)));
}

void ChartCanvasV3::setSourceTimeBands(const QString& source, const QList<TimeBand>& bands)
{
    if (timeBands_.setSource(source, bands))
        applyTradingAsk(tradingLines_.noteChanged());
}

void ChartCanvasV3::paintTimeBands(QPainter& painter) const
{
    // There may be no workspace yet; the painter then gets a null bar pointer with a count of
    // zero.
    const ChartV2Result* bars = chartBarsOf(build_.workspace().get());
    const ChartViewport viewport = displayedViewport();
    timeBands_.paint(painter, {bars ? bars->bars : nullptr, bars ? int64_t(bars->bar_count) : 0, frame_.firstVisibleBar,
                               frame_.visibleBarCount,
                               ChartBarTimes(bars).xInBarOver(viewport, frame_.firstVisibleBar, frame_.visibleBarCount),
                               viewport, plot_, look_.theme});
}

// Takes a crosshair position from outside. It emits no crosshairFractionChanged, so charts linked
// to each other don't echo the value back and forth, and an unchanged value costs no frame.
void ChartCanvasV3::setCrosshairFraction(double frac)
{
    if (hover_.setExternalFraction(frac))
        markFrameDirty();
}

void ChartCanvasV3::setExternalCrosshairTime(qint64 ms)
{
    if (hover_.setExternalTime(ms))
        markFrameDirty();
}

} // namespace veltrane
