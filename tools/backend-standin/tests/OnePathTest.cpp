// Every bar the stand-in draws is made of its prints: a minute of the prints inside it, a longer
// bar of the minutes it holds, the footprint of the same prints, today's bars and a past day's,
// in a stand-in begun at the moment asked and in one kept running up to it.
#include "StandinTestSupport.h"

#include "ExchangeDays.h"
#include "Instrument.h"
#include "MarketClass.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace veltrane::standin::one_path {
namespace {

using testing::getJson;
using testing::startStandinAt;
using testing::utcMs;

struct Ohlcv {
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;

    void add(double firstPrice, double highPrice, double lowPrice, double lastPrice, double size)
    {
        if (volume == 0 && high == 0) {
            open = firstPrice;
            high = highPrice;
            low = lowPrice;
        }
        high = std::max(high, highPrice);
        low = std::min(low, lowPrice);
        close = lastPrice;
        volume += size;
    }
};

Ohlcv ohlcvOf(const QJsonObject& bar)
{
    return {bar.value("open").toDouble(), bar.value("high").toDouble(), bar.value("low").toDouble(),
            bar.value("close").toDouble(), bar.value("volume").toDouble()};
}

void expectSame(const Ohlcv& expected, const Ohlcv& actual, const std::string& what)
{
    EXPECT_EQ(expected.open, actual.open) << what << ": open";
    EXPECT_EQ(expected.high, actual.high) << what << ": high";
    EXPECT_EQ(expected.low, actual.low) << what << ": low";
    EXPECT_EQ(expected.close, actual.close) << what << ": close";
}

std::map<qint64, Ohlcv> barsOf(const BackendStandin& standin, const QString& symbol, const QString& resolution, qint64 fromS,
                               qint64 toS)
{
    std::map<qint64, Ohlcv> bars;
    const QJsonArray ohlc = getJson(standin, QStringLiteral("/api/chart?symbol=%1&resolution=%2&from=%3&to=%4")
                                                 .arg(symbol, resolution, QString::number(fromS), QString::number(toS)))
                                .value("ohlc").toArray();
    for (const QJsonValue& value : ohlc)
        bars[value.toObject().value("time").toInteger()] = ohlcvOf(value.toObject());
    return bars;
}

// Every print of [fromS, toS), oldest first, asked six hours at a time.
QJsonArray printsOf(const BackendStandin& standin, const QString& symbol, qint64 fromS, qint64 toS)
{
    QJsonArray all;
    for (qint64 atS = fromS; atS < toS; atS += 6 * 3600) {
        const QJsonObject answer = getJson(standin, QStringLiteral("/replay/ticks?symbol=%1&from=%2&to=%3")
                                                        .arg(symbol, QString::number(atS * 1000),
                                                             QString::number(std::min(toS, atS + 6 * 3600) * 1000)));
        EXPECT_FALSE(answer.value("truncated").toBool());
        for (const QJsonValue& tick : answer.value("ticks").toArray())
            all.append(tick);
    }
    return all;
}

std::map<qint64, Ohlcv> aggregated(const std::map<qint64, Ohlcv>& bars, qint64 resolutionS)
{
    std::map<qint64, Ohlcv> out;
    for (const auto& [timeS, bar] : bars)
        out[timeS - ((timeS % resolutionS) + resolutionS) % resolutionS].add(bar.open, bar.high, bar.low, bar.close, bar.volume);
    return out;
}

qint64 newYorkAt(const QDate& day, int hour, int minute)
{
    return newYorkMs(day, hour, minute);
}

qint64 utcMidnightS(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

const QDate kMonday(2026, 12, 28);
const QDate kTuesday(2026, 12, 29);

// The UTC day of `day`'s bars, whole: every resolution below divides it.
void expectEveryBarMadeOfThePrints(const BackendStandin& standin, const QString& symbol, const QDate& day)
{
    const qint64 fromS = utcMidnightS(day);
    const qint64 toS = fromS + 86'400;
    const double tick = instrumentFor(symbol).tick;
    const QJsonArray prints = printsOf(standin, symbol, fromS, toS);
    ASSERT_GT(prints.size(), 100);
    std::map<qint64, Ohlcv> fromPrints;
    double previousPrice = 0;
    bool previousBuy = true;
    for (qsizetype i = 0; i < prints.size(); ++i) {
        const QJsonObject print = prints[i].toObject();
        const double price = print.value("p").toDouble();
        const bool buy = print.value("side").toString() == QLatin1String("b");
        const qint64 minuteS = qint64(std::floor(print.value("t").toDouble() / 60e6)) * 60;
        fromPrints[minuteS].add(price, price, price, price, print.value("s").toDouble());
        // A print hits the book standing after the one before: higher it lifts the offer, lower
        // it hits the bid, at the same price it trades against the side the last one did. A
        // market shut between them opens on a fresh book.
        const double atUs = print.value("t").toDouble();
        if (i > 0 && atUs - prints[i - 1].toObject().value("t").toDouble() < 300e6) {
            if (price > previousPrice + tick / 2)
                EXPECT_TRUE(buy) << "a print over the one before is a buy, at " << print.value("t").toInteger();
            else if (price < previousPrice - tick / 2)
                EXPECT_FALSE(buy) << "a print under the one before is a sell, at " << print.value("t").toInteger();
            else
                EXPECT_EQ(buy, previousBuy) << "a print at the price before keeps its side, at " << print.value("t").toInteger();
        }
        previousPrice = price;
        previousBuy = buy;
    }

    const std::map<qint64, Ohlcv> minutes = barsOf(standin, symbol, QStringLiteral("1m"), fromS, toS);
    ASSERT_EQ(minutes.size(), fromPrints.size()) << "a minute bar for each minute with prints";
    for (const auto& [timeS, bar] : minutes) {
        ASSERT_TRUE(fromPrints.count(timeS)) << "no prints in the minute bar at " << timeS;
        const Ohlcv& made = fromPrints.at(timeS);
        expectSame(made, bar, "the minute at " + std::to_string(timeS) + " against its prints");
        EXPECT_EQ(made.volume, bar.volume) << "the minute at " << timeS << " against its prints";
        if (::testing::Test::HasFailure())
            return;
    }
    for (const auto& [resolution, seconds] : {std::pair{"5m", 300}, {"15m", 900}, {"30m", 1800}, {"1h", 3600},
                                              {"90m", 5400}, {"2h", 7200}, {"4h", 14'400}}) {
        SCOPED_TRACE(resolution);
        const std::map<qint64, Ohlcv> made = aggregated(minutes, seconds);
        const std::map<qint64, Ohlcv> bars = barsOf(standin, symbol, QLatin1String(resolution), fromS, toS);
        ASSERT_EQ(bars.size(), made.size());
        for (const auto& [timeS, bar] : bars) {
            ASSERT_TRUE(made.count(timeS)) << "no minutes in the bar at " << timeS;
            expectSame(made.at(timeS), bar, "the bar at " + std::to_string(timeS) + " against its minutes");
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

// A stand-in on the clock `nowMs` the test moves, the market hours read on that clock, whose
// tapes of `symbols` begin at once.
std::unique_ptr<BackendStandin> runningFrom(qint64& nowMs, double printsPerSecond, const QStringList& symbols)
{
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = printsPerSecond;
    std::unique_ptr<BackendStandin> standin = testing::startStandin(options);
    for (const QString& symbol : symbols)
        getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbol));
    return standin;
}

// The clock moved on to `toMs` in steps, the tapes of `symbols` brought along each step.
void runTo(const BackendStandin& standin, qint64& nowMs, qint64 toMs, qint64 stepMs, const QStringList& symbols)
{
    while (nowMs < toMs) {
        nowMs = std::min(toMs, nowMs + stepMs);
        getJson(standin, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbols.join(u',')));
    }
}

// A stand-in begun at each moment, and one begun before the session and kept running to the
// last: Monday whole, and Tuesday up to each moment (in the session, the evening, just before
// 00:00 UTC), every resolution made of the prints.
TEST(OnePathTest, EveryBarOfEveryResolutionIsMadeOfThePrints)
{
    const QStringList symbols{"ES", "AAPL", "CL", "EURUSD", "BTC-USD"};
    const qint64 moments[] = {newYorkAt(kTuesday, 10, 0), newYorkAt(kTuesday, 18, 30), utcMs(2026, 12, 29, 23, 55)};
    qint64 nowMs = newYorkAt(kTuesday, 9, 20);
    const std::unique_ptr<BackendStandin> running = runningFrom(nowMs, 1.0, symbols);
    for (const qint64 atMs : moments) {
        runTo(*running, nowMs, atMs, 10 * 60'000, symbols);
        const std::unique_ptr<BackendStandin> fresh = startStandinAt(atMs);
        const std::string at = QDateTime::fromMSecsSinceEpoch(atMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
        for (const QString& symbol : symbols) {
            for (const auto& [standin, which] : {std::pair{fresh.get(), "begun then"}, {running.get(), "kept running"}}) {
                for (const QDate& day : {kMonday, kTuesday}) {
                    // A past day once; today at every moment.
                    if (day == kMonday && atMs != moments[0])
                        continue;
                    SCOPED_TRACE(symbol.toStdString() + " at " + at + ", " + which + ", the day " +
                                 day.toString(Qt::ISODate).toStdString());
                    expectEveryBarMadeOfThePrints(*standin, symbol, day);
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// The footprint's bars are the prints too: each bar's levels reach its high and its low, and
// the bar is its minutes'.
TEST(OnePathTest, TheFootprintHoldsEveryWick)
{
    qint64 nowMs = newYorkAt(kTuesday, 9, 40);
    const std::unique_ptr<BackendStandin> running = runningFrom(nowMs, 2.0, {"ES"});
    runTo(*running, nowMs, newYorkAt(kTuesday, 10, 0), 5 * 60'000, {"ES"});
    const QJsonArray footprint = getJson(*running, QStringLiteral("/api/chart?symbol=ES&bar=volume&n=60&days=1")).value("ohlc").toArray();
    ASSERT_EQ(footprint.size(), 60);
    const qint64 fromS = footprint.first().toObject().value("time").toInteger();
    const std::map<qint64, Ohlcv> made = aggregated(barsOf(*running, QStringLiteral("ES"), QStringLiteral("1m"), fromS, nowMs / 1000 + 60), 300);
    int live = 0;
    for (const QJsonValue& value : footprint) {
        const QJsonObject bar = value.toObject();
        const qint64 timeS = bar.value("time").toInteger();
        SCOPED_TRACE(timeS);
        double lowest = 1e300;
        double highest = 0;
        for (const QJsonValue& level : bar.value("levels").toArray()) {
            lowest = std::min(lowest, level.toObject().value("p").toDouble());
            highest = std::max(highest, level.toObject().value("p").toDouble());
        }
        EXPECT_EQ(highest, bar.value("high").toDouble()) << "the high is traded";
        EXPECT_EQ(lowest, bar.value("low").toDouble()) << "the low is traded";
        ASSERT_TRUE(made.count(timeS));
        expectSame(made.at(timeS), ohlcvOf(bar), "the footprint bar against its minutes");
        live += timeS >= newYorkAt(kTuesday, 9, 40) / 1000 ? 1 : 0;
    }
    EXPECT_GE(live, 4) << "bars the running tape printed";
}

// Books a trader would believe: several levels a side, sized as the instrument's book rests (an
// index future hundreds of contracts at the top, a stock round lots), one tick wide while the
// market is busy and wider in its thin hours, never crossed.
struct Spreads {
    int snapshots = 0;
    double widest = 0;
    double narrowest = 1e300;
};

// The books of a minute from `fromMs`, each checked for its depth and sizes.
Spreads booksOf(const BackendStandin& standin, const QString& symbol, qint64 fromMs, int topLow, int topHigh, int lot)
{
    const double tick = instrumentFor(symbol).tick;
    const QJsonArray snapshots = getJson(standin, QStringLiteral("/replay/depth?symbol=%1&from=%2&to=%3")
                                                      .arg(symbol, QString::number(fromMs), QString::number(fromMs + 60'000)))
                                     .value("snapshots").toArray();
    Spreads spreads;
    for (const QJsonValue& value : snapshots) {
        const QJsonArray bids = value.toObject().value("bids").toArray();
        const QJsonArray asks = value.toObject().value("asks").toArray();
        EXPECT_GE(bids.size(), 5);
        EXPECT_GE(asks.size(), 5);
        if (bids.isEmpty() || asks.isEmpty())
            return spreads;
        const double spread = double(std::lround((asks[0].toObject().value("price").toDouble() - bids[0].toObject().value("price").toDouble()) / tick));
        EXPECT_GE(spread, 0.5) << "never crossed";
        spreads.widest = std::max(spreads.widest, spread);
        spreads.narrowest = std::min(spreads.narrowest, spread);
        ++spreads.snapshots;
        for (const QJsonArray& side : {bids, asks}) {
            const int top = side[0].toObject().value("size").toInt();
            EXPECT_GE(top, topLow * lot * 0.5) << "the top of the book";
            EXPECT_LE(top, topHigh * lot * 1.5) << "the top of the book";
            for (const QJsonValue& level : side)
                EXPECT_EQ(level.toObject().value("size").toInt() % lot, 0) << "in lots of " << lot;
        }
        if (::testing::Test::HasFailure())
            return spreads;
    }
    return spreads;
}

TEST(OnePathTest, EachBookIsSizedAsItsMarketRestsAndWidensInItsThinHours)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(newYorkMs(kTuesday, 11, 0));
    const qint64 session = newYorkMs(kTuesday, 10, 30);
    const qint64 preMarket = newYorkMs(kTuesday, 6, 0);
    const struct {
        const char* symbol;
        int topLow, topHigh, lot;
    } cases[] = {{"ES", 150, 450, 1}, {"AAPL", 2, 12, 100}, {"NQ", 8, 30, 1}, {"BTC-USD", 1, 15, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const Spreads busy = booksOf(*standin, QLatin1String(c.symbol), session, c.topLow, c.topHigh, c.lot);
        ASSERT_GE(busy.snapshots, 30);
        EXPECT_EQ(busy.widest, 1.0) << "one tick in the session";
    }
    const Spreads thin = booksOf(*standin, QStringLiteral("AAPL"), preMarket, 2, 12, 100);
    ASSERT_GE(thin.snapshots, 30);
    EXPECT_GE(thin.narrowest, 3.0) << "a stock's pre-market book is wider";
}

}  // namespace
}  // namespace veltrane::standin::one_path
