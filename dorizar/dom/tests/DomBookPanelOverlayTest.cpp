// The book panel's overlay on its own: the range of the grid's rows, the mid it marks, and
// the flow marks only while the book and the detector's reading are fresh.
#include "dom/DomBookPanel.h"
#include "dom/DomFlowDetector.h"
#include "dom/DomRowGrid.h"

#include "DomRowGridFixture.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A fixed time in milliseconds. The tests pass it in as the present, so the ages below are exact
// and don't depend on a clock.
constexpr int64_t kBookOverlayNow = 1'700'000'000'000;

TEST(DomBookPanelOverlayTest, TheMidIsTheQuotesElseTheAnchor)
{
    DomRowGrid grid = esRowGrid(20);
    // The rows must survive this call: the test goes on to expect hasRows and reads
    // rows().front(), which would be undefined on an empty list.
    grid.clearRows();
    // Both sides are present, so the mid is (4500.0 + 4500.5) / 2 = 4500.25. With a missing side
    // given as 0 the result is the grid's anchor, 4500.
    EXPECT_DOUBLE_EQ(DomBookPanel::overlayFor(grid, {4500.0, 4500.5, nullptr, 0, 0, kBookOverlayNow}).mid, 4500.25);
    EXPECT_DOUBLE_EQ(DomBookPanel::overlayFor(grid, {4500.0, 0, nullptr, 0, 0, kBookOverlayNow}).mid, 4500.0)
        << "one side alone is no quote";
    const DomBookPanelOverlay overlay = DomBookPanel::overlayFor(grid, {0, 0, nullptr, 0, 0, kBookOverlayNow});
    ASSERT_TRUE(overlay.hasRows);
    EXPECT_DOUBLE_EQ(overlay.topRowPrice, grid.rows().front().price);
    EXPECT_DOUBLE_EQ(overlay.bottomRowPrice, grid.rows().back().price);
    EXPECT_EQ(overlay.nowMs, kBookOverlayNow);
}

TEST(DomBookPanelOverlayTest, TheFlowMarksShowOnlyWhileBothReadingsAreFresh)
{
    // A detector with a mark: a refilled level, read as an iceberg.
    DomFlowDetector flow;
    DomFlowConfig config;
    config.ibMinRefills = 1;
    config.ibMinShow = 1;
    flow.setConfig(config);
    // Eight cycles of three steps at 500 ms take at most 12 seconds, so the events end at least 8
    // seconds before the present. The marks still count as fresh below, because freshness goes by
    // the flowLastMs handed in and not by the times of these events.
    int64_t t = kBookOverlayNow - 20'000;
    for (int cycle = 0; cycle < 8 && !flow.hasMarks(); ++cycle) {
        // The level shows 10, falls to 2 and is back at 10 while trades of 8 print at its price.
        // That is a refill, and the configuration above asks for just one.
        for (const double size : {10.0, 2.0, 10.0}) {
            flow.beginBook();
            flow.onLevel(450000, true, size, t);
            flow.onBook(4500.0, 4500.25, 0.25, t);
            flow.onTrade(450000, 8, false, t);
            t += 500;
        }
    }
    ASSERT_TRUE(flow.hasMarks());
    const DomRowGrid grid = esRowGrid(20);
    struct Case {
        const char* name;
        int64_t lastBookMs;
        int64_t flowLastMs;
        bool shown;
    };
    // Both time stamps have the same inclusive limit: an age of 5000 ms still shows the marks and
    // 5001 ms hides them. A book time of 0 means none has come yet, so a fresh reading alone is
    // not enough.
    const Case cases[] = {
        {"both fresh", kBookOverlayNow - 5000, kBookOverlayNow - 100, true},
        {"an old book", kBookOverlayNow - 5001, kBookOverlayNow - 100, false},
        {"an old reading", kBookOverlayNow - 100, kBookOverlayNow - 5001, false},
        {"no book yet", 0, kBookOverlayNow - 100, false},
    };
    for (const Case& c : cases) {
        const DomBookPanelOverlay overlay =
            DomBookPanel::overlayFor(grid, {4500.0, 4500.25, &flow, c.lastBookMs, c.flowLastMs, kBookOverlayNow});
        EXPECT_EQ(overlay.marks != nullptr, c.shown) << c.name;
    }
}

} // namespace
} // namespace veltrane
