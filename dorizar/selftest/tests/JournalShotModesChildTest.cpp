// The journal, playbook, report-card and fill-board modes seed a journal of their own: run
// as the terminal runs them, with a home that already holds the user's journal and session
// film, they leave both and the user's settings untouched and put their pictures where the
// value says.

#include "ChildTerminalHome.h"
#include "TestPaths.h"

#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

using veltrane::testing_support::ChildTerminalHome;

struct SeededShotMode {
    const char* variable;
    const char* picture;     // the value's file name; the mode writes it
    const char* closingLine; // printed by a passing run
    const char* written = nullptr; // the file to look for when it is not the picture
};

class SeededShotModeTerminal : public ::testing::TestWithParam<SeededShotMode> {};

TEST_P(SeededShotModeTerminal, TheUsersJournalIsUntouchedAndThePictureIsSaved)
{
    ChildTerminalHome home;
    ASSERT_TRUE(home.isValid());
    const QByteArray journal("the user's own journal, not a database the mode may open");
    const QByteArray film("{\"t\":1,\"type\":\"fill\",\"sym\":\"ES\",\"detail\":\"BUY 1 @ 5000\"}\n");
    ASSERT_TRUE(home.writeUserFile(QStringLiteral("journal.db"), journal));
    ASSERT_TRUE(home.writeUserFile(QStringLiteral("sessions/session-1.jsonl"), film));
    const QString picture = home.filePath(QString::fromLatin1(GetParam().picture));

    QProcessEnvironment env = home.environment();
    env.insert(QString::fromLatin1(GetParam().variable), picture);
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(veltrane::testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    const QByteArray output = terminal.readAll();
    EXPECT_EQ(terminal.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains(GetParam().closingLine)) << output.constData();
    const QString written = GetParam().written ? home.filePath(QString::fromLatin1(GetParam().written)) : picture;
    EXPECT_TRUE(QFileInfo(written).size() > 0) << output.constData();

    EXPECT_EQ(home.userFile(QStringLiteral("journal.db")), journal);
    EXPECT_EQ(home.userFile(QStringLiteral("sessions/session-1.jsonl")), film);
    // Not even the start-up's log or crash folders: a harness run keeps them apart too.
    const QString appData = home.appData();
    EXPECT_FALSE(QFileInfo::exists(appData + QStringLiteral("/logs")));
    EXPECT_FALSE(QFileInfo::exists(appData + QStringLiteral("/crashdumps")));
    QDirIterator files(appData, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_TRUE(path.endsWith(QLatin1String("/journal.db")) || path.endsWith(QLatin1String("/session-1.jsonl")))
            << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"))));
}

INSTANTIATE_TEST_SUITE_P(Modes, SeededShotModeTerminal,
                         ::testing::Values(SeededShotMode{"VELTRANE_JOURNALSHOT", "journal.png",
                                                          "journalshot[exits]: saved -> "},
                                           SeededShotMode{"VELTRANE_PLAYBOOKEDGESHOT", "edge.png",
                                                          "(0 assert failure(s))\n"},
                                           SeededShotMode{"VELTRANE_PLAYBOOKSHOT", "playbook.png",
                                                          "playbookshot: saved -> "},
                                           SeededShotMode{"VELTRANE_REPORTCARDSHOT", "card.png",
                                                          "reportcardshot: 0 assert failure(s)\n", "card_setup.png"},
                                           SeededShotMode{"VELTRANE_FILLBOARDTEST", "fillboard.png",
                                                          "fillboard: PASSED (0 failure(s))\n"}));
