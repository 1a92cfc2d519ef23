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

} // namespace
} // namespace veltrane
