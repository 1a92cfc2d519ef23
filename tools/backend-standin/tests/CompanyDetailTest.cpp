#include "StandinTestSupport.h"

#include <QDate>
#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using CompanyDetailTest = testing::StillClockTest;

// Each company path, and what it answers for a symbol without SEC filings.
struct CompanyCase {
    const char* path;
    const char* noFilerState;  // empty: the answer has no company rows instead
};

constexpr CompanyCase kCompanyCases[] = {
    {"/api/panels/corporate-blueprint", "no_filer"}, {"/api/panels/company-relationships", "no_filer"},
    {"/api/panels/financials", "no_filer"},          {"/api/panels/capital-returns", ""},
    {"/api/panels/stock-scorecard", "no_filer"},     {"/api/panels/peer-comparison", "no_such_symbol"},
    {"/api/panels/filing-diff", "no_filer"},
};

TEST_F(CompanyDetailTest, EachAnswerIsForTheSymbolAskedAndASymbolWithoutFilingsIsSaidSo)
{
    for (const CompanyCase& c : kCompanyCases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        const testing::Response apple = get(path + QStringLiteral("?symbol=aapl"));
        const testing::Response nvidia = get(path + QStringLiteral("?symbol=NVDA"));
        ASSERT_EQ(apple.status, 200);
        EXPECT_EQ(apple.json().value("symbol").toString(), QStringLiteral("AAPL"));
        EXPECT_EQ(nvidia.json().value("symbol").toString(), QStringLiteral("NVDA"));
        EXPECT_NE(apple.body, nvidia.body);

        const QJsonObject unknown = get(path + QStringLiteral("?symbol=ZZZZ")).json();
        if (*c.noFilerState) {
            EXPECT_EQ(unknown.value("data_state").toString(), QString::fromLatin1(c.noFilerState));
        } else {
            EXPECT_TRUE(unknown.value("dividends").toArray().isEmpty() && unknown.value("buybacks").toArray().isEmpty());
        }

        const testing::Response missing = get(path);
        EXPECT_EQ(missing.status, 400);
        EXPECT_FALSE(missing.json().value("error").toString().isEmpty());
    }
}

TEST_F(CompanyDetailTest, TheFinancialsAreQuartersFiledBeforeTheClockWithOneValuePerPeriod)
{
    // The clock reads 2024-06-30: Q1 2024 (filed by mid-May) is the newest quarter.
    const QJsonObject sheet = get(QStringLiteral("/api/panels/financials?symbol=NVDA")).json();
    const QJsonArray periods = sheet.value("periods").toArray();
    ASSERT_EQ(periods.size(), 8);
    EXPECT_EQ(periods.first().toObject().value("label").toString(), QStringLiteral("Q1 2024"));
    EXPECT_EQ(periods.last().toObject().value("label").toString(), QStringLiteral("Q2 2022"));
    for (const QJsonValue& value : sheet.value("rows").toArray()) {
        const QJsonObject row = value.toObject();
        EXPECT_EQ(row.value("values").toArray().size(), periods.size());
        EXPECT_EQ(row.value("derived").toArray().at(1).toInt(), 1) << "Q4 2023 is derived from the annual report";
        EXPECT_EQ(row.value("derived").toArray().at(0).toInt(), 0);
    }
}

TEST_F(CompanyDetailTest, TheScreenerFiltersSortsAndLimitsAsAsked)
{
    struct Case {
        const char* query;
        const char* key;
        bool descending;
        double atLeast;  // every row's figure of `key` is at least this (NaN: no floor)
    };
    for (const Case& c : {Case{"screen=&sort=revenue&dir=desc&limit=120", "revenue", true, NAN},
                          Case{"screen=growth&sort=revenueGrowth&dir=asc&limit=30", "revenueGrowth", false, 25.0},
                          Case{"screen=cash&sort=fcfMargin&dir=desc&limit=120", "fcfMargin", true, 20.0},
                          Case{"screen=&sort=grossMargin&dir=asc&limit=500", "grossMargin", false, NAN}}) {
        SCOPED_TRACE(c.query);
        const testing::Response response = get(QStringLiteral("/api/panels/stock-screener?%1").arg(c.query));
        ASSERT_EQ(response.status, 200);
        const QJsonObject answer = response.json();
        const QJsonArray rows = answer.value("rows").toArray();
        const int limit = QUrlQuery(QString::fromLatin1(c.query)).queryItemValue("limit").toInt();
        EXPECT_EQ(rows.size(), std::min(limit, answer.value("matched").toInt()));
        EXPECT_GE(answer.value("universe").toInt(), answer.value("matched").toInt());
        EXPECT_EQ(answer.value("screens").toArray().size(), 5);
        bool missingSeen = false;
        QSet<QString> filers;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString symbol = rows.at(i).toObject().value("ticker").toString();
            ASSERT_FALSE(symbol.isEmpty());
            EXPECT_FALSE(filers.contains(symbol)) << symbol.toStdString() << " is listed twice";
            filers.insert(symbol);
            const QJsonValue figure = rows.at(i).toObject().value(c.key);
            if (!figure.isDouble()) {
                missingSeen = true;  // filers without the figure come last
                continue;
            }
            EXPECT_FALSE(missingSeen);
            if (!std::isnan(c.atLeast)) {
                EXPECT_GE(figure.toDouble(), c.atLeast);
            }
            if (i > 0 && rows.at(i - 1).toObject().value(c.key).isDouble()) {
                const double previous = rows.at(i - 1).toObject().value(c.key).toDouble();
                EXPECT_TRUE(c.descending ? previous >= figure.toDouble() : previous <= figure.toDouble());
            }
        }
    }
    for (const char* bad : {"screen=bogus&sort=revenue&dir=desc&limit=120", "screen=&sort=fScore&dir=desc&limit=120",
                            "screen=&sort=revenue&dir=up&limit=120", "screen=&sort=revenue&dir=desc&limit=0"}) {
        SCOPED_TRACE(bad);
        const testing::Response response = get(QStringLiteral("/api/panels/stock-screener?%1").arg(bad));
        EXPECT_EQ(response.status, 400);
        EXPECT_FALSE(response.json().value("error").toString().isEmpty());
    }
}

TEST_F(CompanyDetailTest, PeerComparisonListsAsManyPeersAsAskedWithMediansOverThem)
{
    for (const int limit : {3, 10, 25}) {
        SCOPED_TRACE(limit);
        const QJsonObject answer = get(QStringLiteral("/api/panels/peer-comparison?symbol=NVDA&limit=%1").arg(limit)).json();
        EXPECT_EQ(answer.value("peers").toArray().size(), limit);
        EXPECT_EQ(answer.value("subject").toObject().value("symbol").toString(), QStringLiteral("NVDA"));
        EXPECT_EQ(answer.value("medians").toObject().value("grossMargin").toObject().value("n").toInt(), limit);
    }
    EXPECT_EQ(get(QStringLiteral("/api/panels/peer-comparison?symbol=NVDA&limit=ten")).status, 400);
}

}  // namespace
}  // namespace veltrane::standin
