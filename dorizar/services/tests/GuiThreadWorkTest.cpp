#include "services/GuiThreadWork.h"

#include "services/ProgramSymbols.h"
#include "services/SaveFileCommit.h"

#include "AuthTestSupport.h"
#include "GuiThreadWorkRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using testing_support::WorkRecorder;

// Runs `sql` on a connection of its own to `path`, watched as `label`, on the calling thread.
void runWatched(const QString& path, const QString& connection, const char* label, const QString& sql)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        watchDatabaseStatements(db.driver()->handle(), label);
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql));
    }
    QSqlDatabase::removeDatabase(connection);
}

// A statement a watched connection runs on the GUI thread is told with its connection's
// name and its first words; the same on a worker's connection is not.
TEST(GuiThreadWorkTest, AStatementOnTheGuiThreadIsToldByItsConnectionAndAWorkersIsNot)
{
    auth_test::coreApp();
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("watched.sqlite"));
    const WorkRecorder recorder;

    runWatched(path, QStringLiteral("gui"), "journal", QStringLiteral("CREATE TABLE  marks (id INTEGER)"));
    std::thread worker([&] { runWatched(path, QStringLiteral("worker"), "writer", QStringLiteral("SELECT 1")); });
    worker.join();

    ASSERT_EQ(recorder.told.size(), 1u);
    EXPECT_EQ(recorder.told[0].caller, QByteArray("journal: CREATE TABLE marks (id INTEGER)"));
    EXPECT_EQ(recorder.told[0].kind, BlockingWork::DatabaseStatement);
}

// Writes `bytes` to `path` whole through the shared commit.
bool saveWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && commitSaveFile(file, "saveWhole");
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A whole-file write committed on the GUI thread is told with its caller and size; a
// worker's is not. Both land.
TEST(GuiThreadWorkTest, ASaveFileCommittedOnTheGuiThreadIsToldAndAWorkersIsNot)
{
    auth_test::coreApp();
    const QTemporaryDir folder;
    const WorkRecorder recorder;

    ASSERT_TRUE(saveWhole(folder.filePath(QStringLiteral("gui.json")), QByteArray(70000, 'g')));
    bool workerSaved = false;
    std::thread worker([&] { workerSaved = saveWhole(folder.filePath(QStringLiteral("worker.json")), "w"); });
    worker.join();

    EXPECT_TRUE(workerSaved);
    EXPECT_EQ(contentOf(folder.filePath(QStringLiteral("gui.json"))), QByteArray(70000, 'g'));
    EXPECT_EQ(contentOf(folder.filePath(QStringLiteral("worker.json"))), QByteArray("w"));
    ASSERT_EQ(recorder.told.size(), 1u);
    EXPECT_EQ(recorder.told[0].caller, QByteArray("saveWhole"));
    EXPECT_EQ(recorder.told[0].kind, BlockingWork::FileWrite);
    EXPECT_EQ(recorder.told[0].bytes, 70000);
}

