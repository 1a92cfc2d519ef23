/*
 * Runs the two self-test modes in-process, hands each a pair of captured streams, and judges it by
 * its return value and by the text left on both. The return value is the number of failed checks,
 * so 0 means a full pass. A second overload of the heat pod mode takes the depth frame parser as
 * an argument, which lets a test swap in a reader that is wrong on purpose and see which checks
 * notice.
 */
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
        // Each passing check prints its tag followed by " ok:" and three spaces, so this counts
        // checks that ran and passed. Adding or removing a check in a mode means changing the
        // number in its row.
        EXPECT_EQ(out.count(QByteArray(c.tag) + " ok:   "), c.checks) << out.toStdString();
        EXPECT_TRUE(out.contains(c.someLine)) << out.toStdString();
        EXPECT_TRUE(out.endsWith(QByteArray(c.tag) + ": 0 failure(s)\n")) << out.toStdString();
    }
}

// Book readers that read a frame otherwise than the chart's own reader: the path comparisons
// fail with their lines, and the failures are the result.
TEST(HeatPodWorkspaceTestsTest, ABookReaderThatMisreadsAFrameFailsThePathComparisons)
{
    testing_support::panelTestApp();
    struct Case {
        const char* name;
        DepthFrameParser parse;
    };
    const Case cases[] = {
        {"drops the deepest level a side",
         [](const QJsonObject& frame) {
             DepthBook book = parseDepthBook(frame);
             // pop_back needs a non-empty vector, so the frames the mode feeds in must carry at
             // least one bid and one ask.
             book.bids.pop_back();
             book.asks.pop_back();
             return book;
         }},
        {"reads every price a tick higher",
         [](const QJsonObject& frame) {
             // Shifting both sides together keeps the level count and the spacing, so a comparison
             // has to look at the prices themselves to notice. With a tick of 0.25, a level at
             // 5000.00 becomes 5000.25.
             DepthBook book = parseDepthBook(frame);
             for (std::vector<DepthLevel>* side : {&book.bids, &book.asks}) {
                 for (DepthLevel& level : *side)
                     level.price += book.tickSize;
             }
             return book;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream passes;
        const CapturedStream failures;
        EXPECT_EQ(runHeatPodTest(c.parse, passes.file(), failures.file()), 2);
        EXPECT_EQ(failures.text(), "HEATPODTEST FAIL: multi-frame JSON-path == POD-path fingerprint\n"
                                   "HEATPODTEST FAIL: single-frame JSON-path == POD-path fingerprint\n");
        EXPECT_TRUE(passes.text().endsWith("HEATPODTEST: 2 failure(s)\n")) << passes.text().constData();
    }
}

} // namespace
} // namespace veltrane
