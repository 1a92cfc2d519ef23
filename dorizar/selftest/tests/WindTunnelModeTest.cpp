/*
 * Checks the generated bars of the wind tunnel mode first, then runs the mode's own checks on the
 * core and the panel. The bars are compared with hand-worked values, so a change to the generator
 * shows up here apart from the mode's results.
 */
#include "selftest/WindTunnelMode.h"

#include "CapturedStream.h"
#include "SelftestTestApp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

TEST(WindTunnelModeTest, TheTunnelBarsBreakForAnHourAfterEvery23Hours)
{
    const std::vector<studies::Bar> bars = windTunnelTestBars();
    ASSERT_EQ(bars.size(), 25000u);
    EXPECT_EQ(bars.front().time, 1780320600); // 2026-06-01 13:30 UTC
    EXPECT_EQ(bars[1379].time - bars[1378].time, 60);
    // 23 hours of one-minute bars are 1380, numbered 0 to 1379. The next bar comes after the usual
    // 60 seconds plus the 3600 of the break.
    EXPECT_EQ(bars[1380].time - bars[1379].time, 3660);
    EXPECT_EQ(bars[1].open, bars[0].close);
    EXPECT_DOUBLE_EQ(bars[0].open, 5000.0);
    EXPECT_NEAR(bars[100].close, 5000.0 + 20.0 * std::sin(2.5) + 5.0 * std::sin(100.0 / 7.0) + 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(bars[100].high, std::max(bars[100].open, bars[100].close) + 0.25);
}

TEST(WindTunnelModeTest, TheCoreAndThePanelPassEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runWindTunnelChecks(&testing_support::selftestTestApp(), QStringLiteral("1"), out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("windtunnel: PASS "), 21) << text.constData();
    EXPECT_TRUE(text.endsWith("windtunnel: PASSED (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
