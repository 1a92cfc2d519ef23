#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/SessionTemplates.h"
#include "engine/EngineError.h"
#include "engine/OptionsChainV2Workspace.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/Symbols.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"
#include "ui/GpuCrashFlag.h"
#include "ui/GpuProbeNotifier.h"
#include "ui/PaintPacer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace veltrane {

namespace {

constexpr int kMinFrameMs = 6;
constexpr int kMaxFrameMs = 32;
constexpr int kDefaultFrameMs = 16;
constexpr int64_t kLiveCheckMs = 1000;
constexpr int64_t kAnimationFrameMs = 16;
// What a chart that never recorded its layers claims for its first recording: claiming
// nothing, a desk's charts all painted their first bars in one pass, 10-20 ms at start-up.
constexpr double kFirstRecordingFrameMs = 2.0;
constexpr int64_t kPerfLogMs = 2000;
constexpr int64_t kLastIntradayBarMs = 86'399'999;
constexpr int kChainIntervalMs = 30000;
constexpr char kChainPath[] = "/api/panels/options-chain?symbol=";
constexpr int kChainFetchTimeoutMs = 25000;
constexpr qsizetype kChainReasonChars = 40;
// A chain's expiry date is midnight UTC; its options stop trading 20 hours later.
constexpr int64_t kChainExpiryCloseSec = 72'000;
constexpr int kHistoryPollMs = 1000;

// Environment switches read once per process.
bool envIsOne(const char* name)
{
    return qEnvironmentVariable(name) == QLatin1String("1");
}
bool fullPresentForced()
{
    static const bool on = qEnvironmentVariableIsSet("VELTRANE_FULL_PRESENT");
    return on;
}

int64_t wallClockMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

constexpr char kChartStudyTypeField[] = "type";
constexpr char kChartStudyPaneField[] = "pane";
constexpr char kChartStudyInputsField[] = "inputs";
constexpr char kChartStudyVisibleField[] = "vis";
constexpr char kChartStudyWeightField[] = "pw";
constexpr double kChartStudyMinWeight = 0.35;
constexpr double kChartStudyMaxWeight = 5.0;

constexpr char kStudyTemplateFormatField[] = "format";
constexpr char kStudyTemplateVersionField[] = "version";
constexpr char kStudyTemplateSymbolField[] = "symbol";
constexpr char kStudyTemplateTimeframeField[] = "timeframe";
constexpr char kStudyTemplateStudiesField[] = "studies";
constexpr char kStudyTemplateFormat[] = "veltrane.studies";
constexpr int kStudyTemplateVersion = 1;
constexpr char kStudyTemplateUnparsedText[] = "That file isn't a study template (%1).";
constexpr char kStudyTemplateForeignText[] = "That JSON file isn't a Veltrane study template.";
constexpr char kStudyTemplateNewerText[] =
    "This template was written by a newer build (format v%1; this build reads v%2). Update and try again.";
constexpr char kStudyTemplateEmptyText[] = "That template has no studies in it.";

QJsonValue chartStudyInputJson(const studies::InputValue& value)
{
    switch (value.kind) {
    case studies::InputKind::Real:
        return std::isfinite(value.d) ? QJsonValue(value.d) : QJsonValue();
    case studies::InputKind::Bool:
        return value.b;
    case studies::InputKind::Color:
        return qint64(value.color);
    case studies::InputKind::Source:
        return int(value.source);
    case studies::InputKind::Int:
    case studies::InputKind::Choice:
        break;
    }
    return qint64(value.i);
}

// Read by the kind the study declares; a value of another JSON type, or a non-finite
// number, leaves the input at its default.
std::optional<studies::InputValue> chartStudyInputFromJson(const studies::InputSpec& spec, const QJsonValue& json)
{
    studies::InputValue value;
    value.kind = spec.defaultValue.kind;
    if (value.kind == studies::InputKind::Bool) {
        if (!json.isBool())
            return std::nullopt;
        value.b = json.toBool();
        return value;
    }
    if (!json.isDouble() || !std::isfinite(json.toDouble()))
        return std::nullopt;
    const double number = json.toDouble();
    const auto saturated = [](double v, double low, double high) { return std::clamp(v, low, high); };
    switch (value.kind) {
    case studies::InputKind::Real:
        value.d = number;
        break;
    case studies::InputKind::Color:
        value.color = uint32_t(saturated(std::round(number), 0.0, 4294967295.0));
        break;
    case studies::InputKind::Source:
        value.source = studies::PriceSource(int(saturated(std::round(number), 0.0, 10.0)));
        break;
    default:
        value.i = int64_t(saturated(std::round(number), -9.0e18, 9.0e18));
        break;
    }
    return value;
}

QJsonObject chartStudyEntryJson(const ChartStudyList::Entry& entry)
{
    QJsonObject inputs;
    if (entry.study) {
        for (const studies::InputSpec& spec : entry.study->inputs())
            inputs.insert(QString::fromStdString(spec.key), chartStudyInputJson(entry.study->inputValue(spec.key)));
    }
    QJsonObject study{{QLatin1String(kChartStudyTypeField), entry.typeId},
                      {QLatin1String(kChartStudyPaneField), entry.paneOrder},
                      {QLatin1String(kChartStudyVisibleField), entry.visible},
                      {QLatin1String(kChartStudyInputsField), inputs}};
    if (entry.paneWeight != 1.0)
        study.insert(QLatin1String(kChartStudyWeightField), entry.paneWeight);
    return study;
}

// Inputs, pane, visibility and weight of one saved element onto the entry just added.
void applyChartStudyJson(ChartStudyList& list, quint64 id, const QJsonObject& saved)
{
    ChartStudyList::Entry* entry = list.entry(id);
    if (entry == nullptr || !entry->study)
        return;
    const QJsonObject inputs = saved.value(QLatin1String(kChartStudyInputsField)).toObject();
    for (const studies::InputSpec& spec : entry->study->inputs()) {
        const QJsonValue json = inputs.value(QString::fromStdString(spec.key));
        if (const auto value = chartStudyInputFromJson(spec, json))
            list.setInput(id, spec.key, *value);
    }
    const QJsonValue pane = saved.value(QLatin1String(kChartStudyPaneField));
    if (pane.isDouble() && std::isfinite(pane.toDouble()))
        entry->paneOrder = int(std::clamp(pane.toDouble(), -1.0e6, 1.0e6));
    entry->visible = saved.value(QLatin1String(kChartStudyVisibleField)).toBool(true);
    const double weight = saved.value(QLatin1String(kChartStudyWeightField)).toDouble(1.0);
    entry->paneWeight = std::isfinite(weight) ? std::clamp(weight, kChartStudyMinWeight, kChartStudyMaxWeight) : 1.0;
}

// The chain's prices in the chart's: chart reference price over the chain's spot.
double chainPriceScale(double reference, double spot)
{
    return reference > 0 && spot > 0 ? reference / spot : 1.0;
}

// The bid and ask average when either is quoted, else the last price.
double chainSideMid(double bid, double ask, double last)
{
    return bid > 0 || ask > 0 ? (bid + ask) / 2 : last;
}

// A value that does not survive scaling reads as not quoted.
double chainFinite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

ChainPoint chainPointOf(const OptionsChainV2Row& row, double scale)
{
    return ChainPoint{
        .strike = row.strike * scale,
        .callDelta = chainFinite(row.call_delta),
        .callVega = chainFinite(row.call_vega),
        .callMid = chainFinite(chainSideMid(row.call_bid, row.call_ask, row.call_last) * scale),
        .putMid = chainFinite(chainSideMid(row.put_bid, row.put_ask, row.put_last) * scale),
        .callIv = chainFinite(row.call_iv),
        .putIv = chainFinite(row.put_iv),
    };
}

// A saved binding names the 1-based place of its source in the saved array; `placeOf`
// gives each saved element's place in the chart's list (0: it was not added).
void renumberChartStudyBindings(ChartStudyList& list, quint64 id, const std::vector<int64_t>& placeOf)
{
    for (const ChartStudyList::SourceChoice& input : list.sourceChoices(id)) {
        if (!input.spec.studyRef || input.value.kind != studies::InputKind::Choice)
            continue;
        const int64_t saved = input.value.i;
        const int64_t now = saved >= 1 && saved <= int64_t(placeOf.size()) ? placeOf[size_t(saved - 1)] : 0;
        if (now != saved)
            list.setInput(id, input.spec.key, {.kind = studies::InputKind::Choice, .i = now});
    }
}

} // namespace

