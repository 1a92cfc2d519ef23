#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::onEsGrid;
using testing::startStandin;

constexpr const char* kNamedLevelKeys[] = {"callWall", "putWall",  "gexFlip",    "maxPain",   "volTrigger",
                                           "emHigh",   "emLow",    "vannaLevel", "charmLevel"};

class GexTest : public testing::EsTapeTest {
protected:
    testing::Response gex(const QString& query, const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        return http.get(endpoint(*standin, QStringLiteral("/api/gex/public") + query), headers);
    }
};

TEST_F(GexTest, EveryNamedLevelLiesOnTheTickGridAroundTheLastPrint)
{
    const testing::Response response = gex(QStringLiteral("?symbol=ES"));
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
    const QJsonObject body = response.json();
    EXPECT_EQ(body.value(QStringLiteral("symbol")).toString(), QStringLiteral("ES"));
    const double spot = body.value(QStringLiteral("spot")).toDouble();
    EXPECT_EQ(spot, esLastPrice());
    for (const char* key : kNamedLevelKeys) {
        const double level = body.value(QLatin1String(key)).toDouble();
        EXPECT_GT(level, 0.0) << key;
        EXPECT_TRUE(onEsGrid(level)) << key << ' ' << level;
        EXPECT_LT(std::abs(level - spot), 0.05 * spot) << key;
    }
    EXPECT_GT(body.value(QStringLiteral("callWall")).toDouble(), body.value(QStringLiteral("putWall")).toDouble());
    EXPECT_GT(body.value(QStringLiteral("emHigh")).toDouble(), spot);
    EXPECT_LT(body.value(QStringLiteral("emLow")).toDouble(), spot);
    const QString regime = body.value(QStringLiteral("regime")).toString();
    EXPECT_EQ(regime, spot >= body.value(QStringLiteral("gexFlip")).toDouble() ? QStringLiteral("positive")
                                                                                : QStringLiteral("negative"));
    EXPECT_TRUE(body.value(QStringLiteral("totalGex")).isDouble());
    EXPECT_EQ(body.value(QStringLiteral("zeroDtePct")).toDouble(), 0.35);
}

TEST_F(GexTest, StrikesPriorsAndTopLevelsDescribeOneProfile)
{
    const QJsonObject body = gex(QStringLiteral("?symbol=ES")).json();
    const QJsonArray strikes = body.value(QStringLiteral("strikes")).toArray();
    ASSERT_EQ(strikes.size(), 25);
    double previous = 0.0;
    double total = 0.0;
    for (const QJsonValue& value : strikes) {
        const QJsonObject row = value.toObject();
        const double strike = row.value(QStringLiteral("strike")).toDouble();
        EXPECT_GT(strike, previous) << "ascending strikes";
        previous = strike;
        EXPECT_DOUBLE_EQ(row.value(QStringLiteral("net_gex")).toDouble(),
                         row.value(QStringLiteral("call_gex")).toDouble() + row.value(QStringLiteral("put_gex")).toDouble());
        EXPECT_EQ(row.size(), 14) << "the fourteen strike fields";
        total += row.value(QStringLiteral("net_gex")).toDouble();
    }
    EXPECT_DOUBLE_EQ(body.value(QStringLiteral("totalGex")).toDouble(), total);

    const QJsonArray priors = body.value(QStringLiteral("strikesPrior")).toArray();
    ASSERT_EQ(priors.size(), 2);
    EXPECT_EQ(priors[0].toObject().value(QStringLiteral("windowMin")).toInt(), 15);
    EXPECT_EQ(priors[0].toObject().value(QStringLiteral("strikes")).toArray().size(), strikes.size());

    const QJsonArray top = body.value(QStringLiteral("topLevels")).toArray();
    ASSERT_EQ(top.size(), 3);
    const double strongest = std::abs(top[0].toObject().value(QStringLiteral("gamma")).toDouble());
    for (const QJsonValue& value : strikes)
        EXPECT_LE(std::abs(value.toObject().value(QStringLiteral("net_gex")).toDouble()), strongest);
}

