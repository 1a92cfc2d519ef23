#pragma once

// Names blocking work done on the GUI thread as it happens. The project's own wrappers of
// database statements, file writes, fsyncs, renames and hashing call noteGuiThreadWork; every
// write, fsync and rename of a regular file, and every remove and directory made, that
// reaches the C library is told as well,
// named by its path; a nested event loop that holds back clicks and keys runs inside an
// InputShutOut. All reach the watcher installed while the GUI thread is measured, and cost
// one atomic read without it.

#include <QtGlobal>

#include <array>

class QByteArray;

class QVariant;

namespace veltrane {

// Read: a file opened for reading or a folder listed; told only to a watcher that asks.
enum class BlockingWork { DatabaseStatement, FileWrite, Fsync, Rename, Remove, MakeDir, Hash, Encode, Read, Stat };

// Hashing up to this many bytes is too short to matter.
inline constexpr qint64 kNotedHashBytes = 64 * 1024;

const char* blockingWorkName(BlockingWork kind);

// The return addresses in the program's own code on the stack of a file call, innermost
// first: who made it, even from a queued delivery or through Qt (a QSettings sync).
struct CallerFrames {
    static constexpr int kMost = 8;
    std::array<const void*, kMost> addresses{};
    int count = 0;
    bool operator<(const CallerFrames& other) const { return addresses < other.addresses; }
};

// The innermost functions of the program on `frames` that did the work, "inner < outer",
// at most `most` of them: the wrappers that write for others (a save file's commit, the
// state-file write) pass on to their callers, and an application's notify ends the search,
// since what it delivered was the caller. Empty when none is known (a stripped program, a
// call from inside Qt's own event handling).
QByteArray fileCallerName(const CallerFrames& frames, int most = 2);

// Told on the GUI thread only.
class GuiThreadWatcher {
public:
    virtual ~GuiThreadWatcher() = default;
    // `caller` names the function that did the work; copy it to keep it.
    virtual void blockingWorkDone(BlockingWork kind, qint64 bytes, const char* caller) = 0;
    // A write, fsync or rename of a regular file, or a remove or a directory made, that
    // reached the C library on the GUI
    // thread, whoever made it (Qt, a library, or code outside the wrappers above, which are
    // told as well), named by the file's path.
    virtual void fileCallMade(BlockingWork /*kind*/, qint64 /*bytes*/, const QByteArray& /*path*/) {}
    // The same with the program's frames that made it; by default told as above.
    virtual void fileCallMadeBy(BlockingWork kind, qint64 bytes, const QByteArray& path, const CallerFrames&)
    {
        fileCallMade(kind, bytes, path);
    }
    virtual void inputShutOutBegan() = 0;
    virtual void inputShutOutEnded() = 0;
    // Whether files opened for reading, folders listed and paths looked up (a stat, an
    // access check) are told as well: a test that proves a click's reads are a worker's
    // asks; the stall probe counts what writes.
    virtual bool watchesReads() const { return false; }
};

// Not owned; null stops watching. Called on the GUI thread.
void setGuiThreadWatcher(GuiThreadWatcher* watcher);
GuiThreadWatcher* guiThreadWatcher();

// Tells the watcher when called on the GUI thread; a hash of kNotedHashBytes or less is not told.
void noteGuiThreadWork(BlockingWork kind, qint64 bytes, const char* caller = __builtin_FUNCTION());

// Every statement a SQLite connection runs on the GUI thread is told, named by `label` (a
// static string) and the statement's first words. `driverHandle` is what the Qt SQLite
// driver's handle() gives; another driver's is ignored. Once per connection, after it opened.
void watchDatabaseStatements(const QVariant& driverHandle, const char* label);

// Around a nested event loop run with QEventLoop::ExcludeUserInputEvents: the watcher counts
// the whole stretch as one stall, however many other events the loop serves.
class InputShutOut {
public:
    InputShutOut();
    ~InputShutOut();
    InputShutOut(const InputShutOut&) = delete;
    InputShutOut& operator=(const InputShutOut&) = delete;

private:
    GuiThreadWatcher* watcher_ = nullptr;
};

// The self-test and screenshot modes drive the window themselves, no trader at it: they
// pump the event loop through here, never a product path (scripts/check-input-loops).
// `maxTimeMs` 0: one pass over what is pending.
void pumpEventsForMode(int maxTimeMs = 0);
// The same, waiting for an event when none is pending (a worker's answer, a timer).
void waitEventsForMode();

} // namespace veltrane
