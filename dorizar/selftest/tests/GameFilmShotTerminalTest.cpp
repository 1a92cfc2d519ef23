// The game-film shot run as the terminal runs it, in a home and temporary folder of its own.

#include "selftest/GameFilmShotMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("TMPDIR"), tempFolder());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        env.insert(QStringLiteral("VELTRANE_GAMEFILMSHOT"), picture());
        QProcess terminal;
        terminal.setProcessEnvironment(env);
        terminal.setProcessChannelMode(QProcess::MergedChannels);
        terminal.start(QStringLiteral(VELTRANE_TERMINAL_EXE), {});
        EXPECT_TRUE(terminal.waitForFinished(180000));
        *status = terminal.exitCode();
        return terminal.readAll();
    }

    QTemporaryDir home;
};

TEST_F(GameFilmShotTerminal, AHeldSandboxLockFailsAtOnceAndTouchesNothing)
{
    const QByteArray journal("a journal of an earlier run, still in use");
    ASSERT_TRUE(writeBytes(sandbox() + QStringLiteral("/journal.db"), journal));
    QLockFile held(sandbox() + QStringLiteral("/gamefilmshot.lock"));
    ASSERT_TRUE(held.tryLock(0));

    int status = 0;
    const QByteArray output = run(&status);
    const QByteArray line = QByteArray(veltrane::kGameFilmShotLockLine) + '\n';
    EXPECT_EQ(status, 1) << output.constData();
    EXPECT_TRUE(output.contains(line)) << output.constData();
    EXPECT_EQ(readBytes(home.filePath(QStringLiteral("out/gamefilm.txt"))), line);
    EXPECT_EQ(readBytes(sandbox() + QStringLiteral("/journal.db")), journal);
    EXPECT_FALSE(QFileInfo::exists(picture()));
}

// The probes of the drill import and export never take names in the shared temporary
// folder: files another program keeps there under those names stay as they are.
TEST_F(GameFilmShotTerminal, AWholeRunPassesAndLeavesTheSharedTempFolderAlone)
{
    const QByteArray theirs("another program's file");
    for (const char* name : {"sg3_export_probe.json", "sg3_bad.json", "sg3_big.json"})
        ASSERT_TRUE(writeBytes(tempFolder() + QLatin1Char('/') + QLatin1String(name), theirs));

    int status = 0;
    const QByteArray output = run(&status);
    EXPECT_EQ(status, 0) << output.constData();
    EXPECT_TRUE(output.contains("gamefilmshot: PASS (11 renders")) << output.constData();
    for (const char* name : {"sg3_export_probe.json", "sg3_bad.json", "sg3_big.json"})
        EXPECT_EQ(readBytes(tempFolder() + QLatin1Char('/') + QLatin1String(name)), theirs) << name;
    for (const char* suffix : {"_ready", "_scenarios", "_blind"})
        EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("out/gamefilm%1.png").arg(QLatin1String(suffix))))) << suffix;
}

} // namespace
