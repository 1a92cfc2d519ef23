// The status line laid out from the chart's state with a fixed-width measure: which pill
// it shows in which colour, what it leaves out when room runs short, and its texts.
#include "charts/ChartStatusLine.h"
#include "ui/ChartTheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// 2026-03-05 14:30 UTC, a Thursday.
constexpr int64_t kStatusLineNowMs = 1'772'721'000'000;
// Exactly 48 hours later, so a last bar at the Thursday time is 172,800 seconds old, which reads
// as "2d".
constexpr int64_t kStatusLineSaturdayMs = kStatusLineNowMs + 2 * 86'400'000;

// The five colours all differ, so a comparison of argb cannot pass with the wrong theme role.
ChartTheme statusLineTheme()
{
    ChartTheme theme;
    theme.up = 0xFF00AA00u;
    theme.down = 0xFFAA0000u;
    theme.accent = 0xFFFFAA00u;
    theme.fg = 0xFFEEEEEEu;
    theme.fgDimmed = 0xFF777777u;
    return theme;
}

// A live ES minute chart whose last bar started a minute ago, 30 s before its close.
ChartStatusInput statusLineInput()
{
    ChartStatusInput in;
    in.lastPrice = 5101.25;
    in.reference = 5100.0;
    in.decimals = 2;
    in.nowMs = kStatusLineNowMs;
    // In seconds, unlike the other times here. One minute back is what gives the "1m" in the stale
    // pill; the "1M" of the loading pill is the timeframe text below.
    in.lastBarSec = kStatusLineNowMs / 1000 - 60;
    in.timeframeMs = 60'000;
    in.live = true;
    in.timeframeText = QStringLiteral("1M");
    in.barEndMs = kStatusLineNowMs + 30'000;
    in.clockMs = kStatusLineNowMs;
    in.left = 100;
    in.right = 1000;
    return in;
}

float statusLineMeasure(int variant, const QString& text)
{
    // Variant 1 is the pill's text at 6 px a character, everything else takes 7. Fixed widths keep
    // the sums in the tests exact and independent of the installed fonts.
    return float(text.size()) * (variant == 1 ? 6.0f : 7.0f);
}

QStringList statusLineTexts(const QList<ChartStatusItem>& items)
{
    QStringList out;
    for (const ChartStatusItem& item : items)
        out << item.text;
    return out;
}

