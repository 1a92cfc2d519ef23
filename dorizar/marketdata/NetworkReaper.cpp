/*
 * Deletes network managers on one background thread that is started on demand and found through a
 * mutex-guarded pointer. Ending it clears that pointer, so a later hand-over would start a new
 * thread.
 */
#include "marketdata/NetworkReaper.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QThread>

#include <utility>

namespace veltrane {
namespace {

QMutex& reaperMutex()
{
    static QMutex mutex;
    return mutex;
}

// Made at the first hand-over; ended by finishNetworkDeletions.
QThread*& reaperThread()
{
    static QThread* thread = nullptr;
    return thread;
}

QThread* startedReaper()
{
    const QMutexLocker lock(&reaperMutex());
    QThread*& thread = reaperThread();
    if (!thread) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("network reaper"));
        thread->start(QThread::LowPriority);
    }
    return thread;
}

} // namespace

void deleteNetworkOffThread(QNetworkAccessManager* network)
{
    if (!network)
        return;
    // moveToThread refuses an object that has a parent, so the parent goes first. deleteLater
    // follows the move so that the reaper's event loop does the deleting.
    network->setParent(nullptr);
    network->moveToThread(startedReaper());
    network->deleteLater();
}

void finishNetworkDeletions()
{
    QThread* thread = nullptr;
    {
        const QMutexLocker lock(&reaperMutex());
        // The swap leaves null behind, so a second call returns at once, and the wait below does
        // not hold the mutex.
        std::swap(thread, reaperThread());
    }
    if (!thread)
        return;
    // A thread that ends deletes what still waits for deletion there.
    thread->quit();
    thread->wait();
    delete thread;
}

} // namespace veltrane
