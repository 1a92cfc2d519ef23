#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kWednesdayMs;

// A Wednesday afternoon, when every market trades.

class MarketMovesTest : public ::testing::Test {
protected:
    MarketMovesTest()
    {
        StandinOptions options;
        // The lambda reads the member at each call, so a test moves the backend's time by changing
        // nowMs. It captures the fixture, whose nowMs is declared before standin and so is set
        // before the backend starts and outlives it.
        options.clockMs = [this] { return nowMs; };
        standin = testing::startStandin(options);
    }

    // The query is appended as it stands, without a leading ampersand. A status other than 200
    // marks the test failed but does not stop it, so callers check the size of the array before
    // they index into it.
    QJsonArray bars(const QString& symbol, const QString& query)
    {
        const testing::Response response =
            http.get(endpoint(*standin, QStringLiteral("/api/chart?symbol=%1&%2").arg(symbol, query)));
        EXPECT_EQ(response.status, 200) << symbol.toStdString();
        return response.json().value(QStringLiteral("ohlc")).toArray();
    }

    qint64 nowMs = kWednesdayMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

// Takes its own copy because nth_element reorders the values. An even count gives the upper of the
// two middle values: {1, 2, 3, 4} picks index 2, which is 3. An empty list gives 0.0, below every
// medianLow in the tables.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (const double value : values)
        sum += value;
    return values.empty() ? 0.0 : sum / double(values.size());
}

// A missing or non-numeric field reads as 0.0 rather than failing here.
double field(const QJsonValue& bar, const char* name)
{
    return bar.toObject().value(QLatin1String(name)).toDouble();
}

struct MoveCase {
    const char* label;
    const char* symbol;
    bool absolute;       // moves in price units (a yield's percentage points), else as a share of the price
    double medianLow;    // bounds of the median close-to-close move
    double medianHigh;
    // For ES, 0.6 to 1.5 lets a history that ends at 5000 hold closes from 3000 to 7500. For 10Y
    // the bounds are added instead: a last yield of 4.0 allows 2.5 to 5.5.
    double rangeLow;     // every close of the history lies in [rangeLow, rangeHigh] times the last (or plus it)
    double rangeHigh;
    // True asks for more than 200 weekend bars, false for none at all.
    bool weekends;
};

// The median of |N(0, s)| is 0.67 s: an index future's 1 % day has a median move near 0.7 %.
const MoveCase kMoveCases[] = {
    {"index future", "ES", false, 0.004, 0.010, 0.6, 1.5, false},
    {"crude", "CL", false, 0.009, 0.020, 0.45, 1.8, false},
    {"treasury yield", "10Y", true, 0.02, 0.07, -1.5, 1.5, false},
    {"currency", "EUR", false, 0.0015, 0.0045, 0.85, 1.15, false},
    {"cash index", "SPX", false, 0.004, 0.010, 0.6, 1.5, false},
    {"crypto", "BTC-USD", false, 0.012, 0.030, 0.3, 2.5, true},
    {"communication services fund", "XLC", false, 0.004, 0.011, 0.5, 1.8, false},
    {"technology fund", "XLK", false, 0.004, 0.011, 0.5, 1.8, false},
    {"health care fund", "XLV", false, 0.003, 0.008, 0.5, 1.8, false},
    {"staples fund", "XLP", false, 0.003, 0.008, 0.5, 1.8, false},
    {"10-year note future", "ZN", false, 0.0012, 0.0040, 0.8, 1.25, false},
    {"bond future", "ZB", false, 0.0030, 0.0080, 0.6, 1.5, false},
    {"brent", "BZ", false, 0.009, 0.020, 0.45, 1.8, false},
};

TEST_F(MarketMovesTest, DailyBarsMoveTheirMarketsUsualDayOnTradingDaysOnly)
{
    for (const MoveCase& c : kMoveCases) {
        const QJsonArray daily = bars(QString::fromLatin1(c.symbol), QStringLiteral("resolution=1D&days=800"));
        // Ends the whole test, later cases included, before last() is taken from an empty array.
        // 800 calendar days hold about 571 weekdays, so 500 leaves room for holidays.
        ASSERT_GT(daily.size(), 500) << c.label;
        std::vector<double> moves;
        int weekendBars = 0;
        const double last = field(daily.last(), "close");
        // Both extremes start at what the last bar gives against itself: a difference of 0 or a
        // ratio of 1.
        double lowest = c.absolute ? 0.0 : 1.0;
        double highest = lowest;
        for (qsizetype i = 0; i < daily.size(); ++i) {
            const double close = field(daily[i], "close");
            const qint64 time = daily[i].toObject().value(QStringLiteral("time")).toInteger();
            // Qt counts Monday as 1 and Sunday as 7, so above 5 is a weekend. The bar's time is in
            // seconds and its day is taken in UTC.
            if (QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc()).date().dayOfWeek() > 5)
                ++weekendBars;
            const double fromLast = c.absolute ? close - last : close / last;
            lowest = std::min(lowest, fromLast);
            highest = std::max(highest, fromLast);
            // The floor pivot's third support, P - 2 (H - L), stays a price.
            const double high = field(daily[i], "high");
            const double low = field(daily[i], "low");
            // With a high of 110, a low of 90 and a close of 100, the pivot is 100 and the support
            // 100 - 2 * 20 = 60. The check fails once a day's range reaches half its pivot. Yields
            // are left out.
            if (!c.absolute) {
                EXPECT_GT((high + low + close) / 3.0 - 2.0 * (high - low), 0.0) << c.label << " at " << time;
            }
            // The first bar has no close before it to move from, but it has already been through
            // the range, weekend and pivot checks above.
            if (i == 0)
                continue;
            const double previous = field(daily[i - 1], "close");
            // Moves lose their sign, as only their size is judged: 100 to 99 gives 0.01, and a
            // yield going from 4.20 to 4.25 gives 0.05.
            moves.push_back(c.absolute ? std::abs(close - previous) : std::abs(close / previous - 1.0));
        }
        EXPECT_GE(lowest, c.rangeLow) << c.label;
        EXPECT_LE(highest, c.rangeHigh) << c.label;
        const double typical = median(moves);
        EXPECT_GE(typical, c.medianLow) << c.label;
        EXPECT_LE(typical, c.medianHigh) << c.label;
        // About 228 of 800 calendar days are weekend days, so a market that trades all week clears
        // 200.
        if (c.weekends)
            EXPECT_GT(weekendBars, 200) << c.label;
        else
            EXPECT_EQ(weekendBars, 0) << c.label;
    }
}

