// The hedge tape keeps one row a minute, for the last 240 minutes, however long it runs.
#include "panels/options/HedgeTapeWindow.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr qint64 kTapeStartMs = 1'790'000'040'000;  // a whole minute

TEST(HedgeTapeWindowTest, PrintsOfAMinuteShareOneRowThatStartsFromThePreviousPrice)
{
    HedgeTapeWindow tape;
    tape.onSpotPrice(6000.0, kTapeStartMs + 1'000);
    tape.onSpotPrice(6001.0, kTapeStartMs + 59'999);
    tape.onSpotPrice(6003.5, kTapeStartMs + 60'000);
    tape.onSpotPrice(6002.0, kTapeStartMs + 30'000);  // a late stamp joins the newest row

    ASSERT_EQ(tape.rowCount(), 2);
    const HedgeTapeWindow::MinuteRow& first = tape.minuteRows()[0];
    EXPECT_EQ(first.minuteMs, kTapeStartMs);
    EXPECT_EQ(first.fromPrice, 6000.0);
    EXPECT_EQ(first.lastPrice, 6001.0);
    const HedgeTapeWindow::MinuteRow& second = tape.minuteRows()[1];
    EXPECT_EQ(second.minuteMs, kTapeStartMs + 60'000);
    EXPECT_EQ(second.fromPrice, 6001.0);
    EXPECT_EQ(second.lastPrice, 6002.0);
}

TEST(HedgeTapeWindowTest, KeepsTheLast240MinutesOfADayOfPrints)
{
    HedgeTapeWindow tape;
    constexpr int kMinutes = 24 * 60;
    for (int minute = 0; minute < kMinutes; ++minute) {
        for (int second = 0; second < 60; second += 10)
            tape.onSpotPrice(6000.0 + minute, kTapeStartMs + minute * 60'000LL + second * 1'000LL);
    }
    ASSERT_EQ(tape.rowCount(), HedgeTapeWindow::kMaxMinuteRows);
    EXPECT_EQ(tape.minuteRows().first().minuteMs, kTapeStartMs + (kMinutes - 240) * 60'000LL) << "oldest dropped";
    EXPECT_EQ(tape.minuteRows().first().fromPrice, 6000.0 + kMinutes - 241);
    EXPECT_EQ(tape.minuteRows().last().lastPrice, 6000.0 + kMinutes - 1);

    tape.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(tape.rowCount(), 0) << "another market starts its own tape";
}

} // namespace
} // namespace veltrane