QString storeTimeframeKey(const QString& timeframe)
{
    return timeframe == QLatin1String("VOL") ? QStringLiteral("tpo") : timeframe;
}

bool chartPollDue(int64_t nowMs, int64_t barMs, int64_t lastPollMs, int64_t lastPollBar, int32_t printsSincePoll)
{
    if (lastPollMs <= 0)
        return true;
    const int64_t since = nowMs - lastPollMs;
    if (barMs <= 0)
        return since >= 2000;
    if ((nowMs - 1500) / barMs != lastPollBar)
        return true;
    if (printsSincePoll == 0)
        return since >= 60000;
    return since >= std::clamp<int64_t>(barMs / 20, 2000, 30000);
}

ChartCanvasV3::ChartCanvasV3(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine), clock_(wallClockMs), gpu_(ChartGpuHooks::real())
{
    setWindowTitle(QStringLiteral("Chart"));
    setMinimumSize(260, 200);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    refreshSymbolDerived();
    setAttribute(Qt::WA_OpaquePaintEvent);

    SnapshotStore& store = SnapshotStore::instance();
    connect(&store, &SnapshotStore::historyIngested, this, &ChartCanvasV3::onHistoryIngested);
    connect(&WorkspaceBuildService::instance(), &WorkspaceBuildService::built, this,
            &ChartCanvasV3::onWorkspaceBuilt);

    chainFetcher_ = new PanelDataFetcher(this);
    connect(chainFetcher_, &PanelDataFetcher::fetched, this, &ChartCanvasV3::onChainFetched);
    connect(chainFetcher_, &PanelDataFetcher::failed, this, &ChartCanvasV3::onChainFetchFailed);
    connect(&store, &SnapshotStore::optionsChainIngested, this, [this](const QString& symbol) {
        if (symbol.toUpper() == optionsUnderlyingFor(symbol_).toUpper())
            reparseOptionsChain();
    });
    chainTimer_ = new QTimer(this);
    chainTimer_->setInterval(kChainIntervalMs);
    connect(chainTimer_, &QTimer::timeout, this, &ChartCanvasV3::fetchOptionsChain);

    rebuildWorkspace(false);
    currentMinute_ = nowMs() / 60000;

    frameTimer_ = new QTimer(this);
    connect(frameTimer_, &QTimer::timeout, this, &ChartCanvasV3::frameTick);
    frameTimer_->start(kDefaultFrameMs);
    adaptFrameInterval();
    if (perfScenarioRequested())
        QTimer::singleShot(0, this, &ChartCanvasV3::startPerfScenarioWhenShown);

    historyPollTimer_ = new QTimer(this);
    historyPollTimer_->setInterval(kHistoryPollMs);
    connect(historyPollTimer_, &QTimer::timeout, this, &ChartCanvasV3::historyPollTick);
    historyPollTimer_->start();

    chooseRenderBackend();
    connect(GpuProbeNotifier::instance(), &GpuProbeNotifier::verdictReady, this, [this](bool safe) {
        if (safe)
            chooseRenderBackend();
    });
}

