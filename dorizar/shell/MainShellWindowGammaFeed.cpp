// The dealer-gamma feed: which market roots to ask for, one request at a time, each answer
// read by parseGexAnswer into the per-root caches, and the status word a failure leaves.
// The fan-out to the charts is in MainShellWindowChartOverlays.cpp.
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellTradeDockState.h"

#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/gamma/GexAnswer.h"
#include "panels/gamma/GexProfileWindow.h"
#include "panels/options/HedgeTapeWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"
#include "services/AuthManager.h"
#include "services/Logger.h"
#include "shell/ShellChartState.h"
#include "shell/ShellContextState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellChartHelpers.h"

#include <DockWidget.h>

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <optional>
#include <string>

namespace veltrane {

namespace {

constexpr char kGexPublicPath[] = "/api/gex/public?";
constexpr int kGexFetchTimeoutMs = 45000;
constexpr char kGexSignInWord[] = "Sign in for GEX";
constexpr char kGexOfflineWord[] = "GEX offline";
// A flip that moved less than this is the same flip: no new log line.
constexpr double kGexFlipTolerance = 1e-9;
// After the first, every tenth consecutive failure of a root is logged.
constexpr int kGexFailureLogEvery = 10;
constexpr qint64 kGexMinuteMs = 60000;

// "%.2f", or "null" for a level the answer did not give.
std::string gexLogNumber(const std::optional<double>& value)
{
    return value ? fmt::format("{:.2f}", *value) : std::string("null");
}

std::optional<double> gexLevelPrice(const QList<DorizarGexLevel>& levels, int32_t type)
{
    for (const DorizarGexLevel& level : levels)
        if (level.type == type)
            return level.price;
    return std::nullopt;
}

bool gexRootHasArmedBookRule(AlertsWindow* alerts, const QString& root)
{
    if (!alerts || !alerts->model())
        return false;
    for (const QString& armed : alerts->model()->armedBookSymbols())
        if (canonicalMarketSymbol(armed) == root)
            return true;
    return false;
}

void addGexRoot(QStringList& roots, const QString& symbol)
{
    const QString root = canonicalMarketSymbol(symbol);
    if (!root.isEmpty() && !roots.contains(root))
        roots.append(root);
}

// Asks for the next queued root; the cycle ends when none is left.
void fetchNextGexRoot(MainShellWindow* win)
{
    ShellGammaState& gamma = *win->gammaState;
    if (!win->contextState->gammaLevelsFetcher || gamma.gexQueue.isEmpty()) {
        gamma.gexFetchInFlight = false;
        return;
    }
    gamma.gexFetchInFlight = true;
    gamma.gexCurrentRoot = gamma.gexQueue.takeFirst();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), gamma.gexCurrentRoot);
    win->contextState->gammaLevelsFetcher->fetch(QLatin1String(kGexPublicPath) + query.query(QUrl::FullyEncoded), kGexFetchTimeoutMs);
}

} // namespace

