#include "ChartReplies.h"
#include "ExchangeDays.h"
#include "MarketState.h"
#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::onEsGrid;
using testing::kStartMs;
using testing::startStandin;

class ChartTest : public testing::EsTapeTest {
protected:
    testing::Response chart(const QString& query)
    {
        return http.get(endpoint(*standin, QStringLiteral("/api/chart?") + query));
    }

    // How far ahead of the prints the stand-in reads the market hours (a harness's session clock).
    qint64 sessionShiftS() const { return standin->market().existingTape(QStringLiteral("ES"))->sessionShiftS(); }

    QJsonArray bars(const QString& query)
    {
        const testing::Response response = chart(query);
        EXPECT_EQ(response.status, 200) << query.toStdString() << ' ' << response.body.toStdString();
        return response.json().value(QStringLiteral("ohlc")).toArray();
    }
};

// The daily walk and the exchange calendar agree on the days the market is shut.
bool isTradingDay(const QDate& day)
{
    return !isExchangeClosed(day);
}

// Whether ES trades at a moment: the Globex week, from Sunday 18:00 to Friday 17:00 in New
// York with the daily break from 17:00 to 18:00 (from 13:15 on a half day); a holiday's
// session and its evening shut.
bool esTrades(qint64 timeS)
{
    const QDateTime newYork = QDateTime::fromSecsSinceEpoch(timeS, QTimeZone(QByteArrayLiteral("America/New_York")));
    const int minute = newYork.time().hour() * 60 + newYork.time().minute();
    if (minute >= (isHalfDay(newYork.date()) ? 13 * 60 + 15 : 17 * 60) && minute < 18 * 60)
        return false;
    return isTradingDay(minute >= 18 * 60 ? newYork.date().addDays(1) : newYork.date());
}

// Whether an intraday bar slot has any minute in ES's hours, read `shiftS` later: its first or its last.
bool esSlotTrades(qint64 openS, qint64 resolutionS, qint64 shiftS)
{
    return esTrades(openS + shiftS) || esTrades(openS + shiftS + resolutionS - 60);
}

void expectWellFormedBars(const QJsonArray& bars, qint64 resolutionS, qint64 shiftS, const std::string& label)
{
    ASSERT_FALSE(bars.isEmpty()) << label;
    qint64 previous = 0;
    for (const QJsonValue& value : bars) {
        const QJsonObject bar = value.toObject();
        const qint64 time = bar.value(QStringLiteral("time")).toInteger();
        const double open = bar.value(QStringLiteral("open")).toDouble();
        const double close = bar.value(QStringLiteral("close")).toDouble();
        // Weeks open on Mondays, the epoch's fifth day.
        EXPECT_EQ((time - (resolutionS % 604'800 == 0 ? 4 * 86'400 : 0)) % resolutionS, 0) << label;
        // Daily bars step over weekends and holidays only, intraday bars over the closed hours
        // only; weekly bars run on.
        if (previous != 0 && resolutionS == 86'400) {
            const QDate day = QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc()).date();
            for (QDate skipped = day.addDays(-1); skipped.startOfDay(QTimeZone::utc()).toSecsSinceEpoch() > previous;
                 skipped = skipped.addDays(-1))
                EXPECT_FALSE(isTradingDay(skipped)) << label << " skips " << skipped.toString().toStdString();
        } else if (previous != 0 && resolutionS < 86'400) {
            EXPECT_GT(time, previous) << label;
            for (qint64 skipped = previous + resolutionS; skipped < time; skipped += resolutionS)
                EXPECT_FALSE(esSlotTrades(skipped, resolutionS, shiftS)) << label << " skips " << skipped;
        } else if (previous != 0) {
            EXPECT_EQ(time - previous, resolutionS) << label << " at " << time;
        }
        previous = time;
        EXPECT_GE(bar.value(QStringLiteral("high")).toDouble(), std::max(open, close)) << label;
        EXPECT_LE(bar.value(QStringLiteral("low")).toDouble(), std::min(open, close)) << label;
        EXPECT_TRUE(onEsGrid(close)) << label << ' ' << close;
        EXPECT_GT(bar.value(QStringLiteral("volume")).toDouble(), 0.0) << label;
    }
}