// The minutes before the tape began span about the ranges of the tape's own minutes.
TEST_F(MarketMovesTest, LastMinutesOfHistoryRangeLikeTheLiveTapesMinutes)
{
    // The bars of this first round are thrown away. The requests are made so that the tapes begin
    // at the clock's present time, which tapeStartS then records; without them there would be no
    // live minutes to compare after the jump.
    const char* const symbols[] = {"ES", "CL", "EUR", "10Y"};
    for (const char* symbol : symbols)
        bars(QString::fromLatin1(symbol), QStringLiteral("resolution=1m&days=1"));
    const qint64 tapeStartS = nowMs / 1000;
    // The clock counts milliseconds, so this is 90 minutes. The second round of requests then sees
    // up to 90 minutes on either side of the tape's start.
    nowMs += 90 * 60'000;
    for (const char* symbol : symbols) {
        const QJsonArray minutes = bars(QString::fromLatin1(symbol), QStringLiteral("resolution=1m&days=1"));
        std::vector<double> before;
        std::vector<double> live;
        for (const QJsonValue& bar : minutes) {
            const qint64 time = bar.toObject().value(QStringLiteral("time")).toInteger();
            const double range = field(bar, "high") - field(bar, "low");
            // Whole live minutes only: the tape's first and current minutes are partial.
            if (time < tapeStartS / 60 * 60 && time >= tapeStartS - 90 * 60)
                before.push_back(range);
            else if (time > tapeStartS && time + 60 < nowMs / 1000)
                live.push_back(range);
        }
        // Both sides need enough minutes for a steady mean, and a filled live list keeps the ratio
        // below from dividing by the 0.0 that mean() gives for an empty one.
        ASSERT_GT(before.size(), 60u) << symbol;
        ASSERT_GT(live.size(), 60u) << symbol;
        // Means, not medians: a minute of a currency spans only a tick or two.
        const double ratio = mean(before) / mean(live);
        // The bounds allow a factor of two either way: mean ranges of 1.2 before and 0.8 live give
        // 1.5, which passes.
        EXPECT_GT(ratio, 0.5) << symbol << " history " << mean(before) << " live " << mean(live);
        EXPECT_LT(ratio, 2.0) << symbol << " history " << mean(before) << " live " << mean(live);
    }
}

struct PairCase {
    const char* first;
    const char* second;
    double correlationLow;
    double correlationHigh;
};

// Daily returns of related markets move together as theirs do, a future and the fund of its
// index as one; unrelated ones barely.
const PairCase kPairs[] = {
    {"ES", "SPY", 0.98, 1.0},  {"NQ", "QQQ", 0.98, 1.0},  {"RTY", "IWM", 0.98, 1.0}, {"ES", "NQ", 0.75, 0.98},
    {"ES", "VIX", -0.95, -0.6}, {"EUR", "DXY", -0.98, -0.75},
    {"CL", "WTI", 0.85, 1.0},  {"10Y", "30Y", 0.75, 1.0}, {"ES", "CL", -0.25, 0.25},  {"GC", "ES", -0.25, 0.25},
    // Sector funds mostly move with the market, the defensive and the energy ones least.
    {"XLK", "SPY", 0.75, 0.95}, {"XLC", "SPY", 0.65, 0.92}, {"XLF", "SPY", 0.65, 0.92}, {"XLE", "SPY", 0.3, 0.7},
    {"XLU", "SPY", 0.25, 0.65}, {"XLV", "SPY", 0.45, 0.85}, {"INTC", "SPY", 0.3, 0.75}, {"AVGO", "SPY", 0.4, 0.8},
    // Treasury futures fall as their yields rise; Brent and the products move with crude.
    {"ZN", "10Y", -1.0, -0.8}, {"ZB", "30Y", -1.0, -0.75}, {"ZN", "ZB", 0.75, 1.0}, {"ZN", "ES", -0.25, 0.25},
    {"BZ", "CL", 0.85, 1.0},   {"HO", "CL", 0.7, 1.0},    {"RB", "CL", 0.65, 1.0},  {"BZ", "ES", -0.25, 0.25},
};