QStringList gexRootSet(MainShellWindow* win)
{
    QStringList roots;
    if (win->symbolBus)
        addGexRoot(roots, win->symbolBus->symbol());
    if (win->chartCanvas)
        addGexRoot(roots, win->chartCanvas->symbol());
    if (win->tradeDockState->domV2Window)
        addGexRoot(roots, win->tradeDockState->domV2Window->symbol());
    if (win->marketDockState->gexProfileWindow)
        addGexRoot(roots, win->marketDockState->gexProfileWindow->symbol());
    if (win->marketDockState->footprintV2Window)
        addGexRoot(roots, win->marketDockState->footprintV2Window->symbol());
    if (win->marketDockState->tpoV2Window)
        addGexRoot(roots, win->marketDockState->tpoV2Window->symbol());
    for (const MainShellWindow::ExtraPanel& entry : std::as_const(win->extraPanels)) {
        if (const auto* ladder = qobject_cast<const DomV2Window*>(entry.window.data()))
            addGexRoot(roots, ladder->symbol());
        else if (const auto* chart = qobject_cast<const ChartCanvasV3*>(entry.window.data()))
            addGexRoot(roots, chart->symbol());
        else if (const auto* gamma = qobject_cast<const GexProfileWindow*>(entry.window.data()))
            addGexRoot(roots, gamma->symbol());
    }
    // An open hedge tape reads its market's projection, whatever the other windows show.
    if (const ads::CDockWidget* tapeDock = win->panelState->catalogDocks.value(QStringLiteral("hedgeTape")); tapeDock && !tapeDock->isClosed())
        if (const auto* tape = qobject_cast<const HedgeTapeWindow*>(tapeDock->widget()))
            addGexRoot(roots, tape->rootSymbol());
    // The grid's cells are charts the registry does not hold.
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(win->chartState->fedCharts))
        if (chart)
            addGexRoot(roots, chart->symbol());
    win->loadGammaArmedSymbols();
    for (const QString& armed : std::as_const(win->gammaState->gammaArmedSymbols))
        addGexRoot(roots, armed);
    // A dealer-book alert is judged on its market's picture, shown or not.
    if (win->marketDockState->alertsWindow && win->marketDockState->alertsWindow->model())
        for (const QString& armed : win->marketDockState->alertsWindow->model()->armedBookSymbols())
            addGexRoot(roots, armed);
    return roots;
}

void startGexCycle(MainShellWindow* win, const QStringList& roots)
{
    ShellGammaState& gamma = *win->gammaState;
    gamma.gexQueue = roots;
    // The priors and top levels of a root that left stay cached; the rest goes.
    for (const QString& root : gamma.gexLevelCache.keys())
        if (!roots.contains(root))
            gamma.gexLevelCache.remove(root);
    for (auto feed = gamma.gexFeedByRoot.begin(); feed != gamma.gexFeedByRoot.end(); ++feed) {
        if (roots.contains(feed.key()))
            continue;
        feed->strikes.clear();
        feed->maxChanges.clear();
        feed->wallTrail.clear();
        feed->positioning = GexPositioning{};
        feed->summary = GexSummary{};
    }
    // The hedge tape would go on projecting a market nobody asks about.
    gamma.gexProjections.removeIf([&roots](const auto& entry) { return !roots.contains(entry.key()); });
    if (!gamma.gexFetchInFlight)
        fetchNextGexRoot(win);
}

