#include "services/GuiThreadWork.h"

#include "AuthTestSupport.h"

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

// What the watcher was told, as (caller, kind).
class WorkRecorder final : public GuiThreadWatcher {
public:
    WorkRecorder() { setGuiThreadWatcher(this); }
    ~WorkRecorder() override { setGuiThreadWatcher(nullptr); }
    void blockingWorkDone(BlockingWork kind, qint64, const char* caller) override { told.emplace_back(caller, kind); }
    void inputShutOutBegan() override {}
    void inputShutOutEnded() override {}
    std::vector<std::pair<QByteArray, BlockingWork>> told;
};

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
    EXPECT_EQ(recorder.told[0].first, QByteArray("journal: CREATE TABLE marks (id INTEGER)"));
    EXPECT_EQ(recorder.told[0].second, BlockingWork::DatabaseStatement);
}

} // namespace
} // namespace veltrane
