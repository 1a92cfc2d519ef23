#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "journal/TradeStore.h"
#include "journal/WatchedFolderImport.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "paper/AutoDuza.h"
#include "services/AuthManager.h"
#include "services/LoginGate.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "voice/CalloutLog.h"
#include "voice/CrossMarketModel.h"
#include "voice/ShipWatch.h"
#include "voice/SquawkEngine.h"
#include "voice/TradeMilestones.h"
#include "zorevav/OrderEntryWindow.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QSettings>
#include <QTimer>

#include <cmath>

namespace veltrane {

namespace {

constexpr char kImportToastTitle[] = "Journal auto-import";
constexpr char kWatchedFolderKey[] = "journal/watchedImportFolder";
constexpr char kAutoDuzaArmedKey[] = "autodesk/armed";
constexpr char kDuzaLane[] = "duza";

QString busSymbol(const SymbolBus* bus)
{
    return bus ? bus->symbol() : QString();
}

bool readablePrint(const TradeTick& print)
{
    return std::isfinite(print.price) && print.price > 0;
}

// A named single-shot child timer, so the kick can be found (and hurried) by name.
void startKick(QObject* owner, const char* name, int delayMs, std::function<void()> action)
{
    auto* timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(true);
    timer->setInterval(delayMs);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start();
}

QString importToastBody(int fills, int roundTrips, const QString& fileName)
{
    // One multi-argument pass: a "%1" inside the file name is never substituted again.
    return QStringLiteral("%1 — %2 fill(s), %3 trade(s)")
        .arg(fileName, QString::number(fills), QString::number(roundTrips));
}

// The process-wide store and squawk box keep the milestones' connections for the run,
// whichever window attached them.
void attachMilestonesOnce()
{
    TradeMilestones& milestones = TradeMilestones::instance();
    if (milestones.attached())
        return;
    milestones.setAttached(true);
    TradeStore* store = &TradeStore::instance();
    QObject::connect(store, &TradeStore::tradeClosed, store,
                     [](qint64 tradeId) { TradeMilestones::instance().onTradeClosed(tradeId); });
    SquawkEngine* squawk = &SquawkEngine::instance();
    QObject::connect(squawk, &SquawkEngine::sessionMarkReached, squawk,
                     [](const QString& mark) { TradeMilestones::instance().onSessionMark(mark); });
}

} // namespace

// -- the wiring, in the start-up's order --

void MainShellWindow::wireJournalStore()
{
    TradeStore* store = &TradeStore::instance();
    connect(store, &TradeStore::tradeClosed, this, [this](qint64 tradeId) {
        captureBlackBox(tradeId);
        classifyTradeOutcome(tradeId);
        if (orderEntryWindow)
            orderEntryWindow->scheduleEdgeRefresh();
    });
    connect(store, &TradeStore::tradeOpened, this,
            [this](qint64 tradeId) { storeEntryContext(tradeId, evaluateCockpitVitals(tradeId, true)); });
    connect(store, &TradeStore::tradeUpdated, this, [this](qint64 tradeId) {
        if (cockpitVitals.contains(tradeId))
            evaluateCockpitVitals(tradeId, false);
    });
    connect(store, &TradeStore::tradeIdChanged, this, [this](qint64 oldId, qint64 newId) {
        // Without a target there is nothing to follow; a re-keyed id 0 must not become one.
        if (dictationTargetTradeId != 0 && dictationTargetTradeId == oldId)
            dictationTargetTradeId = newId;
    });

    WatchedFolderImport* importer = &WatchedFolderImport::instance();
    connect(importer, &WatchedFolderImport::filesImported, this,
            [](int fills, int roundTrips, int /*duplicates*/, const QString& fileName) {
                ToastManager::instance().showToast(ToastManager::Fill, QString::fromLatin1(kImportToastTitle),
                                                   importToastBody(fills, roundTrips, fileName));
            });
    const QString folder = QSettings().value(QLatin1String(kWatchedFolderKey), QString()).toString();
    if (folder.isEmpty())
        return;
    importer->setFolder(folder);
    importer->rearmWatcher();
    importer->scanSoon();
}

// Runs before the keychain restore: a restored session reaches these handlers while the
// workspace is not ready, so it leaves the refetch owed to the deferred start-up work.
void MainShellWindow::wireSignIn()
{
    if (!authManager)
        return;
    auto* gate = new LoginGate(this, &translate);
    loginGate = gate;
    connect(gate, &LoginGate::signInRequested, this, &MainShellWindow::onSignInToVeltrane);
    connect(gate, &LoginGate::quitRequested, qApp, &QCoreApplication::quit);
    connect(gate, &LoginGate::manualCodeSubmitted, this, [this](const QString& code) {
        auto* shownGate = qobject_cast<LoginGate*>(loginGate.data());
        if (!authManager || !shownGate)
            return;
        const QString message = authManager->signInWithCode(code);
        if (!message.isEmpty())
            shownGate->showError(message);
    });
    // Every way in or out (browser, pasted code, restore, refresh, sign-out) changes the token.
    connect(authManager, &AuthManager::tokenChanged, this, &MainShellWindow::syncLoginGate);
    if (chartFetcher) {
        connect(chartFetcher, &LiveChartFetcher::authStale, authManager, &AuthManager::refreshNow);
        // A signed-in user is owed real-time history: a delayed reply means the session degraded.
        connect(authManager, &AuthManager::tokenChanged, chartFetcher,
                [fetcher = chartFetcher](const QString& token) { fetcher->expectLive = !token.isEmpty(); });
    }
    connect(authManager, &AuthManager::signedInChanged, this, [this](bool signedIn, const QString& /*role*/) {
        if (!signedIn) {
            refetchOwed = true;
            return;
        }
        if (workspaceReady)
            refetchSymbolSurfaces();
    });
    connect(authManager, &AuthManager::accessTokenRefreshed, this, [this] {
        if (workspaceReady)
            refetchSymbolSurfaces();
    });
}

void MainShellWindow::wireNarration()
{
    auto* ship = new ShipWatch(this);
    shipWatch = ship;
    // The narration models take each batch as it is emitted, before the queued consumers.
    if (tradeBus)
        connect(tradeBus, &TradeBus::tradesReceived, ship, &ShipWatch::onTrades, Qt::DirectConnection);
    if (streamClient)
        connect(streamClient.data(), &WsStreamClient::depthBookReceived, ship, &ShipWatch::onDepthBook);

    auto* cross = new CrossMarketModel(this);
    crossMarketModel = cross;
    if (tradeBus)
        connect(tradeBus, &TradeBus::tradesReceived, cross, &CrossMarketModel::onTrades, Qt::DirectConnection);
    cross->setFocus(busSymbol(symbolBus));
    feedShipWatchLevels(busSymbol(symbolBus));
    if (symbolBus)
        connect(symbolBus, &SymbolBus::symbolChanged, this, [this] { feedShipWatchLevels(busSymbol(symbolBus)); });

    econCalendarFetcher = new PanelDataFetcher(this);
    headlinesFetcher = new PanelDataFetcher(this);
    statementsFetcher = new PanelDataFetcher(this);
    connect(econCalendarFetcher, &PanelDataFetcher::fetched, this, &MainShellWindow::onEconCalendarReply);
    connect(headlinesFetcher, &PanelDataFetcher::fetched, this, &MainShellWindow::onHeadlinesReply);
    connect(statementsFetcher, &PanelDataFetcher::fetched, this, &MainShellWindow::onStatementsReply);
    narrationPollTimer = new QTimer(this);
    narrationPollTimer->setInterval(kNarrationPollMs);
    connect(narrationPollTimer, &QTimer::timeout, this, &MainShellWindow::pollNarration);
    narrationPollTimer->start();
}

void MainShellWindow::wireContextKicks()
{
    gammaLevelsFetcher = new PanelDataFetcher(this);
    connect(gammaLevelsFetcher, &PanelDataFetcher::fetched, this, &MainShellWindow::onGammaLevelsReply);
    connect(gammaLevelsFetcher, &PanelDataFetcher::failed, this, &MainShellWindow::onGammaLevelsFailed);
    gammaSeedFetcher = new PanelDataFetcher(this);
    connect(gammaSeedFetcher, &PanelDataFetcher::fetched, this, &MainShellWindow::onGammaSeedReply);
    // A failed seed may be asked again by the next failure of the live levels.
    connect(gammaSeedFetcher, &PanelDataFetcher::failed, this, [this] { gammaSeedSymbol.clear(); });
    contextRefreshTimer = new QTimer(this);
    contextRefreshTimer->setInterval(kContextRefreshMs);
    connect(contextRefreshTimer, &QTimer::timeout, this, &MainShellWindow::refreshSymbolContext);
    contextRefreshTimer->start();

    if (symbolBus)
        connect(symbolBus, &SymbolBus::symbolChanged, this, &MainShellWindow::refreshSymbolContext);
    if (authManager)
        connect(authManager, &AuthManager::tokenChanged, this, [this] {
            gammaRefreshAsked = false;
            refreshSymbolContext();
        });
    startKick(this, "contextRefreshKick", kContextRefreshKickMs, [this] { refreshSymbolContext(); });
    startKick(this, "chartContextKick", kChartContextKickMs, [this] {
        if (!chartCanvas || chartCanvas->symbol().isEmpty())
            return;
        const QString symbol = chartCanvas->symbol();
        fetchDepthHeatHistory(chartCanvas, symbol);
        fetchPeriodLevels(chartCanvas, symbol);
    });
    if (authManager)
        connect(authManager, &AuthManager::tokenChanged, this, &MainShellWindow::onChartSymbolContext);
    if (tradeBus)
        connect(tradeBus, &TradeBus::tradesReceived, this, &MainShellWindow::onTradeTickContext,
                Qt::QueuedConnection);
}

void MainShellWindow::wireJournalFollowUps()
{
    TradeStore::instance().importLegacyEntries();
    attachMilestonesOnce();
    if (QSettings().value(QLatin1String(kAutoDuzaArmedKey), false).toBool())
        startKick(this, "autoDuzaKick", kAutoDuzaKickMs, [this] { ensureAutoDuza(); });
}

// -- the journal's trades --

void MainShellWindow::captureBlackBox(qint64 tradeId)
{
    // The snapshot itself comes with the black-box panel.
    blackBoxTradeIds.append(tradeId);
}

void MainShellWindow::classifyTradeOutcome(qint64 tradeId)
{
    // The verdict tag comes with the review panel.
    classifiedTradeIds.append(tradeId);
}

QStringList MainShellWindow::evaluateCockpitVitals(qint64 tradeId, bool opening)
{
    // An update for a trade the vitals never opened has no baseline to compare with.
    if (!opening && !cockpitVitals.contains(tradeId))
        return {};
    CockpitVitalsState& state = cockpitVitals[tradeId];
    ++state.evaluations;
    return state.lastLines;
}

void MainShellWindow::storeEntryContext(qint64 tradeId, const QStringList& lines)
{
    entryContexts.insert(tradeId, lines);
}

// -- market context and narration --

void MainShellWindow::refetchSymbolSurfaces()
{
    ++surfaceRefetches;
    refetchOwed = false;
    prefetchFdaxTicks();
    startBasketBackfill();
}

void MainShellWindow::feedShipWatchLevels(const QString& symbol)
{
    if (shipWatch)
        shipWatch->setLevelsSymbol(symbol);
}

void MainShellWindow::onEconCalendarReply(const QByteArray& /*body*/)
{
    ++econCalendarReplies;
}

void MainShellWindow::onHeadlinesReply(const QByteArray& /*body*/)
{
    ++headlinesReplies;
}

void MainShellWindow::onStatementsReply(const QByteArray& /*body*/)
{
    ++statementsReplies;
}

void MainShellWindow::pollNarration()
{
    ++narrationPolls;
}

void MainShellWindow::onGammaLevelsReply(const QByteArray& /*body*/)
{
    ++gammaLevelReplies;
}

void MainShellWindow::onGammaLevelsFailed(const QString& /*reason*/)
{
    if (authManager && !gammaRefreshAsked) {
        gammaRefreshAsked = true;
        authManager->refreshNow();
    }
    const QString root = canonicalSymbol(busSymbol(symbolBus));
    // One seed per market until it fails; its own failure clears the symbol.
    if (root.isEmpty() || root == gammaSeedSymbol)
        return;
    gammaSeedSymbol = root;
    ++gammaSeedRequests;
}

void MainShellWindow::onGammaSeedReply(const QByteArray& /*body*/)
{
    ++gammaSeedReplies;
}

void MainShellWindow::fetchDepthHeatHistory(QObject* /*chartOrLadder*/, const QString& symbol)
{
    if (!symbol.isEmpty())
        ++depthHeatFetches;
}

void MainShellWindow::fetchPeriodLevels(ChartCanvasV3* chart, const QString& symbol)
{
    if (chart && !symbol.isEmpty())
        ++periodLevelFetches;
}

void MainShellWindow::onChartSymbolContext()
{
    ++chartSymbolContexts;
}

void MainShellWindow::onTradeTickContext(const QList<TradeTick>& /*batch*/)
{
    ++tradeTickContextBatches;
}

// -- the automated duza --

void MainShellWindow::onAddAutoDuzaPanel()
{
    openSingletonPanel(QStringLiteral("autoDuza"), QStringLiteral("Auto Duza"), {}, [this](ads::CDockWidget* dock) {
        const ads::CDockWidget* journal = singletonDocks.value(QStringLiteral("journal"));
        if (ads::CDockAreaWidget* area = journal ? journal->dockAreaWidget() : nullptr)
            dockManager->addDockWidgetTabToArea(dock, area);
        else
            dockManager->addDockWidget(ads::BottomDockWidgetArea, dock);
    });
}

AutoDuza* MainShellWindow::ensureAutoDuza()
{
    if (autoDuza)
        return autoDuza;
    auto* duza = new AutoDuza(this);
    autoDuza = duza;

    if (!sessionRangeFetcher) {
        sessionRangeFetcher = new PanelDataFetcher(this);
        connect(sessionRangeFetcher, &PanelDataFetcher::fetched, this, &MainShellWindow::decodeSessionRangeReply);
        connect(sessionRangeFetcher, &PanelDataFetcher::failed, this, [](const QString& reason) {
            qInfo().noquote() << "autodesk: session-range fetch failed:" << reason;
        });
    }
    if (tradeBus)
        connect(
            tradeBus, &TradeBus::tradesReceived, this,
            [this](const QList<TradeTick>& batch) {
                if (!autoDuza)
                    return;
                for (const TradeTick& print : batch) {
                    if (readablePrint(print))
                        autoDuza->onPrint(print.symbol, print.price);
                }
            },
            Qt::QueuedConnection);
    connect(duza, &AutoDuza::speak, this, [](const QString& line) {
        CalloutLog::instance().append(QString::fromLatin1(kDuzaLane), QString(), 0.0, line);
        SquawkEngine::instance().readBack(line);
    });
    // The chat transcript's copy of the line comes with the assistant's chat dock.
    connect(duza, &AutoDuza::logLine, this, [](const QString& line) { qInfo().noquote() << "autodesk:" << line; });
    connect(&TradeStore::instance(), &TradeStore::tradeClosed, this, [this](qint64 tradeId) {
        lastClosedTradeId = tradeId;
        lastClosedTradeMs = QDateTime::currentMSecsSinceEpoch();
    });
    connect(duza, &AutoDuza::tradeClosed, this, &MainShellWindow::onAutoDuzaTradeClosed);
    return duza;
}

void MainShellWindow::decodeSessionRangeReply(const QByteArray& body)
{
    if (autoDuza)
        autoDuza->takeSessionRange(body);
}

void MainShellWindow::onAutoDuzaTradeClosed(const AutoDuzaTrade& /*trade*/)
{
    ++autoDuzaClosedTrades;
}

} // namespace veltrane