ChartCanvasV3::~ChartCanvasV3()
{
    // A GL chart that closes normally did not crash in GL start.
    if (glActive_)
        writeSettingBehind(QLatin1String(kRenderGpuInitCrashedKey), false);
}

void ChartCanvasV3::setClockForTest(std::function<qint64()> clock)
{
    clock_ = clock ? std::move(clock) : std::function<qint64()>(wallClockMs);
}

void ChartCanvasV3::setPaintCostForTest(std::function<double()> cost)
{
    paintCost_ = std::move(cost);
}

double ChartCanvasV3::paintTookMs(const QElapsedTimer& took) const
{
    return paintCost_ ? paintCost_() : double(took.nsecsElapsed()) / 1e6;
}

void ChartCanvasV3::stopFrameTimerForTest()
{
    frameTimerStopped_ = true;
    frameTimer_->stop();
}

void ChartCanvasV3::setGpuHooksForTest(ChartGpuHooks hooks)
{
    gpu_ = std::move(hooks);
}

qint64 ChartCanvasV3::nowMs() const
{
    return clock_();
}

void ChartCanvasV3::chooseRenderBackend()
{
    if (glCanvas_ != nullptr || glActive_ || gpuFlagPending_ || !isVisible())
        return;
    const int mode = settingValue(QLatin1String(kRenderGpuModeKey), 2).toInt();
    const bool forced = envIsOne("VELTRANE_GPU");
    if (!forced && mode == 0)
        return;
    if (!forced && settingValue(QLatin1String(kRenderGpuInitCrashedKey), false).toBool()) {
        logFormat(LogLevel::Warn, "chartv3: prior GL-init crash flag set -> CPU raster");
        return;
    }
    const GpuRenderPolicy policy = gpu_.policy();
    QString reason;
    bool use = false;
    if (forced) {
        use = policy.glCandidate;
        reason = QStringLiteral("VELTRANE_GPU=1 force");
    } else if (!policy.glCandidate) {
        reason = policy.summary;
    } else {
        const GpuProbeVerdict verdict = gpu_.persistedVerdict();
        use = verdict.verdict == kGpuVerdictSafe;
        reason = verdict.detail;
        // The self-test's verdictReady runs this decision again.
        if (verdict.verdict == kGpuVerdictPending)
            gpu_.scheduleSelfTest();
    }
    if (use) {
        switchGpuOn(reason);
        return;
    }
    logFormat(LogLevel::Info, "chartv3 [{}]: GPU not used -> CPU raster ({})", symbol_.toStdString(),
              reason.toStdString());
}

