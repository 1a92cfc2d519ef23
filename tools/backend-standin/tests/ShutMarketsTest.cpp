#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::getJson;
using testing::utcMs;
using testing::kMinuteMs;


// New York in winter is five hours behind UTC.
const qint64 kSaturday = utcMs(2027, 1, 2, 15, 0);          // after the New Year's Day holiday
const qint64 kGlobexBreak = utcMs(2026, 12, 1, 22, 30);     // Tuesday 17:30
const qint64 kChristmas = utcMs(2026, 12, 25, 15, 0);       // a Friday, the exchanges shut
const qint64 kSundayEvening = utcMs(2026, 12, 6, 22, 30);   // 17:30: currencies trade, futures not yet
const qint64 kTuesdayMorning = utcMs(2026, 12, 1, 15, 0);   // 10:00: everything trades

// A stand-in on a clock the test moves, reading the market hours on that clock.
class ClockedStandin {
public:
    explicit ClockedStandin(qint64 startMs) : nowMs(startMs)
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        options.sessionClockMs = startMs;
        standin = testing::startStandin(options);
    }

    QJsonObject quote(const QString& symbol) const
    {
        return getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=") + symbol)
            .value(QStringLiteral("quotes"))
            .toArray()
            .first()
            .toObject();
    }

    QJsonObject ticks(const QString& symbol, qint64 fromMs, qint64 toMs) const
    {
        return getJson(*standin, QStringLiteral("/replay/ticks?symbol=%1&from=%2&to=%3")
                                     .arg(symbol, QString::number(fromMs), QString::number(toMs)));
    }

    QJsonArray bars(const QString& symbol, const char* resolution) const
    {
        return getJson(*standin, QStringLiteral("/api/chart?symbol=%1&resolution=%2").arg(symbol, QLatin1String(resolution)))
            .value(QStringLiteral("ohlc"))
            .toArray();
    }

    qint64 nowMs;
    std::unique_ptr<BackendStandin> standin;
};

double number(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toDouble();
}

// Over twenty minutes a tape prints only while its market trades, and a shut market's quote
// stands still: stocks and funds on their extended session, futures on the Globex week with
// its break and holidays, currencies on their own week, crypto always.
TEST(ShutMarketsTest, ATapePrintsOnlyWhileItsMarketTradesAndAShutQuoteStandsStill)
{
    struct Case {
        const char* when;
        qint64 clockMs;
        QStringList printing;
        QStringList shut;
    };
    const Case cases[] = {
        {"Saturday", kSaturday, {"BTC-USD"}, {"ES", "CL", "GC", "VIX", "10Y", "AAPL", "SPY", "XLK", "EUR", "6E"}},
        {"the Globex break", kGlobexBreak, {"AAPL", "SPY", "EUR", "BTC-USD"}, {"ES", "CL", "VIX", "10Y", "6E"}},
        {"Christmas", kChristmas, {"EUR", "BTC-USD"}, {"ES", "CL", "AAPL", "SPY"}},
        {"Sunday before the futures open", kSundayEvening, {"EUR", "BTC-USD"}, {"ES", "CL", "6E", "AAPL"}},
        {"Tuesday morning", kTuesdayMorning, {"ES", "CL", "GC", "VIX", "10Y", "AAPL", "SPY", "XLK", "EUR", "6E", "BTC-USD"}, {}},
    };
    for (const Case& c : cases) {
        ClockedStandin market(c.clockMs);
        const QStringList symbols = c.printing + c.shut;
        QHash<QString, QJsonObject> before;
        for (const QString& symbol : symbols)
            before.insert(symbol, market.quote(symbol));
        market.nowMs += 20 * kMinuteMs;
        for (const QString& symbol : symbols) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(symbol, QLatin1String(c.when)).toStdString());
            qint64 printed = 0;
            for (const QJsonValue& tick : market.ticks(symbol, c.clockMs, market.nowMs).value(QStringLiteral("ticks")).toArray())
                printed += qint64(tick[QStringLiteral("t")].toDouble()) >= c.clockMs * 1000 ? 1 : 0;
            const QJsonObject after = market.quote(symbol);
            if (c.printing.contains(symbol)) {
                EXPECT_GT(printed, 100);
                continue;
            }
            EXPECT_EQ(printed, 0);
            for (const char* field : {"last", "change", "open", "high", "low", "volume"})
                EXPECT_EQ(number(after, field), number(before.value(symbol), field)) << field;
        }
    }
}

