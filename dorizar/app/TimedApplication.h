#pragma once

// The application object. With VELTRANE_EVENT_TIMING set it logs every event delivery
// that blocks the GUI thread for more than 300 ms; a running GuiStallProbe sees every
// delivery on its thread. With neither, it costs a thread-local read and one flag test.

#include <QApplication>

#include <QEvent>

namespace veltrane {

class GuiStallProbe;

class TimedApplication : public QApplication {
public:
    TimedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Set once by main, before the event loop.
    static void setSlowEventTiming(bool on);
    static bool slowEventTiming();

    // Logs the delivery at WARN when it took more than 300 ms; true when it did.
    // `receiverClass` is taken before delivery: a deferred delete frees the receiver.
    static bool reportDeliveryOfClass(qint64 elapsedMs, const char* receiverClass, QEvent::Type type);
    static bool reportDelivery(qint64 elapsedMs, const QObject* receiver, QEvent::Type type);

    // The monotonic milliseconds the deliveries are timed with; nullptr restores the real clock.
    using Clock = qint64 (*)();
    static void setClockForTest(Clock clock);

private:
    bool probedNotify(GuiStallProbe& probe, QObject* receiver, QEvent* event);
    bool timedNotify(QObject* receiver, QEvent* event);
};

} // namespace veltrane
