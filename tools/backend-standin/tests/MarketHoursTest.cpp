// Each market keeps its own hours: a cash index trades the regular session only and closes once a
// day; a Globex market settles at its own hour; a weekly option expires on New York's calendar.
#include "StandinTestSupport.h"

#include "ExchangeDays.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane::standin::market_hours {
namespace {

using testing::getJson;
using testing::startStandinAt;
using testing::utcMs;

const QDate kMonday(2026, 12, 28);
const QDate kTuesday(2026, 12, 29);
const QDate kWednesday(2026, 12, 30);

qint64 utcMidnightS(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

QJsonObject quoteOf(const BackendStandin& standin, const QString& symbol)
{
    const QJsonArray quotes = getJson(standin, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbol)).value("quotes").toArray();
    return quotes.isEmpty() ? QJsonObject() : quotes.first().toObject();
}

QJsonObject dailyBarOf(const BackendStandin& standin, const QString& symbol, const QDate& day)
{
    const qint64 dayS = utcMidnightS(day);
    const QJsonArray bars = getJson(standin, QStringLiteral("/api/chart?symbol=%1&resolution=1D&from=%2&to=%3")
                                                 .arg(symbol, QString::number(dayS - 10 * 86'400), QString::number(dayS + 86'400)))
                                .value("ohlc").toArray();
    for (const QJsonValue& bar : bars) {
        if (bar.toObject().value("time").toInteger() == dayS)
            return bar.toObject();
    }
    return {};
}

// A cash index has minute bars only from 09:30 to 16:00 New York; before its open it quotes the
// day before's session whole, and from its close until the next open one close, however long a
// stand-in runs through the evening and 00:00 UTC.
TEST(MarketHoursTest, ACashIndexTradesTheRegularSessionOnlyAndClosesOnce)
{
    for (const QString& symbol : {QStringLiteral("SPX"), QStringLiteral("NDX")}) {
        SCOPED_TRACE(symbol.toStdString());
        {
            const std::unique_ptr<BackendStandin> early = startStandinAt(newYorkMs(kTuesday, 8, 0));
            const QJsonObject monday = dailyBarOf(*early, symbol, kMonday);
            ASSERT_FALSE(monday.isEmpty());
            const QJsonObject quote = quoteOf(*early, symbol);
            for (const auto& [quoted, daily] : {std::pair{"last", "close"}, {"open", "open"}, {"high", "high"}, {"low", "low"}})
                EXPECT_EQ(quote.value(quoted).toDouble(), monday.value(daily).toDouble()) << "at 08:00 the " << quoted << " is Monday's";
            EXPECT_TRUE(dailyBarOf(*early, symbol, kTuesday).isEmpty()) << "no bar for a day not yet open";
        }
        qint64 nowMs = newYorkMs(kTuesday, 9, 0);
        StandinOptions options;
        options.clockMs = [&nowMs] { return nowMs; };
        options.sessionClockMs = nowMs;
        options.printsPerSecond = 2.0;
        const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
        quoteOf(*running, symbol);
        QList<double> lasts;
        const qint64 moments[] = {newYorkMs(kTuesday, 16, 20), newYorkMs(kTuesday, 18, 30), utcMs(2026, 12, 30, 0, 10),
                                  newYorkMs(kWednesday, 8, 0)};
        for (const qint64 atMs : moments) {
            while (nowMs < atMs) {
                nowMs = std::min(atMs, nowMs + 20 * 60'000);
                quoteOf(*running, symbol);
            }
            lasts << quoteOf(*running, symbol).value("last").toDouble();
            EXPECT_EQ(quoteOf(*startStandinAt(atMs), symbol).value("last").toDouble(), lasts.last()) << "begun then at " << atMs;
        }
        EXPECT_EQ(lasts, QList<double>(lasts.size(), lasts.first())) << "one close from 16:00 to the next open";
        const QJsonObject tuesday = dailyBarOf(*running, symbol, kTuesday);
        EXPECT_EQ(tuesday.value("close").toDouble(), lasts.first()) << "the close is the daily bar's";
        const QJsonArray minutes = getJson(*running, QStringLiteral("/api/chart?symbol=%1&resolution=1m&from=%2&to=%3")
                                                         .arg(symbol, QString::number(utcMidnightS(kTuesday)),
                                                              QString::number(utcMidnightS(kWednesday) + 86'400)))
                                       .value("ohlc").toArray();
        ASSERT_FALSE(minutes.isEmpty());
        for (const QJsonValue& bar : minutes) {
            const qint64 timeMs = bar.toObject().value("time").toInteger() * 1000;
            const QDate day = newYorkDate(timeMs);
            EXPECT_GE(timeMs, newYorkMs(day, 9, 30)) << "a minute before the open at " << timeMs / 1000;
            EXPECT_LT(timeMs, newYorkMs(day, 16, 0)) << "a minute after the close at " << timeMs / 1000;
        }
    }
}

// The close of the minute bar ending at `endS`.
double closeBefore(const BackendStandin& standin, const QString& symbol, qint64 endS)
{
    const QJsonArray bars = getJson(standin, QStringLiteral("/api/chart?symbol=%1&resolution=1m&from=%2&to=%3")
                                                 .arg(symbol, QString::number(endS - 60), QString::number(endS)))
                                .value("ohlc").toArray();
    EXPECT_EQ(bars.size(), 1) << "a minute ending at " << endS;
    return bars.isEmpty() ? 0.0 : bars.first().toObject().value("close").toDouble();
}

// A Globex market settles at its own pit's hour, a half day's by its 13:00 close: its daily bar
// closes there and the next day is measured from there, in a stand-in begun after it and in one
// kept running through it. An index future settles at the regular close and a currency at the
// end of its day, 17:00.
TEST(MarketHoursTest, EachGlobexMarketSettlesAtItsOwnHour)
{
    const struct {
        const char* symbol;
        int hour, minute;
    } cases[] = {{"CL", 14, 30}, {"GC", 13, 30}, {"ZN", 15, 0}, {"ZC", 14, 15}, {"6E", 15, 0},
                 {"FDAX", 11, 30}, {"VIX", 16, 15}, {"ES", 16, 0}, {"EURUSD", 17, 0}};
    const std::unique_ptr<BackendStandin> evening = startStandinAt(newYorkMs(kTuesday, 19, 0));
    const QDate halfDay(2026, 11, 27);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const QString symbol = QLatin1String(c.symbol);
        const QJsonObject monday = dailyBarOf(*evening, symbol, kMonday);
        ASSERT_FALSE(monday.isEmpty());
        EXPECT_EQ(closeBefore(*evening, symbol, newYorkMs(kMonday, c.hour, c.minute) / 1000), monday.value("close").toDouble())
            << "the daily bar closes at the settlement";
        EXPECT_EQ(quoteOf(*evening, symbol).value("prev_close").toDouble(),
                  closeBefore(*evening, symbol, newYorkMs(kTuesday, c.hour, c.minute) / 1000))
            << "the next day is measured from the settlement";
        if (c.hour * 60 + c.minute > 13 * 60 && QLatin1String(c.symbol) != QLatin1String("EURUSD")) {
            const QJsonObject early = dailyBarOf(*evening, symbol, halfDay);
            ASSERT_FALSE(early.isEmpty());
            EXPECT_EQ(closeBefore(*evening, symbol, newYorkMs(halfDay, 13, 0) / 1000), early.value("close").toDouble())
                << "a half day settles at its 13:00 close";
        }
    }
    // Kept running through crude's settlement, its tape prints the close a stand-in begun later reads.
    qint64 nowMs = newYorkMs(kTuesday, 14, 0);
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
    quoteOf(*running, QStringLiteral("CL"));
    while (nowMs < newYorkMs(kTuesday, 14, 40)) {
        nowMs += 5 * 60'000;
        quoteOf(*running, QStringLiteral("CL"));
    }
    const std::unique_ptr<BackendStandin> later = startStandinAt(newYorkMs(kWednesday, 19, 0));
    EXPECT_EQ(closeBefore(*running, QStringLiteral("CL"), newYorkMs(kTuesday, 14, 30) / 1000),
              dailyBarOf(*later, QStringLiteral("CL"), kTuesday).value("close").toDouble())
        << "the running tape settles where the day closes";
}

// The option chain lists the weeklies still trading in New York: Thursday evening (Friday in
// UTC) and Friday morning keep Friday's, a Friday the exchange is shut expires the Thursday
// before, listed until that Thursday's close, and a half day's expires at its 13:00 close.
TEST(MarketHoursTest, WeeklyExpiriesKeepNewYorksCalendar)
{
    const struct {
        const char* when;
        qint64 clockMs;
        const char* first;
        const char* second;
    } cases[] = {
        {"Thursday 21:00", newYorkMs(QDate(2026, 12, 17), 21, 0), "2026-12-18", "2026-12-24"},
        {"Friday 10:00", newYorkMs(QDate(2026, 12, 18), 10, 0), "2026-12-18", "2026-12-24"},
        {"Friday 16:30", newYorkMs(QDate(2026, 12, 18), 16, 30), "2026-12-24", "2026-12-31"},
        {"Christmas Eve 10:00", newYorkMs(QDate(2026, 12, 24), 10, 0), "2026-12-24", "2026-12-31"},
        {"Christmas Eve 18:00", newYorkMs(QDate(2026, 12, 24), 18, 0), "2026-12-31", "2027-01-08"},
        // A Friday half day's weekly expires at its 13:00 close.
        {"the Friday after Thanksgiving 12:30", newYorkMs(QDate(2026, 11, 27), 12, 30), "2026-11-27", "2026-12-04"},
        {"the Friday after Thanksgiving 14:00", newYorkMs(QDate(2026, 11, 27), 14, 0), "2026-12-04", "2026-12-11"},
        {"Christmas Eve 14:00", newYorkMs(QDate(2026, 12, 24), 14, 0), "2026-12-31", "2027-01-08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        const QJsonArray expiries =
            getJson(*startStandinAt(c.clockMs), QStringLiteral("/api/panels/options-chain?symbol=SPY")).value("expiries").toArray();
        ASSERT_GE(expiries.size(), 2);
        EXPECT_EQ(expiries[0].toString(), QLatin1String(c.first));
        EXPECT_EQ(expiries[1].toString(), QLatin1String(c.second));
    }
}

}  // namespace
}  // namespace veltrane::standin::market_hours
