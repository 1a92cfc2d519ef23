// Volumes a trader would believe: each market's own size of day, busy and thin by its hours, the
// count of prints where nothing trades on one book, and a past day's minutes adding up to its
// daily bar.
#include "StandinTestSupport.h"

#include "ExchangeDays.h"
#include "Instrument.h"
#include "MarketClass.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace veltrane::standin::traded_volume {
namespace {

using testing::getJson;
using testing::startStandinAt;

const QDate kTuesday(2027, 1, 12);
const QDate kWednesday(2027, 1, 13);

qint64 nyS(const QDate& day, int hour, int minute)
{
    return newYorkMs(day, hour, minute) / 1000;
}

QJsonArray barsOf(const BackendStandin& standin, const QString& symbol, const QString& resolution, qint64 fromS, qint64 toS)
{
    return getJson(standin, QStringLiteral("/api/chart?symbol=%1&resolution=%2&from=%3&to=%4")
                                .arg(symbol, resolution, QString::number(fromS), QString::number(toS)))
        .value("ohlc").toArray();
}

// The mean volume of the one-minute bars in [fromS, toS).
double minuteVolume(const BackendStandin& standin, const QString& symbol, qint64 fromS, qint64 toS)
{
    const QJsonArray bars = barsOf(standin, symbol, QStringLiteral("1m"), fromS, toS);
    EXPECT_FALSE(bars.isEmpty()) << symbol.toStdString() << " trades from " << fromS;
    double sum = 0;
    for (const QJsonValue& bar : bars)
        sum += bar.toObject().value("volume").toDouble();
    return bars.isEmpty() ? 0.0 : sum / double(bars.size());
}

enum class Pace { Busy, Thin, Steady };

// Against the same day's 12:00 to 13:00 in New York: busy at least twice it, thin at most a
// fifth of it, steady within a third and three times it.
void expectPace(Pace pace, double volume, double midday, const std::string& what)
{
    const double ratio = volume / midday;
    switch (pace) {
    case Pace::Busy: EXPECT_GE(ratio, 2.0) << what << " is busy: " << volume << " a minute against " << midday; break;
    case Pace::Thin: EXPECT_LE(ratio, 0.2) << what << " is thin: " << volume << " a minute against " << midday; break;
    case Pace::Steady:
        EXPECT_GE(ratio, 1.0 / 3.0) << what << " trades on: " << volume << " a minute against " << midday;
        EXPECT_LE(ratio, 3.0) << what << " trades on: " << volume << " a minute against " << midday;
        break;
    }
}

// A past day read as a trader would: stocks and index futures busy at the open and into the
// close and thin outside the session, crude busiest in its pit hours, crypto round the clock,
// and each its own size of day.
TEST(TradedVolumeTest, EachMarketTradesByItsHoursAndItsOwnSizeOfDay)
{
    const std::unique_ptr<BackendStandin> standin = startStandinAt(newYorkMs(QDate(2027, 1, 14), 12, 0));
    const struct {
        const char* symbol;
        double dayLow, dayHigh;  // a usual day's volume
        struct {
            const char* when;
            QDate day;
            int fromHour, fromMinute, toHour, toMinute;
            Pace pace;
        } hours[4];
    } cases[] = {
        {"ES", 0.8e6, 3.5e6,
         {{"the open", kWednesday, 9, 30, 9, 45, Pace::Busy},
          {"into the close", kWednesday, 15, 45, 16, 0, Pace::Busy},
          {"the Globex evening", kTuesday, 19, 0, 23, 0, Pace::Thin},
          {"Asia's night", kWednesday, 0, 0, 2, 0, Pace::Thin}}},
        {"AAPL", 2e7, 1.2e8,
         {{"the open", kWednesday, 9, 30, 9, 45, Pace::Busy},
          {"into the close", kWednesday, 15, 45, 16, 0, Pace::Busy},
          {"the pre-market", kWednesday, 5, 0, 7, 0, Pace::Thin},
          {"the after-hours", kWednesday, 17, 0, 19, 0, Pace::Thin}}},
        {"CL", 1.5e5, 8e5,
         {{"into its settlement", kWednesday, 14, 15, 14, 30, Pace::Busy},
          {"the Globex evening", kTuesday, 19, 0, 23, 0, Pace::Thin},
          {"its pit's morning", kWednesday, 10, 0, 11, 0, Pace::Steady},
          {"after its settlement", kWednesday, 15, 30, 16, 30, Pace::Thin}}},
        {"BTC-USD", 1e4, 8e4,
         {{"New York's night", kWednesday, 3, 0, 4, 0, Pace::Steady},
          {"New York's evening", kWednesday, 21, 0, 22, 0, Pace::Steady},
          {"New York's morning", kWednesday, 9, 30, 10, 30, Pace::Steady},
          {"Asia's morning", kTuesday, 20, 0, 21, 0, Pace::Steady}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const QString symbol = QLatin1String(c.symbol);
        const double midday = minuteVolume(*standin, symbol, nyS(kWednesday, 12, 0), nyS(kWednesday, 13, 0));
        ASSERT_GT(midday, 0);
        for (const auto& hour : c.hours) {
            const double volume = minuteVolume(*standin, symbol, nyS(hour.day, hour.fromHour, hour.fromMinute), nyS(hour.day, hour.toHour, hour.toMinute));
            expectPace(hour.pace, volume, midday, hour.when);
        }
        const qint64 dayS = QDateTime(kWednesday, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
        const QJsonArray daily = barsOf(*standin, symbol, QStringLiteral("1D"), dayS, dayS + 86'400);
        ASSERT_EQ(daily.size(), 1);
        const double dayVolume = daily.first().toObject().value("volume").toDouble();
        EXPECT_GE(dayVolume, c.dayLow) << "a day's volume";
        EXPECT_LE(dayVolume, c.dayHigh) << "a day's volume";
    }
}

// The VIX, a yield, spot currency and a cash index trade on no one book: a minute's volume is
// the count of its prints.
TEST(TradedVolumeTest, WhatTradesOnNoOneBookCountsItsPrints)
{
    const std::unique_ptr<BackendStandin> standin = startStandinAt(newYorkMs(QDate(2027, 1, 14), 12, 0));
    for (const char* symbol : {"VIX", "10Y", "EURUSD", "SPX", "XAU"}) {
        SCOPED_TRACE(symbol);
        const qint64 fromS = nyS(kWednesday, 10, 0);
        const qint64 toS = nyS(kWednesday, 10, 30);
        std::map<qint64, double> printed;
        const QJsonObject ticks = getJson(*standin, QStringLiteral("/replay/ticks?symbol=%1&from=%2&to=%3")
                                                        .arg(QLatin1String(symbol), QString::number(fromS * 1000), QString::number(toS * 1000)));
        ASSERT_FALSE(ticks.value("truncated").toBool());
        for (const QJsonValue& tick : ticks.value("ticks").toArray()) {
            EXPECT_EQ(tick.toObject().value("s").toDouble(), 1.0) << "a print counts one";
            printed[qint64(std::floor(tick.toObject().value("t").toDouble() / 60e6)) * 60] += 1;
        }
        const QJsonArray minutes = barsOf(*standin, QLatin1String(symbol), QStringLiteral("1m"), fromS, toS);
        ASSERT_EQ(minutes.size(), 30);
        for (const QJsonValue& bar : minutes) {
            const qint64 timeS = bar.toObject().value("time").toInteger();
            EXPECT_EQ(bar.toObject().value("volume").toDouble(), printed[timeS]) << "the minute at " << timeS;
        }
        if (HasFailure())
            return;
    }
}

// Where a day's minutes run, on the clock of its daily bar: the Globex day from 17:00 New York
// the trading day before, New York's day for what keeps its session, the UTC day for crypto.
std::pair<qint64, qint64> dayWindow(const Instrument& instrument, const QDate& day)
{
    if (keepsGlobexDay(instrument))
        return {nyS(openDayBefore(day), 17, 0), nyS(day, 17, 0)};
    if (keepsRegularClose(instrument))
        return {nyS(day, 0, 0), nyS(day.addDays(1), 0, 0)};
    const qint64 dayS = QDateTime(day, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    return {dayS, dayS + 86'400};
}

// The history's one-minute bars and its daily bars come from one day's volume: a past day's
// minutes add up to its daily bar exactly, a half day and a Monday after the weekend as well.
TEST(TradedVolumeTest, APastDaysMinutesAddUpToItsDailyBar)
{
    const std::unique_ptr<BackendStandin> standin = startStandinAt(newYorkMs(QDate(2026, 12, 30), 12, 0));
    for (const char* symbol : {"ES", "AAPL", "SPY", "CL", "GC", "BTC-USD", "EURUSD", "VIX", "10Y", "SPX"}) {
        const Instrument instrument = instrumentFor(QLatin1String(symbol));
        for (const QDate& day : {QDate(2026, 12, 24), QDate(2026, 12, 28), QDate(2026, 12, 29)}) {
            SCOPED_TRACE(std::string(symbol) + " on " + day.toString(Qt::ISODate).toStdString());
            const auto [fromS, toS] = dayWindow(instrument, day);
            const QJsonArray minutes = barsOf(*standin, QLatin1String(symbol), QStringLiteral("1m"), fromS, toS);
            ASSERT_FALSE(minutes.isEmpty());
            double sum = 0;
            for (const QJsonValue& bar : minutes)
                sum += bar.toObject().value("volume").toDouble();
            const qint64 dayS = QDateTime(day, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
            const QJsonArray daily = barsOf(*standin, QLatin1String(symbol), QStringLiteral("1D"), dayS, dayS + 86'400);
            ASSERT_EQ(daily.size(), 1);
            EXPECT_EQ(sum, daily.first().toObject().value("volume").toDouble()) << "the day's minutes against its daily bar";
        }
    }
}

// The live tape trades the same day the history does: a stand-in kept running through the
// morning prints a busy open and a quieter midday, about as much a minute as the day before.
TEST(TradedVolumeTest, TheLiveTapeTradesTheHistorysDay)
{
    qint64 nowMs = newYorkMs(kWednesday, 9, 25);
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = 1.0;
    const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
    const QString symbols = QStringLiteral("ES,AAPL");
    getJson(*running, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbols));
    while (nowMs < newYorkMs(kWednesday, 12, 20)) {
        nowMs += 5 * 60'000;
        getJson(*running, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbols));
    }
    for (const char* symbol : {"ES", "AAPL"}) {
        SCOPED_TRACE(symbol);
        const double open = minuteVolume(*running, QLatin1String(symbol), nyS(kWednesday, 9, 30), nyS(kWednesday, 9, 45));
        const double midday = minuteVolume(*running, QLatin1String(symbol), nyS(kWednesday, 12, 0), nyS(kWednesday, 12, 15));
        expectPace(Pace::Busy, open, midday, "the live open");
        const double dayBefore = minuteVolume(*running, QLatin1String(symbol), nyS(kTuesday, 12, 0), nyS(kTuesday, 12, 15));
        expectPace(Pace::Steady, midday, dayBefore, "the live midday against the day before's");
    }
}

}  // namespace
}  // namespace veltrane::standin::traded_volume