// Each case changes a live, fresh input in one respect and expects either no pill or one with a
// given text and colour. The down colour marks staleness as an alarm, the accent colour a state
// that is to be expected.
TEST(ChartStatusLine, ThePillSaysLoadingOrStaleInItsColour)
{
    const ChartTheme theme = statusLineTheme();
    struct Case {
        const char* name;
        std::function<void(ChartStatusInput&)> change;
        const char* pill; // empty: none
        uint32_t argb;
    };
    const std::vector<Case> cases = {
        {"live and fresh", [](ChartStatusInput&) {}, "", 0},
        {"not live", [](ChartStatusInput& in) { in.live = false; }, "STALE 1m", theme.down},
        {"the store says stale", [](ChartStatusInput& in) { in.staleFlag = true; }, "STALE 1m", theme.down},
        {"a weekend is not an alarm",
         [](ChartStatusInput& in) {
             // The chart is not live, as in the second case, yet the pill is in the accent colour
             // because now falls on a Saturday.
             in.live = false;
             in.nowMs = kStatusLineSaturdayMs;
             in.lastBarSec = kStatusLineNowMs / 1000;
         },
         "STALE 2d", theme.accent},
        {"old bars of a live chart",
         [](ChartStatusInput& in) { in.lastBarSec = kStatusLineNowMs / 1000 - 7'201; }, "STALE 2h", theme.down},
        {"old, but within three bars", [](ChartStatusInput& in) {
             // Three hourly bars are 10,800 seconds, more than the 7,201 that made the minute
             // chart stale. The allowed age therefore has to grow with the timeframe.
             in.timeframeMs = 3'600'000;
             in.lastBarSec = kStatusLineNowMs / 1000 - 3 * 3600;
         }, "", 0},
        {"a load just begun",
         [](ChartStatusInput& in) {
             in.live = false;
             in.loading = true;
             in.loadingSinceMs = kStatusLineNowMs - 14'999;
         },
         "LOADING 1M...", theme.accent},
        {"a load gone on too long",
         [](ChartStatusInput& in) {
             in.live = false;
             in.loading = true;
             // One millisecond more than in the case before. From 15,000 ms on the loading text
             // gives way to the stale pill, so a load that hangs cannot go on hiding old data.
             in.loadingSinceMs = kStatusLineNowMs - 15'000;
         },
         "STALE 1m", theme.down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartStatusInput in = statusLineInput();
        c.change(in);
        const QList<ChartStatusItem> items = ChartStatusLine::layout(in, theme, statusLineMeasure);
        // Only the pill has a box, so the first item with a non-empty one is it.
        const auto pill = std::find_if(items.cbegin(), items.cend(),
                                       [](const ChartStatusItem& item) { return !item.pillBox.isEmpty(); });
        if (QByteArray(c.pill).isEmpty()) {
            EXPECT_EQ(pill, items.cend());
            continue;
        }
        ASSERT_NE(pill, items.cend());
        EXPECT_EQ(pill->text, QString::fromLatin1(c.pill));
        EXPECT_EQ(pill->argb, c.argb);
        EXPECT_EQ(pill->variant, 1);
        EXPECT_FLOAT_EQ(float(pill->pillBox.left()) + 6, pill->x) << "the text inside its box";
    }
}

// The price ends at 100 + 49 = 149 and the next item starts at 157. There the countdown ends at
// 157 + 42 = 199, which fits a right edge of 200 but not one of 190. At 320 the change would fit
// alone, ending at 255, but not with the pill behind it, so it gives way, and the countdown
// returns in the room it frees.
TEST(ChartStatusLine, WhatDoesNotFitIsLeftOutAndNothingPassesTheRight)
{
    const ChartTheme theme = statusLineTheme();
    // Price 7 chars (49 px) + 8, change "+1.25 (+0.02%)" 14 chars (98 px), pill "STALE 1m" 8 (48 px),
    // countdown "· 0:30" 6 (42 px).
    struct Case {
        const char* name;
        float right;
        bool stale;
        QStringList texts;
    } cases[] = {
        {"room for all", 1000, false, {"5101.25", "+1.25 (+0.02%)", "\u00b7 0:30"}},
        {"the countdown goes first", 340, true, {"5101.25", "+1.25 (+0.02%)", "STALE 1m"}},
        {"the change leaves room for the pill", 320, true, {"5101.25", "STALE 1m", "\u00b7 0:30"}},
        {"no room for the pill", 200, true, {"5101.25", "\u00b7 0:30"}},
        {"only the price", 190, true, {"5101.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartStatusInput in = statusLineInput();
        in.right = c.right;
        in.staleFlag = c.stale;
        const QList<ChartStatusItem> items = ChartStatusLine::layout(in, theme, statusLineMeasure);
        EXPECT_EQ(statusLineTexts(items), c.texts);
        // Carries the right edge of the item before, so the checks below rule out overlaps as well
        // as anything left of the start.
        float end = in.left;
        for (const ChartStatusItem& item : items) {
            // The pill is measured by its box, which begins 6 px before its text.
            const float left = item.pillBox.isEmpty() ? item.x : float(item.pillBox.left());
            const float right = item.pillBox.isEmpty() ? item.x + statusLineMeasure(item.variant, item.text)
                                                       : float(item.pillBox.right());
            EXPECT_GE(left, end) << item.text.toStdString();
            EXPECT_LE(right, c.right) << item.text.toStdString();
            end = right;
        }
    }
}

TEST(ChartStatusLine, TheChangeAndCountdownReadTheirState)
{
    const ChartTheme theme = statusLineTheme();
    ChartStatusInput in = statusLineInput();
    // Half a point below the reference of 5100: -0.50 / 5100 is about -0.0098 %, shown as -0.01%.
    in.lastPrice = 5099.5;
    QList<ChartStatusItem> items = ChartStatusLine::layout(in, theme, statusLineMeasure);
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[1].text, QStringLiteral("-0.50 (-0.01%)"));
    EXPECT_EQ(items[1].argb, theme.down);

    // Each of these states on its own must suppress the countdown. Its texts begin with a middle
    // dot, so the absence of that character from the whole line proves it is gone.
    for (const auto& [name, change] : std::vector<std::pair<const char*, std::function<void(ChartStatusInput&)>>>{
             {"replay", [](ChartStatusInput& s) { s.replay = true; }},
             {"daily bars", [](ChartStatusInput& s) { s.timeframeMs = 86'400'000; }},
             {"no running bar", [](ChartStatusInput& s) { s.barEndMs = 0; }},
         }) {
        ChartStatusInput quiet = statusLineInput();
        change(quiet);
        items = ChartStatusLine::layout(quiet, theme, statusLineMeasure);
        EXPECT_FALSE(statusLineTexts(items).join(QLatin1Char('|')).contains(QChar(0x00b7))) << name;
    }

    // A bar already past its end stays at 0:00 and does not go negative. The hour field appears
    // only from 3600 seconds on.
    struct Case {
        int64_t seconds;
        const char* countdown;
    } countdowns[] = {{-5, "\u00b7 0:00"}, {59, "\u00b7 0:59"}, {3599, "\u00b7 59:59"}, {3600, "\u00b7 1:00:00"}};
    for (const Case& c : countdowns)
        EXPECT_EQ(ChartStatusLine::countdownText(c.seconds), QString::fromUtf8(c.countdown)) << c.seconds;
    in = statusLineInput();
    // One millisecond is left, which is rounded up to a full second, so 0:00 is not shown while
    // the bar is still running.
    in.barEndMs = in.clockMs + 1;
    items = ChartStatusLine::layout(in, theme, statusLineMeasure);
    EXPECT_EQ(items.constLast().text, QString::fromUtf8("\u00b7 0:01")) << "a part second counts as one";
}

// The units do not change at one hour and one day. Minutes run to 5,399 / 60 = 89, hours from 90
// minutes up to 172,799 / 3600 = 47, and days from 48 hours. The rest is cut off, so 5,400 seconds
// read "1h". A last bar ahead of the clock has age "0m".
TEST(ChartStatusLine, TheAgeIsInMinutesHoursOrDays)
{
    struct Case {
        int64_t seconds;
        const char* text;
    } cases[] = {{-30, "0m"}, {5'399, "89m"}, {5'400, "1h"}, {172'799, "47h"}, {172'800, "2d"}};
    for (const Case& c : cases)
        EXPECT_EQ(ChartStatusLine::ageText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

} // namespace
} // namespace veltrane
