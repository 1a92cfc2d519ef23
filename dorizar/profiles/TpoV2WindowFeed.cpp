// Construction, settings, the history feed, the off-thread build with its token protocol
// and the live prints between builds.
#include "profiles/TpoV2Window.h"

#include "charts/SessionTemplates.h"
#include "engine/EngineError.h"
#include "marketdata/DepthBook.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/Symbols.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kTpoMinWidth = 480;
constexpr int kTpoMinHeight = 360;
constexpr int kTpoRebuildDebounceMs = 300;
constexpr int kTpoCompositeDebounceMs = 120;
constexpr int kTpoMaxComposite = 8;
// The engine always builds at least this many sessions, so the composite can grow to
// four days without a new build.
constexpr int kTpoMinBuiltSessions = 4;
constexpr float kTpoMinRowHeightPx = 8.0f;
constexpr double kTpoRelayoutShare = 0.2;

int tpoSessionsWanted(int composite)
{
    return std::min(kTpoMaxComposite, std::max(kTpoMinBuiltSessions, composite));
}

int32_t tpoSessionKindFor(const QString& symbol)
{
    const SessionTemplate* sessionTemplate = sessionTemplateFor(symbol);
    if (sessionTemplate->aroundTheClock)
        return 2;
    return sessionTemplate->kind == kSessionKindEuropean ? 1 : 0;
}

} // namespace

TpoV2Window::TpoV2Window(EngineHandle* engine, QWidget* parent)
    : ProfileSymbolWindow(engine, "TpoV2Window", parent)
{
    setWindowTitle(translate(QStringLiteral("TPO")));
    setMinimumSize(kTpoMinWidth, kTpoMinHeight);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);

    const int storedMode = settingValue(QLatin1String(kTpoRenderModeKey), 0).toInt();
    renderMode_ = storedMode >= 0 && storedMode <= 2 ? storedMode : 0;
    compositeSessions_ = std::clamp(settingValue(QLatin1String(kTpoCompositeSessionsKey), 1).toInt(), 1,
                                    kTpoMaxComposite);

    connect(&SnapshotStore::instance(), &SnapshotStore::historyIngested, this, &TpoV2Window::onHistoryIngested);

    repaintTimer_ = new QTimer(this);
    connect(repaintTimer_, &QTimer::timeout, this, &TpoV2Window::repaintTick);
    repaintTimer_->start(ProfileFeedState::kRepaintIntervalMs);

    rebuildTimer_ = new QTimer(this);
    rebuildTimer_->setSingleShot(true);
    rebuildTimer_->setInterval(kTpoRebuildDebounceMs);
    connect(rebuildTimer_, &QTimer::timeout, this, [this] {
        rebuildWorkspace();
        update();
    });

    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(ProfileFeedState::kPollIntervalMs);
    connect(pollTimer_, &QTimer::timeout, this, &TpoV2Window::pollTick);
    LiveChartFetcher& fetcher = LiveChartFetcher::instance();
    connect(&fetcher, &LiveChartFetcher::historyArrived, this, &TpoV2Window::onPollHeartbeat);
    connect(&fetcher, &LiveChartFetcher::historyFailed, this, &TpoV2Window::onPollFailed);
    pollTimer_->start();

    QTimer::singleShot(0, this, [this] {
        if (feed_.pollingEnabled && !symbol_.isEmpty())
            fetchHistory();
    });
    rebuildWorkspace();
}

TpoV2Window::~TpoV2Window() = default;

// -- symbol, timeframe, polling --

void TpoV2Window::setSymbol(const QString& symbol)
{
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    lastPrice_ = 0;
    splitPrice_ = 0;
    hoverActive_ = false;
    hover_ = {};
    feed_.forgetHeartbeat();
    if (feed_.pollingEnabled)
        fetchHistory();
    rebuildWorkspace();
    update();
}

void TpoV2Window::setTimeframe(const QString& timeframe)
{
    if (timeframe.isEmpty() || timeframe == timeframe_)
        return;
    timeframe_ = timeframe;
    rebuildWorkspace();
    update();
}

bool TpoV2Window::hasData() const
{
    return workspace_ && workspace_->result() && !workspace_->sessions().empty();
}

bool TpoV2Window::rebuildPending() const
{
    return rebuildTimer_->isActive();
}

uint32_t TpoV2Window::installedRowTicks() const
{
    if (!workspace_ || !workspace_->result())
        return 1;
    return std::max<uint32_t>(workspace_->result()->aggregation, 1);
}

void TpoV2Window::fetchHistory()
{
    LiveChartFetcher::instance().fetchTpo(symbol_);
}

// -- settings --

void TpoV2Window::setRenderMode(int mode)
{
    if (mode == renderMode_)
        return;
    renderMode_ = mode;
    writeSettingBehind(QLatin1String(kTpoRenderModeKey), mode);
    update();
}

