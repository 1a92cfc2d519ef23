/*
 * Covers the shared trade fixture and the three fill check modes built as plain functions on an
 * output stream. The fixture is examined field by field; the modes are run from a table and judged
 * by first line, summary and return value.
 */
#include "selftest/FillArithmeticModes.h"

#include "journal/JournalRecords.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(FillArithmeticModesTest, TheTradeFixtureIsAClosedLongOfOneContract)
{
    JournalTrade trade;
    // A leftover value is planted on purpose: the last check expects 0, which holds only if the
    // fixture clears what the trade held before.
    trade.mfe = 99.0;
    // The exit price comes before the entry price: the trade enters at 5000.0 and leaves at
    // 5001.25.
    closedTradeFixture(50.0, trade, 5001.25, 5000.0);
    EXPECT_EQ(trade.symbol, QStringLiteral("ES"));
    EXPECT_EQ(trade.direction, 1);
    EXPECT_DOUBLE_EQ(trade.multiplier, 50.0);
    EXPECT_FALSE(trade.isOpen());
    ASSERT_EQ(trade.entryFills.size(), 1);
    ASSERT_EQ(trade.exitFills.size(), 1);
    EXPECT_EQ(trade.entryFills.first().qty, 1);
    EXPECT_DOUBLE_EQ(trade.entryFills.first().intentPrice, 5000.0);
    // Fill quantities are signed, so the exit of -1 cancels the entry of +1 and the trade counts
    // as closed.
    EXPECT_EQ(trade.exitFills.first().qty, -1);
    EXPECT_DOUBLE_EQ(trade.exitFills.first().price, 5001.25);
    EXPECT_DOUBLE_EQ(trade.mfe, 0.0) << "every case starts from a fresh trade";
}

TEST(FillArithmeticModesTest, EachModeEndsWithItsSummaryAndFailureCount)
{
    struct Case {
        int (*run)(std::FILE*);
        const char* first;
        const char* summary;
    };
    const Case cases[] = {
        {runFillClipChecks, "fillcliptest: PASS first-fill\n", "fillcliptest: ALL PASS (0 failure(s))\n"},
        {runFillSeamChecks, "fillseam: PASS first-clip 2@5000\n", "fillseam: ALL PASS (0 failure(s))\n"},
        {runMechTagChecks, "mechtags: PASS gave-it-back fires\n", "mechtags: ALL PASS (0 failure(s))\n"},
    };
    for (const Case& c : cases) {
        CapturedStream out;
        EXPECT_EQ(c.run(out.file()), 0) << c.summary;
        const QByteArray text = out.text();
        EXPECT_TRUE(text.startsWith(c.first)) << text.constData();
        EXPECT_TRUE(text.endsWith(c.summary)) << text.constData();
        // Looks for a FAIL line separately from the return value, so a failure that was printed
        // but not counted still shows up.
        EXPECT_FALSE(text.contains(": FAIL ")) << text.constData();
    }
}

} // namespace
} // namespace veltrane
