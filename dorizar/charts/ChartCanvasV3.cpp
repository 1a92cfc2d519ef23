#include "charts/ChartCanvasV3.h"

#include "charts/ChartBarTimes.h"
#include "charts/SessionTemplates.h"
#include "marketdata/InstrumentRecordSignals.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/SettingsBehind.h"
#include "studies/ChartStudyList.h"
#include "ui/GpuProbeNotifier.h"

#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

constexpr int kChainIntervalMs = 30000;
constexpr int kHistoryPollMs = 1000;

} // namespace

QString storeTimeframeKey(const QString& timeframe)
{
    return timeframe == QLatin1String("VOL") ? QStringLiteral("tpo") : timeframe;
}

ChartCanvasV3::ChartCanvasV3(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine)
{
    setWindowTitle(QStringLiteral("Chart"));
    setMinimumSize(260, 200);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    identity_.refreshDerived();
    setAttribute(Qt::WA_OpaquePaintEvent);

    SnapshotStore& store = SnapshotStore::instance();
    connect(&store, &SnapshotStore::historyIngested, this, [this](const QString& symbol, const QString& timeframe) {
        const ChartHistoryPaging::Arrival arrival =
            ChartHistoryPaging::arrival(symbol, timeframe, identity_.symbol, storeTimeframeKey(identity_.timeframe),
                                        compare_.isActive() ? compare_.symbol() : QString());
        if (arrival.compare)
            rebuildCompareSeries();
        if (!arrival.own)
            return;
        build_.stopLoading();
        rebuildWorkspace(false);
        markFrameDirty();
    });
    connect(&WorkspaceBuildService::instance(), &WorkspaceBuildService::built, this,
            &ChartCanvasV3::onWorkspaceBuilt);
    connect(&InstrumentRecordSignals::instance(), &InstrumentRecordSignals::recordSettled, this,
            &ChartCanvasV3::onInstrumentRecordSettled);

    chain_.owner = {this, [this] { return ChartOptionsChain::wantedBy(studyList_.get()); },
                    [this] { markFrameDirty(); }};
    chain_.fetcher = new PanelDataFetcher(this);
    connect(chain_.fetcher, &PanelDataFetcher::fetched, this, [this](const QByteArray& body) { chain_.takeReply(body); });
    connect(chain_.fetcher, &PanelDataFetcher::failed, this,
            [this](const QString& reason) { chain_.fetchFailed(reason); });
    connect(&store, &SnapshotStore::optionsChainIngested, this, [this](const QString& symbol) {
        if (symbol.toUpper() == optionsUnderlyingFor(identity_.symbol).toUpper())
            chain_.reparse(identity_.symbol, ChartOptionOverlays::referencePrice(live_.lastPrice, build_));
    });
    chain_.timer = new QTimer(this);
    chain_.timer->setInterval(kChainIntervalMs);
    connect(chain_.timer, &QTimer::timeout, this, [this] { chain_.fetch(identity_.symbol); });

    rebuildWorkspace(false);

    auto* frameTimer = new QTimer(this);
    connect(frameTimer, &QTimer::timeout, this, &ChartCanvasV3::frameTick);
    pump_.start(frameTimer, ChartFramePacer::intervalForRate(0.0), nowMs());
    pump_.adaptToScreen(screen());
    if (ChartPerfCounters::scenarioRequested())
        QTimer::singleShot(0, this, &ChartCanvasV3::startPerfScenarioWhenShown);

    auto* historyPoll = new QTimer(this);
    historyPoll->setInterval(kHistoryPollMs);
    connect(historyPoll, &QTimer::timeout, this, &ChartCanvasV3::historyPollTick);
    historyPoll->start();

    chooseRenderBackend();
    connect(GpuProbeNotifier::instance(), &GpuProbeNotifier::verdictReady, this, [this](bool safe) {
        if (safe)
            chooseRenderBackend();
    });
}

ChartCanvasV3::~ChartCanvasV3()
{
    // A GL chart that closes normally did not crash in GL start.
    if (gl_.active())
        writeSettingBehind(QLatin1String(kRenderGpuInitCrashedKey), false);
}

