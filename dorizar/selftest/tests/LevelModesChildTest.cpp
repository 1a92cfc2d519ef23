// The level modes that write to a levels store run as the terminal runs them, with a home
// folder of its own that already holds the user's journal and saved drawings.

#include "SandboxedChild.h"

using sandboxed_child::ChildRun;
using sandboxed_child::UsersHome;

struct LevelMode {
    const char* variable;
    const char* closingLine;
    int passes;
};

class LevelModeTerminal : public ::testing::TestWithParam<LevelMode> {};

TEST_P(LevelModeTerminal, PassesInItsSandboxAndLeavesTheUsersJournalAndDrawings)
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

INSTANTIATE_TEST_SUITE_P(Modes, LevelModeTerminal,
                         ::testing::Values(LevelMode{"VELTRANE_CLASSICMIGRATETEST", "classicmigrate: PASSED (0 failure(s))\n", 12},
                                           LevelMode{"VELTRANE_DRAWINGTEST", "drawingtest: ALL PASS (0 failure(s))\n", 43},
                                           LevelMode{"VELTRANE_LEVELSTEST", "LEVELSTEST: 25/25 passed\n", 25},
                                           LevelMode{"VELTRANE_LEVELSCORETEST", "LEVELSCORETEST: 31/31 passed\n", 31},
                                           LevelMode{"VELTRANE_LEVELTOUCHTEST", "LEVELTOUCHTEST: 46/46 passed\n", 46}));

// A value other than "1" names the report file: every check line and the summary.
TEST(LevelReportFileTerminal, TheLevelTouchReportHoldsEveryLineAndTheSummary)
{
    const UsersHome home;
    ASSERT_TRUE(home.home.isValid());
    const QString report = home.home.filePath(QStringLiteral("leveltouch.txt"));
    const ChildRun run = home.run("VELTRANE_LEVELTOUCHTEST", report);
    EXPECT_EQ(run.status, 0) << run.output.constData();
    const QByteArray text = sandboxed_child::readAll(report);
    EXPECT_EQ(text.count("leveltouchtest: PASS "), 46) << text.constData();
    EXPECT_TRUE(text.contains("leveltouchtest: PASS remove() cascade-deletes level_touches\n")) << text.constData();
    EXPECT_TRUE(text.endsWith("\nLEVELTOUCHTEST: 46/46 passed\n")) << text.constData();
    home.expectUntouched();
}

// Without a throw-away settings store the migration test refuses to clear the drawings.
TEST(LevelModeGuardTerminal, TheMigrationTestStopsWhenTheSettingsCannotBeSandboxed)
{
    const UsersHome home;
    ASSERT_TRUE(home.home.isValid());
    // A temporary folder under a plain file can never be made, not even by root.
    const QString notAFolder = home.home.filePath(QStringLiteral("not-a-folder"));
    sandboxed_child::writeFile(notAFolder, QByteArrayLiteral("a file"));
    const ChildRun run = home.run("VELTRANE_CLASSICMIGRATETEST", QStringLiteral("1"), notAFolder);
    EXPECT_EQ(run.status, 1) << run.output.constData();
    EXPECT_TRUE(run.output.contains("classicmigrate: FAIL settings not sandboxed\n")) << run.output.constData();
    EXPECT_FALSE(run.output.contains(": PASS ")) << run.output.constData();
    home.expectUntouched();
}
