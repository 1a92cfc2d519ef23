// The re-trade mode run as the terminal runs it, in a home folder that already holds the
// user's journal and a saved MY TAPE preference: the mode removes that key from a throw-away
// store and drills on a journal of its own.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

} // namespace

TEST(RetradeModeTerminal, TheUsersJournalAndMyTapePreferenceSurviveTheRun)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataHome = home.filePath(QStringLiteral("data"));
    const QString journalPath = dataHome + QStringLiteral("/Veltrane Zorevav/Veltrane Dorizar/journal.db");
    const QString settingsPath = home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"));
    const QByteArray journal("the user's own journal, not a database the mode may open");
    const QByteArray settings("[gamefilm]\nmytape=true\n");
    ASSERT_TRUE(writeBytes(journalPath, journal));
    ASSERT_TRUE(writeBytes(settingsPath, settings));

    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELTRANE_RETRADETEST"), QStringLiteral("1"));
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QStringLiteral(VELTRANE_TERMINAL_EXE), {});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    const QByteArray output = terminal.readAll();
    EXPECT_EQ(terminal.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("retrade: PASSED (0 failure(s))\n")) << output.constData();
    EXPECT_EQ(readBytes(journalPath), journal);
    EXPECT_TRUE(readBytes(settingsPath).contains("mytape=true")) << readBytes(settingsPath).constData();
    // No store of the run lands in the user's settings folder, under any application name.
    QDirIterator files(home.filePath(QStringLiteral("config")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_EQ(path.toStdString(), settingsPath.toStdString());
    }
}
