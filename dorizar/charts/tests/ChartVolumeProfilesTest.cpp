/*
 * Checks how ChartVolumeProfiles reads bars, cuts them into regular sessions, tells intraday
 * series from daily ones, and paints a volume profile with its POC lines. Each test fills a
 * ChartVolumeProfilesSeries with bars, then hands its get() result and a session template, or
 * null, to the class under test. The series owns the bars and the result only points at them, so
 * it is filled first and stays alive while the profiles are used. The paint tests share a fixture
 * whose viewport turns prices into rows, and they check pixels or returned prices.
 */
#include "charts/ChartVolumeProfiles.h"
#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// 2026-03-03 08:00 New York (UTC-5), a Tuesday.
constexpr int64_t kProfilesDayOneMs = 1772542800000;
constexpr int64_t kProfilesDayMs = 86'400'000;
constexpr int64_t kProfilesHalfHourMs = 1'800'000;

// Bars a test builds, held for the result that points at them.
struct ChartVolumeProfilesSeries {
    std::vector<ChartV2Bar> bars;
    ChartV2Result result{};

    // Sets the plain and the ha_ prices alike, so a test's outcome does not depend on which set is
    // read. Low and high are stored unchecked: reversed, infinite and NaN ranges pass through as
    // given.
    void add(int64_t timeMs, double low, double high, double volume = 100)
    {
        ChartV2Bar bar{};
        bar.time = timeMs;
        bar.ha_low = bar.low = low;
        bar.ha_high = bar.high = high;
        bar.ha_open = bar.ha_close = bar.open = bar.close = (low + high) / 2;
        bar.volume = volume;
        bars.push_back(bar);
    }
    // Half-hour bars from 08:00 to 17:30 New York time of the day: the regular hours in
    // one price band, the others in 115 to 117.
    void addDay(int day, double low, double high)
    {
        // Bar 3 opens at 08:00 + 3 x 30 min = 09:30 and bar 15 at 15:30, so 13 of the 20 bars are
        // regular. Adding whole 24-hour days keeps these New York times, because no clock change
        // falls within the days used here.
        for (int i = 0; i < 20; ++i) {
            const bool regular = i >= 3 && i <= 15;
            add(kProfilesDayOneMs + day * kProfilesDayMs + i * kProfilesHalfHourMs, regular ? low : 115,
                regular ? high : 117);
        }
    }
    // Points the result at the vector's current storage. A later add() can reallocate that
    // storage, so get() comes after the last bar is added.
    const ChartV2Result* get()
    {
        result.bars = bars.data();
        result.bar_count = bars.size();
        return &result;
    }
};