void onGexFetched(MainShellWindow* win, const QByteArray& body)
{
    ShellGammaState& gamma = *win->gammaState;
    ++win->contextState->gammaLevelReplies;
    std::optional<GexAnswer> reply = parseGexAnswer(body);
    if (!reply) {
        logFormat(LogLevel::Warn, "gex {}: unreadable reply ({} bytes) — keeping the cached levels",
                  gamma.gexCurrentRoot.toStdString(), body.size());
        fetchNextGexRoot(win);
        return;
    }
    const QString& root = reply->root;
    const std::string rootText = root.toStdString();
    // The dealer-book rules read the answer as an object: a large picture costs most in that
    // parse, so it is made only for a root whose rules are armed.
    if (gexRootHasArmedBookRule(win->marketDockState->alertsWindow, root))
        win->marketDockState->alertsWindow->evaluateGammaPayload(QJsonDocument::fromJson(body).object(), depthClockMs());
    gamma.gexLevelCache.insert(root, reply->levels);
    gamma.gexLastOkMsByRoot.insert(root, contextNowMs(win));
    if (const int failures = gamma.gexFailuresByRoot.value(root); failures > 0) {
        logFormat(LogLevel::Info, "gex {}: fetch recovered after {} failure(s)", rootText, failures);
        gamma.gexFailuresByRoot.remove(root);
    }
    const std::optional<double> flipLevel = gexLevelPrice(reply->levels, DorizarGexLevel::GammaFlip);
    const double flip = flipLevel.value_or(0.0);
    if (!gamma.gexLastFlipByRoot.contains(root) || std::abs(gamma.gexLastFlipByRoot.value(root) - flip) > kGexFlipTolerance) {
        gamma.gexLastFlipByRoot.insert(root, flip);
        logFormat(LogLevel::Info, "gex {}: flip {} · regime {} · walls {}/{} · updatedAt {}", rootText,
                  gexLogNumber(flipLevel), reply->summary.regime.toStdString(),
                  gexLogNumber(gexLevelPrice(reply->levels, DorizarGexLevel::CallWall)),
                  gexLogNumber(gexLevelPrice(reply->levels, DorizarGexLevel::PutWall)),
                  reply->summary.updatedAt.toStdString());
    }
    ShellGammaState::GexFeedState& feed = gamma.gexFeedByRoot[root];
    // Each record is this answer's whole: what it lacks is empty, not the last value.
    feed.strikes = std::move(reply->strikes);
    feed.priors = std::move(reply->priors);
    feed.maxChanges = std::move(reply->maxChanges);
    feed.positioning = std::move(reply->positioning);
    feed.wallTrail = std::move(reply->wallTrail);
    feed.topStrikes = std::move(reply->topStrikes);
    feed.summary = reply->summary;
    gamma.gexProjections.insert(root, std::move(reply->projection));
    // Only a payload with levels and a spot counts as fresh for the automatic alerts.
    if (!reply->levels.isEmpty() && reply->summary.spot > 0)
        win->retireStaleGammaAlerts(root, reply->levels);
    // Only a reply with levels says the feed is healthy again.
    if (!reply->levels.isEmpty()) {
        gamma.gexStatusText.clear();
        win->contextState->gammaRefreshAsked = false;
        gamma.gexLiveSeen = true;
    }
    win->fanOutGexLevels();
    fetchNextGexRoot(win);
}

void onGammaLevelsFailed(MainShellWindow* win, const QString& /*reason*/)
{
    ShellGammaState& gamma = *win->gammaState;
    const int status = win->contextState->gammaLevelsFetcher ? win->contextState->gammaLevelsFetcher->lastStatus() : 0;
    if (!gamma.gexCurrentRoot.isEmpty()) {
        const int failures = ++gamma.gexFailuresByRoot[gamma.gexCurrentRoot];
        if (failures == 1 || failures % kGexFailureLogEvery == 0) {
            const auto lastOk = gamma.gexLastOkMsByRoot.constFind(gamma.gexCurrentRoot);
            const qint64 ageMs = lastOk == gamma.gexLastOkMsByRoot.constEnd() ? -1 : contextNowMs(win) - *lastOk;
            const std::string since = ageMs < 0 ? std::string("no earlier fetch")
                                                : fmt::format("{} min ago", ageMs / kGexMinuteMs);
            logFormat(LogLevel::Warn, "gex {}: fetch failed (status {}, cap {} s, {} in a row) — keeping the levels from {}",
                      gamma.gexCurrentRoot.toStdString(), status, kGexFetchTimeoutMs / 1000, failures, since);
        }
    }
    if (status == 401 || status == 403) {
        gamma.gexStatusText = QLatin1String(kGexSignInWord);
        // One token refresh per episode; a reply with levels or a new token ends it.
        if (!win->contextState->gammaRefreshAsked && win->authManager) {
            win->contextState->gammaRefreshAsked = true;
            win->authManager->refreshNow();
        }
    } else if (status == 0 || status >= 500) {
        gamma.gexStatusText = QLatin1String(kGexOfflineWord);
    }
    const QString seedRoot = canonicalSymbol(win->symbolBus ? win->symbolBus->symbol() : QString());
    // One seed per market until it fails; its own failure clears the symbol.
    if (!seedRoot.isEmpty() && seedRoot != win->contextState->gammaSeedSymbol) {
        win->contextState->gammaSeedSymbol = seedRoot;
        ++win->contextState->gammaSeedRequests;
    }
    win->fanOutGexLevels();
    fetchNextGexRoot(win);
}

} // namespace veltrane