void ChartCanvasV3::setClockForTest(std::function<qint64()> clock)
{
    clocks_.setWall(std::move(clock));
}

void ChartCanvasV3::setPaintCostForTest(std::function<double()> cost)
{
    clocks_.setPaintCost(std::move(cost));
}

void ChartCanvasV3::stopFrameTimerForTest()
{
    pump_.stopForGood();
}

void ChartCanvasV3::setGpuHooksForTest(ChartGpuHooks hooks)
{
    gl_.hooks = std::move(hooks);
}

qint64 ChartCanvasV3::nowMs() const
{
    return clocks_.wallMs();
}

void ChartCanvasV3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!identity_.symbol.isEmpty())
        emit historyRequested(identity_.symbol, identity_.timeframe);
    chooseRenderBackend();
    pump_.adaptToScreen(screen());
    if (ChartPerfCounters::scenarioRequested())
        QTimer::singleShot(0, this, &ChartCanvasV3::startPerfScenarioWhenShown);
    if (window()->windowHandle() != nullptr && pump_.hookScreen()) {
        connect(window()->windowHandle(), &QWindow::screenChanged, this, [this] { pump_.adaptToScreen(screen()); });
    }
}

void ChartCanvasV3::historyPollTick()
{
    if (identity_.symbol.isEmpty() || !isVisible())
        return;
    const int64_t now = nowMs();
    if (!history_.takePoll(now, identity_.timeframeMs, live_.printsSincePoll()))
        return;
    live_.resetPoll();
    emit historyRequested(identity_.symbol, identity_.timeframe);
    if (compare_.isActive())
        emit historyRequested(compare_.symbol(), identity_.timeframe);
}

void ChartCanvasV3::setSymbol(const QString& symbol)
{
    if (symbol.isEmpty() || symbol == identity_.symbol)
        return;
    resetInteraction();
    identity_.symbol = symbol;
    live_.forgetSymbols();
    setTradeOverlay(ChartTradeOverlay{});
    identity_.refreshDerived();
    identity_.displayLabel.clear();
    resetViewState();
    history_.resetPaging();
    resetLiveState();
    build_.startLoading(nowMs());
    chain_.dropPoints();
    if (compare_.isActive() && compare_.symbol() == symbol.toUpper())
        setCompareSymbol(QString());
    rebuildWorkspace(true);
    invalidateStudies();
    emit symbolChanged(identity_.symbol);
    emit historyRequested(identity_.symbol, identity_.timeframe);
    chain_.fetch(identity_.symbol);
}

void ChartCanvasV3::invalidateLayers()
{
    layers_.image = QImage();
    layers_.baseFrame.clear();
    invalidateLayerPictures();
}

void ChartCanvasV3::invalidateLayerPictures()
{
    layers_.dropPictures();
    ++layers_.invalidations;
    markFrameDirty();
}

void ChartCanvasV3::invalidateStudies()
{
    studyBuild_.invalidate();
    invalidateLayers();
}

void ChartCanvasV3::onDisplayClockChanged()
{
    markFrameDirty();
    update();
}

void ChartCanvasV3::setCandleStyle(int style)
{
    const bool plainBefore = series_.usesPlainPrices();
    if (!series_.setCandleStyle(style))
        return;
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
    applyTradingAsk(tradingLines_.setTradeOverlay(std::move(overlay)));
}

void ChartCanvasV3::setSourceTimeBands(const QString& source, const QList<TimeBand>& bands)
{
    if (timeBands_.setSource(source, bands))
        applyTradingAsk(tradingLines_.noteChanged());
}

void ChartCanvasV3::paintTimeBands(QPainter& painter) const
{
    const ChartV2Result* bars = chartBarsOf(build_.workspace().get());
    const ChartViewport viewport = displayedViewport();
    timeBands_.paint(painter, {bars ? bars->bars : nullptr, bars ? int64_t(bars->bar_count) : 0, frame_.firstVisibleBar,
                               frame_.visibleBarCount,
                               ChartBarTimes(bars).xInBarOver(viewport, frame_.firstVisibleBar, frame_.visibleBarCount),
                               viewport, plot_, look_.theme});
}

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