// What reaches the C library is told whoever wrote it: a plain QFile write, its flush, a
// rename, a copy, by the file's path; a worker's, and a write to a pipe, are not.
TEST(GuiThreadWorkTest, EveryFileCallOnTheGuiThreadIsToldByItsPathAndAWorkersOrAPipesIsNot)
{
    auth_test::coreApp();
    const QTemporaryDir folder;
    const QString plain = folder.filePath(QStringLiteral("plain.log"));
    const QString renamed = folder.filePath(QStringLiteral("renamed.log"));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    testing_support::FileCallRecorder recorder;
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(5000, 'p')), 5000);
        ASSERT_TRUE(file.flush());
    }
    ASSERT_TRUE(QFile::rename(plain, renamed));
    // Copied inside the kernel where it can be: still a write of the copy.
    const QString copied = folder.filePath(QStringLiteral("copied.log"));
    ASSERT_TRUE(QFile::copy(renamed, copied));
    ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
    std::thread worker([&] {
        QFile file(folder.filePath(QStringLiteral("worker.log")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("w");
    });
    worker.join();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    qint64 written = 0;
    qint64 copiedBytes = 0;
    bool renameTold = false;
    bool copyNamed = false;
    for (const testing_support::WorkRecorder::Told& call : recorder.calls) {
        EXPECT_FALSE(call.caller.contains("worker.log")) << "a worker's write is its own";
        // The copy is written under a temporary name and renamed.
        if (call.kind == BlockingWork::FileWrite && call.caller == plain.toUtf8())
            written += call.bytes;
        else if (call.kind == BlockingWork::FileWrite)
            copiedBytes += call.bytes;
        renameTold = renameTold || (call.kind == BlockingWork::Rename && call.caller == renamed.toUtf8());
        copyNamed = copyNamed || (call.kind == BlockingWork::Rename && call.caller == copied.toUtf8());
    }
    EXPECT_EQ(written, 5000) << "every byte the GUI thread wrote, and not the pipe's";
    EXPECT_EQ(copiedBytes, 5000) << "the copy's bytes, however the kernel moved them";
    EXPECT_TRUE(renameTold);
    EXPECT_TRUE(copyNamed) << "the copy's name, given by a rename or a link";
}

// A remove and a directory made are told by their path, whichever way Qt reaches them (a
// file's remove, a path made, a folder removed whole); a worker's are not.
TEST(GuiThreadWorkTest, ARemoveOrADirectoryMadeOnTheGuiThreadIsToldByItsPathAndAWorkersIsNot)
{
    auth_test::coreApp();
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("gone.log"));
    const QString deep = folder.filePath(QStringLiteral("made/deeper"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    testing_support::FileCallRecorder recorder;
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QDir(folder.filePath(QStringLiteral("made"))).removeRecursively());
    std::thread worker([&] {
        QDir().mkpath(folder.filePath(QStringLiteral("worker")));
        QDir(folder.filePath(QStringLiteral("worker"))).removeRecursively();
    });
    worker.join();

    struct Want {
        BlockingWork kind;
        QString path;
    };
    const Want wants[] = {
        {BlockingWork::Remove, file},
        {BlockingWork::MakeDir, deep},
        {BlockingWork::Remove, deep},
        {BlockingWork::Remove, folder.filePath(QStringLiteral("made"))},
    };
    for (const Want& want : wants) {
        const bool told = std::any_of(recorder.calls.begin(), recorder.calls.end(), [&](const auto& call) {
            return call.kind == want.kind && call.caller == want.path.toUtf8();
        });
        EXPECT_TRUE(told) << blockingWorkName(want.kind) << " " << want.path.toStdString();
    }
    EXPECT_EQ(recorder.callsOn("worker"), 0) << "a worker's calls are its own";
}

// A file opened for reading and a folder listed on the GUI thread are told by their path to
// a watcher that asks for reads, and to no other; a worker's are not.
TEST(GuiThreadWorkTest, AReadOnTheGuiThreadIsToldByItsPathOnlyToAWatcherThatAsks)
{
    auth_test::coreApp();
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("read.json"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("{}");
    }
    const auto readAndList = [&] {
        QFile read(file);
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), QByteArray("{}"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("read.json")});
    };
    {
        const testing_support::FileCallRecorder writesOnly;
        readAndList();
        EXPECT_EQ(writesOnly.callsOn(folder.path().toUtf8()), 0) << "a watcher of writes hears of no read";
    }
    const testing_support::FileCallRecorder recorder{testing_support::ReadsToo{}};
    readAndList();
    std::thread worker([&] { QFile(folder.filePath(QStringLiteral("read.json"))).open(QIODevice::ReadOnly); });
    worker.join();
    const auto told = [&](const QString& path) {
        return std::count_if(recorder.calls.begin(), recorder.calls.end(), [&](const auto& call) {
            return call.kind == BlockingWork::Read && call.caller == path.toUtf8();
        });
    };
    EXPECT_EQ(told(file), 1) << "the GUI thread's open, not the worker's";
    EXPECT_EQ(told(folder.path()), 1) << "the folder listed";
}


