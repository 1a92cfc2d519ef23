#include "services/SettingsLocks.h"

#include "AuthTestSupport.h"
#include "IsolatedHomeFixture.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsLocksTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsLocksTest() { auth_test::coreApp(); }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString storeLock() const { return QSettings().fileName() + QStringLiteral(".lock"); }
};

TEST_F(SettingsLocksTest, OnlyEmptyLocksOfSettingsFilesAreRemoved)
{
    struct Case {
        const char* name;
        QByteArray content;
        bool removed;
    };
    const Case cases[] = {
        {"Veltrane Dorizar.conf.lock", "", true},
        {"authfallback.ini.lock", "", true},
        // An owner is recorded: Qt judges it, and clears it at once if that owner is dead.
        {"Terminal.conf.lock", "4242\nveltrane-dorizar\nhost\n", false},
        {"journal.db.lock", "", false},
        {"Veltrane Dorizar.conf", "", false},
    };
    const QString folder = temp_.filePath(QStringLiteral("locks"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases)
        writeFile(folder + QLatin1Char('/') + QLatin1String(c.name), c.content);

    const QStringList removed = removeEmptySettingsLocks({folder});

    EXPECT_EQ(removed.size(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        EXPECT_EQ(QFile::exists(path), !c.removed);
        EXPECT_EQ(removed.contains(path), c.removed);
        EXPECT_EQ(logged("settings: removed the empty lock " + path.toStdString() + " a killed run left behind"),
                  c.removed);
    }
}

TEST_F(SettingsLocksTest, TheSettingsStoresLockIsFoundWhereTheStoreLives)
{
    QSettings().setValue(QStringLiteral("seed"), 1);
    writeFile(storeLock(), QByteArray());

    EXPECT_EQ(removeEmptySettingsLocks(settingsFolders()), QStringList{storeLock()});
    EXPECT_FALSE(QFile::exists(storeLock()));
}

// The settings store as a killed run leaves it, then a start-up after it.
class SettingsKillTest : public SettingsLocksTest {
protected:
    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), temp_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), temp_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), temp_.filePath(QStringLiteral("data")));
        return env;
    }

    QString childStoreLock() const
    {
        return temp_.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf.lock"));
    }

    // Far below the 30 s a stale empty lock would cost.
    static constexpr int kStartBudgetMs = 10000;

    // Runs the start-up role; its exit code, -1 when it did not finish within the budget.
    int startAfterKill(qint64* elapsedMs)
    {
        QProcess start;
        start.setProcessEnvironment(childEnvironment());
        start.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        start.start(testing_support::besideTestProgram(VELTRANE_SETTINGS_WRITER), {QStringLiteral("start")});
        const bool finished = start.waitForFinished(kStartBudgetMs);
        *elapsedMs = clock.elapsed();
        if (!finished) {
            start.kill();
            start.waitForFinished();
            return -1;
        }
        return start.exitStatus() == QProcess::NormalExit ? start.exitCode() : -1;
    }
};

TEST_F(SettingsKillTest, AStartAfterAKillNeverWaitsOnItsLock)
{
    QRandomGenerator random(20261218);
    int locksLeft = 0;
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        QProcess writer;
        writer.setProcessEnvironment(childEnvironment());
        writer.start(testing_support::besideTestProgram(VELTRANE_SETTINGS_WRITER), {QStringLiteral("write")});
        ASSERT_TRUE(writer.waitForReadyRead(5000));
        QThread::msleep(random.bounded(1, 40));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(5000));
        // A lock left behind: the kill came while the writer held the store.
        locksLeft += QFile::exists(childStoreLock()) ? 1 : 0;

        qint64 elapsedMs = 0;
        EXPECT_EQ(startAfterKill(&elapsedMs), 0) << "took " << elapsedMs << " ms";
        EXPECT_FALSE(QFile::exists(childStoreLock()));
    }
    EXPECT_GT(locksLeft, 0) << "no kill came while the store was locked";
}

TEST_F(SettingsKillTest, TheEmptyLockAKillLeavesIsClearedAtOnce)
{
    // A kill between creating the lock and writing its owner into it.
    ASSERT_TRUE(QDir().mkpath(temp_.filePath(QStringLiteral("config/Veltrane Zorevav"))));
    writeFile(childStoreLock(), QByteArray());

    qint64 elapsedMs = 0;
    EXPECT_EQ(startAfterKill(&elapsedMs), 0) << "took " << elapsedMs << " ms";
    EXPECT_FALSE(QFile::exists(childStoreLock()));
    QFile log(temp_.filePath(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar/logs/dorizar.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("settings: removed the empty lock"));
}

} // namespace
} // namespace veltrane
