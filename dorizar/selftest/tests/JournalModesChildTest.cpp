// The journal-building modes run as the terminal runs them, with a home folder of its own
// that already holds a "real" journal and session film.

#include "ChildTerminalHome.h"
#include "TestPaths.h"

#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

using veltrane::testing_support::ChildTerminalHome;

// One mode of the terminal: the environment variable that selects it when set to "1", and a line
// its output must contain after a passing run. The line may stand anywhere in the output, not
// necessarily last.
struct SandboxedMode {
    const char* variable;
    const char* closingLine;
};

class JournalModeTerminal : public ::testing::TestWithParam<SandboxedMode> {};

// Runs once for each row of the suite below, with a fresh home and a fresh process, so no mode
// sees what another left behind.
TEST_P(JournalModeTerminal, TheUsersJournalAndFilmAreUntouched)
{
    ChildTerminalHome home;
    ASSERT_TRUE(home.isValid());
    const QString appData = home.appData();
    // Plain text instead of a database, so a byte comparison afterwards reveals a mode that
    // rewrote or migrated the file.
    const QByteArray journal("the user's own journal, not a database the mode may open");
    const QByteArray film("{\"t\":1,\"type\":\"fill\",\"sym\":\"ES\",\"detail\":\"BUY 1 @ 5000\"}\n");
    ASSERT_TRUE(home.writeUserFile(QStringLiteral("journal.db"), journal));
    ASSERT_TRUE(home.writeUserFile(QStringLiteral("sessions/session-1.jsonl"), film));

    QProcessEnvironment env = home.environment();
    env.insert(QString::fromLatin1(GetParam().variable), QStringLiteral("1"));
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(veltrane::testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {});
    // A timeout ends the test here, since the exit code means nothing before the process has
    // finished; the QProcess destructor then kills the child.
    ASSERT_TRUE(terminal.waitForFinished(120000));
    const QByteArray output = terminal.readAll();
    EXPECT_EQ(terminal.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains(GetParam().closingLine)) << output.constData();

    EXPECT_EQ(home.userFile(QStringLiteral("journal.db")), journal);
    EXPECT_EQ(home.userFile(QStringLiteral("sessions/session-1.jsonl")), film);
    // A mode that recorded its own session into the user's folder would add a second film.
    EXPECT_EQ(QDir(appData + QStringLiteral("/sessions")).entryList(QDir::Files).size(), 1);
    // Nothing of the run lands beside the user's files, not even the start-up's log; the
    // settings store is a throw-away one.
    QDirIterator files(appData, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_TRUE(path.endsWith(QLatin1String("/journal.db")) || path.endsWith(QLatin1String("/session-1.jsonl")))
            << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"))));
}

// A new journal-building mode needs a row here to be covered. The text before each zero and the
// line end after it matter: "fails=0" with its newline cannot match a run that reports fails=10.
INSTANTIATE_TEST_SUITE_P(Modes, JournalModeTerminal,
                         ::testing::Values(SandboxedMode{"VELTRANE_VITALSWIRETEST", "VITALSWIRETEST fails=0\n"},
                                           SandboxedMode{"VELTRANE_JOURNALTEST", "journal: ALL PASS (0 failure(s))\n"},
                                           SandboxedMode{"VELTRANE_WATCHFOLDER", "watchfolder: ALL PASS (0 failure(s))\n"},
                                           SandboxedMode{"VELTRANE_JOURNALARCHIVETEST",
                                                         "journalarchive: ALL PASS (0 failure(s))\n"}));
