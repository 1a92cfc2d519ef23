// The study self-test modes run in this process: their bars, their printed lines and
// verdict files in the current folder, and a registry entry that cannot make its study.
#include "studies/StudySelfTests.h"

#include "studies/StudyContextSelfTest.h"
#include "studies/StudyRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unistd.h>

namespace veltrane {
namespace {

using testing::HasSubstr;

// Runs in a temporary current folder, back to the old one afterwards.
class StudySelfTestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid temporary folder the files would land wherever the process happens to
        // run.
        ASSERT_TRUE(folder_.isValid());
        previous_ = QDir::currentPath();
        // The modes write their verdicts to the current folder, so changing it keeps each test's
        // files apart.
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    }
    // Runs before the members are destroyed, so the temporary folder is no longer the current one
    // when it is deleted.
    void TearDown() override { QDir::setCurrent(previous_); }

    // An unreadable or missing file gives an empty string, so a comparison with the expected text
    // fails in either case.
    std::string verdict(const char* name) const
    {
        QFile file(folder_.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir folder_;
    QString previous_;
};

TEST_F(StudySelfTestsTest, TheBarsFollowTheirRecipe)
{
    const std::vector<studies::Bar> walk = studies::randomWalkTestBars();
    ASSERT_EQ(walk.size(), 300u);
    EXPECT_EQ(walk[0].open, 5300);
    EXPECT_EQ(walk[0].time, 1700000000);
    // One bar a minute: the last starts 299 * 60 = 17940 seconds after the first.
    EXPECT_EQ(walk[299].time, 1700000000 + 299 * 60);
    // Each bar opens where the one before it closed; the first gap ends the test.
    for (size_t i = 1; i < walk.size(); ++i)
        ASSERT_EQ(walk[i].open, walk[i - 1].close);
    EXPECT_DOUBLE_EQ(walk[7].buyVolume, 0.55 * walk[7].volume);
    EXPECT_GE(walk[7].volume, 500);
    // A second call builds the series anew, so equal closes mean that nothing random from outside
    // enters.
    EXPECT_EQ(walk[123].close, studies::randomWalkTestBars()[123].close) << "the same seed gives the same bars";

    const std::vector<studies::Bar> sine = studies::sineWaveTestBars();
    ASSERT_EQ(sine.size(), 900u);
    EXPECT_EQ(sine[1].time - sine[0].time, 300);
    // The peak, 40 above 5300, less 1: the open is expected at 5339.
    EXPECT_DOUBLE_EQ(sine[15].open, 5300 + 40 - 1) << "a quarter period in";
    EXPECT_GE(sine[15].high, std::max(sine[15].open, sine[15].close) + 0.25);
}

// A reader laid out as the chart's workspace bar: the plain prices where asked for and
// above 0, else the Heikin-Ashi ones.
double displayedPrice(const double* values, bool plainPrices, int plainSlot, int smoothedSlot)
{
    // Asking for plain prices is not enough: a plain slot at 0 or below falls back to the smoothed
    // one.
    return plainPrices && values[plainSlot] > 0 ? values[plainSlot] : values[smoothedSlot];
}

// Slots 1 to 4 hold the smoothed open, high, low and close. The plain ones are laid out
// differently: the close is in slot 5, and open, high and low are in 6 to 8.
studies::Bar displayedBar(const double* values, bool plainPrices)
{
    studies::Bar bar;
    bar.time = int64_t(values[0]);
    bar.open = displayedPrice(values, plainPrices, 6, 1);
    bar.high = displayedPrice(values, plainPrices, 7, 2);
    bar.low = displayedPrice(values, plainPrices, 8, 3);
    bar.close = displayedPrice(values, plainPrices, 5, 4);
    // The plain close, whichever prices are displayed.
    bar.altClose = values[5];
    bar.volume = values[9];
    bar.buyVolume = values[10];
    bar.sellVolume = values[11];
    bar.flag = uint8_t(values[12]);
    return bar;
}

// Each way a reader can hand the studies another series than the one displayed.
TEST(DisplayedSeriesTest, AReaderFailsOnEachWayItCanMissTheDisplayedPrices)
{
    EXPECT_TRUE(studies::displayedSeriesHolds(&displayedBar));
    EXPECT_FALSE(studies::displayedSeriesHolds(nullptr));
    // In order: a reader that gives the smoothed prices whatever is asked, one that gives the
    // plain ones whatever is asked, one whose low skips the fallback, and one whose alternative
    // close follows the displayed close.
    const studies::DisplayedBarReader broken[] = {
        [](const double* values, bool) { return displayedBar(values, false); },
        [](const double* values, bool) { return displayedBar(values, true); },
        [](const double* values, bool plain) {
            studies::Bar bar = displayedBar(values, plain);
            // Differs from the good reader only where the plain low is not above 0: with 0 in slot
            // 8 this gives 0, the good one the value of slot 3.
            bar.low = plain ? values[8] : bar.low;
            return bar;
        },
        [](const double* values, bool plain) {
            studies::Bar bar = displayedBar(values, plain);
            bar.altClose = bar.close;
            return bar;
        },
    };
    for (size_t i = 0; i < std::size(broken); ++i)
        EXPECT_FALSE(studies::displayedSeriesHolds(broken[i])) << i;
}

TEST_F(StudySelfTestsTest, TheStudyTestPrintsEveryStageAndWritesTheirVerdicts)
{
    // The output has to be collected before the checks, so that a failing result can print it.
    testing::internal::CaptureStdout();
    // This one call also runs the parity and context tests, whose lines and verdict files are
    // checked below.
    const int result = studies::runStudySelfTest(&displayedBar);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << out;
    EXPECT_THAT(out, HasSubstr("STUDYTEST climaxrsi   PASS (subgraphs=1 finite="));
    EXPECT_THAT(out, HasSubstr("STUDYTEST climaxrsi ok: no split anywhere draws nothing (no RSI of invented zeroes)"));
    EXPECT_THAT(out, HasSubstr("STUDYTEST candlesrc   PASS (displayed-series contract)"));
    EXPECT_THAT(out, HasSubstr("STUDYTEST PASSED (0 failures)"));
    EXPECT_THAT(out, HasSubstr("STUDYPARITY swings      PASS"));
    EXPECT_THAT(out, HasSubstr("STUDYCTX a study cannot read itself                       PASS"));
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the counts after it open.
    EXPECT_EQ(verdict("studyparity_diag.txt").rfind("STUDYPARITY PASSED: ", 0), 0u);
    EXPECT_EQ(verdict("studyctx_diag.txt"), "STUDYCTX PASSED: 0 failures\n");
    // The study test itself reports only on standard output.
    EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("studytest_diag.txt"))));
}

