#include "selftest/OrderManagementSelfTests.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace veltrane {
namespace {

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
        int failures = -1;
        const QByteArray text = run(c.caseSet, &failures);
        EXPECT_EQ(failures, 0) << text.toStdString();
        EXPECT_EQ(text.count(QByteArray(c.tag) + ": PASS "), c.checks) << text.toStdString();
        EXPECT_FALSE(text.contains("FAIL")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.someLine)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QByteArray(c.tag) + ": 0 failure(s)\n")) << text.toStdString();
    }
}

} // namespace
} // namespace veltrane
