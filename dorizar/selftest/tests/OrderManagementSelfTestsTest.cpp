/*
 * Runs the bracket, hedge-mode and trail-gate case sets against a captured stream and judges each
 * by its returned failure count and by the lines it printed. The first test takes the sets as
 * built and expects no failures and a fixed number of PASS lines per tag. The second hands the
 * trail-gate set a gate with one refusal switched off and expects the set to notice, which shows
 * that its cases can fail at all.
 */
#include "selftest/OrderManagementSelfTests.h"

#include "panels/planning/TrailStopRules.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace veltrane {
namespace {

// One run yields two results: the count goes out through the pointer and the printed text is
// returned. The text is read after the set has finished, so it holds the closing summary line too.
QByteArray run(int (*caseSet)(std::FILE*), int* failures)
{
    const CapturedStream out;
    *failures = caseSet(out.file());
    return out.text();
}

// Every case of the three sets holds on the paper engine and the trail gate as built.
TEST(OrderManagementSelfTestsTest, EveryCaseHoldsAndTheSummaryCountsThem)
{
    testing_support::panelTestApp();
    struct Case {
        const char* tag;
        int (*caseSet)(std::FILE*);
        int checks;
        const char* someLine;
    };
    const Case cases[] = {
        {"bracketr", &bracketSelfTest, 16, "bracketr: PASS be-stop-actually-moved\n"},
        {"hedgemode", &hedgeModeSelfTest, 22, "hedgemode: PASS on-old-and-new-protection-both-working (the hedge)\n"},
        {"trailgate", &trailGateSelfTest, 46, "trailgate: PASS plain-prefix-is-not-a-match\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Starts at a value that differs from success, so the zero expected below has to come from
        // the set itself.
        int failures = -1;
        const QByteArray text = run(c.caseSet, &failures);
        EXPECT_EQ(failures, 0) << text.toStdString();
        // A case that was dropped or skipped would leave the failure count at 0. The exact number
        // catches it: 45 PASS lines from the trailgate set instead of 46 fail here.
        EXPECT_EQ(text.count(QByteArray(c.tag) + ": PASS "), c.checks) << text.toStdString();
        EXPECT_FALSE(text.contains("FAIL")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.someLine)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QByteArray(c.tag) + ": 0 failure(s)\n")) << text.toStdString();
    }
}

// Gates that let a refused trail through: the case of that refusal fails with its line.
TEST(OrderManagementSelfTestsTest, ATrailGateThatIgnoresARefusalFailsItsCase)
{
    struct Case {
        const char* name;
        TrailGate gate;
        const char* failure;
    };
    const Case cases[] = {
        {"deaf to the kill switch",
         [](TrailGateInput in) {
             // The input arrives by value, so clearing the flag changes this copy alone. The real
             // rule then judges the rest, and its other refusals still work.
             in.killSwitch = false;
             return trailGateReason(in);
         },
         "trailgate: FAIL kill-switch-refuses\n"},
        {"deaf to the risk lockout",
         [](TrailGateInput in) {
             in.riskLockout = false;
             return trailGateReason(in);
         },
         "trailgate: FAIL risk-lockout-refuses\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int failures = trailGateSelfTest(c.gate, out.file());
        const QByteArray text = out.text();
        EXPECT_GT(failures, 0);
        EXPECT_TRUE(text.contains(c.failure)) << text.toStdString();
        // The summary must repeat the returned number, whatever it is. The count is not pinned to
        // 1, since one ignored flag may upset more than one case.
        EXPECT_TRUE(text.endsWith("trailgate: " + QByteArray::number(failures) + " failure(s)\n")) << text.toStdString();
    }
}

} // namespace
} // namespace veltrane
