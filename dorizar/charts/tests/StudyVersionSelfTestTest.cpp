// STUDYVER in this process: every guarantee holds on the chart's worker pool, and a chart
// that never computes off the GUI thread fails the ones that need it.
#include "charts/StudyVersionSelfTest.h"

#include "ChartOwnerFixture.h"

#include "marketdata/WorkspaceBuildService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

using testing::HasSubstr;
using testing_support::ChartOwnerFixture;

// Runs in a temporary current folder, where the verdict lands.
class StudyVersionSelfTestTest : public ChartOwnerFixture {
protected:
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        ASSERT_TRUE(folder_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous_);
        ChartOwnerFixture::TearDown();
    }

    std::string run(const StudyVersionServiceFactory& makeService, int* failures)
    {
        testing::internal::CaptureStdout();
        *failures = makeService ? runStudyVersionChecks(makeService) : runStudyVersionTest();
        return testing::internal::GetCapturedStdout();
    }
    std::string verdict() const
    {
        QFile file(folder_.filePath(QStringLiteral("studyver_diag.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir folder_;
    QString previous_;
};

TEST_F(StudyVersionSelfTestTest, EveryGuaranteeHoldsOnTheWorkerPool)
{
    int failures = -1;
    const std::string out = run({}, &failures);
    EXPECT_EQ(failures, 0) << out;
    for (const char* line : {"STUDYVER clean async applies, sync suppressed         PASS",
                             "STUDYVER edit survives dropped async (bar swap)       PASS",
                             "STUDYVER later edit supersedes earlier, none lost     PASS",
                             "STUDYVER edit survives config change mid-flight (sig) PASS",
                             "STUDYVER compute-version trails until installed       PASS",
                             "STUDYVER study added during build recomputes (non-blank) PASS",
                             "STUDYVER failed worker result falls back to sync      PASS"})
        EXPECT_THAT(out, HasSubstr(line));
    EXPECT_THAT(out, HasSubstr("STUDYVER PASSED (0 failures)"));
    EXPECT_EQ(verdict(), "STUDYVER PASSED: 0 failures\n");
}

// Inline, an edit is never sent to a worker: what the worker path guarantees is not there.
TEST_F(StudyVersionSelfTestTest, AChartWithoutAWorkerFailsTheWorkerGuarantees)
{
    int failures = -1;
    const std::string out = run([] { return std::make_unique<WorkspaceBuildService>(true); }, &failures);
    EXPECT_THAT(out, HasSubstr("STUDYVER clean async applies, sync suppressed         FAIL"));
    EXPECT_THAT(out, HasSubstr("STUDYVER failed worker result falls back to sync      FAIL"));
    EXPECT_GT(failures, 0);
    EXPECT_THAT(out, HasSubstr("STUDYVER FAILED (" + std::to_string(failures) + " failures)"));
    EXPECT_EQ(verdict(), "STUDYVER FAILED: " + std::to_string(failures) + " failures\n");
}

} // namespace
} // namespace veltrane
