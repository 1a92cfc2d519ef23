#include "GammaOptionsReplies.h"
#include "StandinTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {


QString historyQuery(qint64 atMs)
{
    return QStringLiteral("/api/gex/history?symbol=ES&at_ms=%1").arg(atMs);
}

TEST(GammaOptionsReplyTest, AnswersRepeatForOneSeedAndMoveWithAnother)
{
    const QString paths[] = {QStringLiteral("/api/panels/vol-surface?symbol=SPY"),
                             QStringLiteral("/api/panels/put-call-ratio"),
                             QStringLiteral("/api/gex/positioning-stats?symbol=ES"),
                             historyQuery(testing::kStartMs - 3'600'000),
                             QStringLiteral("/api/gex/public?symbol=ES")};
    const std::unique_ptr<BackendStandin> first = testing::startStandinAt(testing::kStartMs, 11);
    const std::unique_ptr<BackendStandin> again = testing::startStandinAt(testing::kStartMs, 11);
    const std::unique_ptr<BackendStandin> other = testing::startStandinAt(testing::kStartMs, 12);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QJsonObject answer = testing::getJson(*first, path);
        EXPECT_EQ(testing::getJson(*again, path), answer);
        EXPECT_NE(testing::getJson(*other, path), answer);
    }
}

TEST(GammaOptionsReplyTest, TheVolSurfaceIsAGridAroundTheSymbolsPriceWithAPutSkew)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    for (const char* symbol : {"SPY", "QQQ", "NVDA"}) {
        SCOPED_TRACE(symbol);
        const QJsonObject answer = testing::getJson(*standin, QStringLiteral("/api/panels/vol-surface?symbol=") + symbol);
        const double spot = answer.value("spot").toDouble();
        ASSERT_GT(spot, 0.0);
        const QJsonArray strikes = answer.value("strikes").toArray();
        const QJsonArray dtes = answer.value("dtes").toArray();
        const QJsonArray grid = answer.value("iv_grid").toArray();
        ASSERT_EQ(strikes.size(), kVolSurfaceStrikes);
        ASSERT_EQ(grid.size(), dtes.size());
        EXPECT_LT(strikes.first().toDouble(), spot);
        EXPECT_GT(strikes.last().toDouble(), spot);
        for (qsizetype e = 0; e < grid.size(); ++e) {
            const QJsonArray row = grid[e].toArray();
            ASSERT_EQ(row.size(), strikes.size());
            if (e > 0) {
                EXPECT_GT(dtes[e].toInt(), dtes[e - 1].toInt());
            }
            for (const QJsonValue& iv : row) {
                EXPECT_GT(iv.toDouble(), 4.0);
                EXPECT_LT(iv.toDouble(), 80.0);
            }
            // Puts below the money are dearer than calls as far above it.
            EXPECT_GT(row.first().toDouble(), row.last().toDouble()) << "dte " << dtes[e].toInt();
        }
    }
}

// The surface stands on the VIX: SPY's at-the-money volatility a month out is the VIX's level,
// an hour later as at first, and a name that moves more stands over it; asked twice in one
// minute, one surface.
TEST(GammaOptionsReplyTest, TheVolSurfaceStandsOnTheVixAndMovesWithIt)
{
    for (const qint64 atMs : {testing::kStartMs, testing::kStartMs + 3'600'000, testing::kStartMs + 7'200'000}) {
        const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(atMs);
        const double vix = testing::getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=VIX"))
                               .value("quotes").toArray().first().toObject().value("last").toDouble();
        ASSERT_GT(vix, 5.0);
        const auto monthAtTheMoney = [&](const char* symbol) {
            const QJsonObject answer = testing::getJson(*standin, QStringLiteral("/api/panels/vol-surface?symbol=") + symbol);
            EXPECT_EQ(testing::getJson(*standin, QStringLiteral("/api/panels/vol-surface?symbol=") + symbol), answer) << symbol;
            const QJsonArray dtes = answer.value("dtes").toArray();
            for (qsizetype e = 0; e < dtes.size(); ++e) {
                if (dtes[e].toInt() == 29)
                    return answer.value("iv_grid").toArray()[e].toArray()[kVolSurfaceStrikes / 2].toDouble();
            }
            ADD_FAILURE() << "no month row";
            return 0.0;
        };
        EXPECT_NEAR(monthAtTheMoney("SPY"), vix, 0.6) << "at " << atMs;
        EXPECT_GT(monthAtTheMoney("NVDA"), monthAtTheMoney("SPY") + 5.0) << "at " << atMs;
    }
}

