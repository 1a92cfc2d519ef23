#include "shell/EngineLivenessWiring.h"

#include "shell/MainShellWindow.h"
#include "shell/ShellFeedHelpers.h"

#include "engine/EventDispatcher.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TickEvent.h"
#include "panels/framework/AliveLayerWidget.h"

#include <QDateTime>

namespace veltrane {

namespace {

constexpr uint8_t kEngineEventKind = 4;
constexpr char kEngineHeartbeatSymbol[] = "heartbeat";

TickEvent engineTickEvent(uint8_t kind, const QString& symbol, double price, int64_t timeNs)
{
    TickEvent event;
    event.kind = kind;
    event.price = price;
    event.timeNs = timeNs;
    setTickSymbol(event, symbol);
    return event;
}

// Engine activity shares the stream's drain, so the feed rate counts both.
void onEngineHeartbeat(MainShellWindow* win, const QDateTime& engineTimestamp)
{
    const int64_t timeNs = engineTimestamp.isValid() ? engineTimestamp.toMSecsSinceEpoch() * 1'000'000 : 0;
    win->tickCoalescer->push(
        engineTickEvent(kEngineEventKind, QString::fromLatin1(kEngineHeartbeatSymbol), 0.0, timeNs));
    if (win->aliveLayer)
        win->aliveLayer->noteHeartbeat();
}

void onEngineDataRefreshed(MainShellWindow* win, const QString& name)
{
    win->tickCoalescer->push(engineTickEvent(kEngineEventKind, name, 0.0, 0));
}

void onEngineSymbolTick(MainShellWindow* win, const QString& symbol, double price)
{
    win->tickCoalescer->push(engineTickEvent(TickEvent::kTradeKind, symbol, price, 0));
}

} // namespace

EngineLivenessWiring::EngineLivenessWiring(MainShellWindow& shell, EventDispatcher* dispatcher)
    : shell_(shell), dispatcher_(dispatcher)
{
}

void EngineLivenessWiring::wire()
{
    MainShellWindow* win = &shell_;
    QObject::connect(win->tickCoalescer, &TickCoalescer::batchDrained, win,
                     [win](int eventsDrained, int microsElapsed) {
                         onCoalescerBatchDrained(win, eventsDrained, microsElapsed);
                     });
    if (!dispatcher_)
        return;
    QObject::connect(dispatcher_, &EventDispatcher::heartbeatReceived, win,
                     [win](const QDateTime& engineTimestamp) { onEngineHeartbeat(win, engineTimestamp); });
    QObject::connect(dispatcher_, &EventDispatcher::dataRefreshed, win,
                     [win](const QString& name) { onEngineDataRefreshed(win, name); });
    QObject::connect(dispatcher_, &EventDispatcher::symbolTickReceived, win,
                     [win](const QString& symbol, double price) { onEngineSymbolTick(win, symbol, price); });
}

} // namespace veltrane