void ChartCanvasV3::switchGpuOn(const QString& reason)
{
    adoptGpuOnceCrashFlagLands(
        this, QLatin1String(kRenderGpuInitCrashedKey), "chartv3 [" + symbol_.toStdString() + "]", gpuFlagPending_,
        [this] { return isVisible() && glCanvas_ == nullptr && !glActive_; }, [this, reason] { startGpu(reason); });
}

void ChartCanvasV3::startGpu(const QString& reason)
{
    glCanvas_ = gpu_.createCanvas ? gpu_.createCanvas(this, this) : nullptr;
    if (glCanvas_ == nullptr) {
        // No canvas, no GL start: nothing risked the process, so the flag goes again.
        writeSettingBehind(QLatin1String(kRenderGpuInitCrashedKey), false);
        logFormat(LogLevel::Warn, "chartv3 [{}]: no GL canvas -> CPU raster", symbol_.toStdString());
        return;
    }
    glCanvas_->setGeometry(rect());
    gpu_.startGl(glCanvas_);
    // A failed GL start has dropped the canvas through onGpuPathLost.
    if (glCanvas_ == nullptr)
        return;
    glActive_ = true;
    glCanvas_->show();
    logFormat(LogLevel::Info, "chartv3 [{}]: GPU render ON ({})", symbol_.toStdString(), reason.toStdString());
    QTimer::singleShot(gpu_.firstFrameBudgetMs, this, &ChartCanvasV3::firstFrameWatchdog);
}

int ChartCanvasV3::frameIntervalForRate(double hz)
{
    const int interval = hz > 1.0 ? int(std::floor(1000.0 / hz)) : kDefaultFrameMs;
    return std::clamp(interval, kMinFrameMs, kMaxFrameMs);
}

void ChartCanvasV3::adaptFrameInterval()
{
    if (frameTimer_ == nullptr || frameTimerStopped_)
        return;
    const QScreen* display = screen();
    const int interval = frameIntervalForRate(display != nullptr ? display->refreshRate() : 0.0);
    if (interval == frameInterval_)
        return;
    frameInterval_ = interval;
    frameTimer_->start(interval);
}

void ChartCanvasV3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!symbol_.isEmpty())
        emit historyRequested(symbol_, timeframe_);
    chooseRenderBackend();
    adaptFrameInterval();
    if (perfScenarioRequested())
        QTimer::singleShot(0, this, &ChartCanvasV3::startPerfScenarioWhenShown);
    if (!screenHooked_ && window()->windowHandle() != nullptr) {
        screenHooked_ = true;
        connect(window()->windowHandle(), &QWindow::screenChanged, this, &ChartCanvasV3::adaptFrameInterval);
    }
}