// A harness reads the market hours on a session clock of its own: at a weekend its ES still
// prints, at the weekend's times, and a harness set from the environment does the same.
TEST(ShutMarketsTest, ASessionClockTradesAtAnyHourWithThePrintsOnTheStandinsClock)
{
    const qint64 tuesday = kTuesdayMorning;
    for (const bool fromEnvironment : {false, true}) {
        SCOPED_TRACE(fromEnvironment ? "from the environment" : "from the options");
        qint64 nowMs = kSaturday;
        StandinOptions options;
        options.clockMs = [&nowMs] { return nowMs; };
        // The harness's own setting goes back once the stand-in has read it.
        const bool harnessSet = qEnvironmentVariableIsSet(kSessionClockVariable);
        const QByteArray harness = qgetenv(kSessionClockVariable);
        if (fromEnvironment)
            qputenv(kSessionClockVariable, QByteArray::number(tuesday));
        else
            options.sessionClockMs = tuesday;
        const std::unique_ptr<BackendStandin> standin = testing::startStandin(options);
        if (harnessSet)
            qputenv(kSessionClockVariable, harness);
        else
            qunsetenv(kSessionClockVariable);
        getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=ES"));
        nowMs += 20 * kMinuteMs;
        const QJsonArray ticks = getJson(*standin, QStringLiteral("/replay/ticks?symbol=ES&from=%1&to=%2")
                                                       .arg(QString::number(kSaturday), QString::number(nowMs)))
                                     .value(QStringLiteral("ticks"))
                                     .toArray();
        ASSERT_GT(ticks.size(), 100);
        EXPECT_GE(qint64(ticks.first()[QStringLiteral("t")].toDouble()), kSaturday * 1000);
        EXPECT_LT(qint64(ticks.last()[QStringLiteral("t")].toDouble()), nowMs * 1000);
    }
}

