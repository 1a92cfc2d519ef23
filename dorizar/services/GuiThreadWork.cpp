#include "services/GuiThreadWork.h"

#include "services/ProgramSymbols.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <gnu/lib-names.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace veltrane {
namespace {

std::atomic<GuiThreadWatcher*> installedWatcher{nullptr};
// The thread that installed the watcher: the C library's calls are compared with it, since
// asking Qt which thread runs would adopt every thread that writes a file.
std::atomic<pthread_t> watchingThread{};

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
    case BlockingWork::Remove:
        return "remove";
    case BlockingWork::MakeDir:
        return "mkdir";
    case BlockingWork::Hash:
        return "hash";
    case BlockingWork::Encode:
        return "encode";
    case BlockingWork::Read:
        return "read";
    case BlockingWork::Stat:
        return "stat";
    }
    return "work";
}

void setGuiThreadWatcher(GuiThreadWatcher* watcher)
{
    watchingThread.store(pthread_self(), std::memory_order_relaxed);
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

namespace {

// Functions that write on behalf of their callers.
bool passesOn(const QByteArray& name)
{
    static const char* const wrappers[] = {"commitSaveFile", "StateFileWriter::writeNow", "syncDescriptorToDisk"};
    return std::any_of(std::begin(wrappers), std::end(wrappers), [&](const char* wrapper) { return name == wrapper; });
}

bool deliversEvents(const QByteArray& name)
{
    return name.endsWith("::notify") || name.endsWith("Notify");
}

} // namespace

QByteArray fileCallerName(const CallerFrames& frames, int most)
{
    QByteArray named;
    int kept = 0;
    for (int i = 0; i < frames.count && kept < most; ++i) {
        const QByteArray full = programFunctionName(frames.addresses[size_t(i)]);
        // The program's copies of library code (templates, the test framework) are no caller.
        if (!full.contains("veltrane::"))
            continue;
        const QByteArray name = shortFunctionName(full);
        if (deliversEvents(name))
            break;
        if (passesOn(name) || (kept > 0 && named.endsWith(name)))
            continue;
        named += (kept++ > 0 ? " < " : "") + name;
    }
    return named;
}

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

namespace {

// The watcher when a file call on the calling thread is to be told: the GUI thread's, on a
// regular file. Never allocates, never writes.
GuiThreadWatcher* fileCallWatcher(int fd)
{
    GuiThreadWatcher* watcher = installedWatcher.load(std::memory_order_acquire);
    if (!watcher || !pthread_equal(pthread_self(), watchingThread.load(std::memory_order_relaxed)))
        return nullptr;
    struct stat info {};
    return fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? watcher : nullptr;
}

QByteArray pathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = readlink(link, path, sizeof path);
    return length > 0 ? QByteArray(path, int(length)) : QByteArray("(unknown file)");
}

// Frames on top of a file call's caller: the one taking the stack, the teller and the C
// library call it tells of.
constexpr int kTellerFrames = 3;
constexpr int kUnwoundFrames = 64;

// Called straight from the C library call it tells of, never inlined: the frames to skip
// are known.
[[gnu::noinline]] CallerFrames callerFrames()
{
    std::array<void*, kUnwoundFrames> stack{};
    const int depth = backtrace(stack.data(), kUnwoundFrames);
    CallerFrames frames;
    for (int i = kTellerFrames; i < depth && frames.count < CallerFrames::kMost; ++i) {
        if (inProgramCode(stack[size_t(i)]))
            frames.addresses[size_t(frames.count++)] = stack[size_t(i)];
    }
    return frames;
}

[[gnu::noinline]] void tellFileCall(int fd, BlockingWork kind, qint64 bytes)
{
    if (GuiThreadWatcher* watcher = fileCallWatcher(fd))
        watcher->fileCallMadeBy(kind, bytes, pathOfDescriptor(fd), callerFrames());
}

// A call named by a path rather than a descriptor: a rename, a remove, a directory made.
[[gnu::noinline]] void tellPathCall(BlockingWork kind, const char* path)
{
    GuiThreadWatcher* watcher = installedWatcher.load(std::memory_order_acquire);
    if (watcher && pthread_equal(pthread_self(), watchingThread.load(std::memory_order_relaxed)))
        watcher->fileCallMadeBy(kind, 0, QByteArray(path ? path : ""), callerFrames());
}

// A file opened for reading, a folder listed or a path looked up, told only to a watcher
// that asks for reads.
[[gnu::noinline]] void tellReadCall(const char* path, BlockingWork kind = BlockingWork::Read)
{
    GuiThreadWatcher* watcher = installedWatcher.load(std::memory_order_acquire);
    if (!watcher || !pthread_equal(pthread_self(), watchingThread.load(std::memory_order_relaxed))
        || !watcher->watchesReads())
        return;
    // Walking the stack may open the unwinder's library: that read is the probe's own.
    static thread_local bool telling = false;
    if (telling)
        return;
    telling = true;
    // The caller reads errno after a failed look-up.
    const int failure = errno;
    watcher->fileCallMadeBy(kind, 0, QByteArray(path ? path : ""), callerFrames());
    errno = failure;
    telling = false;
}

// The mode is there only when the flags make a file.
mode_t modeOf(int flags, va_list rest)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
}

