/*
 * Runs three self-check modes into a captured stream and compares what each returns with what it
 * printed: the failure count, the number of PASS lines and the closing summary. The chart poll
 * checks also run against a deliberately altered rule, which shows that they can fail as well as
 * pass.
 */
#include "selftest/ChartPollMode.h"
#include "selftest/ConfluenceMode.h"
#include "selftest/VitalsMode.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace veltrane;

TEST(ChartPollMode, TheChartsOwnRulePassesEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runChartPollChecks(out.file()), 0);
    const QByteArray text = out.text();
    // The count is needed beside the zero result, because a run that skipped some checks would
    // also report no failures.
    EXPECT_EQ(text.count("chartpoll: PASS "), 7);
    EXPECT_TRUE(text.contains("chartpoll: PASS 1h trading: capped at 30 s\n"));
    EXPECT_TRUE(text.endsWith("CHARTPOLLTEST fails=0\n"));
}

// A rule that lets a trading hour chart wait bar / 20 (180 s) fails the cap and nothing else.
TEST(ChartPollMode, AnUncappedHourCadenceFailsExactlyOneLine)
{
    const ChartPollRule uncapped = [](int64_t now, int64_t bar, int64_t last, int64_t lastBar, int32_t trades) {
        // Just an hour bar with an earlier poll, trades, and the same bar index once 1500 ms are
        // taken off now gets the altered wait. Other input goes to the real rule, so a single
        // check changes its result.
        if (bar == 3600000 && last > 0 && (now - 1500) / bar == lastBar && trades > 0)
            return now - last >= bar / 20;
        return chartPollDue(now, bar, last, lastBar, trades);
    };
    CapturedStream out;
    EXPECT_EQ(runChartPollChecks(out.file(), uncapped), 1);
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("chartpoll: FAIL 1h trading: capped at 30 s\n"));
    EXPECT_TRUE(text.endsWith("CHARTPOLLTEST fails=1\n"));
}

TEST(ConfluenceMode, EveryCheckPassesAgainstTheWallRule)
{
    CapturedStream out;
    EXPECT_EQ(runConfluenceChecks(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("confluence: PASS "), 7);
    EXPECT_TRUE(text.contains("confluence: PASS POC and VAH both near count once, by the nearest node\n"));
    EXPECT_TRUE(text.endsWith("CONFLUENCETEST fails=0\n"));
}

TEST(VitalsMode, EveryCheckPassesAgainstTheVitalsRules)
{
    CapturedStream out;
    const int fails = runVitalsChecks(out.file());
    const QByteArray text = out.text();
    EXPECT_EQ(fails, 0) << text.constData();
    EXPECT_EQ(text.count("vitals: PASS "), 24);
    EXPECT_TRUE(text.contains("vitals: PASS 30 filmed trades (the unfilmed session is not zero moves), p90 1\n"));
    EXPECT_TRUE(text.endsWith("VITALSTEST fails=0\n"));
}