TEST_F(GexTest, ChangesPositioningTrailAndProjectionDescribeTheSameProfile)
{
    const QJsonObject body = gex(QStringLiteral("?symbol=ES")).json();
    const QJsonArray strikes = body.value(QStringLiteral("strikes")).toArray();
    const double flip = body.value(QStringLiteral("gexFlip")).toDouble();

    const QJsonArray changes = body.value(QStringLiteral("maxChange")).toArray();
    ASSERT_EQ(changes.size(), 2);
    for (const QJsonValue& value : changes) {
        const QJsonObject change = value.toObject();
        EXPECT_GT(change.value(QStringLiteral("windowMin")).toInt(), 0);
        EXPECT_GT(change.value(QStringLiteral("strike")).toDouble(), 0.0);
        EXPECT_EQ(change.value(QStringLiteral("basis")).toString(), QStringLiteral("net_gex"));
    }

    const QJsonObject positioning = body.value(QStringLiteral("positioning")).toObject();
    EXPECT_EQ(positioning.value(QStringLiteral("delayedMin")).toInt(), 15);
    EXPECT_EQ(positioning.value(QStringLiteral("source")).toString(), QStringLiteral("ES"));
    EXPECT_EQ(positioning.value(QStringLiteral("strikes")).toArray().size(), strikes.size());
    EXPECT_EQ(qint64(positioning.value(QStringLiteral("asOfMs")).toDouble()), nowMs / 60'000 * 60'000 - 15 * 60'000);

    const QJsonArray trail = body.value(QStringLiteral("wallTrail")).toArray();
    ASSERT_EQ(trail.size(), 5);
    for (qsizetype i = 1; i < trail.size(); ++i)
        EXPECT_GT(trail[i].toObject().value(QStringLiteral("t")).toDouble(),
                  trail[i - 1].toObject().value(QStringLiteral("t")).toDouble())
            << "oldest first";
    EXPECT_EQ(trail.last().toObject().value(QStringLiteral("zeroGamma")).toDouble(), flip);

    const QJsonObject projection = body.value(QStringLiteral("projection")).toObject();
    const qsizetype columns = projection.value(QStringLiteral("spot_axis")).toArray().size();
    const QJsonArray grid = projection.value(QStringLiteral("net_gex")).toArray();
    EXPECT_EQ(columns, strikes.size());
    ASSERT_EQ(grid.size(), projection.value(QStringLiteral("horizons_min")).toArray().size());
    for (const QJsonValue& row : grid)
        EXPECT_EQ(row.toArray().size(), columns) << "a drawable grid";
    for (const char* perHorizon : {"flip", "live_contracts", "expired_oi_share"})
        EXPECT_EQ(projection.value(QLatin1String(perHorizon)).toArray().size(), grid.size()) << perHorizon;
    EXPECT_FALSE(projection.value(QStringLiteral("iv_source")).toString().isEmpty());
    EXPECT_FALSE(projection.value(QStringLiteral("oi_basis")).toString().isEmpty());
}

TEST_F(GexTest, TheSameMinuteAndPrintGiveTheSameBytesAndAContractItsRootsLevels)
{
    const testing::Response first = gex(QStringLiteral("?symbol=ES"));
    EXPECT_EQ(gex(QStringLiteral("?symbol=ES")).body, first.body);
    EXPECT_EQ(first.json().value(QStringLiteral("updatedAt")).toString(),
              QDateTime::fromMSecsSinceEpoch(nowMs / 60'000 * 60'000, Qt::UTC).toString(Qt::ISODateWithMs));

    QJsonObject contract = gex(QStringLiteral("?symbol=esz5")).json();
    EXPECT_EQ(contract.value(QStringLiteral("symbol")).toString(), QStringLiteral("ESZ5"));
    contract.insert(QStringLiteral("symbol"), QStringLiteral("ES"));
    EXPECT_EQ(contract, first.json()) << "a contract trades on its root's tape";
}

// Only what has listed options has a dealers' gamma: a coin's perpetual, a spot currency, a
// yield and a spot metal are refused, live and in the history, while their neighbours answer.
TEST_F(GexTest, AnInstrumentWithoutListedOptionsHasNoGamma)
{
    const qint64 atMs = standin->market().nowMs() - 3'600'000;
    const std::pair<const char*, int> cases[] = {{"BTC-PERP", 404}, {"ETH-PERP", 404}, {"EURUSD", 404}, {"10Y", 404},
                                                 {"XAU", 404},      {"ES", 200},       {"SPY", 200},    {"AAPL", 200},
                                                 {"SPX", 200},      {"CL", 200}};
    for (const auto& [symbol, status] : cases) {
        EXPECT_EQ(gex(QStringLiteral("?symbol=%1").arg(QLatin1String(symbol))).status, status) << symbol;
        EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/api/gex/history?symbol=%1&at_ms=%2").arg(QLatin1String(symbol)).arg(atMs)))
                      .status,
                  status)
            << symbol << " in the history";
    }
}

TEST_F(GexTest, MissingOrUnknownSymbolsAndStaleTokensAreRefused)
{
    EXPECT_EQ(gex(QString()).status, 400);
    EXPECT_EQ(gex(QStringLiteral("?symbol=%20")).status, 400);
    EXPECT_EQ(gex(QStringLiteral("?symbol=") + QString(40, u'X')).status, 400);
    EXPECT_EQ(gex(QStringLiteral("?symbol=ES"), {{"Authorization", "Bearer x.eyJleHAiOjk5OTk5OTk5OTl9.y"}}).status, 401);
    const QByteArray token = standin->tokens().issueAccess(QStringLiteral("demo"), QStringLiteral("pro"));
    EXPECT_EQ(gex(QStringLiteral("?symbol=ES"), {{"Authorization", "Bearer " + token}}).status, 200);
}

}  // namespace
}  // namespace veltrane::standin
