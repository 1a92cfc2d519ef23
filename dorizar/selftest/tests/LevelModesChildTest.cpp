// The level modes that write to a levels store run as the terminal runs them, with a home
// folder of its own that already holds the user's journal and saved drawings.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace level_modes_child {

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

struct ChildRun {
    int status = -1;
    QByteArray output;
};

class UsersHome {
public:
    UsersHome()
    {
        appData = home.filePath(QStringLiteral("data")) + QStringLiteral("/Veltrane Zorevav/Veltrane Dorizar");
        settingsFile = home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"));
        writeFile(appData + QStringLiteral("/journal.db"), journal);
        writeFile(settingsFile, settings);
    }

    ChildRun run(const char* variable, const QString& value, const QString& tmpDir = QString()) const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        if (!tmpDir.isEmpty())
            env.insert(QStringLiteral("TMPDIR"), tmpDir);
        env.insert(QString::fromLatin1(variable), value);
        QProcess terminal;
        terminal.setProcessEnvironment(env);
        terminal.setProcessChannelMode(QProcess::MergedChannels);
        terminal.start(QStringLiteral(VELTRANE_TERMINAL_EXE), {});
        ChildRun result;
        if (!terminal.waitForFinished(120000))
            return result;
        result.status = terminal.exitCode();
        result.output = terminal.readAll();
        return result;
    }

    void expectUntouched() const
    {
        EXPECT_EQ(readAll(appData + QStringLiteral("/journal.db")), journal);
        EXPECT_EQ(readAll(settingsFile), settings);
    }

    QTemporaryDir home;
    QString appData;
    QString settingsFile;
    const QByteArray journal = "the user's own journal, not a database the mode may open";
    const QByteArray settings = "[drawings]\nES=\"{\\\"hlevels\\\":[5000.25]}\"\n";
};

} // namespace level_modes_child

using level_modes_child::ChildRun;
using level_modes_child::UsersHome;

struct LevelMode {
    const char* variable;
    const char* closingLine;
    int passes;
};

class LevelModeChild : public ::testing::TestWithParam<LevelMode> {};

TEST_P(LevelModeChild, PassesInItsSandboxAndLeavesTheUsersJournalAndDrawings)
{
    const UsersHome home;
    ASSERT_TRUE(home.home.isValid());
    const ChildRun run = home.run(GetParam().variable, QStringLiteral("1"));
    EXPECT_EQ(run.status, 0) << run.output.constData();
    EXPECT_TRUE(run.output.contains(GetParam().closingLine)) << run.output.constData();
    EXPECT_EQ(run.output.count(": PASS "), GetParam().passes) << run.output.constData();
    EXPECT_FALSE(run.output.contains(": FAIL ")) << run.output.constData();
    home.expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Modes, LevelModeChild,
                         ::testing::Values(LevelMode{"VELTRANE_CLASSICMIGRATETEST", "classicmigrate: PASSED (0 failure(s))\n", 12},
                                           LevelMode{"VELTRANE_DRAWINGTEST", "drawingtest: ALL PASS (0 failure(s))\n", 43},
                                           LevelMode{"VELTRANE_LEVELSTEST", "LEVELSTEST: 25/25 passed\n", 25},
                                           LevelMode{"VELTRANE_LEVELSCORETEST", "LEVELSCORETEST: 31/31 passed\n", 31},
                                           LevelMode{"VELTRANE_LEVELTOUCHTEST", "LEVELTOUCHTEST: 46/46 passed\n", 46}));

// A value other than "1" names the report file: every check line and the summary.
TEST(LevelReportFileChild, TheLevelTouchReportHoldsEveryLineAndTheSummary)
{
    const UsersHome home;
    ASSERT_TRUE(home.home.isValid());
    const QString report = home.home.filePath(QStringLiteral("leveltouch.txt"));
    const ChildRun run = home.run("VELTRANE_LEVELTOUCHTEST", report);
    EXPECT_EQ(run.status, 0) << run.output.constData();
    const QByteArray text = level_modes_child::readAll(report);
    EXPECT_EQ(text.count("leveltouchtest: PASS "), 46) << text.constData();
    EXPECT_TRUE(text.contains("leveltouchtest: PASS remove() cascade-deletes level_touches\n")) << text.constData();
    EXPECT_TRUE(text.endsWith("\nLEVELTOUCHTEST: 46/46 passed\n")) << text.constData();
    home.expectUntouched();
}

// Without a throw-away settings store the migration test refuses to clear the drawings.
TEST(LevelModeGuardChild, TheMigrationTestStopsWhenTheSettingsCannotBeSandboxed)
{
    const UsersHome home;
    ASSERT_TRUE(home.home.isValid());
    // A temporary folder under a plain file can never be made, not even by root.
    const QString notAFolder = home.home.filePath(QStringLiteral("not-a-folder"));
    level_modes_child::writeFile(notAFolder, QByteArrayLiteral("a file"));
    const ChildRun run = home.run("VELTRANE_CLASSICMIGRATETEST", QStringLiteral("1"), notAFolder);
    EXPECT_EQ(run.status, 1) << run.output.constData();
    EXPECT_TRUE(run.output.contains("classicmigrate: FAIL settings not sandboxed\n")) << run.output.constData();
    EXPECT_FALSE(run.output.contains(": PASS ")) << run.output.constData();
    home.expectUntouched();
}