// Gives one value fewer than there are bars, and none for an empty or single-bar array. The sign
// is kept, since a correlation needs the direction: 100 to 110 gives ln 1.1, about 0.095, or 10
// when absolute is set.
std::vector<double> dailyReturns(const QJsonArray& bars, bool absolute)
{
    std::vector<double> returns;
    for (qsizetype i = 1; i < bars.size(); ++i) {
        const double previous = field(bars[i - 1], "close");
        const double close = field(bars[i], "close");
        returns.push_back(absolute ? close - previous : std::log(close / previous));
    }
    return returns;
}

// Pearson's coefficient. The sums are not divided by the count because it would cancel out. The
// loop runs over a's length, so b must be at least as long. A series of zeros gives 0 / 0, a NaN
// that fails both bounds of the caller.
double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double ma = mean(a);
    const double mb = mean(b);
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

TEST_F(MarketMovesTest, RelatedMarketsDailyReturnsAreCorrelated)
{
    for (const PairCase& c : kPairs) {
        const QString first = QString::fromLatin1(c.first);
        const QString second = QString::fromLatin1(c.second);
        const QJsonArray a = bars(first, QStringLiteral("resolution=1D&days=800"));
        const QJsonArray b = bars(second, QStringLiteral("resolution=1D&days=800"));
        // Returns are paired by position, so the two arrays must be equally long before
        // correlation() walks them together.
        ASSERT_EQ(a.size(), b.size()) << c.first << ' ' << c.second << ": the same trading days";
        const double r = correlation(dailyReturns(a, first.endsWith(u'Y')), dailyReturns(b, second.endsWith(u'Y')));
        EXPECT_GE(r, c.correlationLow) << c.first << ' ' << c.second;
        EXPECT_LE(r, c.correlationHigh) << c.first << ' ' << c.second;
    }
}

struct DailySeriesCase {
    const char* label;
    const char* path;
    const char* row;  // the sheet row's group/label, or empty for a panel's own series
    bool absolute;
    double medianLow;
    double medianHigh;
};

// Daily prints move a day's worth: crude about 1.5 %, a Treasury yield a few basis points.
const DailySeriesCase kDailySeries[] = {
    {"WTI spot", "/api/panels/wti-spot", "", false, 0.008, 0.020},
    {"Brent spot", "/api/panels/brent-spot", "", false, 0.008, 0.020},
    {"10-year yield", "/api/panels/fred-rates-table", "CURVE/10Y", true, 0.015, 0.05},
    {"VIX close", "/api/panels/fred-liquidity-table", "RISK/VIX", false, 0.015, 0.045},
};

TEST_F(MarketMovesTest, DailyMacroSeriesMoveADaysWorth)
{
    for (const DailySeriesCase& c : kDailySeries) {
        const QJsonObject answer = testing::getJson(*standin, QString::fromLatin1(c.path));
        // Starts from the panel's own series, and a row whose group and label joined by a slash
        // equal the case's row replaces it: group CURVE with label 10Y matches CURVE/10Y. If no
        // row matches, the panel's own series stays, and a missing one fails the size check below.
        QJsonArray spark = answer.value(QStringLiteral("spark")).toArray();
        for (const QJsonValue& row : answer.value(QStringLiteral("rows")).toArray()) {
            const QJsonObject object = row.toObject();
            if (object.value(QStringLiteral("group")).toString() + u'/' + object.value(QStringLiteral("label")).toString() ==
                QLatin1String(c.row))
                spark = object.value(QStringLiteral("spark")).toArray();
        }
        ASSERT_GT(spark.size(), 200) << c.label;
        // Prints fall on business days: no weekend, no Christmas or New Year's Day.
        for (const QJsonValue& date : answer.value(QStringLiteral("spark_dates")).toArray()) {
            const QDate day = QDate::fromString(date.toString(), Qt::ISODate);
            const bool holiday = (day.month() == 1 && day.day() == 1) || (day.month() == 12 && day.day() == 25);
            EXPECT_TRUE(day.dayOfWeek() <= 5 && !holiday) << c.label << ' ' << date.toString().toStdString();
        }
        std::vector<double> moves;
        for (qsizetype i = 1; i < spark.size(); ++i) {
            const double change = spark[i].toDouble() - spark[i - 1].toDouble();
            // The change is taken relative to the print before it, so 75.0 to 76.5 is 0.02, while
            // a yield going from 4.25 to 4.28 counts as 0.03 points.
            moves.push_back(c.absolute ? std::abs(change) : std::abs(change) / spark[i - 1].toDouble());
        }
        EXPECT_GE(median(moves), c.medianLow) << c.label;
        EXPECT_LE(median(moves), c.medianHigh) << c.label;
    }
}

}  // namespace
}  // namespace veltrane::standin