TEST(GammaOptionsReplyTest, TheOpexCalendarListsThirdFridaysAndVixWednesdaysInOrder)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonArray events = testing::getJson(*standin, QStringLiteral("/api/panels/opex")).value("events").toArray();
    ASSERT_GE(events.size(), 2 * kOpexMonths - 2);
    const QDate today(2024, 6, 30);
    QDate previous;
    QStringList kinds;
    for (const QJsonValue& value : events) {
        const QJsonObject event = value.toObject();
        const QDate date = QDate::fromString(event.value("date").toString(), Qt::ISODate);
        ASSERT_TRUE(date.isValid());
        EXPECT_GE(date, previous);
        previous = date;
        EXPECT_EQ(event.value("days").toInt(), today.daysTo(date));
        const QString kind = event.value("kind").toString();
        kinds.append(kind);
        // Good Friday 2025 moves April's expiry to the Thursday and March's VIX to the Tuesday.
        const bool goodFridayWeek = date == QDate(2025, 4, 17) || date == QDate(2025, 3, 18);
        if (kind == QLatin1String("vix")) {
            EXPECT_EQ(date.dayOfWeek(), goodFridayWeek ? Qt::Tuesday : Qt::Wednesday)
                << date.toString(Qt::ISODate).toStdString();
            EXPECT_TRUE(event.value("label").toString().endsWith(QLocale::c().toString(date, QStringLiteral("MMM yyyy"))))
                << "named for the month it expires in";
        } else {
            EXPECT_EQ(date.dayOfWeek(), goodFridayWeek ? Qt::Thursday : Qt::Friday)
                << date.toString(Qt::ISODate).toStdString();
            EXPECT_TRUE(date.day() >= 14 && date.day() <= 21);
            EXPECT_EQ(kind == QLatin1String("quad"), date.month() % 3 == 0);
        }
    }
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const QJsonValue& e) {
        return e.toObject().value("date").toString() == QLatin1String("2025-04-17");
    }));
    // July 2024: the VIX expiry of the 17th comes before the monthly of the 19th.
    EXPECT_EQ(events[0].toObject().value("date").toString(), QStringLiteral("2024-07-17"));
    EXPECT_EQ(events[1].toObject().value("date").toString(), QStringLiteral("2024-07-19"));
    EXPECT_EQ(kinds.count(QStringLiteral("quad")), 4);
}

TEST(GammaOptionsReplyTest, GammaHistoryIsFoundForRecentMinutesOnly)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    struct Case {
        qint64 atMs;
        bool found;
    };
    for (const Case& c : {Case{testing::kStartMs - 90 * 60'000 - 5'000, true},
                          Case{testing::kStartMs - (kGexHistoryDays - 1) * 86'400'000, true},
                          Case{testing::kStartMs - (kGexHistoryDays + 1) * 86'400'000, false},
                          Case{testing::kStartMs + 3'600'000, false}}) {
        SCOPED_TRACE(c.atMs);
        const QJsonObject answer = testing::getJson(*standin, historyQuery(c.atMs));
        EXPECT_EQ(answer.value("symbol").toString(), QStringLiteral("ES"));
        EXPECT_EQ(answer.value("found").toBool(), c.found);
        const QJsonArray strikes = answer.value("strikes").toArray();
        if (!c.found) {
            EXPECT_TRUE(strikes.isEmpty());
            continue;
        }
        EXPECT_EQ(qint64(answer.value("computedMs").toDouble()), c.atMs / 60'000 * 60'000);
        ASSERT_GE(strikes.size(), 10);
        for (const char* key : {"strike", "call_gex", "put_gex", "net_gex", "zero_dte_gex", "net_dex", "call_oi",
                                "put_oi", "vanna", "charm"})
            EXPECT_TRUE(strikes.first().toObject().contains(QLatin1String(key))) << key;
    }
    for (const QString& bad : {QStringLiteral("/api/gex/history?symbol=ES"), QStringLiteral("/api/gex/history?at_ms=1"),
                               QStringLiteral("/api/panels/vol-surface"),
                               QStringLiteral("/api/gex/positioning-stats?symbol=")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(testing::getJson(*standin, bad, 400).value("error").toString().isEmpty());
    }
}

