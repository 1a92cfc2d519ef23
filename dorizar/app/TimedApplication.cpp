#include "app/TimedApplication.h"

#include "services/Logger.h"

#include <QElapsedTimer>

#include <atomic>

namespace veltrane {

namespace {

constexpr qint64 kSlowEventMs = 300;

std::atomic<bool> slowEventFlag{false};

const char* receiverClassName(const QObject* receiver)
{
    const QMetaObject* meta = receiver ? receiver->metaObject() : nullptr;
    return meta ? meta->className() : "null";
}

} // namespace

TimedApplication::TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TimedApplication::notify(QObject* receiver, QEvent* event)
{
    if (!slowEventFlag.load(std::memory_order_relaxed))
        return QApplication::notify(receiver, event);
    QElapsedTimer timer;
    timer.start();
    const QEvent::Type type = event ? event->type() : QEvent::None;
    const bool result = QApplication::notify(receiver, event);
    reportDelivery(timer.elapsed(), receiver, type);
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

bool TimedApplication::reportDelivery(qint64 elapsedMs, const QObject* receiver, QEvent::Type type)
{
    if (elapsedMs <= kSlowEventMs)
        return false;
    logFormat(LogLevel::Warn, "SLOW EVENT {}ms: receiver={} eventType={}", elapsedMs, receiverClassName(receiver),
              static_cast<int>(type));
    return true;
}

} // namespace veltrane
