#include "SeriesDocument.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrane::standin {
namespace {

constexpr uint32_t kSeed = 20240817;
// Wednesday 2024-07-03, 13:30 UTC.
constexpr int64_t kNowMs = 1720013400000;

// The newest print is the last period published before the clock, and every history date
// steps back one period of the cadence, weekends skipped for a daily series.
TEST(SeriesDocumentTest, EachCadenceEndsOnItsLastPublishedPeriodAndStepsBackByIt)
{
    struct Case {
        Cadence cadence;
        const char* asOf;
        const char* previous;
        const char* code;
        int points;
    };
    // Wednesday 3 July: Tuesday's close; June's figures come out in the middle of July and the
    // second quarter's at its end.
    for (const Case& c : {Case{Cadence::Daily, "2024-07-02", "2024-07-01", "dod", kDailyPoints},
                          Case{Cadence::Weekly, "2024-06-21", "2024-06-14", "wow", kWeeklyPoints},
                          Case{Cadence::Monthly, "2024-05", "2024-04", "mom", kMonthlyPoints},
                          Case{Cadence::Quarterly, "2024-01", "2023-10", "qoq", kQuarterlyPoints},
                          Case{Cadence::Annual, "2023-12", "2022-12", "yoy", kAnnualPoints}}) {
        SCOPED_TRACE(c.code);
        const SeriesShape shape{"/api/panels/some-series", 50.0, 2.0, 1, c.cadence};
        const QJsonObject document = seriesDocument(shape, kSeed, kNowMs);
        const QJsonArray dates = document.value("spark_dates").toArray();
        const QJsonArray spark = document.value("spark").toArray();
        ASSERT_EQ(dates.size(), c.points);
        ASSERT_EQ(spark.size(), c.points);
        EXPECT_EQ(document.value("as_of").toString(), QString::fromLatin1(c.asOf));
        EXPECT_EQ(dates.last().toString(), QString::fromLatin1(c.asOf));
        EXPECT_EQ(dates.at(dates.size() - 2).toString(), QString::fromLatin1(c.previous));
        EXPECT_EQ(document.value("mom_str").toString(), QString::fromLatin1(c.code));
        EXPECT_EQ(document.value("data_state").toString(), QStringLiteral("live"));
        EXPECT_DOUBLE_EQ(document.value("value").toDouble(), spark.last().toDouble());
        EXPECT_NEAR(document.value("mom").toDouble(), spark.last().toDouble() - spark.at(spark.size() - 2).toDouble(),
                    1e-9);
        for (const QJsonValue& date : dates) {
            const QDate day = QDate::fromString(date.toString().left(10), QStringLiteral("yyyy-MM-dd"));
            if (day.isValid()) {
                EXPECT_LE(day.dayOfWeek(), c.cadence == Cadence::Daily ? 5 : 7) << date.toString().toStdString();
            }
        }
    }
}

// One path and seed give one history; another seed or another path another one; the walk
// stays near the series' level and inside its floor and ceiling.
TEST(SeriesDocumentTest, TheWalkFollowsItsSeedAndPathAndKeepsToItsRange)
{
    const SeriesShape rate{"/api/panels/policy-rate", 0.4, 0.6, 2, Cadence::Monthly, "%", "", "", false, 0.0, 20.0};
    const SeriesShape other{"/api/panels/other-rate", 0.4, 0.6, 2, Cadence::Monthly, "%", "", "", false, 0.0, 20.0};
    const std::vector<double> first = seriesValues(rate, kSeed, kNowMs, 400);
    EXPECT_EQ(first, seriesValues(rate, kSeed, kNowMs, 400));
    EXPECT_NE(first, seriesValues(rate, kSeed + 1, kNowMs, 400));
    EXPECT_NE(first, seriesValues(other, kSeed, kNowMs, 400));
    const auto [lo, hi] = std::minmax_element(first.begin(), first.end());
    EXPECT_GE(*lo, 0.0) << "below the floor";
    EXPECT_LE(*hi, 0.4 + 6 * 0.6);
    EXPECT_EQ(*lo, 0.0) << "a rate this close to its floor should reach it";
    // Plausible moves: no step larger than a few of the walk's own step.
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_LT(std::abs(first[i] - first[i - 1]), 4 * 0.6 * 0.4) << i;
}

// The average and the range cover the last year of prints; for an annual series, with a
// single print a year, they cover its whole history.
TEST(SeriesDocumentTest, TheAverageAndRangeSpanAYearOrAnAnnualSeriesWholeHistory)
{
    struct Case {
        Cadence cadence;
        int span;
    };
    for (const Case& c : {Case{Cadence::Monthly, 12}, Case{Cadence::Quarterly, 4}, Case{Cadence::Annual, kAnnualPoints}}) {
        SCOPED_TRACE(static_cast<int>(c.cadence));
        const SeriesShape shape{"/api/panels/span-series", 60.0, 5.0, 1, c.cadence};
        const QJsonObject document = seriesDocument(shape, kSeed, kNowMs);
        const QJsonArray spark = document.value("spark").toArray();
        std::vector<double> window;
        for (qsizetype i = spark.size() - c.span; i < spark.size(); ++i)
            window.push_back(spark.at(i).toDouble());
        const auto [lo, hi] = std::minmax_element(window.begin(), window.end());
        double sum = 0;
        for (const double v : window)
            sum += v;
        EXPECT_DOUBLE_EQ(document.value("range_lo").toDouble(), *lo);
        EXPECT_DOUBLE_EQ(document.value("range_hi").toDouble(), *hi);
        EXPECT_LT(*lo, *hi);
        EXPECT_NEAR(document.value("avg").toDouble(), sum / c.span, 0.051);
    }
}

TEST(SeriesDocumentTest, ASheetRowCarriesItsGroupAndLabelBesideItsSeries)
{
    const QJsonObject sheet = sheetDocument(
        {{"RATES", "Policy rate", {"row/policy", 4.0, 0.5, 2, Cadence::Monthly, "%"}},
         {"RATES", "10Y yield", {"row/ten-year", 4.2, 0.4, 2, Cadence::Daily, "%"}}},
        kSeed, kNowMs);
    const QJsonArray rows = sheet.value("rows").toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).toObject().value("group").toString(), QStringLiteral("RATES"));
    EXPECT_EQ(rows.at(1).toObject().value("label").toString(), QStringLiteral("10Y yield"));
    EXPECT_EQ(rows.at(1).toObject().value("mom_str").toString(), QStringLiteral("dod"));
    EXPECT_EQ(rows.at(0).toObject().value("suffix").toString(), QStringLiteral("%"));
    // A percentage has no change in percent; a level does.
    EXPECT_FALSE(rows.at(0).toObject().contains("yoy_pct"));
    EXPECT_TRUE(seriesDocument({"/api/panels/a-level", 120.0, 3.0, 1, Cadence::Monthly, "K"}, kSeed, kNowMs)
                    .value("yoy_pct")
                    .isDouble());
}

}  // namespace
}  // namespace veltrane::standin
