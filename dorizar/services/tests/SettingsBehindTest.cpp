#include "services/SettingsBehind.h"

#include "AuthTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "HeldSettingsWriter.h"
#include "IsolatedHomeFixture.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSettings>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace veltrane {
namespace {

using HeldWriter = testing_support::HeldSettingsWriter;

class SettingsBehindTest : public testing_support::IsolatedHomeFixture {
protected:
    QCoreApplication& app_ = auth_test::coreApp();
};

// The settings file's modification time set back to one fixed second after each write, as a
// file system with coarse stamps leaves two writes of one second.
void pinStamp(const QString& file)
{
    const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

// What the file on disk holds, read by a QSettings that never read it before.
QVariant onDisk(const QString& file, const QString& key)
{
    QTemporaryDir copy;
    const QString path = copy.filePath(QStringLiteral("copy.conf"));
    if (!QFile::copy(file, path))
        return {};
    return QSettings(path, QSettings::IniFormat).value(key);
}

// The settings file as an earlier run left it, made beside it and renamed over it; the
// store reads it again at its next read.
void leftByAnEarlierRun(const QList<SettingChange>& values)
{
    const QString file = settingsStoreFileName();
    const QString made = file + QStringLiteral(".earlier");
    {
        QSettings earlier(made, QSettings::IniFormat);
        for (const SettingChange& value : values)
            earlier.setValue(value.key, value.value);
    }
    ASSERT_EQ(std::rename(QFile::encodeName(made).constData(), QFile::encodeName(file).constData()), 0);
    reopenSettingsStore(file);
}

// Two same-length values of one key land in one second: each is read back once landed, and
// a later write of another key (the quit's workspace commit) keeps the last of them.
TEST_F(SettingsBehindTest, SameLengthWritesInOneStampSecondReadBackTheLastAndAQuitWriteKeepsIt)
{
    const QString file = QSettings().fileName();
    const QString key = QStringLiteral("notes/ES");
    for (const char* text : {"first", "other", "third"}) {
        writeSettingBehind(key, QString::fromLatin1(text));
        waitForSettingsBehind();
        pinStamp(file);
        EXPECT_EQ(settingValue(key).toString(), QString::fromLatin1(text)) << "read back after it landed";
    }
    SettingsBatch quit;
    quit.setValue(QStringLiteral("shell/mainState"), QByteArray("state"));
    ASSERT_TRUE(quit.syncNow());
    pinStamp(file);
    EXPECT_EQ(onDisk(file, key).toString(), QStringLiteral("third")) << "the quit's write took the landed change away";
    EXPECT_EQ(onDisk(file, QStringLiteral("shell/mainState")).toByteArray(), QByteArray("state"));
    EXPECT_EQ(settingValue(key).toString(), QStringLiteral("third"));
}

// The file is written whole: a key a write outside the store put there meanwhile is gone at
// the next landing, and no file of the write is left beside it.
TEST_F(SettingsBehindTest, TheStoreIsWrittenWholeOverWhatTheFileHeld)
{
    const QString file = QSettings().fileName();
    writeSettingBehind(QStringLiteral("kept/one"), 1);
    waitForSettingsBehind();
    {
        QSettings outside;
        outside.setValue(QStringLiteral("outside/key"), 2);
    }
    writeSettingBehind(QStringLiteral("kept/two"), 3);
    waitForSettingsBehind();
    EXPECT_EQ(onDisk(file, QStringLiteral("kept/one")).toInt(), 1);
    EXPECT_EQ(onDisk(file, QStringLiteral("kept/two")).toInt(), 3);
    EXPECT_FALSE(onDisk(file, QStringLiteral("outside/key")).isValid());
    EXPECT_FALSE(settingValue(QStringLiteral("outside/key")).isValid()) << "the file was read again";
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".writing")));

    // Emptied, the store is an empty file.
    writeSettingBehind(QStringLiteral("kept"), QVariant());
    waitForSettingsBehind();
    EXPECT_FALSE(onDisk(file, QStringLiteral("kept/one")).isValid()) << "the emptied store never reached the file";
}

// A first run's store lands in a folder not made yet.
TEST_F(SettingsBehindTest, TheFirstChangeOfAStoreMakesItsFolder)
{
    const testing_support::ScopedSettingsStore fresh(temp_.filePath(QStringLiteral("not/made/yet")));
    writeSettingBehind(QStringLiteral("first/run"), 1);
    waitForSettingsBehind();
    EXPECT_EQ(onDisk(QSettings().fileName(), QStringLiteral("first/run")).toInt(), 1);
}

