#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::getJson;
using testing::startStandinAt;

qint64 utcMs(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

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
    const std::unique_ptr<BackendStandin> standin = testing::startStandin(options);
    const QStringList friday = gappers(*standin);
    EXPECT_GE(friday.size(), 3);
    nowMs = utcMs(2024, 7, 6, 16, 0);
    EXPECT_EQ(gappers(*standin), friday) << "Saturday shows Friday's session";
    nowMs = utcMs(2024, 7, 7, 22, 0);
    EXPECT_EQ(gappers(*standin), friday) << "and so does Sunday";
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
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(halted(1), first);
    QSet<QString> lists;
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u})
        lists.insert(halted(seed).join(u','));
    EXPECT_GE(lists.size(), 4) << "each seed halts its own names";
}

}  // namespace
}  // namespace veltrane::standin