bool opensForReading(int flags)
{
    return (flags & O_ACCMODE) == O_RDONLY && (flags & (O_CREAT | O_TMPFILE)) == 0;
}

template <typename Function>
Function nextDefinition(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The C library's own definition, behind whatever the program is linked with ahead of it.
template <typename Function>
Function libraryDefinition(const char* name)
{
    void* library = dlopen(LIBC_SO, RTLD_NOW | RTLD_NOLOAD);
    void* found = library ? dlsym(library, name) : nullptr;
    return reinterpret_cast<Function>(found ? found : dlsym(RTLD_NEXT, name));
}

// Whether `caller` is code of the program these definitions are linked into.
bool inThisProgram(const void* caller)
{
    static const void* const programBase = [] {
        Dl_info own {};
        return dladdr(reinterpret_cast<const void*>(&inThisProgram), &own) != 0 ? own.dli_fbase : nullptr;
    }();
    Dl_info from {};
    return programBase && dladdr(caller, &from) != 0 && from.dli_fbase == programBase;
}

// Where an open made by `caller` is passed on. A library's open reaches the C library as
// it would without these definitions: a sanitizer linked ahead of it leaves the calls of
// the libraries it is told to ignore unrecorded, their closes included, and an open it
// recorded (made, to it, from here) whose close it never saw turns the number's next
// owner into a false race. The program's own opens still pass through it.
template <typename Function>
Function openDefinition(const void* caller, const char* name, std::atomic<Function>& fromProgram,
                        std::atomic<Function>& fromLibrary)
{
    const bool own = inThisProgram(caller);
    std::atomic<Function>& slot = own ? fromProgram : fromLibrary;
    Function found = slot.load(std::memory_order_relaxed);
    if (!found) {
        found = own ? nextDefinition<Function>(name) : libraryDefinition<Function>(name);
        slot.store(found, std::memory_order_relaxed);
    }
    return found;
}

// An open passed on with the mode its flags carry (read from `rest`, after any leading
// directory); one that opens for reading is told to a watcher of reads.
template <typename Definition, typename... Directory>
int passOpenOn(Definition next, const char* path, int flags, va_list rest, Directory... directory)
{
    const mode_t mode = modeOf(flags, rest);
    const int fd = next(directory..., path, flags, mode);
    if (opensForReading(flags))
        tellReadCall(path);
    return fd;
}

} // namespace

void pumpEventsForMode(int maxTimeMs)
{
    if (maxTimeMs > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, maxTimeMs);
    else
        QCoreApplication::processEvents();
}

void waitEventsForMode()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace veltrane