TEST_F(SettingsBehindTest, ChangesLandInTheOrderGivenWithoutAFileCallOnTheGuiThread)
{
    leftByAnEarlierRun({{QStringLiteral("kept/gone"), 1}});
    const QByteArray folder = temp_.path().toUtf8();
    testing_support::FileCallRecorder recorder;

    writeSettingBehind(QStringLiteral("order/last"), 1);
    writeSettingsBehind({{QStringLiteral("order/last"), 2}, {QStringLiteral("kept/gone"), QVariant()}});
    writeSettingBehind(QStringLiteral("order/last"), 3);
    waitForSettingsBehind();

    EXPECT_EQ(recorder.callsOn(folder), 0) << "the settings file was written on the GUI thread";
    EXPECT_EQ(onDisk(settingsStoreFileName(), QStringLiteral("order/last")).toInt(), 3);
    EXPECT_FALSE(onDisk(settingsStoreFileName(), QStringLiteral("kept/gone")).isValid());
}

// The writer's changes not yet synced are its own: a QSettings the GUI thread makes meanwhile
// (which reads the file, and would write every change of the process still unsynced) writes
// none of them; once synced, they are in the one file both read.
TEST_F(SettingsBehindTest, TheWritersUnsyncedChangesAreNotWrittenByAQSettingsOfTheGuiThread)
{
    const QString file = QSettings().fileName();
    leftByAnEarlierRun({{QStringLiteral("kept/first"), 1}});
    QSettings writer(settingsWriterPath(file), QSettings::IniFormat);
    writer.setValue(QStringLiteral("held/change"), 2);
    {
        testing_support::FileCallRecorder recorder;
        const QSettings reader;
        EXPECT_EQ(reader.value(QStringLiteral("kept/first")).toInt(), 1);
        EXPECT_EQ(recorder.callsOn(temp_.path().toUtf8()), 0) << "the writer's change was written on the GUI thread";
    }
    writer.sync();
    EXPECT_EQ(QSettings().value(QStringLiteral("held/change")).toInt(), 2) << "the writer writes the store's file";
    EXPECT_EQ(writer.value(QStringLiteral("kept/first")).toInt(), 1);
}

// A batch's file is written and flushed to disk while the store's readers go on: a read of
// the store, through the writer's helpers or a QSettings of its own, never waits for it.
TEST_F(SettingsBehindTest, AReadOfTheStoreNeverWaitsForTheWritersFlushToDisk)
{
    leftByAnEarlierRun({{QStringLiteral("kept/first"), 1}});
    QSemaphore written;
    QSemaphore gate;
    // Holds the first write only: the hook stays until the writer is idle, so a later write
    // passes it.
    std::atomic<bool> first{true};
    setSettingsWriteHookForTests([&] {
        if (!first.exchange(false))
            return;
        written.release();
        gate.acquire();
    });
    writeSettingBehind(QStringLiteral("landing/next"), 2);
    ASSERT_TRUE(written.tryAcquire(1, 5000)) << "the writer never wrote the batch's file";

    // Read from a thread of its own, so that a read held by the writer fails the case
    // instead of holding the test.
    std::atomic<int> read{0};
    std::atomic<int> readRaw{0};
    QSemaphore done;
    std::thread reader([&] {
        read = settingValue(QStringLiteral("kept/first")).toInt();
        readRaw = QSettings().value(QStringLiteral("kept/first")).toInt();
        done.release();
    });
    const bool readWhileWriting = done.tryAcquire(1, 2000);
    gate.release();
    reader.join();
    waitForSettingsBehind();
    setSettingsWriteHookForTests({});

    EXPECT_TRUE(readWhileWriting) << "a read waited for the writer's file";
    EXPECT_EQ(read.load(), 1);
    EXPECT_EQ(readRaw.load(), 1);
    EXPECT_EQ(onDisk(settingsStoreFileName(), QStringLiteral("landing/next")).toInt(), 2) << "the new file took the store's place";
    EXPECT_EQ(onDisk(settingsStoreFileName(), QStringLiteral("kept/first")).toInt(), 1) << "and kept what the store held";
}

