#include "selftest/TradeQualityModes.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(TradeQualityModesTest, EachModeChecksEveryCaseAndEndsWithItsSummary)
{
    struct Case {
        int (*run)(std::FILE*);
        int checks;
        const char* summary;
    };
    const Case cases[] = {
        {runPlanReplayChecks, 9, "planreplay: PASSED (0 failure(s))\n"},
        {runFillQualityChecks, 20, "fillquality: PASSED (0 failure(s))\n"},
        {runExitEfficiencyChecks, 25, "exitefftest: ALL PASS (0 failure(s))\n"},
        {runLevelExpectancyChecks, 7, "levelsexpect: ALL PASS (0 failure(s))\n"},
    };
    for (const Case& c : cases) {
        CapturedStream out;
        EXPECT_EQ(c.run(out.file()), 0) << c.summary;
        const QByteArray text = out.text();
        EXPECT_EQ(text.count(": PASS "), c.checks) << text.constData();
        EXPECT_FALSE(text.contains(": FAIL ")) << text.constData();
        EXPECT_TRUE(text.endsWith(c.summary)) << text.constData();
    }
}

} // namespace
} // namespace veltrane
