// The screenshot staging on its own, over a recorded chart: what it reads of the specs it
// is handed and what it asks the chart to do.
#include "charts/ChartShotStaging.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veltrane {
namespace {

// A chart of `loaded` bars, bar i at time 1000 + i, that records every ask.
struct ChartShotStagingRecorder {
    // With these defaults the view covers bars 30 to 49 of 50, and the lines anchor on bar 30 + 20
    // * 72 / 100 = 44.
    int64_t loaded = 50;
    int64_t first = 30;
    int64_t count = 20;
    qint64 crosshair = 0;
    QString symbol = QStringLiteral("NQ");
    // Makes every bar report time 0, which the staging has to take as having no time.
    bool zeroTimes = false;

    // Pairs of the bars asked for and the bars loaded.
    std::vector<std::pair<int64_t, int64_t>> shown;
    std::vector<QDate> dates;
    // Each entry holds from, to and the number of pages.
    std::vector<std::vector<int64_t>> windows;
    std::vector<qint64> crosshairs;
    std::vector<QList<LevelObject>> levels;

    ChartShotStaging::Chart chart()
    {
        // The callbacks are filled in by position, so their order has to follow the declaration of
        // Chart. They capture this, so the recorder must outlive the staging and stay where it is;
        // the tests declare it first, which destroys it last.
        return {[this] { return loaded; },
                [this] { return std::pair<int64_t, int64_t>(first, count); },
                [this](int64_t bar) { return zeroTimes ? int64_t(0) : 1000 + bar; },
                [this] { return symbol; },
                [this](int64_t bars, int64_t all) { shown.emplace_back(bars, all); },
                [this](const QDate& date) { dates.push_back(date); },
                [this](int64_t from, int64_t to, int pages) { windows.push_back({from, to, pages}); },
                [this] { return crosshair; },
                [this](qint64 ms) {
                    // Also changes what the crosshair callback above returns from now on.
                    crosshair = ms;
                    crosshairs.push_back(ms);
                },
                [this](const QList<LevelObject>& lines) { levels.push_back(lines); }};
    }
};

// The parser is static and needs no chart. Negative numbers are allowed, as only the order of the
// two ends counts: "-5,0" passes, while "10,10" spans nothing and is refused.
TEST(ChartShotStagingTest, AWindowIsTwoIntegersFromBelowTo)
{
    struct Case {
        const char* text;
        std::optional<std::pair<int64_t, int64_t>> want;
    };
    const Case cases[] = {
        {"10,20", std::pair<int64_t, int64_t>{10, 20}},
        {" 10 , 20 ", std::pair<int64_t, int64_t>{10, 20}},
        {"-5,0", std::pair<int64_t, int64_t>{-5, 0}},
        {"20,10", std::nullopt},
        {"10,10", std::nullopt},
        {"10,soon", std::nullopt},
        {"10,20.5", std::nullopt},
        {"10,20,30", std::nullopt},
        {"10", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(ChartShotStaging::windowOf(QString::fromLatin1(k.text)), k.want);
    }
}

// The bar is first + count * 72 / 100 in whole numbers, capped at the last loaded bar. A view of
// one bar adds 72 / 100 = 0 and stays on bar 7. For 45 and 20 the sum is 45 + 14 = 59, which is
// cut to 49. With nothing loaded the answer is -1.
TEST(ChartShotStagingTest, TheAnchorBarSitsSeventyTwoPercentIntoTheViewInsideTheLoadedBars)
{
    struct Case {
        const char* name;
        int64_t first, count, loaded, want;
    };
    const Case cases[] = {
        {"bars 30..49 of 50", 30, 20, 50, 44},
        {"a view of one bar anchors on it", 7, 1, 50, 7},
        {"an empty view anchors on its first bar", 7, 0, 50, 7},
        {"a view past the loaded bars stops at the last", 45, 20, 50, 49},
        {"no bars, no anchor", 0, 20, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(ChartShotStaging::anchorBar(k.first, k.count, k.loaded), k.want);
    }
}

TEST(ChartShotStagingTest, LinesArePairsOfLevelAndTextWithIdsCountingDown)
{
    // Only the first and the last of the six entries survive. "z=nan" goes because its price is
    // not finite, even where the text reads as a double. The 77 is the anchor time, handed in by
    // the caller and given to the level and the note alike.
    const QList<LevelObject> lines =
        ChartShotStaging::linesOf(QStringLiteral("a=b=5;=6;x;y=abc;z=nan; Put wall = 4990.5 "), QStringLiteral("NQ"), 77);
    // The loop below runs over lines and indexes want with the same i, so the sizes must agree
    // first.
    ASSERT_EQ(lines.size(), 4);
    const struct {
        int64_t id;
        int kind;
        double price;
        const char* note;
        int32_t colour;
    } want[] = {
        {-900000, LevelObject::kPlainLevel, 5, "a=b", ChartShotStaging::kCallColour},
        {-900001, LevelObject::kNote, 5, "a=b", ChartShotStaging::kCallColour},
        {-900002, LevelObject::kPlainLevel, 4990.5, "Put wall", ChartShotStaging::kPutColour},
        {-900003, LevelObject::kNote, 4990.5, "Put wall", ChartShotStaging::kPutColour},
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].id, want[i].id);
        EXPECT_EQ(lines[i].kind, want[i].kind);
        EXPECT_DOUBLE_EQ(lines[i].price1, want[i].price);
        EXPECT_EQ(lines[i].note, QLatin1String(want[i].note));
        EXPECT_EQ(lines[i].color_index, want[i].colour);
        EXPECT_EQ(lines[i].symbol, QStringLiteral("NQ"));
        EXPECT_EQ(lines[i].t1_ms, 77);
    }
}

// The count is passed on as given: 10 bars of 2 loaded reach the chart as (10, 2), and cutting
// that down is left to the chart. Only a count below one or fewer than two loaded bars stops the
// call.
TEST(ChartShotStagingTest, TheViewIsAskedForOnlyWithBarsToShow)
{
    struct Case {
        const char* name;
        int bars;
        int64_t loaded;
        bool asked;
    };
    const Case cases[] = {
        {"twenty of fifty", 20, 50, true},
        {"zero bars", 0, 50, false},
        {"a negative count", -3, 50, false},
        {"one loaded bar", 10, 1, false},
        {"two loaded bars", 10, 2, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartShotStagingRecorder chart;
        chart.loaded = k.loaded;
        ChartShotStaging staging(nullptr, chart.chart());
        staging.setShotVisibleBars(k.bars);
        ASSERT_EQ(chart.shown.size(), k.asked ? 1u : 0u);
        if (k.asked)
            EXPECT_EQ(chart.shown[0], (std::pair<int64_t, int64_t>(k.bars, k.loaded)));
    }
}

// A refused text goes before each accepted one, so a single recorded entry proves both that the
// first was dropped and that the second got through. The staging adds the number of older pages
// itself.
TEST(ChartShotStagingTest, DatesAndWindowsReachTheChartOnlyWhenRead)
{
    ChartShotStagingRecorder chart;
    ChartShotStaging staging(nullptr, chart.chart());
    staging.setShotJumpToDate(QStringLiteral("2026-02-30"));
    staging.setShotJumpToDate(QStringLiteral(" 2026-03-05 "));
    staging.setShotFrameWindow(QStringLiteral("20,10"));
    staging.setShotFrameWindow(QStringLiteral("10,20"));
    EXPECT_EQ(chart.dates, (std::vector<QDate>{QDate(2026, 3, 5)}));
    EXPECT_EQ(chart.windows, (std::vector<std::vector<int64_t>>{{10, 20, ChartShotStaging::kOlderPages}}));
}

// Two equal calls must leave one entry, so staging the same time again asks nothing of the chart.
TEST(ChartShotStagingTest, TheCrosshairTimeIsKeptAndSentOnlyWhenItDiffers)
{
    ChartShotStagingRecorder chart;
    ChartShotStaging staging(nullptr, chart.chart());
    EXPECT_EQ(staging.crosshairTime(), 0);
    staging.setShotCrosshairTime(500);
    staging.setShotCrosshairTime(500);
    EXPECT_EQ(staging.crosshairTime(), 500);
    EXPECT_EQ(chart.crosshairs, (std::vector<qint64>{500}));
}

// Bar i has time 1000 + i, so bar 44 gives 1044, and the staged 900 cannot be mistaken for a bar's
// time. The result shows which source was used.
TEST(ChartShotStagingTest, LinesAnchorOnTheViewsBarOrElseTheStagedCrosshairTime)
{
    struct Case {
        const char* name;
        int64_t loaded;
        bool zeroTimes;
        int64_t want;
    };
    const Case cases[] = {
        {"bar 44 of the view", 50, false, 1044},
        {"no bars: the crosshair time", 0, false, 900},
        {"a bar without a time: the crosshair time", 50, true, 900},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartShotStagingRecorder chart;
        chart.loaded = k.loaded;
        chart.zeroTimes = k.zeroTimes;
        ChartShotStaging staging(nullptr, chart.chart());
        // Must precede the lines, which read the fallback time when they are set.
        staging.setShotCrosshairTime(900);
        staging.setShotAlertLines(QStringLiteral("x=5005"));
        ASSERT_EQ(chart.levels.size(), 1u);
        ASSERT_EQ(chart.levels[0].size(), 2);
        EXPECT_EQ(chart.levels[0][0].t1_ms, k.want);
        EXPECT_EQ(chart.levels[0][0].symbol, QStringLiteral("NQ"));
    }
}

} // namespace
} // namespace veltrane
