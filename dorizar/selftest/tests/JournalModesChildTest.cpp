// The journal-building modes run as the terminal runs them, with a home folder of its own
// that already holds a "real" journal and session film.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

struct SandboxedMode {
    const char* variable;
    const char* closingLine;
};

class JournalModeChild : public ::testing::TestWithParam<SandboxedMode> {};

TEST_P(JournalModeChild, TheUsersJournalAndFilmAreUntouched)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataHome = home.filePath(QStringLiteral("data"));
    const QString appData = dataHome + QStringLiteral("/Veltrane Zorevav/Veltrane Dorizar");
    const QByteArray journal("the user's own journal, not a database the mode may open");
    const QByteArray film("{\"t\":1,\"type\":\"fill\",\"sym\":\"ES\",\"detail\":\"BUY 1 @ 5000\"}\n");
    writeFile(appData + QStringLiteral("/journal.db"), journal);
    writeFile(appData + QStringLiteral("/sessions/session-1.jsonl"), film);

    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QString::fromLatin1(GetParam().variable), QStringLiteral("1"));
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QStringLiteral(VELTRANE_TERMINAL_EXE), {});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    const QByteArray output = terminal.readAll();
    EXPECT_EQ(terminal.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains(GetParam().closingLine)) << output.constData();

    EXPECT_EQ(readAll(appData + QStringLiteral("/journal.db")), journal);
    EXPECT_EQ(readAll(appData + QStringLiteral("/sessions/session-1.jsonl")), film);
    EXPECT_EQ(QDir(appData + QStringLiteral("/sessions")).entryList(QDir::Files).size(), 1);
    // Nothing of the run lands beside the user's files but the log the start-up opened before
    // the mode began; the settings store is a throw-away one.
    QDirIterator files(appData, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.startsWith(appData + QLatin1String("/logs/")))
            continue;
        EXPECT_TRUE(path.endsWith(QLatin1String("/journal.db")) || path.endsWith(QLatin1String("/session-1.jsonl")))
            << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"))));
}

INSTANTIATE_TEST_SUITE_P(Modes, JournalModeChild,
                         ::testing::Values(SandboxedMode{"VELTRANE_VITALSWIRETEST", "VITALSWIRETEST fails=0\n"},
                                           SandboxedMode{"VELTRANE_JOURNALTEST", "journal: ALL PASS (0 failure(s))\n"},
                                           SandboxedMode{"VELTRANE_WATCHFOLDER", "watchfolder: ALL PASS (0 failure(s))\n"},
                                           SandboxedMode{"VELTRANE_JOURNALARCHIVETEST",
                                                         "journalarchive: ALL PASS (0 failure(s))\n"}));
