#include "StandinTestSupport.h"

#include <QDateTime>
#include <QTimeZone>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::getJson;
using testing::startStandinAt;
using testing::utcMs;

// The screener's session and the market status read one exchange clock.
TEST(SessionsTest, TheScreenerAndTheMarketStatusReportTheSessionOnTheExchangeClock)
{
    struct Case {
        const char* when;
        qint64 clockMs;
        const char* session;
        const char* state;
        const char* nextLabel;
        qint64 nextMs;
    };
    const Case cases[] = {
        {"Tuesday 08:00 in New York (summer)", utcMs(2024, 7, 2, 12, 0), "PRE", "pre-market", "Opens",
         utcMs(2024, 7, 2, 13, 30)},
        {"Tuesday 10:00", utcMs(2024, 7, 2, 14, 0), "REGULAR", "open", "Closes", utcMs(2024, 7, 2, 20, 0)},
        {"Tuesday 15:59", utcMs(2024, 7, 2, 19, 59), "REGULAR", "open", "Closes", utcMs(2024, 7, 2, 20, 0)},
        {"Tuesday 17:00", utcMs(2024, 7, 2, 21, 0), "POST", "after-hours", "After-hours ends", utcMs(2024, 7, 3, 0, 0)},
        {"Tuesday 21:00", utcMs(2024, 7, 3, 1, 0), "CLOSED", "closed", "Pre-market opens", utcMs(2024, 7, 3, 8, 0)},
        {"Wednesday 03:59", utcMs(2024, 7, 3, 7, 59), "CLOSED", "closed", "Pre-market opens", utcMs(2024, 7, 3, 8, 0)},
        {"Independence Day 11:00", utcMs(2024, 7, 4, 15, 0), "CLOSED", "closed", "Pre-market opens",
         utcMs(2024, 7, 5, 8, 0)},
        {"Saturday 11:00", utcMs(2024, 7, 6, 15, 0), "CLOSED", "closed", "Pre-market opens", utcMs(2024, 7, 8, 8, 0)},
        {"Tuesday 09:15 in New York (winter)", utcMs(2024, 12, 3, 14, 15), "PRE", "pre-market", "Opens",
         utcMs(2024, 12, 3, 14, 30)},
        {"Tuesday 09:45 (winter)", utcMs(2024, 12, 3, 14, 45), "REGULAR", "open", "Closes", utcMs(2024, 12, 3, 21, 0)},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(c.clockMs);
        const QJsonObject screener = getJson(*standin, QStringLiteral("/api/stocks/screener"));
        EXPECT_EQ(screener.value(QStringLiteral("marketState")).toString(), QLatin1String(c.session)) << c.when;
        EXPECT_FALSE(screener.value(QStringLiteral("stocks")).toArray().isEmpty()) << c.when;
        const QJsonObject status = getJson(*standin, QStringLiteral("/api/panels/market-status"));
        EXPECT_EQ(status.value(QStringLiteral("state")).toString(), QLatin1String(c.state)) << c.when;
        EXPECT_EQ(status.value(QStringLiteral("next_change_label")).toString(), QLatin1String(c.nextLabel)) << c.when;
        EXPECT_EQ(qint64(status.value(QStringLiteral("next_change_ms")).toDouble()), c.nextMs) << c.when;
        EXPECT_EQ(status.value(QStringLiteral("data_state")).toString(), QStringLiteral("live")) << c.when;
    }
}