void ChartCanvasV3::frameTick()
{
    const int64_t now = nowMs();
    if (now - lastLiveCheckMs_ >= kLiveCheckMs) {
        lastLiveCheckMs_ = now;
        refreshLiveState();
        SnapshotStore::HistoryStatus status;
        if (SnapshotStore::instance().historyStatus(symbol_, storeTimeframeKey(timeframe_), status)) {
            statusLive_ = status.live;
            statusLastUpdateSec_ = status.lastUpdateSec;
            statusStale_ = status.stale;
        }
        // The running bar's clock advances.
        if (!replayMode_ && liveFlag_ && cachedTimeframeMs_ >= 1 && cachedTimeframeMs_ <= kLastIntradayBarMs)
            markFrameDirty();
        if (econCountdownDue())
            markFrameDirty();
    }
    if (now / 60000 != currentMinute_) {
        currentMinute_ = now / 60000;
        markFrameDirty();
    }
    if (perfHudEnabled() && now - lastPerfLogMs >= kPerfLogMs) {
        lastPerfLogMs = now;
        logPerfCounters();
    }
    if (!dirty_ && !crosshairRepaintPending_ && !animationRunning_) {
        ++perf.idleTicks;
        return;
    }
    const bool dragging = viewInMotion();
    if (dragging) {
        if (now - lastThrottledFrameMs_ < kAnimationFrameMs)
            return;
        lastThrottledFrameMs_ = now;
    }
    const bool partial = crosshairRepaintPending_ && !dirty_ && !animationRunning_ && !dragging && !glActive_
        && !fullPresentForced() && !frameImage_.isNull();
    // Frames the data moved share the window's paint budget with the other live charts,
    // and so does the range easing after them: a new bar eases every chart of a desk at
    // once. What the trader is doing on this chart paints at once.
    const bool dataEasing = rangeAnimating_ && !recentInteraction_ && !kineticActive_ && !spacingAnimActive_;
    const bool paced = (dirty_ || animationRunning_) && (!animationRunning_ || dataEasing) && !crosshairRepaintPending_
        && !dragging && !hadRecentInteraction() && isVisible();
    // The data moved this frame, or the range still eases after it did.
    dataFramePending_ = !crosshairRepaintPending_ && !dragging && !hadRecentInteraction() && isVisible();
    dirty_ = false;
    crosshairRepaintPending_ = false;
    if (paced
        && !PaintPacer::instance().claim(this, expectedNextFrameMs(), [this] { presentPacedFrame(); })) {
        ++perf.pacedWaits;
        return;
    }
    ++perf.updates;
    pacedPaintPending_ = paced;
    unpacedTickPaint_ = !paced;
    if (partial)
        partialRepaint();
    else
        update();
}

void ChartCanvasV3::presentPacedFrame()
{
    dataFramePending_ = true;
    pacedPaintPending_ = true;
    ++perf.updates;
    update();
}

double ChartCanvasV3::expectedNextFrameMs() const
{
    // A live frame costs what the last few cost, give or take how far they strayed: claimed
    // at their mean alone, the charts painting in one pass overran the window's budget.
    double ms = perf.expectedFrameMs + perf.frameSpreadMs;
    if (sceneKey() != lastSceneKey_ || layerImageChanged_ || !surfacePresented_ || !barsRendered_)
        ms = std::max(ms, fullRenderEstimateMs());
    // Recording costs what this chart's recordings have cost, not a whole render: the
    // start-up's renders would hold it back for many windows. What recording costs varies
    // with what changed, and a desk's charts record together: their spread counts too.
    if (layersRecordNextFrame())
        ms = std::max(ms, perf.expectedRecordingFrameMs > 0
                              ? perf.expectedRecordingFrameMs + perf.recordingFrameSpreadMs
                              : kFirstRecordingFrameMs);
    return ms;
}

double ChartCanvasV3::fullRenderEstimateMs() const
{
    if (perf.expectedFullRenderMs > 0 && barsRendered_)
        return perf.expectedFullRenderMs;
    return hasBarsToRender() ? firstBarsRenderEstimateMs() : 0.0;
}

double ChartCanvasV3::firstBarsRenderEstimateMs() const
{
    const double rate = firstBarsRenderMsPerMegapixel();
    // The first chart to render its bars claims the whole window: it paints alone, and
    // what it took tells the others.
    if (rate <= 0)
        return PaintPacer::kBudgetMs;
    return std::max(kFirstRecordingFrameMs, rate * surfaceMegapixels());
}

double ChartCanvasV3::surfaceMegapixels() const
{
    if (!surface_.isNull())
        return double(surface_.width()) * double(surface_.height()) / 1e6;
    const double dpr = devicePixelRatioF();
    return double(width()) * double(height()) * dpr * dpr / 1e6;
}

bool ChartCanvasV3::layersRecordNextFrame() const
{
    return visibleBarCount() > 0 && (!mainPicture_ || layerKey() != layerKey_);
}