TEST_F(SettingsBehindTest, AChangeOnItsWayIsReadBackBeforeItLands)
{
    leftByAnEarlierRun({{QStringLiteral("read/kept"), QStringLiteral("old")}, {QStringLiteral("read/gone"), QStringLiteral("old")}});
    HeldWriter held;
    writeSettingsBehind({{QStringLiteral("read/kept"), QStringLiteral("new")}, {QStringLiteral("read/gone"), QVariant()}});

    EXPECT_EQ(settingValue(QStringLiteral("read/kept")).toString(), QStringLiteral("new"));
    EXPECT_EQ(settingValue(QStringLiteral("read/gone"), QStringLiteral("fallback")).toString(),
              QStringLiteral("fallback"));
    EXPECT_EQ(settingValue(QStringLiteral("read/never"), 7).toInt(), 7);
    EXPECT_EQ(onDisk(settingsStoreFileName(), QStringLiteral("read/kept")).toString(), QStringLiteral("old")) << "not yet landed";
    held.release();
    waitForSettingsBehind();
    EXPECT_EQ(settingValue(QStringLiteral("read/kept")).toString(), QStringLiteral("new"));
    EXPECT_EQ(onDisk(settingsStoreFileName(), QStringLiteral("read/kept")).toString(), QStringLiteral("new"));
    EXPECT_FALSE(onDisk(settingsStoreFileName(), QStringLiteral("read/gone")).isValid());
}

// A batch is read back as set, group removals included, before and after it lands; the
// groups it adds or removes are listed as they will be.
TEST_F(SettingsBehindTest, ABatchIsReadBackAsSetAndLandsWhole)
{
    leftByAnEarlierRun({{QStringLiteral("desks/old/state"), 1}, {QStringLiteral("desks/kept/state"), 2}});
    HeldWriter held;
    {
        testing_support::FileCallRecorder recorder;
        SettingsBatch batch;
        batch.beginGroup(QStringLiteral("desks"));
        batch.setValue(QStringLiteral("new/state"), 3);
        batch.remove(QStringLiteral("old"));
        EXPECT_EQ(batch.value(QStringLiteral("new/state")).toInt(), 3);
        EXPECT_FALSE(batch.contains(QStringLiteral("old/state"))) << "the removed group takes its keys";
        EXPECT_EQ(batch.value(QStringLiteral("kept/state")).toInt(), 2) << "the file's value under the batch's group";
        batch.endGroup();
        batch.sync();
        EXPECT_EQ(recorder.callsOn(temp_.path().toUtf8()), 0) << "the batch wrote the file on the GUI thread";
    }
    EXPECT_EQ(settingValue(QStringLiteral("desks/new/state")).toInt(), 3);
    EXPECT_EQ(settingValue(QStringLiteral("desks/old/state"), 9).toInt(), 9) << "a key of a group on its way out";
    QStringList groups = settingChildGroups(QStringLiteral("desks"));
    groups.sort();
    EXPECT_EQ(groups, (QStringList{QStringLiteral("kept"), QStringLiteral("new")}));
    EXPECT_TRUE(onDisk(settingsStoreFileName(), QStringLiteral("desks/old/state")).isValid()) << "not yet landed";
    held.release();
    waitForSettingsBehind();
    EXPECT_EQ(onDisk(settingsStoreFileName(), QStringLiteral("desks/new/state")).toInt(), 3);
    EXPECT_FALSE(onDisk(settingsStoreFileName(), QStringLiteral("desks/old/state")).isValid());
    groups = settingChildGroups(QStringLiteral("desks"));
    groups.sort();
    EXPECT_EQ(groups, (QStringList{QStringLiteral("kept"), QStringLiteral("new")}));
}

// A group read while its change lands is seen as changed: the change is either still on its
// way or already in the file, never in neither. The group is made and removed in turns, in a
// store that holds other keys too, as a trader's always does.
TEST_F(SettingsBehindTest, AGroupReadWhileItsChangeLandsIsSeenAsChanged)
{
    leftByAnEarlierRun({{QStringLiteral("kept"), 1}});
    const QString group = QStringLiteral("turns");
    const QString name = QStringLiteral("g");
    int misses = 0;
    for (int turn = 0; turn < 400 && misses == 0; ++turn) {
        const bool made = turn % 2 == 0;
        writeSettingBehind(group + u'/' + name + (made ? QStringLiteral("/k") : QString()),
                           made ? QVariant(turn) : QVariant());
        // Read on until well after it landed.
        for (int reads = 0; reads < 200; ++reads)
            misses += settingChildGroups(group).contains(name) != made;
        waitForSettingsBehind();
        misses += settingChildGroups(group).contains(name) != made;
    }
    EXPECT_EQ(misses, 0);
}