TEST(SessionsTest, TheFirstQuotesHaveTheDaysRangeAndStocksGapFromTheLastClose)
{
    // Tuesday 11:00 in New York; the stand-in starts now, so these are its first quotes.
    const std::unique_ptr<BackendStandin> standin = startStandinAt(utcMs(2024, 7, 2, 15, 0));
    const QJsonArray quotes =
        getJson(*standin,
                QStringLiteral("/api/panels/batch-quote?symbols=AAPL,MSFT,NVDA,TSLA,SPY,QQQ,ES,CL,GC,BTC-USD"))
            .value(QStringLiteral("quotes"))
            .toArray();
    ASSERT_EQ(quotes.size(), 10);
    for (const QJsonValue& value : quotes) {
        const QJsonObject quote = value.toObject();
        const QString symbol = quote.value(QStringLiteral("symbol")).toString();
        SCOPED_TRACE(symbol.toStdString());
        const double high = quote.value(QStringLiteral("high")).toDouble();
        const double low = quote.value(QStringLiteral("low")).toDouble();
        const double last = quote.value(QStringLiteral("last")).toDouble();
        EXPECT_GT(high, low) << "a day range, not a single price";
        EXPECT_GE(last, low);
        EXPECT_LE(last, high);
        EXPECT_GE(quote.value(QStringLiteral("open")).toDouble(), low);
        EXPECT_LE(quote.value(QStringLiteral("open")).toDouble(), high);
        EXPECT_GT(quote.value(QStringLiteral("volume")).toDouble(), 0.0);
        if (symbol.size() > 2 && !symbol.contains(u'-')) {
            EXPECT_NE(quote.value(QStringLiteral("open")).toDouble(),
                      quote.value(QStringLiteral("prev_close")).toDouble())
                << "a stock opens away from yesterday's close";
        }
    }
}

TEST(SessionsTest, PremarketMoversGapFromThePreviousClose)
{
    // Tuesday 08:00 in New York: before the bell a stock's gap is its move since the close.
    const std::unique_ptr<BackendStandin> standin = startStandinAt(utcMs(2024, 7, 2, 12, 0));
    const QJsonArray rows =
        getJson(*standin, QStringLiteral("/api/panels/market-movers")).value(QStringLiteral("rows")).toArray();
    int stocks = 0;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString symbol = row.value(QStringLiteral("symbol")).toString();
        if (!QSet<QString>{"AAPL", "NVDA", "GOOGL", "AMZN", "TSLA", "META", "NFLX"}.contains(symbol))
            continue;
        ++stocks;
        EXPECT_NE(row.value(QStringLiteral("gap_pct")).toDouble(), 0.0) << symbol.toStdString();
        EXPECT_DOUBLE_EQ(row.value(QStringLiteral("gap_pct")).toDouble(),
                         row.value(QStringLiteral("change_pct")).toDouble())
            << symbol.toStdString();
    }
    EXPECT_EQ(stocks, 7);
}

// What the trade-idea panel takes as gappers: a move of 3 % or more.
QStringList gappers(const BackendStandin& standin)
{
    QStringList symbols;
    for (const QJsonValue& value :
         getJson(standin, QStringLiteral("/api/panels/market-movers")).value(QStringLiteral("rows")).toArray()) {
        if (std::abs(value.toObject().value(QStringLiteral("gap_pct")).toDouble()) >= 0.03)
            symbols.append(value.toObject().value(QStringLiteral("symbol")).toString());
    }
    symbols.sort();
    return symbols;
}

TEST(SessionsTest, AtWeekendsTheLastSessionsGappersStandAndTheSeedDrawsThem)
{
    qint64 nowMs = utcMs(2024, 7, 5, 18, 0);
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    const std::unique_ptr<BackendStandin> standin = testing::startStandin(options);
    const QStringList friday = gappers(*standin);
    EXPECT_GE(friday.size(), 3);
    nowMs = utcMs(2024, 7, 6, 16, 0);
    EXPECT_EQ(gappers(*standin), friday) << "Saturday shows Friday's session";
    nowMs = utcMs(2024, 7, 7, 21, 0);
    EXPECT_EQ(gappers(*standin), friday) << "and so does Sunday, before the futures' week opens";
    nowMs = utcMs(2024, 7, 8, 12, 0);
    EXPECT_NE(gappers(*standin), friday) << "Monday's pre-market has its own";

    const QStringList reseeded = gappers(*startStandinAt(utcMs(2024, 7, 6, 16, 0), 7));
    EXPECT_GE(reseeded.size(), 3);
    EXPECT_NE(reseeded, friday) << "another seed, other names";
}

TEST(SessionsTest, HaltsAreDrawnFromTheSeed)
{
    const auto halted = [](quint32 seed) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(utcMs(2024, 7, 2, 15, 10), seed);
        QStringList symbols;
        for (const QJsonValue& value :
             getJson(*standin, QStringLiteral("/api/panels/halts")).value(QStringLiteral("halts")).toArray())
            symbols.append(value.toObject().value(QStringLiteral("symbol")).toString());
        return symbols;
    };
    const QStringList first = halted(1);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(halted(1), first);
    QSet<QString> lists;
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u})
        lists.insert(halted(seed).join(u','));
    EXPECT_GE(lists.size(), 4) << "each seed halts its own names";
}

