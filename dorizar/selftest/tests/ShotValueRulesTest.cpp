#include "selftest/ShotValueRules.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane {
namespace {

constexpr int kThisYear = 2027;

TEST(ShotValueRulesTest, TextsWithValuesNoMarketShowsAreNamedAndTheRestPass)
{
    struct Case {
        const char* text;
        const char* why; // empty: the text passes
    };
    const Case cases[] = {
        {"JAN 1970 · OVERDUE", "a date in 1970"},
        {"30 DEC · OVERDUE", "says OVERDUE"},
        {"WE 5 DEC · OVERDUE", "says OVERDUE"},
        {"LATEST DEC 2026 · 3 OVERDUE", "says OVERDUE"},
        {"DEC 2026", ""},
        {"Dec 30, 1969", "a date in 1969"},
        {"December 2029", "a date in 2029"},
        {"December 2028", ""},
        {"as of 1970-01-01", "a date in 1970"},
        {"1989-12", "a date in 1989"},
        {"2026-12-31 16:00", ""},
        {"2020-2026", ""},
        {"01/01/1970", "a date in 1970"},
        {"12/31/2026", ""},
        {"Q4 1985", "a date in 1985"},
        {"2026Q4", ""},
        {"GC Feb 2650.0", ""},
        {"ES Mar 5300 C", ""},
        {"Since 1971 the dollar floats", ""},
        {"Market 2030 outlook", ""},
        {"−9999.00 %", "a sentinel"},
        {"-9999", "a sentinel"},
        {"-99,999.0", "a sentinel"},
        {"-9998.00", ""},
        {"19999", ""},
        {"+1,250.4%", "a percentage beyond"},
        {"−1001 %", "a percentage beyond"},
        {"999.9%", ""},
        {"RVOL 3,412%", "a percentage beyond"},
        {"1,000%", ""},
        {"NaN", "not a number"},
        {"P/E nan", "not a number"},
        {"-inf %", "not a number"},
        {"Infinity", "not a number"},
        {"Inflation 2.9%", ""},
        {"INFO: 3 filings", ""},
        {"Last -12.50", "a negative price"},
        {"Close: −3.10", "a negative price"},
        {"Bid -0.25", "a negative price"},
        {"Close -0.5%", ""},
        {"Close −12 pts", ""},
        {"High 5312.75", ""},
        {"Low of day 12", ""},
        {"P&L -1,250.00", ""},
        {"Brent−WTI −2.31", ""},
        {"OVERDUE tasks: 2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString why = impossibleValueInText(QString::fromUtf8(c.text), kThisYear);
        if (*c.why == '\0')
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        else
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << why.toStdString();
    }
}

TEST(ShotValueRulesTest, AnAnswersValuesAreJudgedByTheNameTheyAreFiledUnder)
{
    struct Case {
        const char* json;
        const char* where; // empty: the answer passes
    };
    const Case cases[] = {
        {R"({"value": 4.11, "as_of": "2026-12", "spark_dates": ["2025-12", "2026-12"]})", ""},
        {R"({"value": -9999, "as_of": "2026-12"})", "value=-9999: a sentinel"},
        {R"({"rows": [{"chg_pct": -9999.0}]})", "rows[0].chg_pct=-9999: a sentinel"},
        {R"({"as_of": "1970-01"})", "as_of=\"1970-01\""},
        {R"({"spark_dates": ["2026-11", "1970-01"]})", "spark_dates[1]"},
        {R"({"ohlc": [{"time": 1796137200000, "open": 5300, "high": 5310, "low": 5290, "close": 5301}]})", ""},
        {R"({"ohlc": [{"time": 1796137200000, "close": -5}]})",
         "ohlc[0].close=-5: a negative price"},
        {R"({"quotes": {"ES": {"last_price": -1.5}}})", "quotes.ES.last_price=-1.5: a negative price"},
        {R"({"rows": [{"change": -12.5, "spread": -2.3, "pnl": -900}]})", ""},
        {R"({"rows": [{"change_pct": 1250.5}]})", "rows[0].change_pct=1250.5: a percentage"},
        {R"({"rows": [{"change_pct": -999.5}]})", ""},
        {R"({"ohlc": [{"time": 0, "close": 5}]})", ""},
        {R"({"ohlc": [{"time": 1000000000, "close": 5}]})", ""},
        {R"({"ohlc": [{"time": 500000000, "close": 5}]})", "ohlc[0].time=500000000: a time stamp in 1985"},
        {R"({"ts": 1893456000000})", "ts=1893456000000: a time stamp in 2030"},
        {R"({"eps": "NaN"})", "eps=\"NaN\""},
        {R"({"seconds_into_session": 34200})", ""},
        {R"([{"price": 1.2}, {"price": -1.2}])", "[1].price=-1.2"},
        {"not json at all", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const QStringList found = impossibleValuesInReply(QByteArray(c.json), kThisYear);
        if (*c.where == '\0') {
            EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(found.first().startsWith(QString::fromUtf8(c.where))) << found.first().toStdString();
        }
    }
}

TEST(ShotValueRulesTest, EveryImpossibleValueOfAnAnswerIsNamed)
{
    QJsonArray points;
    for (int i = 0; i < 3; ++i)
        points.append(-9999.0);
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("spark"), points},
                                                      {QStringLiteral("as_of"), QStringLiteral("1970-01")}})
                                .toJson();
    const QStringList found = impossibleValuesInReply(body, kThisYear);
    EXPECT_EQ(found.size(), 4) << found.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace veltrane