TEST(ChartVolumeProfilesTest, OnlyLoadedBarsWithAFiniteRangeAreRead)
{
    ChartVolumeProfilesSeries series;
    series.add(kProfilesDayOneMs, 101, 99);
    series.add(kProfilesDayOneMs + 60'000, 100, std::numeric_limits<double>::infinity());
    series.add(kProfilesDayOneMs + 120'000, std::nan(""), std::nan(""));
    // std::min and std::max pass over a NaN on one side: each side is checked alone.
    series.add(kProfilesDayOneMs + 180'000, std::nan(""), 100);
    series.add(kProfilesDayOneMs + 240'000, 100, std::nan(""));
    const ChartVolumeProfiles profiles(series.get(), nullptr);
    struct Case {
        int64_t index;
        bool read;
    };
    // Index 0 has its low and high swapped but both finite, so it is read; -1 and 5 lie just
    // outside the five bars.
    for (const Case& c : std::vector<Case>{{-1, false}, {0, true}, {1, false}, {2, false}, {3, false}, {4, false},
                                           {5, false}}) {
        ChartVolumeProfiles::Bar bar;
        EXPECT_EQ(profiles.barAt(c.index, bar), c.read) << c.index;
    }
    ChartVolumeProfiles::Bar bar;
    ASSERT_TRUE(profiles.barAt(0, bar));
    EXPECT_EQ(bar.low, 99) << "the range is ordered";
    EXPECT_EQ(bar.high, 101);

    const ChartVolumeProfiles none(nullptr, nullptr);
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(none.barAt(0, bar));
    EXPECT_TRUE(none.regularSessions(0, 10).isEmpty());
    EXPECT_FALSE(none.intraday(0, 10));
}

TEST(ChartVolumeProfilesTest, SessionsAreTheRegularHoursOfEachTradingDay)
{
    ChartVolumeProfilesSeries series;
    series.addDay(0, 99, 101);
    series.addDay(1, 99, 101);
    const ChartVolumeProfiles profiles(series.get(), &kUsEquitiesSessionTemplate);
    // 09:30 is the fourth bar of a day, 15:30 the sixteenth; 16:00 is closed.
    const QList<ChartVolumeProfiles::Session> sessions = profiles.regularSessions(0, 39);
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_EQ(sessions[0].first, 3);
    EXPECT_EQ(sessions[0].last, 15);
    EXPECT_EQ(sessions[1].first, 23);
    EXPECT_EQ(sessions[1].last, 35);

    // Sessions 3 to 15 and 23 to 35 cut to bars 10 to 25 leave 10 to 15 and 23 to 25; both ends of
    // the range are inclusive.
    const QList<ChartVolumeProfiles::Session> cut = profiles.regularSessions(10, 25);
    ASSERT_EQ(cut.size(), 2) << "a range cuts the sessions it starts and ends in";
    EXPECT_EQ(cut[0].first, 10);
    EXPECT_EQ(cut[1].last, 25);
    EXPECT_EQ(profiles.regularSessions(-5, 500).size(), 2) << "a range past the bars reads only the bars";

    // The bars of a day run from 13:00 to 22:30 UTC, so none crosses midnight UTC and the forty
    // bars fall on two UTC days.
    const ChartVolumeProfiles aroundTheClock(series.get(), &kCryptoSessionTemplate);
    EXPECT_EQ(aroundTheClock.regularSessions(0, 39).size(), 2) << "one session per UTC day";
}

TEST(ChartVolumeProfilesTest, DailyBarsAreNotIntraday)
{
    struct Case {
        const char* name;
        int64_t stepMs;
        int bars;
        bool intraday;
    };
    // The limit lies above 22 hours and at or below 23, so a step somewhat short of a full day
    // already counts as daily.
    const std::vector<Case> cases = {
        {"half-hour bars", kProfilesHalfHourMs, 10, true},
        {"22-hour steps", 22 * 3'600'000, 10, true},
        {"23-hour steps", 23 * 3'600'000, 10, false},
        {"daily bars", kProfilesDayMs, 10, false},
        {"a single bar has no step", kProfilesHalfHourMs, 1, false},
    };
    for (const Case& c : cases) {
        ChartVolumeProfilesSeries series;
        for (int i = 0; i < c.bars; ++i)
            series.add(kProfilesDayOneMs + i * c.stepMs, 99, 101);
        EXPECT_EQ(ChartVolumeProfiles(series.get(), nullptr).intraday(0, c.bars), c.intraday) << c.name;
    }
}

TEST(ChartVolumeProfilesTest, APriceIsTradedThroughOnlyByALaterBarWithinTheBand)
{
    ChartVolumeProfilesSeries series;
    series.add(kProfilesDayOneMs, 99, 101);
    series.add(kProfilesDayOneMs + 60'000, 110, 112);
    series.add(kProfilesDayOneMs + 120'000, 104, 106);
    const ChartVolumeProfiles profiles(series.get(), nullptr);
    struct Case {
        const char* name;
        int64_t after;
        double price;
        double halfBand;
        bool through;
    };
    // Bars 0 to 2 cover 99-101, 110-112 and 104-106, and only bars after index `after` are looked
    // at. For 103.5 with half band 0.5 the top edge is 104, which touches bar 2's low; for 103.4
    // it is 103.9 and misses.
    const std::vector<Case> cases = {
        {"the bar itself does not count", 1, 111, 0.5, false},
        {"a later bar over it", 0, 111, 0.5, true},
        {"a later bar within the band", 0, 103.5, 0.5, true},
        {"just outside the band", 0, 103.4, 0.5, false},
        {"nothing after the last bar", 2, 105, 0.5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profiles.tradedThrough(c.after, c.price, c.halfBand), c.through) << c.name;
}

// A 400 x 300 plot over prices 90 to 130, sixty half-hour bars on screen.
class ChartVolumeProfilesPaintTest : public ::testing::Test {
protected:
    ChartVolumeProfilesPaintTest()
    {
        testing_support::chartTestApp();
        plot.width = 400;
        plot.height = 300;
        ChartViewState view;
        view.barCount = 60;
        viewport = makeViewport(view, plot, 90, 130);
    }

    // The range 0 to 60 reaches past the bars the tests add (21 and 56), so painting relies on it
    // being cut to the bars that exist.
    ChartVolumeProfiles::Frame frame() const { return {viewport, plot, theme, 0, 60, 90, 130}; }

    ChartPlotGeometry plot;
    ChartViewport viewport;
    ChartTheme theme;
};

TEST_F(ChartVolumeProfilesPaintTest, TheSideProfileMarksThePriceTradedMost)
{
    ChartVolumeProfilesSeries series;
    series.addDay(0, 99, 101);
    // This bar has the largest single volume but not the busiest price: 13 regular bars put 1300
    // around 100, seven others 700 around 116, and this one 400 around 120.
    series.add(kProfilesDayOneMs + 20 * kProfilesHalfHourMs, 119, 121, 400);
    const ChartVolumeProfiles profiles(series.get(), nullptr);
    const VolumeProfileBins bins = profiles.visibleProfile(0, 60, 90, 130, plot.height);
    ASSERT_TRUE(bins.hasProfile());
    EXPECT_NEAR(bins.pocPrice(), 100, 1.0);
    EXPECT_FALSE(profiles.visibleProfile(25, 10, 90, 130, plot.height).hasProfile()) << "no bars in that view";

    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(theme.bg);
    QPainter painter(&image);
    const std::optional<double> poc = profiles.paintVisible(painter, frame(), 400);
    painter.end();
    ASSERT_TRUE(poc.has_value());
    EXPECT_NEAR(*poc, 100, 1.0);
    const int pocY = int(std::round(viewport.priceToY(*poc)));
    EXPECT_NE(image.pixel(10, pocY), theme.bg | 0xFF000000u) << "the POC line crosses the plot";
    EXPECT_NE(image.pixel(395, int(viewport.priceToY(120))), theme.bg | 0xFF000000u) << "the small bin at the right";
    EXPECT_EQ(image.pixel(200, int(viewport.priceToY(125))), theme.bg | 0xFF000000u) << "nothing traded there";

    QImage empty(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter emptyPainter(&empty);
    EXPECT_FALSE(ChartVolumeProfiles(nullptr, nullptr).paintVisible(emptyPainter, frame(), 400).has_value());
}

TEST_F(ChartVolumeProfilesPaintTest, ANakedPocIsASessionsPocNoLaterBarReturnedTo)
{
    struct Case {
        const char* name;
        double dayThreeLow;
        bool live;
        std::vector<double> nakedPrices;
    };
    // The POCs lie near 100, 110 and 120, and the 115 to 117 bars outside regular hours touch none
    // of them. In the last case day three's own POC is near 100: it is naked as the final
    // session's, while day one's is not. The higher 110 is expected ahead of it, so the lines come
    // by falling price.
    const std::vector<Case> cases = {
        {"the last session is naked once the series is done", 119, false, {120, 110, 100}},
        {"a live series keeps its last session", 119, true, {110, 100}},
        {"day three trades back into day one's POC", 99, false, {110, 100}},
    };
    for (const Case& c : cases) {
        ChartVolumeProfilesSeries series;
        series.addDay(0, 99, 101);
        series.addDay(1, 109, 111);
        series.addDay(2, c.dayThreeLow, c.dayThreeLow + 2);
        // The series ends with day three's session.
        series.bars.resize(series.bars.size() - 4);
        // Without the four bars from 16:00 to 17:30, 56 bars are left and nothing follows day
        // three's 15:30 bar.
        const ChartVolumeProfiles profiles(series.get(), &kUsEquitiesSessionTemplate);
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const QList<ChartNakedPocLine> lines =
            profiles.paintValueAreas(painter, {viewport, plot, theme, 0, 60, 90, 130}, {false, true, c.live, 0.25});
        std::vector<double> prices;
        for (const ChartNakedPocLine& line : lines)
            prices.push_back(line.price);
        ASSERT_EQ(prices.size(), c.nakedPrices.size()) << c.name;
        for (size_t i = 0; i < prices.size(); ++i)
            EXPECT_NEAR(prices[i], c.nakedPrices[i], 1.2) << c.name << " line " << i;
    }
}

} // namespace
} // namespace veltrane
