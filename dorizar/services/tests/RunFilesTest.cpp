/*
 * Checks where run files go and how they are written, on real temporary folders. The folder tests
 * steer runFileDirectory() through XDG_RUNTIME_DIR and TMPDIR; the write tests get a fresh folder
 * from their fixture and read contents and mode bits back from disk. Guards and folders are locals
 * or fixture members, so they end with the test.
 */
#include "services/RunFiles.h"

#include "AuthTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

QByteArray readRunFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// lstat looks at a link itself, not at its target. A path that cannot be looked up gives 0,
// because info starts zeroed, and so matches neither 0700 nor 0600.
int modeOf(const QString& path)
{
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

TEST(RunFilesTest, UsesPrivateRuntimeDirectory)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().toStdString());

    EXPECT_EQ(runFilePath(QStringLiteral("x.lock")), runtime.path() + QStringLiteral("/x.lock"));
}

TEST(RunFilesTest, SharedRuntimeDirectoryFallsBackToPrivateTempFolder)
{
    QTemporaryDir shared;
    // The mode is 0705: others may list and enter the folder, which is enough for it to be passed
    // over.
    ASSERT_TRUE(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther));
    QTemporaryDir temp;
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", shared.path().toStdString());
    ScopedEnv tempEnv("TMPDIR", temp.path().toStdString());

    const QString folder = runFileDirectory();
    EXPECT_TRUE(folder.startsWith(temp.path() + QStringLiteral("/veltrane-"))) << folder.toStdString();
    EXPECT_EQ(modeOf(folder), 0700);
}

TEST(RunFilesTest, TempFolderTakenByAnotherModeGivesNoFolder)
{
    QTemporaryDir temp;
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tempEnv("TMPDIR", temp.path().toStdString());
    // The folder name ends in the effective user id, so for uid 1000 the name taken in advance is
    // veltrane-1000.
    const QString planted = temp.path() + QStringLiteral("/veltrane-%1").arg(geteuid());
    ASSERT_TRUE(QDir().mkdir(planted));
    // The mode is 0703: this user owns the folder but others can write in it, so the result is
    // empty.
    ASSERT_TRUE(QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::WriteOther | QFile::ExeOther));

    EXPECT_TRUE(runFileDirectory().isEmpty());
    EXPECT_FALSE(writeRunFileExclusive(runFilePath(QStringLiteral("a")), "1"));
}

class RunFileWriteTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(RunFileWriteTest, ExclusiveWriteReplacesOldFileWith0600)
{
    const QString ready = path("ready");
    ASSERT_TRUE(writeRunFileExclusive(ready, "old contents"));
    // This write finds the file already there, and its shorter text must leave nothing of the old
    // contents.
    ASSERT_TRUE(writeRunFileExclusive(ready, "1"));
    EXPECT_EQ(readRunFile(ready), "1");
    EXPECT_EQ(modeOf(ready), 0600);
}

// A marker the GUI thread hands over is written on the pool: no file call on the GUI
// thread, and the outcome comes back there.
TEST_F(RunFileWriteTest, AWriteHandedOverMakesNoFileCallOnTheGuiThreadAndReportsBack)
{
    auth_test::coreApp();
    const QString marker = path("splash.ready");
    QObject receiver;
    std::optional<bool> written;
    testing_support::FileCallRecorder recorder;
    // The callback runs on this thread from within processEvents, so a plain optional needs no
    // lock. It stays empty until the outcome arrives, which keeps a reported false apart from no
    // report.
    writeRunFileExclusiveBehind(&receiver, marker, "1", [&](bool ok) { written = ok; });
    QElapsedTimer deadline;
    deadline.start();
    // The loop gives up after 5 s, so a lost report fails the assertion below instead of hanging.
    while (!written && deadline.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(*written);
    // Counted before this test opens the marker itself, since that open happens on the same
    // thread.
    EXPECT_EQ(recorder.callsOn(marker.toUtf8()), 0);
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("1"));
}

TEST_F(RunFileWriteTest, PlantedLinkIsReplacedNotFollowed)
{
    const QString victim = path("victim");
    ASSERT_TRUE(writeRunFileExclusive(victim, "keep"));
    const QString ready = path("ready");
    ASSERT_TRUE(QFile::link(victim, ready));

    ASSERT_TRUE(writeRunFileExclusive(ready, "1"));
    EXPECT_EQ(readRunFile(victim), "keep");
    EXPECT_EQ(readRunFile(ready), "1");
    EXPECT_FALSE(QFileInfo(ready).isSymLink());
}

TEST_F(RunFileWriteTest, AppendAddsLinesAndTruncateStartsOver)
{
    const QString stage = path("stage");
    ASSERT_TRUE(appendRunFileLine(stage, "spawned", true));
    ASSERT_TRUE(appendRunFileLine(stage, "child-alive-pre-qapp"));
    EXPECT_EQ(readRunFile(stage), "spawned\nchild-alive-pre-qapp\n");

    ASSERT_TRUE(appendRunFileLine(stage, "spawned", true));
    EXPECT_EQ(readRunFile(stage), "spawned\n");
}

TEST_F(RunFileWriteTest, AppendRefusesLink)
{
    const QString victim = path("victim");
    ASSERT_TRUE(writeRunFileExclusive(victim, "keep"));
    const QString stage = path("stage");
    ASSERT_TRUE(QFile::link(victim, stage));

    // Refused even with truncation asked for: the exclusive write replaces a link, but an append
    // through one would empty or extend the victim.
    EXPECT_FALSE(appendRunFileLine(stage, "spawned", true));
    EXPECT_EQ(readRunFile(victim), "keep");
}

TEST(RunFilesTest, EmptyPathIsRefused)
{
    EXPECT_FALSE(writeRunFileExclusive(QString(), "1"));
    EXPECT_FALSE(appendRunFileLine(QString(), "x"));
}

} // namespace
} // namespace veltrane
