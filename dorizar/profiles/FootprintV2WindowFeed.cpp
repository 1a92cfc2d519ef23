// Construction, the history feed and the off-thread build with its token protocol.
#include "profiles/FootprintV2Window.h"

#include "marketdata/DepthBook.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/Symbols.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"

#include <QShowEvent>
#include <QTimer>

namespace veltrane {

namespace {

constexpr QSize kMinimumSize(560, 380);

} // namespace

FootprintV2Window::FootprintV2Window(EngineHandle* engine, QWidget* parent)
    : ProfileSymbolWindow(engine, "FootprintV2Window", parent)
{
    setWindowTitle(QStringLiteral("Footprint"));
    setMinimumSize(kMinimumSize);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);

    loadStoredSettings();
    loadImbalanceSettings();

    connect(&SnapshotStore::instance(), &SnapshotStore::historyIngested, this,
            &FootprintV2Window::onHistoryIngested);
    rebuildWorkspace(false);

    repaintTimer_ = new QTimer(this);
    connect(repaintTimer_, &QTimer::timeout, this, &FootprintV2Window::repaintTick);
    repaintTimer_->start(ProfileFeedState::kRepaintIntervalMs);

    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(ProfileFeedState::kPollIntervalMs);
    connect(pollTimer_, &QTimer::timeout, this, &FootprintV2Window::pollTick);
    LiveChartFetcher& fetcher = LiveChartFetcher::instance();
    connect(&fetcher, &LiveChartFetcher::historyArrived, this, &FootprintV2Window::onPollHeartbeat);
    connect(&fetcher, &LiveChartFetcher::historyFailed, this, &FootprintV2Window::onPollFailed);
    pollTimer_->start();

    // The first fetch waits for the event loop, so polling and symbol are tested as they stand
    // then. With `this` as context, the call is dropped if the window is gone by that time.
    QTimer::singleShot(0, this, [this] {
        if (feed_.pollingEnabled && !symbol_.isEmpty())
            fetchHistory();
    });
}

FootprintV2Window::~FootprintV2Window() = default;

void FootprintV2Window::setSymbol(const QString& symbol)
{
    if (symbol == symbol_)
        return;
    // Has to change before the calls below, since the fetch and the rebuild both read symbol_.
    symbol_ = symbol;
    lastPrice_ = 0;
    hoverActive_ = false;
    hover_ = {};
    loadImbalanceSettings();
    feed_.forgetHeartbeat();
    if (feed_.pollingEnabled)
        fetchHistory();
    rebuildWorkspace(true);
    update();
}

bool FootprintV2Window::hasData() const
{
    return workspace_ && workspace_->result() && workspace_->result()->bar_count > 0;
}

void FootprintV2Window::fetchHistory()
{
    LiveChartFetcher::instance().fetchTpo(symbol_);
}

void FootprintV2Window::rebuildWorkspace(bool reset)
{
    const QByteArray body = readSnapshotJson(symbol_);
    // An unchanged body needs no build, and the one in flight is given up.
    if (workspace_ && workspace_->result() && !body.isEmpty() && body == feed_.installedJson) {
        feed_.pendingToken = 0;
        return;
    }
    // Without `reset` the old bars stay up until the new build is installed; with it hasData() is
    // false in between.
    if (reset) {
        workspace_.reset();
        feed_.installedJson.clear();
        clearLive();
    }
    // With nothing stored, the bars go even when no reset was asked for, and the zeroed token
    // gives up a build still running.
    if (body.isEmpty()) {
        workspace_.reset();
        feed_.installedJson.clear();
        feed_.pendingToken = 0;
        logFormat(LogLevel::Info, "FootprintV2Window::rebuildWorkspace — no cached JSON for {}", symbol_.toStdString());
        return;
    }
    submitBuild(body);
}

void FootprintV2Window::submitBuild(const QByteArray& body)
{
    // Kept beside the token until the build returns; onWorkspaceBuilt then makes it the installed
    // body, which the next rebuild compares against.
    feed_.pendingJson = body;
    const double tick = tickSizeForSymbol(symbol_);
    // Symbol, body and tick are captured by value, so the build reads no member of the window
    // while the GUI thread may be changing them.
    feed_.pendingToken = buildService_->submit([symbol = symbol_, body, tick]() -> std::shared_ptr<void> {
        return std::make_shared<FootprintV2Workspace>(FootprintV2Workspace::computeFromJson(symbol, body, tick));
    });
}

void FootprintV2Window::onWorkspaceBuilt(qulonglong token, std::shared_ptr<void> result)
{
    // A refused result must leave pendingJson alone, as that may already belong to a newer build.
    if (!feed_.acceptBuilt(token))
        return;
    // The cast checks nothing: the type must stay the one submitBuild's lambda creates.
    auto built = std::static_pointer_cast<const FootprintV2Workspace>(std::move(result));
    // A build without a result leaves the earlier bars, live prints and installed body in place,
    // so the next rebuild with this same body submits it again.
    if (built && built->result()) {
        workspace_ = std::move(built);
        feed_.installedJson = feed_.pendingJson;
        // Live prints are merged over the newest bar, so those the new history already holds would
        // count twice if kept.
        clearLive();
        feed_.lastHeartbeatMs = depthClockMs();
        logFormat(LogLevel::Info, "FootprintV2Window off-thread build — sym={} bars={}", symbol_.toStdString(),
                  workspace_->result()->bar_count);
    } else {
        logFormat(LogLevel::Info, "FootprintV2Window off-thread build produced no workspace for {}",
                  symbol_.toStdString());
    }
    feed_.pendingJson.clear();
    feed_.dirty = true;
}

void FootprintV2Window::rebuildFromStoredHistory()
{
    rebuildWorkspace(false);
}

} // namespace veltrane
