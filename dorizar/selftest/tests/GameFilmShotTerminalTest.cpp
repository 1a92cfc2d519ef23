// The game-film shot run as the terminal runs it, in a home and temporary folder of its own.

#include "selftest/GameFilmShotMode.h"

#include "ChildTerminalHome.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <gtest/gtest.h>

namespace {

using veltrane::testing_support::ChildTerminalHome;

class GameFilmShotTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir().mkpath(tempFolder()));
    }

    QString tempFolder() const { return home.filePath(QStringLiteral("tmp")); }
    QString picture() const { return home.filePath(QStringLiteral("out/gamefilm.png")); }
    // Where the mode's sandbox lies: the standard locations' test mode under this home.
    QString sandbox() const
    {
        return home.filePath(QStringLiteral(".qttest/share/Veltrane Zorevav/Veltrane Dorizar/harness/VELTRANE_GAMEFILMSHOT"));
    }

    QByteArray run(int* status)
    {
        QDir().mkpath(QFileInfo(picture()).absolutePath());
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("TMPDIR"), tempFolder());
        extra.insert(QStringLiteral("VELTRANE_GAMEFILMSHOT"), picture());
        const veltrane::testing_support::ChildRun finished = home.run(extra, 180000);
        EXPECT_NE(finished.status, -1) << "the shot did not finish in time";
        *status = finished.status;
        return finished.output;
    }

    ChildTerminalHome home;
};

TEST_F(GameFilmShotTerminal, AHeldSandboxLockFailsAtOnceAndTouchesNothing)
{
    const QByteArray journal("a journal of an earlier run, still in use");
    ASSERT_TRUE(ChildTerminalHome::writeBytes(sandbox() + QStringLiteral("/journal.db"), journal));
    QLockFile held(sandbox() + QStringLiteral("/gamefilmshot.lock"));
    ASSERT_TRUE(held.tryLock(0));

    int status = 0;
    const QByteArray output = run(&status);
    const QByteArray line = QByteArray(veltrane::kGameFilmShotLockLine) + '\n';
    EXPECT_EQ(status, 1) << output.constData();
    EXPECT_TRUE(output.contains(line)) << output.constData();
    EXPECT_EQ(ChildTerminalHome::bytesOf(home.filePath(QStringLiteral("out/gamefilm.txt"))), line);
    EXPECT_EQ(ChildTerminalHome::bytesOf(sandbox() + QStringLiteral("/journal.db")), journal);
    EXPECT_FALSE(QFileInfo::exists(picture()));
}

// The probes of the drill import and export never take names in the shared temporary
// folder: files another program keeps there under those names stay as they are.
TEST_F(GameFilmShotTerminal, AWholeRunPassesAndLeavesTheSharedTempFolderAlone)
{
    const QByteArray theirs("another program's file");
    for (const char* name : {"sg3_export_probe.json", "sg3_bad.json", "sg3_big.json"})
        ASSERT_TRUE(ChildTerminalHome::writeBytes(tempFolder() + QLatin1Char('/') + QLatin1String(name), theirs));

    int status = 0;
    const QByteArray output = run(&status);
    EXPECT_EQ(status, 0) << output.constData();
    EXPECT_TRUE(output.contains("gamefilmshot: PASS (11 renders")) << output.constData();
    for (const char* name : {"sg3_export_probe.json", "sg3_bad.json", "sg3_big.json"})
        EXPECT_EQ(ChildTerminalHome::bytesOf(tempFolder() + QLatin1Char('/') + QLatin1String(name)), theirs) << name;
    for (const char* suffix : {"_ready", "_scenarios", "_blind"})
        EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("out/gamefilm%1.png").arg(QLatin1String(suffix))))) << suffix;
}

} // namespace
