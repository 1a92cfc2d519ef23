#include "services/SettingsLocks.h"

#include "AuthTestSupport.h"
#include "IsolatedHomeFixture.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSysInfo>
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

TEST_F(SettingsLocksTest, OnlyWhatKilledWritesOfSettingsFilesLeftIsRemoved)
{
    struct Case {
        const char* name;
        QByteArray content;
        const char* logged; // the removal's line, before the path; empty: the file stays
    };
    const QByteArray ownLock = QByteArray::number(QCoreApplication::applicationPid()) + "\nveltrane-dorizar\n"
                               + QSysInfo::machineHostName().toUtf8() + "\n";
    const Case cases[] = {
        {"Veltrane Dorizar.conf.lock", "", "settings: removed the empty lock "},
        {"authfallback.ini.lock", "", "settings: removed the empty lock "},
        // QSettings' lock of the file the writer writes first, and that file.
        {"Veltrane Dorizar.conf.writing.lock", "", "settings: removed the empty lock "},
        {"Veltrane Dorizar.conf.writing", "[writer]\ncount=1\n", "settings: removed "},
        {"Veltrane Dorizar.conf.writing.AbCdEf", "[writer]\n", "settings: removed "},
        // A new run given the killed one's process number: its own lock cannot be anyone's.
        {"Terminal.conf.writing.lock", ownLock, "settings: removed the lock "},
        // Another machine's: Qt judges it.
        {"Terminal.conf.lock", "4242\nveltrane-dorizar\nhost\n", ""},
        {"journal.db.lock", "", ""},
        {"journal.db.writing", "", ""},
        {"Veltrane Dorizar.conf.writing.AbCdE", "", ""},
        {"Veltrane Dorizar.conf.AbCdEf.writing", "", ""},
        {"Veltrane Dorizar.conf", "", ""},
    };
    const QString folder = temp_.filePath(QStringLiteral("locks"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases)
        writeFile(folder + QLatin1Char('/') + QLatin1String(c.name), c.content);

    const QStringList removed = sweepSettingsLeftovers({folder});

    EXPECT_EQ(removed.size(), 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        const bool gone = *c.logged != '\0';
        EXPECT_EQ(QFile::exists(path), !gone);
        EXPECT_EQ(removed.contains(path), gone);
        if (gone) {
            EXPECT_TRUE(logged(c.logged + path.toStdString() + " a killed run left behind"));
        }
    }
}

TEST_F(SettingsLocksTest, TheSettingsStoresLockIsFoundWhereTheStoreLives)
{
    QSettings().setValue(QStringLiteral("seed"), 1);
    writeFile(storeLock(), QByteArray());

    EXPECT_EQ(sweepSettingsLeftovers(settingsFolders()), QStringList{storeLock()});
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

    QString childStore() const
    {
        return temp_.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"));
    }

    // Every name beside the store.
    QStringList leftBesideStore() const
    {
        const QFileInfo store(childStore());
        QStringList names = store.absoluteDir().entryList(QDir::Files | QDir::Hidden);
        names.removeAll(store.fileName());
        return names;
    }

    // What follows `key` on each line that starts with it.
    static QList<QByteArray> linesAfter(const QByteArray& output, const QByteArray& key)
    {
        QList<QByteArray> values;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith(key))
                values << line.mid(key.size());
        return values;
    }

    // Far below the 30 s a stale empty lock would cost.
    static constexpr int kStartBudgetMs = 10000;

    // Runs the start-up role; its exit code, -1 when it did not finish within the budget.
    int startAfterKill(qint64* elapsedMs, QByteArray* output)
    {
        QProcess start;
        start.setProcessEnvironment(childEnvironment());
        start.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        start.start(testing_support::besideTestProgram(VELTRANE_SETTINGS_WRITER), {QStringLiteral("start")});
        const bool finished = start.waitForFinished(kStartBudgetMs);
        *elapsedMs = clock.elapsed();
        *output = start.readAll();
        if (!finished) {
            start.kill();
            start.waitForFinished();
            return -1;
        }
        return start.exitStatus() == QProcess::NormalExit ? start.exitCode() : -1;
    }
};

// The writer killed at seeded moments of its writes. A leftover lock would hold the next
// start's first write past its budget (Qt calls an empty lock stale only after 30 s).
TEST_F(SettingsKillTest, AStartAfterAKillNeverWaitsOnItsLockAndFindsNothingLeft)
{
    constexpr int kKills = 100;
    QRandomGenerator random(20261218);
    int leftoversFound = 0;
    for (int trial = 0; trial < kKills; ++trial) {
        SCOPED_TRACE(trial);
        QProcess writer;
        writer.setProcessEnvironment(childEnvironment());
        writer.start(testing_support::besideTestProgram(VELTRANE_SETTINGS_WRITER), {QStringLiteral("write")});
        ASSERT_TRUE(writer.waitForReadyRead(5000));
        QThread::msleep(random.bounded(1, 30));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(5000));
        const QList<QByteArray> landed = linesAfter(writer.readAllStandardOutput(), "landed ");
        // The kill came while the writer was under way.
        leftoversFound += leftBesideStore().isEmpty() ? 0 : 1;

        qint64 elapsedMs = 0;
        QByteArray output;
        EXPECT_EQ(startAfterKill(&elapsedMs, &output), 0) << "took " << elapsedMs << " ms";
        EXPECT_FALSE(output.contains("left ")) << output.toStdString();
        EXPECT_EQ(leftBesideStore(), QStringList());
        // Every count the writer said had landed is in the store, or a later one.
        const QList<QByteArray> held = linesAfter(output, "count ");
        ASSERT_EQ(held.size(), 1) << output.toStdString();
        if (!landed.isEmpty()) {
            EXPECT_GE(held.first().toLongLong(), landed.last().toLongLong());
        }
    }
    EXPECT_GT(leftoversFound, 0) << "no kill came while the store was being written";
}

TEST_F(SettingsKillTest, TheEmptyLockAKillLeavesIsClearedAtOnce)
{
    for (const char* lock : {".lock", ".writing.lock"}) {
        SCOPED_TRACE(lock);
        // A kill between creating the lock and writing its owner into it.
        ASSERT_TRUE(QDir().mkpath(temp_.filePath(QStringLiteral("config/Veltrane Zorevav"))));
        const QString path = childStore() + QLatin1String(lock);
        writeFile(path, QByteArray());

        qint64 elapsedMs = 0;
        QByteArray output;
        EXPECT_EQ(startAfterKill(&elapsedMs, &output), 0) << "took " << elapsedMs << " ms";
        EXPECT_FALSE(QFile::exists(path));
        QFile log(temp_.filePath(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar/logs/dorizar.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("settings: removed the empty lock " + path.toUtf8()));
    }
}

} // namespace
} // namespace veltrane
