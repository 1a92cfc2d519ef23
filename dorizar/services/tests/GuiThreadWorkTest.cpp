#include "services/GuiThreadWork.h"

#include "services/SaveFileCommit.h"

#include "AuthTestSupport.h"
#include "GuiThreadWorkRecorder.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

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
// rename, by the file's path; a worker's, and a write to a pipe, are not.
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
    bool renameTold = false;
    for (const testing_support::WorkRecorder::Told& call : recorder.calls) {
        EXPECT_FALSE(call.caller.contains("worker.log")) << "a worker's write is its own";
        if (call.kind == BlockingWork::FileWrite) {
            EXPECT_EQ(call.caller, plain.toUtf8());
            written += call.bytes;
        }
        renameTold = renameTold || (call.kind == BlockingWork::Rename && call.caller == renamed.toUtf8());
    }
    EXPECT_EQ(written, 5000) << "every byte the GUI thread wrote, and not the pipe's";
    EXPECT_TRUE(renameTold);
}

} // namespace
} // namespace veltrane
