#include "selftest/HeatPodWorkspaceTests.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace veltrane {
namespace {

// Passes on standard output with the summary, nothing on standard error, count 0.
TEST(HeatPodWorkspaceTestsTest, BothModesPassOnTheBuiltSubsystemsInTheSplitForm)
{
    testing_support::panelTestApp();
    struct Case {
        const char* tag;
        int (*mode)(std::FILE*, std::FILE*);
        int checks;
        const char* someLine;
    };
    const Case cases[] = {
        {"HEATPODTEST", &runHeatPodTest, 4, "HEATPODTEST ok:   multi-frame JSON-path == POD-path fingerprint\n"},
        {"WORKSPACETEST", &runWorkspaceTest, 55, "WORKSPACETEST ok:   12 hostile file cannot inject an auth token\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const CapturedStream passes;
        const CapturedStream failures;
        EXPECT_EQ(c.mode(passes.file(), failures.file()), 0);
        const QByteArray out = passes.text();
        EXPECT_EQ(failures.text(), QByteArray());
        EXPECT_EQ(out.count(QByteArray(c.tag) + " ok:   "), c.checks) << out.toStdString();
        EXPECT_TRUE(out.contains(c.someLine)) << out.toStdString();
        EXPECT_TRUE(out.endsWith(QByteArray(c.tag) + ": 0 failure(s)\n")) << out.toStdString();
    }
}

} // namespace
} // namespace veltrane