void ChartCanvasV3::partialRepaint()
{
    const int w = width();
    const int h = height();
    QRegion region(0, 0, w, 30);
    region += QRect(w - 74, 0, 74, h);
    region += QRect(0, 24, 420, h);
    const int half = int(std::ceil(std::max(8.0f, barWidthOf(view_, plot_.width)))) + 30;
    const auto addBands = [&](int x, int y) {
        if (x < 0 && y < 0)
            return;
        region += QRect(x - half, 0, 2 * half, h);
        region += QRect(0, y - 20, w, 40);
        region += QRect(x - 60, y - 60, 420, 340);
    };
    addBands(crosshairX_, crosshairY_);
    addBands(prevCrosshairX_, prevCrosshairY_);
    prevCrosshairX_ = crosshairX_;
    prevCrosshairY_ = crosshairY_;
    update(region.intersected(rect()));
}

void ChartCanvasV3::historyPollTick()
{
    if (symbol_.isEmpty() || !isVisible())
        return;
    const int64_t now = nowMs();
    if (!chartPollDue(now, cachedTimeframeMs_, lastHistoryPollMs_, lastPollBar_, printsSincePoll_))
        return;
    lastHistoryPollMs_ = now;
    printsSincePoll_ = 0;
    if (cachedTimeframeMs_ > 0)
        lastPollBar_ = (now - 1500) / cachedTimeframeMs_;
    emit historyRequested(symbol_, timeframe_);
    if (!compareSymbol_.isEmpty())
        emit historyRequested(compareSymbol_, timeframe_);
}

void ChartCanvasV3::setSymbol(const QString& symbol)
{
    if (symbol.isEmpty() || symbol == symbol_)
        return;
    resetInteraction();
    symbol_ = symbol;
    printSymbolMatches_.clear();
    setTradeOverlay(ChartTradeOverlay{});
    refreshSymbolDerived();
    displayLabel_.clear();
    resetViewState();
    resetPagingState();
    resetLiveState();
    loading_ = true;
    loadingSinceMs_ = nowMs();
    chainPoints_.clear();
    chainSpot_ = 0;
    ++chainGeneration_;
    if (!compareSymbol_.isEmpty() && compareSymbol_ == symbol.toUpper())
        setCompareSymbol(QString());
    rebuildWorkspace(true);
    invalidateStudies();
    emit symbolChanged(symbol_);
    emit historyRequested(symbol_, timeframe_);
    fetchOptionsChain();
}

void ChartCanvasV3::invalidateLayers()
{
    layerImage_ = QImage();
    frameImage_ = QImage();
    invalidateLayerPictures();
}

void ChartCanvasV3::invalidateLayerPictures()
{
    dropLayerPictures();
    ++layerInvalidations_;
    markFrameDirty();
}

void ChartCanvasV3::invalidateStudies()
{
    ++studyGeneration_;
    invalidateLayers();
}

void ChartCanvasV3::onDisplayClockChanged()
{
    markFrameDirty();
    update();
}

void ChartCanvasV3::applySwitch(bool& field, bool on)
{
    if (field == on)
        return;
    field = on;
    invalidateLayers();
}

void ChartCanvasV3::setCandleStyle(int style)
{
    if (style == candleStyle_)
        return;
    const bool classChanged = candleGroup(style) != candleGroup(candleStyle_);
    candleStyle_ = style;
    if (classChanged) {
        // The studies read the other price set now.
        invalidateStudies();
        rebuildStudiesAsync();
    } else {
        invalidateLayers();
    }
}