// The C library's file calls, passed on unchanged; those the GUI thread makes while it is
// watched are told to the watcher. Defined in the program, they stand in for the C
// library's for every caller, Qt's and other libraries' included.
extern "C" {

// Opens for reading are told; the mode is passed on where the flags make a file.
int open(const char* path, int flags, ...)
{
    using Definition = int (*)(const char*, int, ...);
    static std::atomic<Definition> fromProgram{nullptr};
    static std::atomic<Definition> fromLibrary{nullptr};
    const auto next = veltrane::openDefinition(__builtin_return_address(0), "open", fromProgram, fromLibrary);
    va_list rest;
    va_start(rest, flags);
    const int fd = veltrane::passOpenOn(next, path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    using Definition = int (*)(const char*, int, ...);
    static std::atomic<Definition> fromProgram{nullptr};
    static std::atomic<Definition> fromLibrary{nullptr};
    const auto next = veltrane::openDefinition(__builtin_return_address(0), "open64", fromProgram, fromLibrary);
    va_list rest;
    va_start(rest, flags);
    const int fd = veltrane::passOpenOn(next, path, flags, rest);
    va_end(rest);
    return fd;
}

int openat(int dir, const char* path, int flags, ...)
{
    using Definition = int (*)(int, const char*, int, ...);
    static std::atomic<Definition> fromProgram{nullptr};
    static std::atomic<Definition> fromLibrary{nullptr};
    const auto next = veltrane::openDefinition(__builtin_return_address(0), "openat", fromProgram, fromLibrary);
    va_list rest;
    va_start(rest, flags);
    const int fd = veltrane::passOpenOn(next, path, flags, rest, dir);
    va_end(rest);
    return fd;
}

int openat64(int dir, const char* path, int flags, ...)
{
    using Definition = int (*)(int, const char*, int, ...);
    static std::atomic<Definition> fromProgram{nullptr};
    static std::atomic<Definition> fromLibrary{nullptr};
    const auto next = veltrane::openDefinition(__builtin_return_address(0), "openat64", fromProgram, fromLibrary);
    va_list rest;
    va_start(rest, flags);
    const int fd = veltrane::passOpenOn(next, path, flags, rest, dir);
    va_end(rest);
    return fd;
}

DIR* opendir(const char* path)
{
    using Definition = DIR* (*)(const char*);
    static std::atomic<Definition> fromProgram{nullptr};
    static std::atomic<Definition> fromLibrary{nullptr};
    const auto next = veltrane::openDefinition(__builtin_return_address(0), "opendir", fromProgram, fromLibrary);
    DIR* listed = next(path);
    veltrane::tellReadCall(path);
    return listed;
}

// Looking a path up on the GUI thread asks the disk too: told to a watcher of reads.
int stat(const char* path, struct stat* info)
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*, struct stat*)>("stat");
    const int result = next(path, info);
    veltrane::tellReadCall(path, veltrane::BlockingWork::Stat);
    return result;
}

int stat64(const char* path, struct stat64* info)
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*, struct stat64*)>("stat64");
    const int result = next(path, info);
    veltrane::tellReadCall(path, veltrane::BlockingWork::Stat);
    return result;
}

int lstat(const char* path, struct stat* info)
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*, struct stat*)>("lstat");
    const int result = next(path, info);
    veltrane::tellReadCall(path, veltrane::BlockingWork::Stat);
    return result;
}

int lstat64(const char* path, struct stat64* info)
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*, struct stat64*)>("lstat64");
    const int result = next(path, info);
    veltrane::tellReadCall(path, veltrane::BlockingWork::Stat);
    return result;
}

int fstatat(int dir, const char* path, struct stat* info, int flags)
{
    static const auto next = veltrane::nextDefinition<int (*)(int, const char*, struct stat*, int)>("fstatat");
    const int result = next(dir, path, info, flags);
    // An empty path with AT_EMPTY_PATH asks of a descriptor already open.
    if (path && *path)
        veltrane::tellReadCall(path, veltrane::BlockingWork::Stat);
    return result;
}

int fstatat64(int dir, const char* path, struct stat64* info, int flags)
{
    static const auto next = veltrane::nextDefinition<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    const int result = next(dir, path, info, flags);
    if (path && *path)
        veltrane::tellReadCall(path, veltrane::BlockingWork::Stat);
    return result;
}

int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* info)
{
    static const auto next =
        veltrane::nextDefinition<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    const int result = next(dir, path, flags, mask, info);
    if (path && *path)
        veltrane::tellReadCall(path, veltrane::BlockingWork::Stat);
    return result;
}

int access(const char* path, int mode)
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*, int)>("access");
    const int result = next(path, mode);
    veltrane::tellReadCall(path, veltrane::BlockingWork::Stat);
    return result;
}

int faccessat(int dir, const char* path, int mode, int flags)
{
    static const auto next = veltrane::nextDefinition<int (*)(int, const char*, int, int)>("faccessat");
    const int result = next(dir, path, mode, flags);
    veltrane::tellReadCall(path, veltrane::BlockingWork::Stat);
    return result;
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    static const auto next = veltrane::nextDefinition<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t written = next(fd, buffer, count);
    if (written > 0)
        veltrane::tellFileCall(fd, veltrane::BlockingWork::FileWrite, written);
    return written;
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset)
{
    static const auto next = veltrane::nextDefinition<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    const ssize_t written = next(fd, buffer, count, offset);
    if (written > 0)
        veltrane::tellFileCall(fd, veltrane::BlockingWork::FileWrite, written);
    return written;
}

ssize_t writev(int fd, const struct iovec* vector, int count)
{
    static const auto next = veltrane::nextDefinition<ssize_t (*)(int, const struct iovec*, int)>("writev");
    const ssize_t written = next(fd, vector, count);
    if (written > 0)
        veltrane::tellFileCall(fd, veltrane::BlockingWork::FileWrite, written);
    return written;
}