// Each symbol's quoted change in percent, by symbol.
QHash<QString, double> quotedChanges(const BackendStandin& standin, const QString& symbols)
{
    QHash<QString, double> change;
    for (const QJsonValue& value : getJson(standin, QStringLiteral("/api/panels/batch-quote?symbols=") + symbols)
                                       .value(QStringLiteral("quotes"))
                                       .toArray())
        change.insert(value.toObject().value(QStringLiteral("symbol")).toString(),
                      value.toObject().value(QStringLiteral("change_pct")).toDouble());
    return change;
}

// An index future and the fund of the same index measure their change from one close: the
// last session's, on a weekend as on a weekday.
TEST(SessionsTest, AnIndexsFutureAndItsFundShowOneChange)
{
    struct Case {
        const char* when;
        qint64 clockMs;
        quint32 seed;
    };
    const Case cases[] = {
        {"Saturday 11:00 in New York", utcMs(2024, 7, 6, 15, 0), 20240817},
        {"Saturday, another seed", utcMs(2024, 7, 6, 15, 0), 7},
        // On Sunday night the future already trades Monday while its fund still shows Friday;
        // by Monday's pre-market both measure Monday from Friday's close.
        {"Monday's pre-market", utcMs(2024, 7, 8, 9, 0), 99},
        {"Tuesday 11:00", utcMs(2024, 7, 2, 15, 0), 20240817},
        {"Tuesday 11:00, another seed", utcMs(2024, 7, 2, 15, 0), 3},
    };
    const std::pair<const char*, const char*> pairs[] = {{"ES", "SPY"}, {"NQ", "QQQ"}};
    int moved = 0;
    for (const Case& c : cases) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(c.clockMs, c.seed);
        const QHash<QString, double> change = quotedChanges(*standin, QStringLiteral("ES,SPY,NQ,QQQ"));
        for (const auto& [future, fund] : pairs) {
            const double a = change.value(QLatin1String(future));
            const double b = change.value(QLatin1String(fund));
            SCOPED_TRACE(QStringLiteral("%1: %2 %3 %, %4 %5 %")
                             .arg(QLatin1String(c.when), QLatin1String(future), QString::number(a), QLatin1String(fund),
                                  QString::number(b))
                             .toStdString());
            // Apart by no more than their ticks' rounding over the session.
            const double larger = std::max(std::abs(a), std::abs(b));
            EXPECT_NEAR(a, b, 0.2 * larger + 0.08) << "about one size";
            if (larger > 0.15) {
                EXPECT_GT(a * b, 0.0) << "one sign";
                ++moved;
            }
        }
    }
    EXPECT_GE(moved, 6) << "most sessions move an index by more than its ticks";
}

// When each market trades, on the New York clock, over the week of 2024-07-01: Independence
// Day (Thursday the 4th) closes the exchanges, and Globex from the evening before; the 3rd is
// a half day, its after-hours ending at 17:00 and Globex at 13:15.
enum class Hours { Always, Equity, Globex, Fx };

bool trades(Hours hours, const QDateTime& newYork)
{
    const int minute = newYork.time().hour() * 60 + newYork.time().minute();
    const int weekday = newYork.date().dayOfWeek();
    const QDate holiday(2024, 7, 4);
    const bool half = newYork.date() == QDate(2024, 7, 3);
    switch (hours) {
    case Hours::Always: return true;
    case Hours::Equity:
        return weekday <= Qt::Friday && newYork.date() != holiday && minute >= 4 * 60 && minute < (half ? 17 : 20) * 60;
    case Hours::Globex: {
        if (minute >= (half ? 13 * 60 + 15 : 17 * 60) && minute < 18 * 60)
            return false;
        // The evening session belongs to the next day.
        const QDate session = minute >= 18 * 60 ? newYork.date().addDays(1) : newYork.date();
        return session.dayOfWeek() <= Qt::Friday && session != holiday;
    }
    case Hours::Fx:
        if (weekday == Qt::Sunday)
            return minute >= 17 * 60;
        return weekday < Qt::Friday || (weekday == Qt::Friday && minute < 17 * 60);
    }
    return false;
}

