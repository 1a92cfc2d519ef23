#include "services/TimerPhase.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

namespace veltrane {

int msUntilSecondFraction(int64_t nowMs, int fractionMs)
{
    constexpr int64_t kSecondMs = 1000;
    const int64_t into = ((nowMs % kSecondMs) + kSecondMs) % kSecondMs;
    const int64_t target = ((int64_t(fractionMs) % kSecondMs) + kSecondMs) % kSecondMs;
    return int((target - into + kSecondMs) % kSecondMs);
}

void startOffTheSecond(QTimer* timer, int fractionMs)
{
    if (!timer)
        return;
    timer->setTimerType(Qt::PreciseTimer);
    timer->start();
    // The timers' own clock: QDeadlineTimer reads the monotonic clock Qt's timers run on.
    const int wait = msUntilSecondFraction(QDeadlineTimer::current(Qt::PreciseTimer).deadline(), fractionMs);
    const QPointer<QTimer> guard(timer);
    QTimer::singleShot(wait, Qt::PreciseTimer, timer, [guard] {
        if (guard && guard->isActive())
            guard->start();
    });
}

} // namespace veltrane
