// The consumers of the market stream's print batches and depth books that the start-up
// wiring connects, each queued so it holds its own copy of a batch.
#include "shell/MainShellWindow.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellPrintState.h"

#include "audio/SoundEngine.h"
#include "journal/TradeStore.h"
#include "charts/ChartCanvasV3.h"
#include "localfeed/OrderFlowTracker.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "marketdata/WsStreamClient.h"
#include "marketdata/Symbols.h"
#include "voice/StudyMarketFeed.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kPrintDeliveriesPerSecond = 60.0;
constexpr double kPrintRateEase = 0.05;
// The print rate at which the ambient bed plays at half activity.
constexpr double kHalfActivityPrintRate = 300.0;

void onTradesForOrderFlow(const QList<TradeTick>& batch)
{
    OrderFlowTracker& tracker = OrderFlowTracker::instance();
    if (!tracker.isCollecting())
        return;
    // Time 0: the tracker stamps each print as it records it.
    for (const TradeTick& print : batch)
        tracker.notePrint(print.symbol, print.price, print.size, print.isBuy, 0);
}

// Sounds the active symbol's up- and downticks while the sound engine's ticker runs.
void onTradesForMarketTicker(MainShellWindow* win, const QList<TradeTick>& batch)
{
    SoundEngine& sound = SoundEngine::instance();
    // The ambient bed follows the tape: deliveries come 60 times a second, the rate is eased.
    double& rate = win->printState->smoothedPrintRate;
    rate += (double(batch.size()) * kPrintDeliveriesPerSecond - rate) * kPrintRateEase;
    sound.setAmbientActivity(float(rate / (rate + kHalfActivityPrintRate)));
    if (!sound.isMarketTickerRunning())
        return;
    const QString active = win->symbolBus ? win->symbolBus->symbol() : QString();
    const MarketTicks ticks = countMarketTicks(win, active, batch);
    if (ticks.upticks + ticks.downticks > 0)
        sound.noteMarketTicks(ticks.upticks, ticks.downticks, float(ticks.intensity));
}

void onTradesForStudies(const QList<TradeTick>& batch)
{
    studies::StudyMarketFeed::instance().publishTrades(batch, depthClockMs());
}

// A depth book for the studies' market feed, stamped with the time the stream took it in.
void onDepthForStudies(const QString& symbol, std::shared_ptr<const DepthBook> book)
{
    if (!book)
        return;
    const int64_t at = depthBookTimeMs(*book, depthClockMs());
    studies::StudyMarketFeed::instance().publishDepth(symbol, std::move(book), at);
}

} // namespace

void wirePrintConsumers(MainShellWindow* win, WsStreamClient& client)
{
    if (!win->tradeBus)
        return;
    // Every chart, the grid's cells too, takes its prints there.
    connectChartFeeds(win);
    QObject::connect(win->tradeBus, &TradeBus::tradesReceived, win, &onTradesForOrderFlow, Qt::QueuedConnection);
    QObject::connect(win->tradeBus, &TradeBus::tradesReceived, win,
                     [win](const QList<TradeTick>& batch) { onTradesForMarketTicker(win, batch); },
            Qt::QueuedConnection);
    QObject::connect(&client, &WsStreamClient::depthBookReceived, win, &onDepthForStudies, Qt::QueuedConnection);
    QObject::connect(win->tradeBus, &TradeBus::tradesReceived, win, &onTradesForStudies, Qt::QueuedConnection);
    QObject::connect(&client, &WsStreamClient::depthBookReceived, win, &MainShellWindow::onDepthBook, Qt::QueuedConnection);
}

} // namespace veltrane