QJsonArray chartBars(const BackendStandin& standin, const QString& query)
{
    return getJson(standin, QStringLiteral("/api/chart?") + query).value(QStringLiteral("ohlc")).toArray();
}

// Intraday history has bars in its market's hours and nowhere else: stocks in their extended
// session, futures on the Globex week with its daily break, crypto around the clock.
TEST(SessionsTest, IntradayHistoryKeepsEachMarketsHours)
{
    const struct {
        const char* symbol;
        Hours hours;
    } cases[] = {{"ES", Hours::Globex}, {"CL", Hours::Globex}, {"SPY", Hours::Equity},
                 {"AAPL", Hours::Equity}, {"BTC-USD", Hours::Always}};
    // Monday 11:00 in New York; the week before, from Tuesday, is history.
    const std::unique_ptr<BackendStandin> standin = startStandinAt(utcMs(2024, 7, 8, 15, 0));
    const qint64 fromS = utcMs(2024, 7, 2, 0, 0) / 1000;
    const qint64 toS = utcMs(2024, 7, 8, 12, 0) / 1000;
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const QJsonArray bars = chartBars(
            *standin, QStringLiteral("symbol=%1&resolution=1m&from=%2&to=%3")
                          .arg(QLatin1String(c.symbol), QString::number(fromS), QString::number(toS)));
        int outside = 0;
        for (const QJsonValue& bar : bars) {
            const qint64 timeS = qint64(bar.toObject().value(QStringLiteral("time")).toDouble());
            if (!trades(c.hours, QDateTime::fromSecsSinceEpoch(timeS, newYork)))
                ++outside;
        }
        EXPECT_EQ(outside, 0) << "bars while the market is closed";
        int minutes = 0;
        for (qint64 t = fromS; t < toS; t += 60)
            minutes += trades(c.hours, QDateTime::fromSecsSinceEpoch(t, newYork)) ? 1 : 0;
        EXPECT_EQ(bars.size(), minutes) << "a bar for every minute the market trades";
    }
}

// Under a harness's session clock the history before the tape keeps the session's hours, as
// its prints do, whatever the hour on the stand-in's own clock: at a weekend after a holiday,
// in the Globex break, on a Sunday evening. Two days of minutes then end in an unbroken run.
TEST(SessionsTest, IntradayHistoryKeepsTheSessionClocksHoursAtAnyHour)
{
    const qint64 sessionMs = utcMs(2026, 12, 1, 15, 0);  // Tuesday 10:00 in New York, after a quiet weekend
    const struct {
        const char* when;
        qint64 clockMs;
    } times[] = {{"Saturday 18:00 after New Year's Day", utcMs(2027, 1, 2, 18, 0)},
                 {"Wednesday 22:30, the Globex break", utcMs(2026, 12, 2, 22, 30)},
                 {"Sunday 22:30, futures not yet open", utcMs(2026, 12, 6, 22, 30)}};
    const struct {
        const char* symbol;
        Hours hours;
    } symbols[] = {{"ES", Hours::Globex}, {"CL", Hours::Globex}, {"SPY", Hours::Equity}, {"EUR", Hours::Fx}};
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    constexpr qint64 kRun = 300;
    for (const auto& at : times) {
        StandinOptions options;
        options.clockMs = [clockMs = at.clockMs] { return clockMs; };
        options.sessionClockMs = sessionMs;
        const std::unique_ptr<BackendStandin> standin = testing::startStandin(options);
        const qint64 shiftS = (sessionMs - at.clockMs) / 1000;
        const qint64 nowS = at.clockMs / 1000;
        const auto sessionTrades = [&](Hours hours, qint64 timeS) {
            return trades(hours, QDateTime::fromSecsSinceEpoch(timeS + shiftS, newYork));
        };
        for (const auto& c : symbols) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(c.symbol), QLatin1String(at.when)).toStdString());
            const QJsonArray bars = chartBars(*standin, QStringLiteral("symbol=%1&resolution=1m&days=2").arg(QLatin1String(c.symbol)));
            int outside = 0;
            for (const QJsonValue& bar : bars)
                outside += sessionTrades(c.hours, qint64(bar.toObject().value(QStringLiteral("time")).toDouble())) ? 0 : 1;
            EXPECT_EQ(outside, 0) << "bars while the session clock's market is shut";
            int minutes = 0;
            for (qint64 t = nowS - 2 * 86400; t <= nowS; t += 60)
                minutes += sessionTrades(c.hours, t) ? 1 : 0;
            EXPECT_EQ(bars.size(), minutes) << "a bar for every minute the session clock's market traded";
            EXPECT_GE(bars.size(), kRun);
            if (bars.size() < kRun)
                continue;
            const qint64 newestS = qint64(bars.last().toObject().value(QStringLiteral("time")).toDouble());
            const qint64 runStartS = qint64(bars[bars.size() - kRun].toObject().value(QStringLiteral("time")).toDouble());
            EXPECT_EQ(newestS, nowS) << "the newest bar is the tape's minute";
            EXPECT_EQ(runStartS, nowS - (kRun - 1) * 60) << "the newest minutes come one after another";
        }
    }
}

