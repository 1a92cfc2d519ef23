#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "services/AuthManager.h"

#include <QThread>

namespace veltrane {

namespace {

constexpr int kTradeDrainHz = 60;
constexpr uint64_t kTradeRingSlots = 131072;

} // namespace

// The live parts meet here, in one fixed order; the stream thread starts last, so every
// subscription queued before it runs right after the client's start.
void MainShellWindow::wireStartup()
{
    wireCommandsAndDeck();
    wireJournalStore();
    connect(tickCoalescer, &TickCoalescer::tick, this, &MainShellWindow::onCoalescedTick);

    authManager = new AuthManager(this);
    wireSignIn();
    connectWatchlistSignIn();
    authManager->loadFromKeychain();

    streamThread = new QThread(this);
    streamThread->setObjectName(QStringLiteral("ws-stream"));
    auto* client = new WsStreamClient(tickCoalescer);
    tradeBus = new TradeBus(kTradeDrainHz, kTradeRingSlots, this);
    client->setTradeBus(tradeBus);
    client->setAuthToken(authManager->token());
    client->moveToThread(streamThread);
    streamClient = client;

    connect(authManager, &AuthManager::tokenChanged, client, &WsStreamClient::setAuthToken);
    connect(client, &WsStreamClient::roleChanged, authManager, &AuthManager::refreshNow, Qt::QueuedConnection);
    wireNarration();
    connect(streamThread, &QThread::started, client, &WsStreamClient::start);
    connect(streamThread, &QThread::finished, client, &QObject::deleteLater);

    // Each consumer takes its own queued copy of a batch, in this order.
    connect(
        tradeBus, &TradeBus::tradesReceived, this,
        [this](const QList<TradeTick>& batch) {
            if (chartCanvas)
                chartCanvas->setLastTrades(batch);
        },
        Qt::QueuedConnection);
    connect(client, &WsStreamClient::depthBookReceived, this, &MainShellWindow::onDepthBook, Qt::QueuedConnection);

    // The depth book and the prints follow the active symbol.
    connect(symbolBus, &SymbolBus::symbolChanged, client, &WsStreamClient::setDepthSymbol);
    connect(symbolBus, &SymbolBus::symbolChanged, client, &WsStreamClient::subscribeSymbol);
    if (!symbolBus->symbol().isEmpty()) {
        QMetaObject::invokeMethod(client, "setDepthSymbol", Qt::QueuedConnection, Q_ARG(QString, symbolBus->symbol()));
        QMetaObject::invokeMethod(client, "subscribeSymbol", Qt::QueuedConnection, Q_ARG(QString, symbolBus->symbol()));
    }
    wireContextKicks();
    connect(tradeBus, &TradeBus::tradesReceived, this, &MainShellWindow::onTradesForAlerts, Qt::QueuedConnection);
    connect(tradeBus, &TradeBus::tradesReceived, this, &MainShellWindow::onTradesForLevelTouches,
            Qt::QueuedConnection);
    wireJournalFollowUps();

    for (const char* symbol : {"BTC-PERP", "ETH-PERP"})
        QMetaObject::invokeMethod(client, "subscribeSymbol", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::fromLatin1(symbol)));
    streamThread->start();
}

} // namespace veltrane
