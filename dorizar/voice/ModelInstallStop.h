// How a hosted model's install stops: quitting sets its cancel flag, which the install
// reads between steps, and waits for its worker thread.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace veltrane {

// The reason an install stopped by quitting gives.
inline constexpr char kInstallCancelledReason[] = "install cancelled (quit)";

// Whether the install's cancel flag is set; never without one.
inline bool installCancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load();
}

// Sets the cancel flag (when there is one) and waits for the install's worker (when one runs).
inline void stopModelInstall(const std::shared_ptr<std::atomic_bool>& cancel, QThread* worker)
{
    if (cancel)
        cancel->store(true);
    if (worker)
        worker->wait();
}

// Calls `stop` of `owner` when the application is about to quit, so that no install runs on
// while the application tears down.
template <class Owner>
void stopAtQuit(Owner* owner, void (Owner::*stop)())
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, owner, stop);
}

} // namespace veltrane
