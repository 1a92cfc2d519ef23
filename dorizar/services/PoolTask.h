// Work too slow for the GUI thread (reading files, decoding, encoding, writing) runs on
// the global thread pool, and its result comes back to the GUI thread by a queued call.
// A receiver destroyed meanwhile never hears of it; the work itself still finishes.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace veltrane {

// `work()` runs on `pool` and must touch nothing the GUI thread owns; `deliver(result)` runs
// later on the GUI thread, while `receiver` (a GUI-thread object) lives. A pool of one thread
// runs its jobs, and delivers their results, in the order posted.
template <typename Work, typename Deliver>
void runOnPool(QThreadPool& pool, QObject* receiver, Work work, Deliver deliver)
{
    using Result = std::decay_t<std::invoke_result_t<Work&>>;
    Q_ASSERT(receiver && receiver->thread() == QCoreApplication::instance()->thread());
    const QPointer<QObject> guard(receiver);
    pool.start([guard, work = std::move(work), deliver = std::move(deliver)]() mutable {
        auto result = std::make_shared<Result>(work());
        // Posted to the application object, which outlives every receiver; the guard is
        // read on the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, deliver = std::move(deliver), result = std::move(result)]() mutable {
                if (guard)
                    deliver(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

// The same on the global thread pool.
template <typename Work, typename Deliver>
void runOnPool(QObject* receiver, Work work, Deliver deliver)
{
    runOnPool(*QThreadPool::globalInstance(), receiver, std::move(work), std::move(deliver));
}

} // namespace veltrane