void ChartCanvasV3::restoreStudiesJson(const QByteArray& json)
{
    if (json.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return;
    const QJsonArray saved = document.array();
    if (!studyList_)
        studyList_ = std::make_unique<ChartStudyList>();
    std::vector<int64_t> placeOf;
    placeOf.reserve(size_t(saved.size()));
    std::vector<quint64> added;
    for (const QJsonValue& value : saved) {
        const QJsonObject element = value.toObject();
        const QString type = element.value(QLatin1String(kChartStudyTypeField)).toString();
        const quint64 id = type.isEmpty() ? 0 : studyList_->add(type);
        // An element that could not be added keeps its slot in the numbering.
        placeOf.push_back(id != 0 ? int64_t(studyList_->entries().size()) : 0);
        if (id == 0)
            continue;
        added.push_back(id);
        applyChartStudyJson(*studyList_, id, element);
    }
    for (const quint64 id : added)
        renumberChartStudyBindings(*studyList_, id, placeOf);
    if (hasOptionStudy()) {
        reparseOptionsChain();
        fetchOptionsChain();
        chainTimer_->start();
    }
    invalidateStudies();
    rebuildStudiesAsync();
}

// Only entries with a study instance are written.
QByteArray ChartCanvasV3::studiesJson() const
{
    QJsonArray studies;
    if (studyList_) {
        for (const ChartStudyList::Entry& entry : studyList_->entries()) {
            if (entry.study)
                studies.append(chartStudyEntryJson(entry));
        }
    }
    return QJsonDocument(studies).toJson(QJsonDocument::Compact);
}

QByteArray ChartCanvasV3::exportStudyTemplate() const
{
    const QJsonArray studies = QJsonDocument::fromJson(studiesJson()).array();
    if (studies.isEmpty())
        return {};
    const QJsonObject document{{QLatin1String(kStudyTemplateFormatField), QLatin1String(kStudyTemplateFormat)},
                               {QLatin1String(kStudyTemplateVersionField), kStudyTemplateVersion},
                               {QLatin1String(kStudyTemplateSymbolField), symbol_},
                               {QLatin1String(kStudyTemplateTimeframeField), timeframe_},
                               {QLatin1String(kStudyTemplateStudiesField), studies}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// Every check comes before the chart is touched.
bool ChartCanvasV3::importStudyTemplate(const QByteArray& bytes, QString& error)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) {
        // A valid document that is no object has no parser error of its own to show.
        const QString reason = parsed.error != QJsonParseError::NoError ? parsed.errorString()
                                                                         : QStringLiteral("not a JSON object");
        error = QString::fromLatin1(kStudyTemplateUnparsedText).arg(reason);
        return false;
    }
    const QJsonObject object = document.object();
    if (object.value(QLatin1String(kStudyTemplateFormatField)).toString() != QLatin1String(kStudyTemplateFormat)) {
        error = QString::fromLatin1(kStudyTemplateForeignText);
        return false;
    }
    const int version = object.value(QLatin1String(kStudyTemplateVersionField)).toInt(0);
    if (version != kStudyTemplateVersion) {
        error = QString::fromLatin1(kStudyTemplateNewerText).arg(QString::number(version),
                                                                 QString::number(kStudyTemplateVersion));
        return false;
    }
    const QJsonValue studies = object.value(QLatin1String(kStudyTemplateStudiesField));
    if (!studies.isArray() || studies.toArray().isEmpty()) {
        error = QString::fromLatin1(kStudyTemplateEmptyText);
        return false;
    }
    clearStudies();
    restoreStudiesJson(QJsonDocument(studies.toArray()).toJson(QJsonDocument::Compact));
    return true;
}

void ChartCanvasV3::setAlertLines(const QList<ChartAlertLine>& lines)
{
    alertLines_.clear();
    for (const ChartAlertLine& line : lines) {
        if (std::isfinite(line.price))
            alertLines_.append(line);
    }
    ++alertLineRevision_;
    bumpTradingOverlay();
}

void ChartCanvasV3::setTradeOverlay(ChartTradeOverlay overlay)
{
    tradeOverlay_ = std::move(overlay);
    ++tradeOverlayRevision_;
    bumpTradingOverlay();
}

void ChartCanvasV3::setSourceTimeBands(const QString& source, const QList<TimeBand>& bands)
{
    if (bands.isEmpty()) {
        if (sourceTimeBands_.erase(source) == 0)
            return;
    } else {
        sourceTimeBands_[source] = bands;
    }
    mergedTimeBands_.clear();
    for (const auto& [key, list] : sourceTimeBands_)
        mergedTimeBands_.append(list);
    ++timeBandRevision_;
    bumpTradingOverlay();
}

const QList<TimeBand>& ChartCanvasV3::sourceTimeBands(const QString& source) const
{
    static const QList<TimeBand> none;
    const auto found = sourceTimeBands_.find(source);
    return found == sourceTimeBands_.end() ? none : found->second;
}

void ChartCanvasV3::setCrosshairFraction(double frac)
{
    if (frac == externalCrosshairFraction_)
        return;
    externalCrosshairFraction_ = frac;
    markFrameDirty();
}

void ChartCanvasV3::setExternalCrosshairTime(qint64 ms)
{
    if (ms == externalCrosshairMs_)
        return;
    externalCrosshairMs_ = ms;
    markFrameDirty();
}

void ChartCanvasV3::fetchOptionsChain()
{
    if (!hasOptionStudy() || symbol_.isEmpty() || chainFetcher_ == nullptr)
        return;
    const QString underlying = optionsUnderlyingFor(symbol_);
    chainUnderlying_ = underlying;
    chainStatus_ = QStringLiteral("fetching %1...").arg(underlying);
    ++chainGeneration_;
    markFrameDirty();
    logFormat(LogLevel::Info, "chart greeks: fetching chain for {} (chart {})", underlying.toStdString(),
              symbol_.toStdString());
    // Encoded, a symbol cannot add query items; a control byte is refused outright.
    if (hasControlChar(underlying)) {
        onChainFetchFailed(QString::fromLatin1(kControlCharInSymbol));
        return;
    }
    chainFetcher_->fetch(QLatin1String(kChainPath) + QString::fromLatin1(QUrl::toPercentEncoding(underlying)),
                         kChainFetchTimeoutMs);
}

void ChartCanvasV3::onChainFetchFailed(const QString& reason)
{
    // The points of the last good chain stay.
    chainStatus_ = QStringLiteral("error: ") + reason.left(kChainReasonChars);
    logFormat(LogLevel::Warn, "chart greeks chain fetch failed: {}", reason.toStdString());
    ++chainGeneration_;
    markFrameDirty();
}

// Stored under the underlying the reply names, which may differ from the one asked for.
void ChartCanvasV3::onChainFetched(const QByteArray& body)
{
    if (body.isEmpty())
        return;
    QString key = chainUnderlying_;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonValue named = document.object().value(QLatin1String("underlying"));
        if (named.isString() && !named.toString().isEmpty())
            key = named.toString().toUpper();
    }
    if (!key.isEmpty())
        SnapshotStore::instance().ingestOptionsChain(key, body);
}