// A path looked up on the GUI thread, whichever call asks, is told by its path as a stat to
// a watcher that asks for reads, and to no other; a worker's is not; errno still tells a
// missing file.
TEST(GuiThreadWorkTest, ALookUpOnTheGuiThreadIsToldByItsPathOnlyToAWatcherThatAsks)
{
    auth_test::coreApp();
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("looked.json"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const QByteArray path = file.toUtf8();
    const QByteArray missing = folder.filePath(QStringLiteral("missing.json")).toUtf8();
    const struct {
        const char* name;
        std::function<bool(const QByteArray&)> lookUp;
    } cases[] = {
        {"QFileInfo::exists", [](const QByteArray& p) { return QFileInfo::exists(QString::fromUtf8(p)); }},
        {"QFileInfo::isFile", [](const QByteArray& p) { return QFileInfo(QString::fromUtf8(p)).isFile(); }},
        {"stat", [](const QByteArray& p) { struct stat info {}; return ::stat(p.constData(), &info) == 0; }},
        {"lstat", [](const QByteArray& p) { struct stat info {}; return ::lstat(p.constData(), &info) == 0; }},
        {"access", [](const QByteArray& p) { return ::access(p.constData(), F_OK) == 0; }},
        {"faccessat", [](const QByteArray& p) { return ::faccessat(AT_FDCWD, p.constData(), F_OK, 0) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const testing_support::FileCallRecorder writesOnly;
            EXPECT_TRUE(c.lookUp(path));
            EXPECT_EQ(writesOnly.callsOn(path), 0) << "a watcher of writes hears of no look-up";
        }
        const testing_support::FileCallRecorder recorder{testing_support::ReadsToo{}};
        EXPECT_TRUE(c.lookUp(path));
        errno = 0;
        EXPECT_FALSE(c.lookUp(missing));
        if (std::string_view(c.name).find("QFileInfo") == std::string_view::npos) {
            EXPECT_EQ(errno, ENOENT);
        }
        std::thread worker([&] { c.lookUp(path); });
        worker.join();
        const auto told = [&](const QByteArray& looked) {
            return std::count_if(recorder.calls.begin(), recorder.calls.end(), [&](const auto& call) {
                return call.kind == BlockingWork::Stat && call.caller == looked;
            });
        };
        EXPECT_GE(told(path), 1) << "the GUI thread's look-up, not the worker's";
        EXPECT_GE(told(missing), 1);
        EXPECT_EQ(told(path), told(missing)) << "the worker's look-up is not told";
    }
}


// A file Qt opens and closes on one thread, whose number a descriptor made on another
// thread then takes, unordered with the first (as a socket Qt makes is): the sanitized
// build sees Qt's close no more than before, so it must not have seen Qt's open either,
// or the next owner's write through these definitions reads as a race.
TEST(GuiThreadWorkConcurrencyTest, ANumberQtOpenedAndClosedOnOneThreadIsFreshForItsNextOwnerOnAnother)
{
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("read.json"));
    {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("{}");
    }
    // Relaxed: the sanitizer draws no order from it, as it draws none from Qt's own locks.
    std::atomic<int> letGo{-1};
    std::thread opener([&] {
        QFile read(file);
        const int number = read.open(QIODevice::ReadOnly) ? read.handle() : -2;
        read.close();
        letGo.store(number, std::memory_order_relaxed);
    });
    int number = -1;
    while ((number = letGo.load(std::memory_order_relaxed)) == -1)
        std::this_thread::yield();
    ASSERT_GE(number, 0);
    // Made by the kernel call itself, unseen by anything linked ahead of the C library.
    const QByteArray written = folder.filePath(QStringLiteral("written.json")).toLocal8Bit();
    const int next = int(::syscall(SYS_openat, AT_FDCWD, written.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(next, number) << "the lowest free number is the one Qt let go of";
    EXPECT_EQ(::write(next, "{}", 2), 2);
    ::close(next);
    opener.join();
}

// Sends one ioctl `request` to `target` with `source` as its clone source; the ioctl's result.
int cloneRequest(unsigned long request, int target, int source)
{
    if (request == FICLONERANGE) {
        file_clone_range range{};
        range.src_fd = source;
        return ::ioctl(target, FICLONERANGE, &range);
    }
    if (request == FIONREAD) {
        int pending = 0;
        return ::ioctl(target, FIONREAD, &pending);
    }
    return ::ioctl(target, request, source);
}

// A clone (what QFile::copy tries first) is a write of its target on the GUI thread, told
// by the target's path whether the file system took it or not; a worker's is not, nor is
// an ioctl that writes nothing.
TEST(GuiThreadWorkTest, AFileClonedOnTheGuiThreadIsToldAsAWriteOfItsTarget)
{
    auth_test::coreApp();
    struct Case {
        const char* name;
        unsigned long request;
        bool told;
    };
    const Case cases[] = {
        {"a whole clone", FICLONE, true},
        {"a ranged clone", FICLONERANGE, true},
        {"a question about the file", FIONREAD, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        const QString sourcePath = folder.filePath(QStringLiteral("source.bin"));
        {
            QFile source(sourcePath);
            ASSERT_TRUE(source.open(QIODevice::WriteOnly));
            ASSERT_EQ(source.write(QByteArray(4096, 's')), 4096);
        }
        QFile source(sourcePath);
        QFile guiTarget(folder.filePath(QStringLiteral("gui.bin")));
        QFile workerTarget(folder.filePath(QStringLiteral("worker.bin")));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        ASSERT_TRUE(guiTarget.open(QIODevice::WriteOnly));
        ASSERT_TRUE(workerTarget.open(QIODevice::WriteOnly));
        testing_support::FileCallRecorder recorder;

        const int result = cloneRequest(c.request, guiTarget.handle(), source.handle());
        std::thread worker([&] { cloneRequest(c.request, workerTarget.handle(), source.handle()); });
        worker.join();

        EXPECT_EQ(recorder.callsOn("worker.bin"), 0) << "a worker's clone is its own";
        const auto told = std::find_if(recorder.calls.begin(), recorder.calls.end(), [&](const auto& call) {
            return call.caller == guiTarget.fileName().toUtf8();
        });
        ASSERT_EQ(told != recorder.calls.end(), c.told);
        if (!c.told)
            continue;
        EXPECT_EQ(told->kind, BlockingWork::FileWrite);
        // Where the file system shares no blocks (ext4, tmpfs) nothing was written yet.
        EXPECT_EQ(told->bytes, result == 0 ? 4096 : 0);
    }
}


// The names a report gives the program's functions.
TEST(GuiThreadWorkTest, AFunctionsNameIsShortenedToWhatAReaderLooksFor)
{
    struct Case {
        const char* name;
        const char* demangled;
        const char* shortened;
    };
    const Case cases[] = {
        {"a member", "veltrane::MainShellWindow::saveLayout(QString const&) const", "MainShellWindow::saveLayout"},
        {"a local function", "veltrane::(anonymous namespace)::writeState(QByteArray const&)", "writeState"},
        {"a lambda", "veltrane::Preferences::apply()::{lambda(int)#2}::operator()(int) const",
         "Preferences::apply::{lambda#2}"},
        {"a lambda inlined into Qt's slot object",
         "QtPrivate::QCallableObject<veltrane::Preferences::apply()::{lambda()#1}, QtPrivate::List<>, void>::impl(int, "
         "QtPrivate::QSlotObjectBase*, QObject*, void**, bool*)",
         "Preferences::apply::{lambda#1}"},
        {"a lambda inside a std::function",
         "std::_Function_handler<void (veltrane::PreparedJournal), veltrane::(anonymous namespace)::runWorkspace("
         "veltrane::TimedApplication&, QString const&, std::unique_ptr<veltrane::ISplash, "
         "std::default_delete<veltrane::ISplash> >)::{lambda(veltrane::PreparedJournal)#1}>::_M_invoke(std::_Any_data "
         "const&, veltrane::PreparedJournal&&)",
         "runWorkspace::{lambda#1}"},
        {"a template member", "veltrane::Store<veltrane::Row>::flush(std::vector<int, std::allocator<int> >&)",
         "Store::flush"},
        {"a split-off cold part", "veltrane::Journal::open() [clone .cold]", "Journal::open"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortFunctionName(c.demangled), QByteArray(c.shortened)) << c.name;
}

// Keeps the program's frames of every file call told.
class FrameRecorder final : public GuiThreadWatcher {
public:
    FrameRecorder() { setGuiThreadWatcher(this); }
    ~FrameRecorder() override { setGuiThreadWatcher(nullptr); }
    void blockingWorkDone(BlockingWork, qint64, const char*) override {}
    void fileCallMadeBy(BlockingWork kind, qint64, const QByteArray& path, const CallerFrames& frames) override
    {
        calls.push_back({path, kind, fileCallerName(frames)});
    }
    void inputShutOutBegan() override {}
    void inputShutOutEnded() override {}

    struct Call {
        QByteArray path;
        BlockingWork kind;
        QByteArray caller;
    };
    std::vector<Call> calls;
};

[[gnu::noinline]] bool saveThroughTheWrapper(const QString& path)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("saved") == 5 && commitSaveFile(file);
}

// A wrapper that writes for its callers passes the name on: the save file's commit names the
// function that saved, for its write, its sync and the rename alike.
TEST(GuiThreadWorkTest, AFileCallThroughTheSaveFileWrapperIsNamedByTheWrappersCaller)
{
    auth_test::coreApp();
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("saved.json"));
    // Rewritten: a new file would take its name by a link instead of a rename.
    ASSERT_TRUE(saveThroughTheWrapper(path));
    FrameRecorder recorder;
    ASSERT_TRUE(saveThroughTheWrapper(path));

    ASSERT_FALSE(recorder.calls.empty());
    bool renameSeen = false;
    for (const FrameRecorder::Call& call : recorder.calls) {
        EXPECT_TRUE(call.caller.startsWith("saveThroughTheWrapper")) << call.caller.toStdString();
        renameSeen = renameSeen || (call.kind == BlockingWork::Rename && call.path == path.toUtf8());
    }
    EXPECT_TRUE(renameSeen);
}

} // namespace
} // namespace veltrane