TEST(GammaOptionsReplyTest, PositioningStatsGiveQuartilesOnlyWhereThereAreEnoughVisits)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonObject answer = testing::getJson(*standin, QStringLiteral("/api/gex/positioning-stats?symbol=ES"));
    EXPECT_TRUE(answer.value("found").toBool());
    EXPECT_EQ(qint64(answer.value("computedMs").toDouble()) % (15 * 60'000), 0);
    EXPECT_LE(qint64(answer.value("computedMs").toDouble()), testing::kStartMs);
    const QJsonArray horizons = answer.value("horizons").toArray();
    ASSERT_EQ(horizons.size(), 4);
    for (const QJsonValue& value : horizons) {
        const QJsonObject horizon = value.toObject();
        EXPECT_GT(horizon.value("horizonMin").toInt(), 0);
        const bool enough = horizon.value("n").toInt() >= answer.value("minSamples").toInt() &&
                            horizon.value("episodes").toInt() >= answer.value("minEpisodes").toInt();
        EXPECT_EQ(horizon.value("enough").toBool(), enough);
        EXPECT_EQ(horizon.contains("q25"), enough);
        if (enough) {
            EXPECT_LT(horizon.value("q25").toDouble(), horizon.value("medianMove").toDouble());
            EXPECT_GT(horizon.value("q75").toDouble(), horizon.value("medianMove").toDouble());
        }
    }
}

TEST(GammaOptionsReplyTest, ThePublicGammaCarriesOneRowPerComingExpiry)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonObject answer = testing::getJson(*standin, QStringLiteral("/api/gex/public?symbol=ES"));
    const QJsonArray expiries = answer.value("expiries").toArray();
    ASSERT_EQ(expiries.size(), 6);
    double shares = 0.0;
    qint64 previous = testing::kStartMs;
    for (const QJsonValue& value : expiries) {
        const QJsonObject row = value.toObject();
        const qint64 expMs = qint64(row.value("exp_ms").toDouble());
        EXPECT_GT(expMs, previous);
        previous = expMs;
        EXPECT_LT(QDateTime::fromMSecsSinceEpoch(expMs, Qt::UTC).date().dayOfWeek(), 6);
        shares += row.value("share_pct").toDouble();
        for (const char* level : {"call_wall", "put_wall", "flip"})
            EXPECT_NEAR(row.value(QLatin1String(level)).toDouble(), answer.value("spot").toDouble(),
                        answer.value("spot").toDouble() * 0.05)
                << level;
        EXPECT_NE(row.value("net_gex").toDouble(), 0.0);
    }
    EXPECT_NEAR(shares, 100.0, 0.5);
}

TEST(GammaOptionsReplyTest, ThePutCallBoardRanksHedgesAgainstCallBuying)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonObject answer = testing::getJson(*standin, QStringLiteral("/api/panels/put-call-ratio"));
    const QJsonArray rows = answer.value("rows").toArray();
    ASSERT_GE(rows.size(), 20);
    double highest = 0.0;
    double lowest = 1e9;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const double ratio = row.value("put_volume").toDouble() / row.value("call_volume").toDouble();
        EXPECT_NEAR(row.value("pcr_volume").toDouble(), ratio, 0.006);
        highest = std::max(highest, row.value("pcr_volume").toDouble());
        lowest = std::min(lowest, row.value("pcr_volume").toDouble());
    }
    const QJsonObject summary = answer.value("summary").toObject();
    EXPECT_DOUBLE_EQ(summary.value("most_put_heavy_ratio").toDouble(), highest);
    EXPECT_DOUBLE_EQ(summary.value("most_call_heavy_ratio").toDouble(), lowest);
    EXPECT_GT(summary.value("spx_pcr_volume").toDouble(), 0.0);
}

}  // namespace
}  // namespace veltrane::standin
