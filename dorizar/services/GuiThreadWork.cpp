#include "services/GuiThreadWork.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace veltrane {
namespace {

std::atomic<GuiThreadWatcher*> installedWatcher{nullptr};

// The watcher when the calling thread is the GUI thread, else null.
GuiThreadWatcher* watcherOnGuiThread()
{
    GuiThreadWatcher* watcher = installedWatcher.load(std::memory_order_acquire);
    if (!watcher)
        return nullptr;
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() ? watcher : nullptr;
}

} // namespace

const char* blockingWorkName(BlockingWork kind)
{
    switch (kind) {
    case BlockingWork::DatabaseStatement:
        return "database statement";
    case BlockingWork::FileWrite:
        return "file write";
    case BlockingWork::Fsync:
        return "fsync";
    case BlockingWork::Rename:
        return "rename";
    case BlockingWork::Hash:
        return "hash";
    }
    return "work";
}

void setGuiThreadWatcher(GuiThreadWatcher* watcher)
{
    installedWatcher.store(watcher, std::memory_order_release);
}

GuiThreadWatcher* guiThreadWatcher()
{
    return installedWatcher.load(std::memory_order_acquire);
}

void noteGuiThreadWork(BlockingWork kind, qint64 bytes, const char* caller)
{
    if (kind == BlockingWork::Hash && bytes <= kNotedHashBytes)
        return;
    if (GuiThreadWatcher* watcher = watcherOnGuiThread())
        watcher->blockingWorkDone(kind, bytes, caller);
}

InputShutOut::InputShutOut() : watcher_(watcherOnGuiThread())
{
    if (watcher_)
        watcher_->inputShutOutBegan();
}

InputShutOut::~InputShutOut()
{
    // The watcher may have been taken away meanwhile; only the one told of the start is told of the end.
    if (watcher_ && watcher_ == guiThreadWatcher())
        watcher_->inputShutOutEnded();
}

} // namespace veltrane
