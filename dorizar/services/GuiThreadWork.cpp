#include "services/GuiThreadWork.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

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

namespace {

constexpr int kStatementNamedChars = 48;

// SQLite calls this as each statement finishes, on the thread that ran it.
int onStatementProfiled(unsigned kind, void* label, void* statement, void*)
{
    if (kind != SQLITE_TRACE_PROFILE)
        return 0;
    GuiThreadWatcher* watcher = watcherOnGuiThread();
    if (!watcher)
        return 0;
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const QByteArray name = QByteArray(static_cast<const char*>(label)) + ": " +
                            QByteArray(sql ? sql : "").simplified().left(kStatementNamedChars);
    watcher->blockingWorkDone(BlockingWork::DatabaseStatement, 0, name.constData());
    return 0;
}

} // namespace

void watchDatabaseStatements(const QVariant& driverHandle, const char* label)
{
    if (!driverHandle.isValid() || qstrcmp(driverHandle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3* connection = *static_cast<sqlite3* const*>(driverHandle.constData());
    if (connection)
        sqlite3_trace_v2(connection, SQLITE_TRACE_PROFILE, &onStatementProfiled, const_cast<char*>(label));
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
