#include "fix/FixSession.h"
#include "fix/SelfTestTally.h"

#include "FixTestApp.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The self-test keeps its sequence file in the temporary folder: each test gets its own.
class FixSessionSelfTestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureFixTestApp();
        ASSERT_TRUE(tmp.isValid());
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        ASSERT_EQ(QDir::cleanPath(QDir::tempPath()), QDir::cleanPath(tmp.path()));
    }
    void TearDown() override
    {
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    }

    QTemporaryDir tmp;
    QByteArray savedTmp;
};

TEST_F(FixSessionSelfTestTest, EveryCheckPassesAndTheReportLeadsWithItsSummary)
{
    QString report;
    EXPECT_TRUE(FixSession::runSeqReframeSelfTest(&report));
    const QStringList lines = report.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 53) << report.toStdString(); // summary, 51 checks, the last line feed
    EXPECT_EQ(lines.first(), QStringLiteral("FixSession session self-test: 51 passed, 0 failed"));
    EXPECT_EQ(lines.at(1), QStringLiteral("  ok   idempotent on known-good frame (9=65, 10=062)"));
    EXPECT_EQ(lines.at(33), QStringLiteral("  ok   a hole across the reconnect is reported, and the logon ack is "
                                           "still admitted"));
    EXPECT_EQ(lines.at(51), QStringLiteral("  ok   declared four, sent one, marked last: the orders leg is "
                                           "unavailable, not diffed"));
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_FALSE(report.contains(QStringLiteral("FAIL"))) << report.toStdString();
    // The sessions took and stored their numbers in the temporary folder, nowhere else.
    EXPECT_TRUE(QFile::exists(tmp.filePath(QStringLiteral("veltrane_fixseq_selftest.dat"))));
}

// What the first run leaves in the temporary folder must not change the second.
TEST_F(FixSessionSelfTestTest, ASecondRunOverTheFirstRunsStoresGivesTheSameReport)
{
    QString first;
    QString second;
    ASSERT_TRUE(FixSession::runSeqReframeSelfTest(&first));
    EXPECT_TRUE(FixSession::runSeqReframeSelfTest(&second));
    EXPECT_EQ(second, first);
}

TEST_F(FixSessionSelfTestTest, WithoutAReportPointerEveryCheckStillRuns)
{
    EXPECT_TRUE(FixSession::runSeqReframeSelfTest(nullptr));
}

// A failed check is counted and reported, and the checks after it still run.
TEST(SelfTestTallyTest, AFailureIsCountedAndTheLaterChecksStillReport)
{
    SelfTestTally tally;
    tally.record(true, QStringLiteral("first"));
    tally.record(false, QStringLiteral("second"));
    tally.record(true, QStringLiteral("third"));
    EXPECT_EQ(tally.passed, 2);
    EXPECT_EQ(tally.failed, 1);
    EXPECT_EQ(tally.report(), QStringLiteral("FixSession session self-test: 2 passed, 1 failed\n"
                                             "  ok   first\n"
                                             "  FAIL second\n"
                                             "  ok   third\n"));
}

} // namespace
} // namespace veltrane
