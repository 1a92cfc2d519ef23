// The re-trade mode run as the terminal runs it, in a home folder that already holds the
// user's journal and a saved MY TAPE preference: the mode removes that key from a throw-away
// store and drills on a journal of its own.

#include "ChildTerminalHome.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using veltrane::testing_support::ChildRun;
using veltrane::testing_support::ChildTerminalHome;

TEST(RetradeModeTerminal, TheUsersJournalAndMyTapePreferenceSurviveTheRun)
{
    const ChildTerminalHome home;
    ASSERT_TRUE(home.isValid());
    const QString journalPath = home.appData() + QStringLiteral("/journal.db");
    const QString settingsPath = home.settingsFile();
    const QByteArray journal("the user's own journal, not a database the mode may open");
    const QByteArray settings("[gamefilm]\nmytape=true\n");
    ASSERT_TRUE(ChildTerminalHome::writeBytes(journalPath, journal));
    ASSERT_TRUE(ChildTerminalHome::writeBytes(settingsPath, settings));

    QProcessEnvironment mode;
    mode.insert(QStringLiteral("VELTRANE_RETRADETEST"), QStringLiteral("1"));
    const ChildRun run = home.run(mode);
    const QByteArray& output = run.output;
    EXPECT_EQ(run.status, 0) << output.constData();
    EXPECT_TRUE(output.contains("retrade: PASSED (0 failure(s))\n")) << output.constData();
    EXPECT_EQ(ChildTerminalHome::bytesOf(journalPath), journal);
    EXPECT_TRUE(ChildTerminalHome::bytesOf(settingsPath).contains("mytape=true")) << ChildTerminalHome::bytesOf(settingsPath).constData();
    // No store of the run lands in the user's settings folder, under any application name.
    QDirIterator files(home.filePath(QStringLiteral("config")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_EQ(path.toStdString(), settingsPath.toStdString());
    }
}