void ChartCanvasV3::reparseOptionsChain()
{
    chainPoints_.clear();
    chainSpot_ = 0;
    const QString underlying = optionsUnderlyingFor(symbol_);
    const QByteArray body = SnapshotStore::instance().optionsChainJson(underlying);
    if (!body.isEmpty()) {
        QString failure;
        try {
            const OptionsChainV2Workspace chain = OptionsChainV2Workspace::computeFromJson(underlying, body);
            const OptionsChainV2Result& result = *chain.result();
            const int64_t lastBar = loadedBars() - 1;
            const double reference = lastPrice_ > 0 ? lastPrice_ : lastBar >= 0 ? tradedClose(lastBar) : 0.0;
            const double scale = chainPriceScale(reference, result.underlying_price);
            chainSpot_ = scale * result.underlying_price;
            chainExpirySec_ =
                result.expiry_unix_s > 0 ? result.expiry_unix_s + kChainExpiryCloseSec : result.expiry_unix_s;
            chainPoints_.reserve(qsizetype(result.row_count));
            for (uint64_t i = 0; i < result.row_count; ++i) {
                const ChainPoint point = chainPointOf(result.rows[i], scale);
                // A strike past the doubles has no place on the price axis.
                if (std::isfinite(point.strike))
                    chainPoints_.append(point);
            }
        } catch (const EngineError& error) {
            failure = error.message;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isNull()) {
            chainPoints_.clear();
            chainStatus_ = underlying + QStringLiteral(" parse error");
            logFormat(LogLevel::Warn, "chart greeks parse failed for {}: {}", underlying.toStdString(),
                      failure.toStdString());
        }
    }
    if (chainPoints_.isEmpty()) {
        // The fetching text or a parse error already shown stays.
        if (!body.isEmpty() && chainStatus_.isEmpty())
            chainStatus_ = underlying + QStringLiteral(" chain empty");
    } else {
        chainStatus_ = QStringLiteral("%1 strikes (%2)").arg(QString::number(chainPoints_.size()), underlying);
    }
    logFormat(LogLevel::Info, "chart greeks reparse: {} -> {} pts (status: {})", underlying.toStdString(),
              chainPoints_.size(), chainStatus_.toStdString());
    ++chainGeneration_;
    markFrameDirty();
}

} // namespace veltrane