TEST_F(StudySelfTestsTest, AReaderThatIgnoresTheCandleStyleFailsTheStudyTest)
{
    testing::internal::CaptureStdout();
    // The reader gives the smoothed prices even when plain ones are asked for. Only the
    // displayed-series stage depends on that, hence exactly one failure.
    const int result =
        studies::runStudySelfTest([](const double* values, bool) { return displayedBar(values, false); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_THAT(out, HasSubstr("STUDYTEST candlesrc   FAIL (displayed-series contract)"));
    EXPECT_THAT(out, HasSubstr("STUDYTEST FAILED (1 failures)"));
}

TEST_F(StudySelfTestsTest, TheMemberTestFillsEveryMemberStudyAfterTheWorkerPass)
{
    testing::internal::CaptureStdout();
    const int result = studies::runStudyMembersTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << out;
    // The padding is part of the text that is matched. Three of the four studies counted in the
    // verdict are looked for by line.
    for (const char* line : {"STUDYMEMBERS swings     onthread=1 left-blank=1 repaired=1 PASS",
                             "STUDYMEMBERS srzones    onthread=1 left-blank=1 repaired=1 PASS",
                             "STUDYMEMBERS sessions   onthread=1 left-blank=1 repaired=1 PASS"})
        EXPECT_THAT(out, HasSubstr(line));
    EXPECT_EQ(verdict("studymembers_diag.txt"), "STUDYMEMBERS PASSED: 4 bespoke studies checked, 0 failures\n");
}

TEST_F(StudySelfTestsTest, AnUnwritableFolderSkipsTheVerdictButNotTheResult)
{
    // Without the write permission no file can be created in the folder, though it can still be
    // entered and read.
    ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::ExeOwner));
    testing::internal::CaptureStdout();
    EXPECT_EQ(studies::runStudyMembersTest(), 0);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("STUDYMEMBERS PASSED (4 bespoke studies, 0 failures)"));
    // Given back so that the temporary folder can be removed.
    QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root is not held back by the permission bits and would write the file anyway, so the check
    // applies to other users only.
    if (::geteuid() != 0) {
        EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("studymembers_diag.txt"))));
    }
}

// In a child process: the entry stays in the registry for the rest of the process.
TEST_F(StudySelfTestsTest, AnEntryThatCannotMakeItsStudyStopsTheParityTest)
{
    // The death test matches its pattern against standard error, so the child points its standard
    // output there first. It then leaves through _Exit, which passes the result on as exit code
    // and runs no destructors of static objects.
    EXPECT_EXIT(
        {
            studies::StudyRegistry::instance().registerStudy(
                {.id = "test.selftest.null", .title = "Null", .category = "Test",
                 .factory = [] { return std::unique_ptr<studies::Study>(); }, .plugin = true},
                false);
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            std::_Exit(studies::runStudyParityTest());
        },
        testing::ExitedWithCode(1), "STUDYPARITY FAILED: covered [0-9]+ of [0-9]+ catalog studies");
}

TEST_F(StudySelfTestsTest, TheHigherTimeframeProbeRefusesABarThatSeesItsOwnBucket)
{
    studies::HtfSeries series;
    // 300 bars in 60 buckets of five. Bar 42 lies in bucket 42 / 5 = 8, and the last bucket closed
    // by then is 7.
    series.bars.resize(60);
    series.bucketOfBar.resize(300);
    series.closedBucketOfBar.resize(300);
    for (int64_t i = 0; i < 300; ++i) {
        series.bucketOfBar[size_t(i)] = i / 5;
        // Gives -1, meaning no closed bucket, for the first five bars.
        series.closedBucketOfBar[size_t(i)] = i / 5 - 1;
    }
    EXPECT_TRUE(studies::htfSeesOnlyClosedBuckets(series));
    // Bar 42 now sees bucket 8, the one it is itself still part of.
    series.closedBucketOfBar[42] = series.bucketOfBar[42];
    EXPECT_FALSE(studies::htfSeesOnlyClosedBuckets(series));
    // The same -1 that is right for bars 0 to 4 is refused here, as seven buckets before this one
    // plus bucket 0 have closed by bar 42.
    series.closedBucketOfBar[42] = -1;
    EXPECT_FALSE(studies::htfSeesOnlyClosedBuckets(series)) << "only the first bucket may see none";
}

} // namespace
} // namespace veltrane
