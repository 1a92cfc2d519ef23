#include "PositioningFlowReplies.h"
#include "StandinTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {


// Each table with the array its panel lists and how many rows fill that panel.
struct FlowTable {
    const char* path;
    const char* array;
    qsizetype minRows;
};

constexpr FlowTable kFlowTables[] = {
    {"/api/panels/regsho", "ssr", 10},          {"/api/panels/short-interest", "rows", 20},
    {"/api/panels/short-volume", "rows", 20},   {"/api/panels/ftd", "rows", 20},
    {"/api/panels/dark-pool?symbol=AAPL", "venues", 10}, {"/api/panels/etf-flows", "rows", 20},
    {"/api/panels/cot-report", "entries", 15},
};

TEST(PositioningFlowReplyTest, EveryTableFillsItsPanelAndRepeatsForOneSeedOnly)
{
    const std::unique_ptr<BackendStandin> first = testing::startStandinAt(testing::kStartMs, 21);
    const std::unique_ptr<BackendStandin> again = testing::startStandinAt(testing::kStartMs, 21);
    const std::unique_ptr<BackendStandin> other = testing::startStandinAt(testing::kStartMs, 22);
    for (const FlowTable& table : kFlowTables) {
        SCOPED_TRACE(table.path);
        const QJsonObject answer = testing::getJson(*first, QString::fromLatin1(table.path));
        const QJsonArray rows = answer.value(QLatin1String(table.array)).toArray();
        ASSERT_GE(rows.size(), table.minRows);
        for (const QJsonValue& row : rows) {
            const QString symbol = row.toObject().value(row.toObject().contains("mpid") ? "mpid" : "symbol").toString();
            EXPECT_FALSE(symbol.isEmpty());
            EXPECT_EQ(symbol, symbol.toUpper());
        }
        EXPECT_EQ(testing::getJson(*again, QString::fromLatin1(table.path)), answer);
        EXPECT_NE(testing::getJson(*other, QString::fromLatin1(table.path)), answer);
    }
}

// The clock is Sunday 2024-06-30: each report is dated by its own publication lag.
TEST(PositioningFlowReplyTest, ReportDatesFollowEachReportsLagBehindTheClock)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    EXPECT_EQ(testing::getJson(*standin, QStringLiteral("/api/panels/short-volume")).value("date").toString(),
              QStringLiteral("20240628"));
    const QJsonObject ftd = testing::getJson(*standin, QStringLiteral("/api/panels/ftd"));
    EXPECT_EQ(ftd.value("period").toString(), QStringLiteral("202406 a"));
    for (const QJsonValue& row : ftd.value("rows").toArray()) {
        const QDate last = QDate::fromString(row.toObject().value("last_date").toString(), QStringLiteral("yyyyMMdd"));
        EXPECT_TRUE(last.isValid());
        EXPECT_LE(last, QDate(2024, 6, 15));
        EXPECT_LT(last.dayOfWeek(), 6);
        EXPECT_NEAR(row.toObject().value("dollar_fails").toDouble() / row.toObject().value("fails").toDouble(), 20.0,
                    20.0);
    }
    EXPECT_EQ(testing::getJson(*standin, QStringLiteral("/api/panels/dark-pool?symbol=AAPL")).value("week").toString(),
              QStringLiteral("2024-06-10"));
    for (const QJsonValue& entry : testing::getJson(*standin, QStringLiteral("/api/panels/cot-report")).value("entries").toArray())
        EXPECT_EQ(entry.toObject().value("report_date").toString(), QStringLiteral("2024-06-25"));
}

TEST(PositioningFlowReplyTest, TheDarkPoolFollowsItsSymbolAndAddsUpItsVenues)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonObject aapl = testing::getJson(*standin, QStringLiteral("/api/panels/dark-pool?symbol=AAPL"));
    const QJsonObject spy = testing::getJson(*standin, QStringLiteral("/api/panels/dark-pool?symbol=spy"));
    EXPECT_NE(aapl.value("venues"), spy.value("venues"));
    const QJsonArray venues = aapl.value("venues").toArray();
    ASSERT_EQ(venues.size(), kDarkPoolVenues);
    double shares = 0.0;
    double share = 0.0;
    int newVenues = 0;
    for (qsizetype i = 0; i < venues.size(); ++i) {
        const QJsonObject venue = venues[i].toObject();
        shares += venue.value("shares").toDouble();
        share += venue.value("pct_of_ats").toDouble();
        newVenues += venue.contains("pct_change_pp") ? 0 : 1;
        if (i > 0) {
            EXPECT_LE(venue.value("pct_of_ats").toDouble(), venues[i - 1].toObject().value("pct_of_ats").toDouble());
        }
    }
    EXPECT_DOUBLE_EQ(aapl.value("total_shares").toDouble(), shares);
    EXPECT_NEAR(share, 100.0, 0.7);
    EXPECT_EQ(newVenues, 1);
    EXPECT_EQ(aapl.value("top_venue").toObject().value("firm"), venues.first().toObject().value("firm"));
    EXPECT_GE(aapl.value("block_venue").toObject().value("avg_trade_size").toDouble(), 1000.0);
    for (const char* bad : {"/api/panels/dark-pool", "/api/panels/dark-pool?symbol=%20"}) {
        EXPECT_FALSE(testing::getJson(*standin, QString::fromLatin1(bad), 400).value("error").toString().isEmpty()) << bad;
    }
}

TEST(PositioningFlowReplyTest, ShortTablesAreConsistentWithTheirOwnSummaries)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonObject interest = testing::getJson(*standin, QStringLiteral("/api/panels/short-interest"));
    double topPct = 0.0;
    for (const QJsonValue& value : interest.value("rows").toArray()) {
        const QJsonObject row = value.toObject();
        EXPECT_LT(row.value("shares_short").toDouble(), row.value("float_shares").toDouble());
        EXPECT_GT(row.value("avg_daily_volume").toDouble(), 0.0);
        topPct = std::max(topPct, row.value("shares_short").toDouble() / row.value("float_shares").toDouble());
    }
    EXPECT_NEAR(interest.value("summary").toObject().value("top_float_short_pct").toDouble(), topPct, 1e-4);

    for (const QJsonValue& value : testing::getJson(*standin, QStringLiteral("/api/panels/short-volume")).value("rows").toArray()) {
        const QJsonObject row = value.toObject();
        EXPECT_NEAR(row.value("short_vol").toDouble() / row.value("total_vol").toDouble() * 100.0,
                    row.value("short_pct").toDouble(), 0.06);
    }
    const QJsonObject regsho = testing::getJson(*standin, QStringLiteral("/api/panels/regsho"));
    EXPECT_FALSE(regsho.value("threshold").toArray().isEmpty());
    for (const QJsonValue& value : regsho.value("ssr").toArray()) {
        // The panel reads the time after the date's blank.
        const QDateTime trigger = QDateTime::fromString(value.toObject().value("trigger").toString(),
                                                        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ASSERT_TRUE(trigger.isValid()) << value.toObject().value("trigger").toString().toStdString();
        const int minute = trigger.time().hour() * 60 + trigger.time().minute();
        EXPECT_GE(minute, 9 * 60 + 30);
        EXPECT_LE(minute, 16 * 60);
    }
}

}  // namespace
}  // namespace veltrane::standin