void TpoV2Window::setCompositeSessions(int count)
{
    const int bounded = std::clamp(count, 1, kTpoMaxComposite);
    if (bounded == compositeSessions_)
        return;
    compositeSessions_ = bounded;
    writeSettingBehind(QLatin1String(kTpoCompositeSessionsKey), bounded);
    if (tpoSessionsWanted(bounded) != installed_.sessions) {
        // Quick steps through several counts end in one rebuild, with the last.
        const uint64_t token = ++compositeToken_;
        QTimer::singleShot(kTpoCompositeDebounceMs, this, [this, token] {
            if (token != compositeToken_)
                return;
            rebuildWorkspace();
            update();
        });
    }
    update();
}

void TpoV2Window::themeChanged()
{
    feed_.dirty = true;
}

// -- build --

void TpoV2Window::clearLive()
{
    live_ = LivePrints();
}

void TpoV2Window::rebuildWorkspace()
{
    ++rebuildCalls_;
    const QByteArray body = readSnapshotJson(symbol_);
    const bool same = workspace_ && workspace_->result() && !body.isEmpty() && body == feed_.installedJson;
    bool carry = false;
    uint64_t rows = 1;
    if (same) {
        const bool heightChanged = installed_.heightMoved(height(), kTpoRelayoutShare);
        if (!heightChanged && tpoSessionsWanted(compositeSessions_) == installed_.sessions)
            return;
        carry = true;
        rows = installedRowTicks();
    }

    LivePrints moved;
    if (carry && live_.any)
        moved = std::move(live_);
    clearLive();
    if (body.isEmpty()) {
        // A build still running for the symbol shown before never installs under this one.
        if (pending_.made.symbol != symbol_)
            feed_.pendingToken = 0;
        return;
    }

    const float h = float(height());
    const float targetHeight = std::max(60.0f, h * 0.78f);
    const int32_t kind = tpoSessionKindFor(symbol_);
    const int sessions = tpoSessionsWanted(compositeSessions_);

    feed_.pendingJson = body;
    pending_ = PendingBuild{{sessions, symbol_, h}, carry, std::move(moved), rows};

    try {
        const double tick = tickSizeForSymbol(symbol_);
        feed_.pendingToken = buildService_->submit(
            [symbol = symbol_, body, tick, sessions, targetHeight, kind]() -> std::shared_ptr<void> {
                return std::make_shared<TpoV2Workspace>(TpoV2Workspace::computeFromJson(
                    symbol, body, tick, sessions, targetHeight, kTpoMinRowHeightPx, kind));
            });
    } catch (const EngineError& error) {
        logFormat(LogLevel::Info, "TpoV2Window: workspace submit failed for {}: {}", symbol_.toStdString(),
                  error.toString().toStdString());
    }
}

void TpoV2Window::handleBuilt(qulonglong token, std::shared_ptr<void> result)
{
    if (!feed_.acceptBuilt(token))
        return;
    auto built = std::static_pointer_cast<const TpoV2Workspace>(std::move(result));
    if (!built || !built->result())
        return;
    workspace_ = std::move(built);
    installed_ = pending_.made;
    feed_.installedJson = feed_.pendingJson;
    if (pending_.carried.any && installedRowTicks() == pending_.carriedRowTicks)
        live_ = std::move(pending_.carried);
    if (!pending_.carry || feed_.lastHeartbeatMs == 0)
        feed_.lastHeartbeatMs = depthClockMs();
    pending_.carried = LivePrints();
    feed_.pendingJson.clear();
    update();
}

// -- live prints --

void TpoV2Window::ingestTrade(const QString& symbol, double price, double size, bool isBuy)
{
    if (!(price > 0) || !std::isfinite(price) || !symbolsMatch(symbol_, symbol))
        return;
    const double tick = tickSizeForSymbol(symbol_);
    // Until the new symbol's first build installs, the last symbol's profile stays on
    // screen: prints of the new one must not be merged into it.
    const bool ownProfile = installed_.symbol == symbol_;
    if (workspace_ && workspace_->result() && ownProfile && size > 0 && std::isfinite(size) && tick > 0) {
        const int64_t ticks = std::llround(price / tick);
        const int64_t rowTicks = installedRowTicks();
        // Floor division, so rows below zero key like the engine's.
        int64_t key = ticks / rowTicks;
        if (ticks % rowTicks != 0 && ticks < 0)
            --key;
        live_.add(key, price, size, isBuy);
    }
    lastPrice_ = price;
    feed_.dirty = true;
}

// -- the stored history changed --

void TpoV2Window::rebuildFromStoredHistory()
{
    rebuildWorkspace();
}

} // namespace veltrane
