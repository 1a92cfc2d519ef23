/*
 * Times event deliveries and shows them to a stall probe. notify goes straight to QApplication,
 * through timedNotify when the flag is on, or through probedNotify, which brackets one of those
 * two. The flag and the clock are process-wide relaxed atomics: each is read on its own and orders
 * no other data.
 */
#include "app/TimedApplication.h"

#include "app/GuiStallProbe.h"
#include "services/Logger.h"

#include <QElapsedTimer>

#include <atomic>

namespace veltrane {

namespace {

constexpr qint64 kSlowEventMs = 300;

std::atomic<bool> slowEventFlag{false};

// Counts from its own first call, so only the difference between two readings means anything.
qint64 timedDeliverySteadyMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

std::atomic<TimedApplication::Clock> timedDeliveryClock{&timedDeliverySteadyMs};

const char* receiverClassName(const QObject* receiver)
{
    // metaObject() is virtual, so it needs a receiver that is still alive.
    const QMetaObject* meta = receiver ? receiver->metaObject() : nullptr;
    return meta ? meta->className() : "null";
}

} // namespace

TimedApplication::TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TimedApplication::notify(QObject* receiver, QEvent* event)
{
    if (GuiStallProbe* probe = GuiStallProbe::onThisThread()) [[unlikely]]
        return probedNotify(*probe, receiver, event);
    if (!slowEventFlag.load(std::memory_order_relaxed))
        return QApplication::notify(receiver, event);
    return timedNotify(receiver, event);
}

bool TimedApplication::probedNotify(GuiStallProbe& probe, QObject* receiver, QEvent* event)
{
    probe.deliveryStarted(receiver, event);
    const bool result = slowEventFlag.load(std::memory_order_relaxed) ? timedNotify(receiver, event)
                                                                      : QApplication::notify(receiver, event);
    // Asked again: the delivery may have stopped the probe.
    if (GuiStallProbe* still = GuiStallProbe::onThisThread())
        still->deliveryEnded();
    return result;
}

bool TimedApplication::timedNotify(QObject* receiver, QEvent* event)
{
    // Loaded once, so both readings come from the same clock even if it is swapped during the
    // delivery.
    const Clock clock = timedDeliveryClock.load(std::memory_order_relaxed);
    // Both read now: the delivery may delete the receiver and the event.
    const char* receiverClass = receiverClassName(receiver);
    const QEvent::Type type = event ? event->type() : QEvent::None;
    // The span includes deliveries nested in this one: an event that runs a modal loop is charged
    // for the whole loop.
    const qint64 startMs = clock();
    const bool result = QApplication::notify(receiver, event);
    reportDeliveryOfClass(clock() - startMs, receiverClass, type);
    return result;
}

void TimedApplication::setSlowEventTiming(bool on)
{
    slowEventFlag.store(on, std::memory_order_relaxed);
}

bool TimedApplication::slowEventTiming()
{
    return slowEventFlag.load(std::memory_order_relaxed);
}

bool TimedApplication::reportDeliveryOfClass(qint64 elapsedMs, const char* receiverClass, QEvent::Type type)
{
    // The limit itself stays quiet: 300 ms logs nothing, 301 ms does.
    if (elapsedMs <= kSlowEventMs)
        return false;
    logFormat(LogLevel::Warn, "SLOW EVENT {}ms: receiver={} eventType={}", elapsedMs, receiverClass ? receiverClass : "null",
              static_cast<int>(type));
    return true;
}

// For a receiver that outlived its delivery, since its class is looked up here.
bool TimedApplication::reportDelivery(qint64 elapsedMs, const QObject* receiver, QEvent::Type type)
{
    return reportDeliveryOfClass(elapsedMs, receiverClassName(receiver), type);
}

void TimedApplication::setClockForTest(Clock clock)
{
    timedDeliveryClock.store(clock ? clock : &timedDeliverySteadyMs, std::memory_order_relaxed);
}

} // namespace veltrane