// When the market opens, its tape resumes where the state's day stands then, as a stand-in
// begun at its first print stands (a future's evening opens on its day's gap), not before the open.
TEST(ShutMarketsTest, WhenItsMarketOpensTheTapeResumesWhereTheStatesDayStands)
{
    struct Case {
        const char* symbol;
        qint64 shutMs;
        qint64 opensMs;
        double tick;
    };
    const Case cases[] = {
        {"ES", kSundayEvening, utcMs(2026, 12, 6, 23, 0), 0.25},
        {"EUR", utcMs(2026, 12, 6, 21, 30), utcMs(2026, 12, 6, 22, 0), 0.0001},
        {"AAPL", utcMs(2026, 12, 1, 8, 0), utcMs(2026, 12, 1, 9, 0), 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        ClockedStandin market(c.shutMs);
        const double close = number(market.quote(QLatin1String(c.symbol)), "last");
        market.nowMs = c.opensMs + 10 * kMinuteMs;
        const QJsonArray ticks = market.ticks(QLatin1String(c.symbol), c.shutMs, market.nowMs).value(QStringLiteral("ticks")).toArray();
        ASSERT_GT(ticks.size(), 100);
        EXPECT_GE(qint64(ticks.first()[QStringLiteral("t")].toDouble()), c.opensMs * 1000) << "no print before the open";
        const qint64 firstMs = qint64(ticks.first()[QStringLiteral("t")].toDouble()) / 1000;
        const ClockedStandin begunThen(firstMs);
        EXPECT_NEAR(ticks.first()[QStringLiteral("p")].toDouble(), number(begunThen.quote(QLatin1String(c.symbol)), "last"), 2.5 * c.tick)
            << "the first print where a stand-in begun then stands; the close before " << close;
        EXPECT_EQ(number(market.quote(QLatin1String(c.symbol)), "last"), ticks.last()[QStringLiteral("p")].toDouble());
    }
}

// At a weekend a quote shows its last session: the last price is the close of the chart's last
// minute, in that session's last minute. What trades the UTC day shows that session's day as
// the daily chart's last bar has it, measured from the bar before.
TEST(ShutMarketsTest, AtAWeekendEachQuoteShowsItsLastSession)
{
    struct Case {
        const char* symbol;
        qint64 sessionEndMs;
        bool utcDay;
    };
    const qint64 friday = utcMs(2026, 12, 4, 22, 0);  // 17:00 in New York
    const Case cases[] = {
        {"ES", friday, false},   {"CL", friday, true},  {"GC", friday, true},
        {"10Y", friday, true},   {"DXY", friday, true}, {"VIX", friday, true},
        {"EUR", friday, true},   {"AAPL", utcMs(2026, 12, 5, 1, 0), false},
    };
    ClockedStandin market(utcMs(2026, 12, 5, 15, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const QJsonObject quote = market.quote(QLatin1String(c.symbol));
        const QJsonArray minutes = market.bars(QLatin1String(c.symbol), "1m");
        ASSERT_FALSE(minutes.isEmpty());
        const QJsonObject lastMinute = minutes.last().toObject();
        EXPECT_EQ(qint64(number(lastMinute, "time")) * 1000, c.sessionEndMs - kMinuteMs);
        EXPECT_EQ(number(quote, "last"), number(lastMinute, "close"));
        if (!c.utcDay)
            continue;
        const QJsonArray days = market.bars(QLatin1String(c.symbol), "1D");
        ASSERT_GE(days.size(), 2);
        const QJsonObject session = days.last().toObject();
        EXPECT_EQ(qint64(number(session, "time")) * 1000, utcMs(2026, 12, 4, 0, 0)) << "Friday's bar is the last";
        EXPECT_EQ(number(quote, "open"), number(session, "open"));
        EXPECT_EQ(number(quote, "high"), number(session, "high"));
        EXPECT_EQ(number(quote, "low"), number(session, "low"));
        EXPECT_EQ(number(quote, "last"), number(session, "close"));
        EXPECT_EQ(number(quote, "prev_close"), number(days[days.size() - 2].toObject(), "close"));
        EXPECT_NE(number(quote, "open"), number(quote, "last")) << "a day that traded, not a stand-still";
        EXPECT_LT(number(quote, "low"), number(quote, "high"));
    }
}

// The ladder's backfill asks for the last fifteen minutes, then the fifteen before them: while
// the market is shut those are the last session's final minutes, one window after the other.
TEST(ShutMarketsTest, ARecentTapeWindowOfAShutMarketEndsWhereItsLastSessionDid)
{
    struct Case {
        const char* when;
        qint64 clockMs;
        const char* symbol;
        qint64 sessionEndMs;  // none when the market trades
    };
    const qint64 saturday = utcMs(2026, 12, 5, 15, 0);
    const Case cases[] = {
        {"Saturday", saturday, "ES", utcMs(2026, 12, 4, 22, 0)},
        {"Saturday", saturday, "AAPL", utcMs(2026, 12, 5, 1, 0)},
        {"Saturday", saturday, "EUR", utcMs(2026, 12, 4, 22, 0)},
        {"Saturday", saturday, "BTC-USD", 0},
        {"the Globex break", kGlobexBreak, "CL", utcMs(2026, 12, 1, 22, 0)},
        {"Tuesday morning", kTuesdayMorning, "ES", 0},
    };
    constexpr qint64 kWindowMs = 898'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(c.symbol), QLatin1String(c.when)).toStdString());
        ClockedStandin market(c.clockMs);
        const QJsonObject recent = market.ticks(QLatin1String(c.symbol), c.clockMs - kWindowMs, c.clockMs);
        const QJsonObject before = market.ticks(QLatin1String(c.symbol), c.clockMs - 2 * kWindowMs, c.clockMs - kWindowMs);
        const qint64 endMs = c.sessionEndMs ? c.sessionEndMs : c.clockMs;
        EXPECT_EQ(qint64(number(recent, "to")), endMs);
        EXPECT_EQ(qint64(number(recent, "from")), endMs - kWindowMs);
        EXPECT_EQ(qint64(number(before, "to")), endMs - kWindowMs) << "the windows follow one another";
        const QJsonArray ticks = recent.value(QStringLiteral("ticks")).toArray();
        const QJsonArray earlier = before.value(QStringLiteral("ticks")).toArray();
        ASSERT_GT(ticks.size(), 100);
        ASSERT_GT(earlier.size(), 100);
        const auto timeMs = [](const QJsonValue& tick) { return qint64(tick[QStringLiteral("t")].toDouble()) / 1000; };
        EXPECT_GE(timeMs(ticks.first()), endMs - kWindowMs);
        EXPECT_LT(timeMs(ticks.last()), endMs);
        EXPECT_GE(timeMs(ticks.last()), endMs - kMinuteMs) << "the session's last minute traded";
        EXPECT_LT(timeMs(earlier.last()), timeMs(ticks.first()));
        if (c.sessionEndMs) {
            EXPECT_EQ(ticks.last()[QStringLiteral("p")].toDouble(), number(market.quote(QLatin1String(c.symbol)), "last"))
                << "the window ends on the close the quote shows";
        }
    }
}

}  // namespace
}  // namespace veltrane::standin