// A file copied inside the kernel (Qt's QFile::copy on Linux) is a write of the target.
ssize_t copy_file_range(int inFd, off64_t* inOffset, int outFd, off64_t* outOffset, size_t count,
                        unsigned int flags)
{
    static const auto next =
        veltrane::nextDefinition<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
    const ssize_t written = next(inFd, inOffset, outFd, outOffset, count, flags);
    if (written > 0)
        veltrane::tellFileCall(outFd, veltrane::BlockingWork::FileWrite, written);
    return written;
}

ssize_t sendfile64(int outFd, int inFd, off64_t* offset, size_t count) noexcept
{
    static const auto next = veltrane::nextDefinition<ssize_t (*)(int, int, off64_t*, size_t)>("sendfile64");
    const ssize_t written = next(outFd, inFd, offset, count);
    if (written > 0)
        veltrane::tellFileCall(outFd, veltrane::BlockingWork::FileWrite, written);
    return written;
}

ssize_t sendfile(int outFd, int inFd, off_t* offset, size_t count) noexcept
{
    static const auto next = veltrane::nextDefinition<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    const ssize_t written = next(outFd, inFd, offset, count);
    if (written > 0)
        veltrane::tellFileCall(outFd, veltrane::BlockingWork::FileWrite, written);
    return written;
}

// A clone shares the source's blocks with the target (Qt's QFile::copy tries it first): a
// write of the target, told whether the file system took it or Qt falls back to copying.
int ioctl(int fd, unsigned long request, ...) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(int, unsigned long, void*)>("ioctl");
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    const int result = next(fd, request, argument);
    if (request == FICLONE || request == FICLONERANGE) {
        struct stat target {};
        qint64 bytes = result == 0 && fstat(fd, &target) == 0 ? qint64(target.st_size) : 0;
        if (result == 0 && request == FICLONERANGE && static_cast<const file_clone_range*>(argument)->src_length > 0)
            bytes = qint64(static_cast<const file_clone_range*>(argument)->src_length);
        veltrane::tellFileCall(fd, veltrane::BlockingWork::FileWrite, bytes);
    }
    return result;
}

int fsync(int fd)
{
    static const auto next = veltrane::nextDefinition<int (*)(int)>("fsync");
    const int result = next(fd);
    veltrane::tellFileCall(fd, veltrane::BlockingWork::Fsync, 0);
    return result;
}

int fdatasync(int fd)
{
    static const auto next = veltrane::nextDefinition<int (*)(int)>("fdatasync");
    const int result = next(fd);
    veltrane::tellFileCall(fd, veltrane::BlockingWork::Fsync, 0);
    return result;
}

int rename(const char* from, const char* to) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    veltrane::tellPathCall(veltrane::BlockingWork::Rename, to);
    return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = next(fromDir, from, toDir, to);
    veltrane::tellPathCall(veltrane::BlockingWork::Rename, to);
    return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    static const auto next =
        veltrane::nextDefinition<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int result = next(fromDir, from, toDir, to, flags);
    veltrane::tellPathCall(veltrane::BlockingWork::Rename, to);
    return result;
}

// A file given its name by a link: an unnamed temporary file made whole (Qt's save and copy).
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int result = next(fromDir, from, toDir, to, flags);
    // A refused link (the name taken, so Qt links a free name and renames) names nothing.
    if (result == 0)
        veltrane::tellPathCall(veltrane::BlockingWork::Rename, to);
    return result;
}

int unlink(const char* path) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*)>("unlink");
    const int result = next(path);
    veltrane::tellPathCall(veltrane::BlockingWork::Remove, path);
    return result;
}

int unlinkat(int dir, const char* path, int flags) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(int, const char*, int)>("unlinkat");
    const int result = next(dir, path, flags);
    veltrane::tellPathCall(veltrane::BlockingWork::Remove, path);
    return result;
}

int rmdir(const char* path) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*)>("rmdir");
    const int result = next(path);
    veltrane::tellPathCall(veltrane::BlockingWork::Remove, path);
    return result;
}

// The C library's remove reaches unlink and rmdir inside itself, unseen above.
int remove(const char* path) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*)>("remove");
    const int result = next(path);
    veltrane::tellPathCall(veltrane::BlockingWork::Remove, path);
    return result;
}

int mkdir(const char* path, mode_t mode) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(const char*, mode_t)>("mkdir");
    const int result = next(path, mode);
    veltrane::tellPathCall(veltrane::BlockingWork::MakeDir, path);
    return result;
}

int mkdirat(int dir, const char* path, mode_t mode) noexcept
{
    static const auto next = veltrane::nextDefinition<int (*)(int, const char*, mode_t)>("mkdirat");
    const int result = next(dir, path, mode);
    veltrane::tellPathCall(veltrane::BlockingWork::MakeDir, path);
    return result;
}

} // extern "C"