// Batches handed over while the writer is busy land together, in order, the last value of a
// key winning, and each is told it landed.
TEST_F(SettingsBehindTest, ABurstHandedOverWhileTheWriterIsBusyLandsInOrder)
{
    HeldWriter held;
    std::atomic<int> told{0};
    for (int keystroke = 1; keystroke <= 50; ++keystroke)
        writeSettingsBehind({{QStringLiteral("notes/ES"), keystroke}}, [&told](bool written) { told += written ? 1 : 0; });
    EXPECT_EQ(settingValue(QStringLiteral("notes/ES")).toInt(), 50);
    held.release();
    waitForSettingsBehind();
    EXPECT_EQ(told.load(), 50);
    EXPECT_EQ(onDisk(settingsStoreFileName(), QStringLiteral("notes/ES")).toInt(), 50);
}

// A change on its way belongs to the store it was made for: another store (a test's, after
// a switch) reads its own file.
TEST_F(SettingsBehindTest, AChangeOnItsWayIsReadOnlyFromTheStoreItWasMadeFor)
{
    HeldWriter held;
    writeSettingBehind(QStringLiteral("store/key"), 1);
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(application + QStringLiteral(" other"));
    EXPECT_EQ(settingValue(QStringLiteral("store/key"), 7).toInt(), 7);
    EXPECT_TRUE(settingKeysOnTheirWay(QStringLiteral("store/")).isEmpty());
    QCoreApplication::setApplicationName(application);
    EXPECT_EQ(settingValue(QStringLiteral("store/key"), 7).toInt(), 1);
    held.release();
    waitForSettingsBehind();
    EXPECT_EQ(onDisk(settingsStoreFileName(), QStringLiteral("store/key")).toInt(), 1);
}

// The writer on a test's clock: a change after a quiet stretch lands at once; changes within
// the next 250 ms wait for them to pass and land in one write, the latest winning; a wait for
// the writer, as at quit, and a change whose landing is awaited land at once.
TEST_F(SettingsBehindTest, ChangesLandAtMostEvery250MsTheLatestWinningAndAQuitLandsAtOnce)
{
    const QString file = QSettings().fileName();
    const QString key = QStringLiteral("notes/ES");
    std::atomic<qint64> now{5'000'000};
    QSemaphore waited;
    std::atomic<qint64> until{0};
    setSettingsWriterClockForTests([&now] { return now.load(); },
                                   [&](qint64 due) {
                                       until = due;
                                       waited.release();
                                   });
    std::atomic<int> writes{0};
    QSemaphore wrote;
    setSettingsWriteHookForTests([&] {
        ++writes;
        wrote.release();
    });
    const auto write = [&key](int value) { writeSettingBehind(key, value); };

    write(1);
    ASSERT_TRUE(wrote.tryAcquire(1, 5000)) << "the first change waited";

    now += 10;
    write(2);
    write(3);
    write(4);
    ASSERT_TRUE(waited.tryAcquire(1, 5000)) << "a change right after a write landed at once";
    EXPECT_EQ(until.load(), 5'000'250);
    EXPECT_EQ(onDisk(file, key).toInt(), 1);
    EXPECT_EQ(settingValue(key).toInt(), 4) << "the store holds what was set meanwhile";

    now = 5'000'249;
    settingsWriterClockMoved();
    ASSERT_TRUE(waited.tryAcquire(1, 5000));
    EXPECT_EQ(writes.load(), 1) << "written before the spacing was over";

    now = 5'000'250;
    settingsWriterClockMoved();
    ASSERT_TRUE(wrote.tryAcquire(1, 5000));
    waitForSettingsBehind();
    EXPECT_EQ(writes.load(), 2) << "the three changes took a write each";
    EXPECT_EQ(onDisk(file, key).toInt(), 4);

    now += 1;
    write(5);
    ASSERT_TRUE(waited.tryAcquire(1, 5000));
    waitForSettingsBehind();
    EXPECT_EQ(onDisk(file, key).toInt(), 5) << "the quit's wait left the last change waiting for the clock";
    EXPECT_EQ(writes.load(), 3);

    now += 1;
    QSemaphore landed;
    writeSettingsBehind({{key, 6}}, [&landed](bool) { landed.release(); });
    ASSERT_TRUE(landed.tryAcquire(1, 5000)) << "a change whose landing is awaited waited for the clock";
    EXPECT_EQ(onDisk(file, key).toInt(), 6);
    now += 1;
    write(7);
    ASSERT_TRUE(waited.tryAcquire(1, 5000));
    EXPECT_EQ(until.load(), now.load() - 1 + 250) << "the next is spaced from the awaited one";

    setSettingsWriteHookForTests({});
    setSettingsWriterClockForTests({});
}

} // namespace
} // namespace veltrane
