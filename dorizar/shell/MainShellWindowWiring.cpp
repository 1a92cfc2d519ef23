#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/InstrumentMasterFetcher.h"
#include "marketdata/StreamAuthWiring.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "shell/EngineLivenessWiring.h"
#include "shell/LiveSoundCues.h"
#include "shell/ShellHelpers.h"
#include "shell/StreamSymbolFollowers.h"
#include "shell/ShellStreamState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "services/AuthManager.h"

#include <QThread>

namespace veltrane {

namespace {

constexpr int kTradeDrainHz = 60;
constexpr uint64_t kTradeRingSlots = 131072;
constexpr char kBusFollower[] = "bus";
constexpr char kPinnedFollowerPrefix[] = "pinned:";

} // namespace

// The live parts meet here, in one fixed order; the stream thread starts last, so every
// subscription queued before it runs right after the client's start.
void MainShellWindow::wireStartup()
{
    wireCommandsAndDeck(this);
    setupVoiceEngine();
    setupWallLayouts();
    wireJournalStore(this);
    engineLiveness->wire();
    connect(tickCoalescer, &TickCoalescer::tick, this,
            [this](const TickEvent& event) { onCoalescedTick(this, event); });

    authManager = new AuthManager(this);
    // A master record whose fetch failed before the sign-in is asked again with its token.
    if (auto* master = findChild<InstrumentMasterFetcher*>(QString(), Qt::FindDirectChildrenOnly))
        connect(authManager, &AuthManager::tokenChanged, master, [master](const QString& token) {
            if (!token.isEmpty())
                master->retryFailed();
        });
    wireSignIn(this);
    connectWatchlistSignIn(this);
    authManager->loadFromKeychain();

    streamState->streamThread = new QThread(this);
    streamState->streamThread->setObjectName(QStringLiteral("ws-stream"));
    auto* client = new WsStreamClient(tickCoalescer);
    streamState->tradeBusShare = shareAcrossThreads(new TradeBus(kTradeDrainHz, kTradeRingSlots));
    tradeBus = streamState->tradeBusShare.get();
    client->shareRings(streamState->tickCoalescerShare, streamState->tradeBusShare);
    client->setAuthToken(authManager->token());
    client->moveToThread(streamState->streamThread);
    streamClient = client;

    // A refused or re-roled session asks for a fresh token, which the stream reconnects with.
    wireStreamLiveness(this, client);
    wireStreamAuth(*client, *authManager);
    wireNarration(this);
    linkAssistantToNarration(this);
    connect(streamState->streamThread, &QThread::started, client, &WsStreamClient::start);
    connect(streamState->streamThread, &QThread::finished, client, &QObject::deleteLater);

    wirePrintConsumers(this, *client);

    // Symbols followed before the client existed (a watchlist restored with the sign-in).
    if (streamState->streamFollowers) {
        for (const QString& symbol : streamState->streamFollowers->symbols())
            invokeStreamSymbol(this, "subscribeSymbol", symbol);
    }
    // The depth book and the prints follow the active symbol; the prints of the one it
    // leaves go when nothing else follows them.
    connect(symbolBus, &SymbolBus::symbolChanged, client, &WsStreamClient::setDepthSymbol);
    connect(symbolBus, &SymbolBus::symbolChanged, this,
            [this](const QString& symbol) { followStreamSymbol(this, QLatin1String(kBusFollower), symbol); });
    if (!symbolBus->symbol().isEmpty()) {
        QMetaObject::invokeMethod(client, "setDepthSymbol", Qt::QueuedConnection, Q_ARG(QString, symbolBus->symbol()));
        followStreamSymbol(this, QLatin1String(kBusFollower), symbolBus->symbol());
    }
    wireContextKicks(this);
    wireBasketTrackers(this);
    connect(tradeBus, &TradeBus::tradesReceived, this,
            [this](const QList<TradeTick>& batch) { onTradesForAlerts(this, batch); }, Qt::QueuedConnection);
    connect(tradeBus, &TradeBus::tradesReceived, this, &onTradesForLevelTouches,
            Qt::QueuedConnection);
    // "Price cross" and the session bell, raised by the prints and the strip's clock.
    new LiveSoundCues(this, tradeBus, [this] { return sessionClockNowMs(this); },
                      [this] { return chartCanvas ? chartCanvas->symbol() : QString(); });
    wireJournalFollowUps(this);

    for (const char* symbol : {"BTC-PERP", "ETH-PERP"})
        followStreamSymbol(this, QLatin1String(kPinnedFollowerPrefix) + QLatin1String(symbol), QString::fromLatin1(symbol));
    streamState->streamThread->start();
}

void followStreamSymbol(MainShellWindow* win, const QString& follower, const QString& symbol)
{
    StreamSymbolFollowers*& followers = win->streamState->streamFollowers;
    if (!followers) {
        followers = new StreamSymbolFollowers(win);
        QObject::connect(followers, &StreamSymbolFollowers::firstFollowerJoined, win,
                [win](const QString& joined) { invokeStreamSymbol(win, "subscribeSymbol", joined); });
        QObject::connect(followers, &StreamSymbolFollowers::lastFollowerLeft, win,
                [win](const QString& left) { invokeStreamSymbol(win, "unsubscribeSymbol", left); });
    }
    followers->follow(follower, symbol);
}

} // namespace veltrane
