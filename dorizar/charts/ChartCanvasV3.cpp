#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/SessionTemplates.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/Symbols.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"
#include "studies/StudyRegistry.h"
#include "ui/GpuProbeNotifier.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegion>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <utility>

namespace veltrane {

namespace {

constexpr int kMinFrameMs = 6;
constexpr int kMaxFrameMs = 32;
constexpr int kDefaultFrameMs = 16;
constexpr int64_t kLiveCheckMs = 1000;
constexpr int64_t kAnimationFrameMs = 16;
constexpr int64_t kPerfLogMs = 2000;
constexpr int64_t kLastIntradayBarMs = 86'399'999;
constexpr int kChainIntervalMs = 30000;
constexpr int kHistoryPollMs = 1000;

// Environment switches read once per process.
bool envIsOne(const char* name)
{
    return qEnvironmentVariable(name) == QLatin1String("1");
}
bool perfLogging()
{
    static const bool on = envIsOne("VELTRANE_PERF");
    return on;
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

// [{"type": ...}, ...]: the form the workspace and the study templates share.
QJsonArray chartStudyTypesArray(const QStringList& types)
{
    QJsonArray studies;
    for (const QString& type : types)
        studies.append(QJsonObject{{QStringLiteral("type"), type}});
    return studies;
}

} // namespace

QString storeTimeframeKey(const QString& timeframe)
{
    return timeframe == QLatin1String("VOL") ? QStringLiteral("tpo") : timeframe;
}

bool historyPollDue(int64_t nowMs, int64_t barMs, int64_t lastPollMs, int64_t lastPollBar, int32_t printsSincePoll)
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
    connect(chainFetcher_, &PanelDataFetcher::failed, this, [this](const QString& reason) {
        chainStatus_ = QStringLiteral("error: ") + reason.left(40);
        logFormat(LogLevel::Warn, "chart greeks chain fetch failed: {}", reason.toStdString());
        ++chainGeneration_;
        markFrameDirty();
    });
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
        QSettings().setValue(QLatin1String(kRenderGpuInitCrashedKey), false);
}

void ChartCanvasV3::setClockForTest(std::function<qint64()> clock)
{
    clock_ = clock ? std::move(clock) : std::function<qint64()>(wallClockMs);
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
    if (glCanvas_ != nullptr || glActive_ || !isVisible())
        return;
    QSettings settings;
    const int mode = settings.value(QLatin1String(kRenderGpuModeKey), 2).toInt();
    const bool forced = envIsOne("VELTRANE_GPU");
    if (!forced && mode == 0)
        return;
    if (!forced && settings.value(QLatin1String(kRenderGpuInitCrashedKey), false).toBool()) {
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
    {
        // Left set if the GL start below takes the process down.
        QSettings settings;
        settings.setValue(QLatin1String(kRenderGpuInitCrashedKey), true);
        settings.sync();
    }
    glCanvas_ = gpu_.createCanvas(this, this);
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
    if (frameTimer_ == nullptr)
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
    }
    if (now / 60000 != currentMinute_) {
        currentMinute_ = now / 60000;
        markFrameDirty();
    }
    if (perfLogging() && now - lastPerfLogMs_ >= kPerfLogMs) {
        lastPerfLogMs_ = now;
        logPerformance();
    }
    if (!dirty_ && !crosshairRepaintPending_ && !animationRunning_) {
        ++perfIdleTicks_;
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
    dirty_ = false;
    crosshairRepaintPending_ = false;
    ++perfUpdates_;
    if (partial)
        partialRepaint();
    else
        update();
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
    if (!historyPollDue(now, cachedTimeframeMs_, lastHistoryPollMs_, lastPollBar_, printsSincePoll_))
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
    setTradeOverlay(ChartTradeOverlay{});
    refreshSymbolDerived();
    displayLabel_.clear();
    resetViewState();
    resetPagingState();
    resetLiveState();
    loading_ = true;
    loadingSinceMs_ = nowMs();
    chainPoints_ = QJsonArray();
    chainSpot_ = 0;
    ++chainGeneration_;
    if (!compareSymbol_.isEmpty() && compareSymbol_ == symbol.toUpper())
        compareSymbol_.clear();
    rebuildWorkspace(true);
    invalidateStudies();
    emit symbolChanged(symbol_);
    emit historyRequested(symbol_, timeframe_);
    fetchOptionsChain();
}

void ChartCanvasV3::invalidateLayers()
{
    dropLayerPictures();
    layerImage_ = QImage();
    frameImage_ = QImage();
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
    if (classChanged)
        invalidateStudies();
    else
        invalidateLayers();
}

void ChartCanvasV3::setCompareSymbol(const QString& symbol)
{
    QString next = symbol.trimmed().toUpper();
    if (next == symbol_.toUpper())
        next.clear();
    if (next == compareSymbol_)
        return;
    compareSymbol_ = next;
    ++compareSeriesResets_;
    invalidateLayers();
    if (!compareSymbol_.isEmpty())
        emit historyRequested(compareSymbol_, timeframe_);
}

void ChartCanvasV3::addStudy(const QString& typeId)
{
    studyTypes_.append(typeId);
    invalidateStudies();
}

QList<ChartCanvasV3::ActiveStudy> ChartCanvasV3::activeStudies() const
{
    QHash<QString, QString> titles;
    for (const studies::StudyRegistry::Entry& entry : studies::StudyRegistry::instance().entries())
        titles.insert(QString::fromStdString(entry.id), QString::fromStdString(entry.title));
    QList<ActiveStudy> active;
    active.reserve(studyTypes_.size());
    for (qsizetype i = 0; i < studyTypes_.size(); ++i) {
        const QString& type = studyTypes_.at(i);
        const QString title = titles.value(type);
        active.append({title.isEmpty() ? type : title, quint64(i + 1)});
    }
    return active;
}

bool ChartCanvasV3::removeStudy(quint64 id)
{
    if (id == 0 || id > quint64(studyTypes_.size()))
        return false;
    const QString type = studyTypes_.takeAt(qsizetype(id - 1));
    invalidateStudies();
    emit studyRemoved(type);
    return true;
}

void ChartCanvasV3::clearStudies()
{
    if (studyTypes_.isEmpty())
        return;
    const QStringList removed = std::exchange(studyTypes_, QStringList());
    invalidateStudies();
    for (const QString& type : removed)
        emit studyRemoved(type);
}

QString ChartCanvasV3::addOrReloadStudy(const QString& typeId)
{
    if (!studies::StudyRegistry::instance().create(typeId.toStdString()))
        return QString();
    if (!studyTypes_.contains(typeId))
        studyTypes_.append(typeId);
    invalidateStudies();
    return typeId;
}

void ChartCanvasV3::restoreStudiesJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return;
    QStringList types;
    for (const QJsonValue& study : document.array()) {
        const QString type = study.toObject().value(QStringLiteral("type")).toString();
        // A list with an unnamed entry was not written by the chart: keep the studies.
        if (type.isEmpty())
            return;
        types.append(type);
    }
    studyTypes_ = types;
    invalidateStudies();
}

QByteArray ChartCanvasV3::studiesJson() const
{
    return QJsonDocument(chartStudyTypesArray(studyTypes_)).toJson(QJsonDocument::Compact);
}

QByteArray ChartCanvasV3::exportStudyTemplate() const
{
    if (studyTypes_.isEmpty())
        return {};
    const QJsonObject document{{QStringLiteral("version"), 1},
                               {QStringLiteral("studies"), chartStudyTypesArray(studyTypes_)}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

bool ChartCanvasV3::importStudyTemplate(const QByteArray& bytes, QString& error)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue studies = document.object().value(QStringLiteral("studies"));
    if (!document.isObject() || !studies.isArray()) {
        error = QStringLiteral("This file is not a study template.");
        return false;
    }
    QStringList types;
    for (const QJsonValue& study : studies.toArray()) {
        const QString type = study.toObject().value(QStringLiteral("type")).toString();
        if (type.isEmpty()) {
            error = QStringLiteral("The template names a study without a type.");
            return false;
        }
        types.append(type);
    }
    studyTypes_ = types;
    invalidateStudies();
    return true;
}

void ChartCanvasV3::setLevels(const QList<LevelObject>& levels)
{
    levels_ = levels;
    ++levelRevision_;
    markFrameDirty();
}

void ChartCanvasV3::setAlertLines(const QList<ChartAlertLine>& lines)
{
    alertLines_ = lines;
    ++alertLineRevision_;
    markFrameDirty();
}

void ChartCanvasV3::setTradeOverlay(ChartTradeOverlay overlay)
{
    tradeOverlay_ = std::move(overlay);
    ++tradeOverlayRevision_;
    markFrameDirty();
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

void ChartCanvasV3::setDrawTool(int tool)
{
    if (tool == drawTool_)
        return;
    drawTool_ = tool;
    emit drawToolChanged(tool);
}

void ChartCanvasV3::setGammaLadderPos(int pos)
{
    const int clamped = std::clamp(pos, 0, 2);
    if (clamped == gammaLadderPos_)
        return;
    gammaLadderPos_ = clamped;
    invalidateLayers();
}

// The options chain comes with the option studies; until then the chart fetches nothing.
void ChartCanvasV3::fetchOptionsChain() {}
void ChartCanvasV3::reparseOptionsChain() {}
void ChartCanvasV3::onChainFetched(const QByteArray&) {}

} // namespace veltrane