TEST_F(ChartTest, FifteenDaysOfFiveMinuteBarsEndAtTheLatestPrint)
{
    const testing::Response response = chart(QStringLiteral("symbol=ES&resolution=5m&days=15"));
    ASSERT_EQ(response.status, 200);
    // Integer times: never 1700000000.0, which the engine's reader refuses.
    static const QRegularExpression integerTimes(QStringLiteral(R"("time":-?\d+[,}])"));
    const QJsonArray ohlc = response.json().value(QStringLiteral("ohlc")).toArray();
    qsizetype integral = 0;
    for (auto match = integerTimes.globalMatch(QString::fromUtf8(response.body)); match.hasNext(); match.next())
        ++integral;
    EXPECT_EQ(integral, ohlc.size());
    EXPECT_EQ(response.body.count("\"time\":"), ohlc.size());

    expectWellFormedBars(ohlc, 300, sessionShiftS(), "5m");
    const qint64 nowS = nowMs / 1000;
    // Every slot of the last fifteen days in ES's hours on the session clock, and those since the tape began (it
    // prints through the weekend).
    const qint64 tapeStartS = (nowMs - 10 * 60'000) / 1000 / 300 * 300;
    qsizetype inHours = 0;
    for (qint64 openS = nowS / 300 * 300 - (15 * 288 - 1) * 300; openS <= nowS; openS += 300)
        inHours += openS >= tapeStartS || esSlotTrades(openS, 300, sessionShiftS()) ? 1 : 0;
    EXPECT_EQ(ohlc.size(), inHours) << "bars opening in the last fifteen days";
    EXPECT_EQ(ohlc.last().toObject().value(QStringLiteral("time")).toInteger(), nowS / 300 * 300);
    EXPECT_EQ(ohlc.last().toObject().value(QStringLiteral("close")).toDouble(), esLastPrice());
    EXPECT_EQ(response.json().value(QStringLiteral("symbol")).toString(), QStringLiteral("ES"));
}

TEST_F(ChartTest, EveryTimeResolutionJoinsTheLivePrints)
{
    const char* const queries[] = {"resolution=1m&days=4",  "resolution=15m&days=30", "resolution=30m&days=46",
                                   "resolution=1h&days=130", "resolution=4h&days=400", "resolution=1D&days=800",
                                   "resolution=1W",          "resolution=2m"};
    for (const char* query : queries) {
        const QString text = QString::fromLatin1(query);
        const qint64 resolution = *resolutionSeconds(text.section(u'=', 1).section(u'&', 0, 0));
        const QJsonArray ohlc = bars(QStringLiteral("symbol=ES&") + text);
        expectWellFormedBars(ohlc, resolution, sessionShiftS(), query);
        EXPECT_EQ(ohlc.last().toObject().value(QStringLiteral("close")).toDouble(), esLastPrice()) << query;
    }
}

TEST_F(ChartTest, SameHistoryGivesTheSameBytes)
{
    const QByteArray first = chart(QStringLiteral("symbol=ES&resolution=1m&days=4")).body;
    EXPECT_EQ(chart(QStringLiteral("symbol=ES&resolution=1m&days=4")).body, first);
    moveClock(5'000);
    EXPECT_NE(chart(QStringLiteral("symbol=ES&resolution=1m&days=4")).body, first);
}

// The bars are written as text by hand; each must read back as the object Qt's own
// writer would have written, number for number.
TEST_F(ChartTest, BarsAreWrittenAsQtsOwnJsonWriterWouldWriteThem)
{
    for (const char* query : {"symbol=ES&resolution=1m&days=4", "symbol=6E&resolution=5m&days=2",
                              "symbol=BTC-PERP&resolution=1h&days=30"}) {
        SCOPED_TRACE(query);
        const testing::Response response = chart(QString::fromLatin1(query));
        ASSERT_EQ(response.status, 200);
        QJsonParseError error;
        const QJsonObject answer = QJsonDocument::fromJson(response.body, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        const QJsonArray bars = answer.value(QStringLiteral("ohlc")).toArray();
        ASSERT_FALSE(bars.isEmpty());
        QByteArray expected = "[";
        for (const QJsonValue& bar : bars) {
            ASSERT_EQ(bar.toObject().size(), 8);
            expected += QJsonDocument(bar.toObject()).toJson(QJsonDocument::Compact) + ',';
        }
        expected.back() = ']';
        EXPECT_TRUE(response.body.contains(expected));
        EXPECT_FALSE(answer.value(QStringLiteral("symbol")).toString().isEmpty());
    }
}

TEST_F(ChartTest, OlderPagesSliceTheSameHistory)
{
    const QJsonArray full = bars(QStringLiteral("symbol=ES&resolution=5m&days=15"));
    const qint64 from = full[100].toObject().value(QStringLiteral("time")).toInteger();
    const qint64 to = full[200].toObject().value(QStringLiteral("time")).toInteger();
    const QJsonArray page = bars(QStringLiteral("symbol=ES&resolution=5m&from=%1&to=%2").arg(from).arg(to));
    ASSERT_EQ(page.size(), 100);
    for (int i = 0; i < page.size(); ++i)
        EXPECT_EQ(page[i].toObject(), full[100 + i].toObject()) << i;
}

// The history begins on the market's first day: a page before it holds no bar at any
// resolution, and a page across it begins no earlier.
TEST_F(ChartTest, NoPageHoldsABarBeforeTheFirstDayOfTheHistory)
{
    const qint64 firstS = QDateTime(firstMarketDay(), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    for (const char* resolution : {"1m", "5m", "15m", "1h", "4h", "1D"}) {
        const qint64 stepS = resolutionSeconds(QString::fromLatin1(resolution)).value();
        const qint64 spanS = std::min<qint64>(20 * 86'400, 90'000 * stepS);
        EXPECT_EQ(bars(QStringLiteral("symbol=ES&resolution=%1&from=%2&to=100000000").arg(resolution).arg(100'000'000 - spanS)).size(), 0)
            << resolution;
        const QJsonArray across = bars(QStringLiteral("symbol=ES&resolution=%1&from=%2&to=%3").arg(resolution).arg(firstS - spanS / 2).arg(firstS + spanS / 2));
        // The minute walk does not reach back that far; the rest draw the state's days.
        if (QLatin1String(resolution) != QLatin1String("1m")) {
            ASSERT_FALSE(across.isEmpty()) << resolution;
        }
        for (const QJsonValue& bar : across)
            EXPECT_GE(bar.toObject().value(QStringLiteral("time")).toInteger(), firstS) << resolution;
    }
}

TEST_F(ChartTest, MinuteBarsAfterAnEntryAnswerFamilyRootsAndContractSymbols)
{
    // The hour after an entry half an hour before the clock, in whole seconds.
    const qint64 from = (kStartMs - 1'800'000) / 60'000 * 60;
    const qint64 to = from + 3600;
    for (const char* symbol : {"ES", "NQ", "MES", "ESM6", "A&B"}) {
        const QString query = QStringLiteral("symbol=%1&resolution=1m&from=%2&to=%3")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(QLatin1String(symbol))))
                                  .arg(from)
                                  .arg(to);
        const QJsonArray page = bars(query);
        ASSERT_FALSE(page.isEmpty()) << symbol;
        for (const QJsonValue& bar : page) {
            const qint64 time = bar.toObject().value(QStringLiteral("time")).toInteger();
            EXPECT_TRUE(time >= from && time <= to && time % 60 == 0) << symbol << ' ' << time;
        }
    }
}

TEST_F(ChartTest, VolumeBarsCarryTheirFootprint)
{
    const QJsonArray ohlc = bars(QStringLiteral("symbol=ES&bar=volume&n=500&days=5"));
    ASSERT_EQ(ohlc.size(), 500);
    for (const QJsonValue& value : ohlc) {
        const QJsonObject bar = value.toObject();
        const double volume = bar.value(QStringLiteral("volume")).toDouble();
        EXPECT_EQ(bar.value(QStringLiteral("buy_volume")).toDouble() + bar.value(QStringLiteral("sell_volume")).toDouble(),
                  volume);
        double levelVolume = 0.0;
        for (const QJsonValue& levelValue : bar.value(QStringLiteral("levels")).toArray()) {
            const QJsonObject level = levelValue.toObject();
            const double price = level.value(QStringLiteral("p")).toDouble();
            EXPECT_TRUE(onEsGrid(price));
            EXPECT_GE(price, bar.value(QStringLiteral("low")).toDouble());
            EXPECT_LE(price, bar.value(QStringLiteral("high")).toDouble());
            EXPECT_GT(level.value(QStringLiteral("tc")).toInteger(), 0);
            levelVolume += level.value(QStringLiteral("bv")).toDouble() + level.value(QStringLiteral("sv")).toDouble();
        }
        EXPECT_EQ(levelVolume, volume);
    }
    EXPECT_EQ(ohlc.last().toObject().value(QStringLiteral("close")).toDouble(), esLastPrice());
}

TEST_F(ChartTest, BarModesAnnounceTheirMode)
{
    struct Case {
        const char* query;
        const char* marker;
    };
    const Case cases[] = {{"bar=tick&count=20&days=2", R"("bar_mode":"tick")"},
                          {"bar=second&secs=30&days=2", R"("bar_mode":"second")"},
                          {"bar=renko&brick=1&days=2", R"("bar_mode":"renko")"},
                          {"bar=pnf&box=1&reversal=3&days=2", R"("bar_mode":"pnf")"},
                          {"bar=range&range=2&days=2", R"("bar_mode":"range")"}};
    for (const Case& c : cases) {
        const testing::Response response = chart(QStringLiteral("symbol=ES&") + QString::fromLatin1(c.query));
        ASSERT_EQ(response.status, 200) << c.query;
        EXPECT_TRUE(response.body.contains(c.marker)) << c.query;
        const QJsonArray ohlc = response.json().value(QStringLiteral("ohlc")).toArray();
        ASSERT_FALSE(ohlc.isEmpty()) << c.query;
        qint64 previous = 0;
        for (const QJsonValue& bar : ohlc) {
            const qint64 time = bar.toObject().value(QStringLiteral("time")).toInteger();
            EXPECT_GE(time, previous) << c.query;
            previous = time;
        }
    }
    EXPECT_EQ(chart(QStringLiteral("symbol=ES&bar=renko&brick=1&days=2")).json().value(QStringLiteral("bar_brick")).toDouble(),
              1.0);
}

TEST_F(ChartTest, RefusesBadChartQueries)
{
    const char* const queries[] = {"resolution=5m",
                                   "symbol=ES",
                                   "symbol=ES&resolution=R0",
                                   "symbol=ES&resolution=5m&days=0",
                                   "symbol=ES&resolution=5m&days=ten",
                                   "symbol=ES&resolution=5m&from=10&to=5",
                                   "symbol=ES&bar=weird",
                                   "symbol=ES&bar=renko&brick=0.1",
                                   "symbol=ES&bar=tick&count=0",
                                   "symbol=ES&bar=pnf&box=1&reversal=11",
                                   "symbol=E%20S&resolution=5m"};
    for (const char* query : queries) {
        const testing::Response response = chart(QString::fromLatin1(query));
        EXPECT_EQ(response.status, 400) << query;
        EXPECT_TRUE(response.json().value(QStringLiteral("error")).isString()) << query;
    }
}

TEST(ChartResolutionTest, ReadsTheChartTimeframeIds)
{
    struct Case {
        const char* id;
        std::optional<qint64> seconds;
    };
    const Case cases[] = {{"1m", 60},      {"5m", 300},         {"4h", 14'400},      {"1D", 86'400},
                          {"1W", 604'800}, {"R5", std::nullopt}, {"0m", std::nullopt}, {"1M", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(resolutionSeconds(QString::fromLatin1(c.id)), c.seconds) << c.id;
}

}  // namespace
}  // namespace veltrane::standin

namespace veltrane::standin {
namespace {

class ChartLevelsTest : public ::testing::Test {
protected:
    ChartLevelsTest()
    {
        StandinOptions options;
        options.printsPerSecond = 20.0;
        options.clockMs = [this] { return nowMs; };
        standin = startStandin(options);
        standin->market().tape(QStringLiteral("ES"));
        nowMs += 10 * 60'000;
        standin->market().advance();
    }

    qint64 nowMs = testing::kStartMs;
    std::unique_ptr<BackendStandin> standin;
    testing::HttpClient http;
};

TEST_F(ChartLevelsTest, BothWeeksHaveAValueAreaAroundTheirPointOfControl)
{
    const testing::Response response =
        http.get(testing::endpoint(*standin, QStringLiteral("/api/chart/levels?symbol=ES")));
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
    const QJsonObject body = response.json();
    for (const char* week : {"pw", "cw"}) {
        const QJsonObject levels = body.value(QLatin1String(week)).toObject();
        const double val = levels.value(QStringLiteral("val")).toDouble();
        const double poc = levels.value(QStringLiteral("poc")).toDouble();
        const double vah = levels.value(QStringLiteral("vah")).toDouble();
        EXPECT_GT(val, 0.0) << week;
        EXPECT_LE(val, poc) << week;
        EXPECT_LE(poc, vah) << week;
    }
    EXPECT_GT(body.value(QStringLiteral("weekOpen")).toDouble(), 0.0);

    EXPECT_EQ(http.get(testing::endpoint(*standin, QStringLiteral("/api/chart/levels"))).status, 400);
}

}  // namespace
}  // namespace veltrane::standin