// At a weekend the chart opens on the last sessions, and the live tape, begun at the weekend,
// holds the last session's close in the session's last minute.
TEST(SessionsTest, AWeekendChartShowsTheLastSessionsAndJoinsTheTape)
{
    // Saturday 11:00 in New York.
    const std::unique_ptr<BackendStandin> standin = startStandinAt(utcMs(2024, 7, 6, 15, 0));
    const QJsonArray bars = chartBars(*standin, QStringLiteral("symbol=ES&resolution=1m"));
    ASSERT_EQ(bars.size(), 1500);
    const QJsonObject tape = bars[1499].toObject();
    const QJsonObject history = bars[1498].toObject();
    EXPECT_EQ(qint64(tape.value(QStringLiteral("time")).toDouble()), utcMs(2024, 7, 5, 20, 59) / 1000)
        << "Friday 16:59, the last minute before the break";
    EXPECT_EQ(qint64(history.value(QStringLiteral("time")).toDouble()), utcMs(2024, 7, 5, 20, 58) / 1000);
    EXPECT_EQ(history.value(QStringLiteral("close")).toDouble(), tape.value(QStringLiteral("open")).toDouble());
}

// The daily chart's last change is the quote's for what keeps the regular close, and its last
// bar falls on the session's day: at a weekend Friday's (Thursday's before a Friday holiday).
TEST(SessionsTest, TheDailyChartsLastChangeIsTheQuotes)
{
    struct Case {
        const char* when;
        qint64 clockMs;
        QDate lastDay;
    };
    const Case cases[] = {
        {"Saturday 11:00 in New York", utcMs(2024, 7, 6, 15, 0), QDate(2024, 7, 5)},
        {"Saturday after New Year's Day on a Friday", utcMs(2027, 1, 2, 12, 0), QDate(2026, 12, 31)},
        {"Tuesday 11:00", utcMs(2024, 7, 2, 15, 0), QDate(2024, 7, 2)},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(c.clockMs);
        const QHash<QString, double> quoted = quotedChanges(*standin, QStringLiteral("ES,SPY,NQ,QQQ,AAPL"));
        for (const char* symbol : {"ES", "SPY", "NQ", "QQQ", "AAPL"}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.when), QLatin1String(symbol)).toStdString());
            const QJsonArray bars = chartBars(*standin, QStringLiteral("symbol=%1&resolution=1D&days=10").arg(QLatin1String(symbol)));
            ASSERT_GE(bars.size(), 2);
            const QJsonObject last = bars.last().toObject();
            const double close = last.value(QStringLiteral("close")).toDouble();
            const double previous = bars[bars.size() - 2].toObject().value(QStringLiteral("close")).toDouble();
            EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(last.value(QStringLiteral("time")).toDouble()), Qt::UTC).date(),
                      c.lastDay);
            EXPECT_NEAR((close / previous - 1.0) * 100.0, quoted.value(QLatin1String(symbol)), 0.0001);
        }
    }
}

}  // namespace
}  // namespace veltrane::standin
