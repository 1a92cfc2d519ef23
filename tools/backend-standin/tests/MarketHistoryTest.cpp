#include "EconCalendarReplies.h"
#include "ExchangeDays.h"
#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace veltrane::standin {
// Named, since the tests of the folder are compiled in batches that share one anonymous namespace.
namespace market_history {

using testing::HttpClient;
using testing::endpoint;
using testing::utcMs;
using testing::kWednesdayMs;

using Dated = std::map<QDate, double>;

// "2024-07-02", or "2024-06" for a month's first day.
QDate dayOf(const QString& date)
{
    return QDate::fromString(date.size() == 7 ? date + QStringLiteral("-01") : date, Qt::ISODate);
}



// A stand-in at one moment, and the dated histories its replies carry.
class MarketHistory {
public:
    explicit MarketHistory(qint64 nowMs, quint32 seed = 20240817)
        : nowMs(nowMs), standin(testing::startStandinAt(nowMs, seed))
    {
    }

    QJsonObject json(const QString& pathAndQuery) { return testing::getJson(*standin, pathAndQuery); }
    QByteArray body(const QString& pathAndQuery) { return http.get(endpoint(*standin, pathAndQuery)).body; }

    // The daily chart's closes (or `field`) before today, by day: the whole history it holds.
    Dated chart(const QString& symbol, const char* field = "close")
    {
        Dated out;
        const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc()).date();
        for (const QJsonValue& bar :
             json(QStringLiteral("/api/chart?symbol=%1&resolution=1D&days=3650").arg(symbol)).value("ohlc").toArray()) {
            const QDate day = QDateTime::fromSecsSinceEpoch(bar.toObject().value("time").toInteger(), QTimeZone::utc()).date();
            if (day < today)
                out[day] = bar.toObject().value(QLatin1String(field)).toDouble();
        }
        return out;
    }

    // A series panel's points by their dates; `row` picks a sheet's "group/label" row.
    Dated series(const QString& path, const QString& row = {})
    {
        QJsonObject answer = json(path);
        for (const QJsonValue& value : answer.value("rows").toArray()) {
            const QJsonObject object = value.toObject();
            if (object.value("group").toString() + u'/' + object.value("label").toString() == row)
                answer = object;
        }
        const QJsonArray spark = answer.value("spark").toArray();
        const QJsonArray dates = answer.value("spark_dates").toArray();
        EXPECT_EQ(spark.size(), dates.size()) << path.toStdString();
        Dated out;
        for (qsizetype i = 0; i < std::min(spark.size(), dates.size()); ++i)
            out[dayOf(dates[i].toString())] = spark[i].toDouble();
        return out;
    }

    // A CBOE history file's closes by day.
    Dated cboe(const QString& index)
    {
        Dated out;
        const QList<QByteArray> lines =
            body(QStringLiteral("/api/global/us_indices/daily_prices/%1_History.csv").arg(index)).trimmed().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines[i].split(',');
            out[QDate::fromString(QString::fromLatin1(cells.first()), QStringLiteral("MM/dd/yyyy"))] = cells.last().toDouble();
        }
        return out;
    }

    // The VIX chart service's daily closes by the day of their timestamps.
    Dated vixService()
    {
        const QJsonObject result = json(QStringLiteral("/v8/finance/chart/^VIX?range=5d&interval=1d"))
                                       .value("chart").toObject().value("result").toArray().first().toObject();
        const QJsonArray stamps = result.value("timestamp").toArray();
        const QJsonArray closes = result.value("indicators").toObject().value("quote").toArray().first().toObject()
                                      .value("close").toArray();
        EXPECT_EQ(stamps.size(), closes.size());
        Dated out;
        for (qsizetype i = 0; i < std::min(stamps.size(), closes.size()); ++i)
            out[QDateTime::fromSecsSinceEpoch(stamps[i].toInteger(), QTimeZone::utc()).date()] = closes[i].toDouble();
        return out;
    }

    qint64 nowMs;

private:
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

// The days both histories hold.
std::vector<QDate> commonDays(const Dated& a, const Dated& b)
{
    std::vector<QDate> days;
    for (const auto& [day, value] : a) {
        if (b.count(day))
            days.push_back(day);
    }
    return days;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / double(a.size());
        mb += b[i] / double(b.size());
    }
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

// Day-to-day changes of two histories over their common days (log changes where `relative`).
std::pair<std::vector<double>, std::vector<double>> changes(const Dated& a, const Dated& b, bool relativeA, bool relativeB)
{
    const std::vector<QDate> days = commonDays(a, b);
    std::vector<double> da, db;
    for (std::size_t i = 1; i < days.size(); ++i) {
        const auto move = [](const Dated& d, const QDate& from, const QDate& to, bool relative) {
            return relative ? std::log(d.at(to) / d.at(from)) : d.at(to) - d.at(from);
        };
        da.push_back(move(a, days[i - 1], days[i], relativeA));
        db.push_back(move(b, days[i - 1], days[i], relativeB));
    }
    return {da, db};
}

// Chart: a symbol's daily closes (its highs or lows where `row` says "high" or "low");
// Crack: RBOB's daily closes in dollars a barrel over the front month's.
enum class Source { Chart, Series, Cboe, VixService, Crack };

struct HistoryRef {
    Source source;
    const char* name;  // symbol, path or index
    const char* row = "";
};

Dated read(MarketHistory& market, const HistoryRef& ref)
{
    switch (ref.source) {
    case Source::Chart:
        return market.chart(QString::fromLatin1(ref.name), *ref.row ? ref.row : "close");
    case Source::Crack: {
        const Dated gasoline = market.chart(QStringLiteral("RB"));
        const Dated crude = market.chart(QStringLiteral("CL"));
        Dated out;
        for (const auto& [day, rb] : gasoline) {
            if (crude.count(day))
                out[day] = rb * 42.0 - crude.at(day);
        }
        return out;
    }
    case Source::Series: return market.series(QString::fromLatin1(ref.name), QString::fromUtf8(ref.row));
    case Source::Cboe: return market.cboe(QString::fromLatin1(ref.name));
    case Source::VixService: return market.vixService();
    }
    return {};
}

// Two replies carrying one market's number: on every day both hold, the same value.
struct SameNumberCase {
    const char* label;
    HistoryRef a;
    HistoryRef b;
    double tolerance;
    int minimumDays;
};

const SameNumberCase kSameNumbers[] = {
    {"WTI: panel and chart", {Source::Series, "/api/panels/wti-spot"}, {Source::Chart, "WTI"}, 0.005, 250},
    {"Brent: panel and chart", {Source::Series, "/api/panels/brent-spot"}, {Source::Chart, "BZ"}, 0.005, 250},
    {"VIX: liquidity table and chart", {Source::Series, "/api/panels/fred-liquidity-table", "RISK/VIX"}, {Source::Chart, "VIX"}, 0.005, 250},
    {"VIX: CBOE file and chart", {Source::Cboe, "VIX"}, {Source::Chart, "VIX"}, 0.005, 59},
    {"VIX: chart service and CBOE file", {Source::VixService, ""}, {Source::Cboe, "VIX"}, 0.005, 4},
    {"10-year: rates table and chart", {Source::Series, "/api/panels/fred-rates-table", "CURVE/10Y"}, {Source::Chart, "10Y"}, 0.0051, 250},
    {"EUR/USD: ECB fixing and chart", {Source::Series, "/api/panels/eur-usd"}, {Source::Chart, "EUR"}, 0.00005, 250},
    {"fed funds: panel and rates table", {Source::Series, "/api/panels/fed-funds-rate"}, {Source::Series, "/api/panels/fred-rates-table", "POLICY/Fed funds (EFFR)"}, 0.0, 250},
};

TEST(MarketHistoryTest, EveryReplyReadsOneNumberForOneDate)
{
    MarketHistory market(kWednesdayMs);
    for (const SameNumberCase& c : kSameNumbers) {
        SCOPED_TRACE(c.label);
        const Dated a = read(market, c.a);
        const Dated b = read(market, c.b);
        const std::vector<QDate> days = commonDays(a, b);
        ASSERT_GE(int(days.size()), c.minimumDays);
        int differing = 0;
        for (const QDate& day : days) {
            if (std::abs(a.at(day) - b.at(day)) > c.tolerance + 1e-9) {
                ++differing;
                ADD_FAILURE() << day.toString(Qt::ISODate).toStdString() << ": " << a.at(day) << " against " << b.at(day);
                if (differing > 3)
                    break;
            }
        }
    }
}

// Related markets over the whole daily history: a spread inside its usual band on every day,
// or daily moves that go together (or against each other) as theirs do.
struct PairCase {
    const char* label;
    HistoryRef a;
    HistoryRef b;
    bool spread;  // a - b inside [low, high] every day; else the correlation of daily changes
    double low;
    double high;
    bool relativeA = false;
    bool relativeB = false;
    bool ratio = false;  // a / b inside [low, high] every day
};

const PairCase kPairs[] = {
    {"Brent over WTI", {Source::Chart, "BZ"}, {Source::Chart, "WTI"}, true, 1.5, 7.0},
    {"WTI spot near the front month", {Source::Chart, "WTI"}, {Source::Chart, "CL"}, true, -0.45, 0.45},
    {"6E over the euro by the carry of dollar over euro rates", {Source::Chart, "6E"}, {Source::Chart, "EUR"}, true, -0.012, 0.018},
    {"ES over the S&P by its carry", {Source::Chart, "ES"}, {Source::Chart, "SPX"}, true, -40.0, 80.0},
    {"VIX against ES", {Source::Chart, "VIX"}, {Source::Chart, "ES"}, false, -0.95, -0.6, true, true},
    {"ZN against the 10-year", {Source::Chart, "ZN"}, {Source::Chart, "10Y"}, false, -1.0, -0.95},
    {"gold against the dollar", {Source::Chart, "GC"}, {Source::Chart, "DXY"}, false, -0.6, -0.1, true, true},
    {"SPY a tenth of the S&P", {Source::Chart, "SPY"}, {Source::Chart, "SPX"}, true, 0.0996, 0.1000, false, false, true},
    {"SPY's highs the S&P's", {Source::Chart, "SPY", "high"}, {Source::Chart, "SPX", "high"}, true, 0.0996, 0.1000, false, false, true},
    {"SPY's lows the S&P's", {Source::Chart, "SPY", "low"}, {Source::Chart, "SPX", "low"}, true, 0.0996, 0.1000, false, false, true},
    {"the Dow with its future", {Source::Chart, "DJI"}, {Source::Chart, "YM"}, false, 0.97, 1.0, true, true},
    {"gold spot under the front month", {Source::Chart, "XAU"}, {Source::Chart, "GC"}, true, -18.5, -17.5},
    {"SLV holds silver", {Source::Chart, "SLV"}, {Source::Chart, "SI"}, true, 0.900, 0.906, false, false, true},
    {"IBIT holds bitcoin", {Source::Chart, "IBIT"}, {Source::Chart, "BTC-USD"}, true, 0.0005686, 0.0005698, false, false, true},
    {"COIN with bitcoin", {Source::Chart, "COIN"}, {Source::Chart, "IBIT"}, false, 0.45, 0.8, true, true},
    {"MSTR with bitcoin", {Source::Chart, "MSTR"}, {Source::Chart, "IBIT"}, false, 0.55, 0.85, true, true},
    {"the gasoline crack is RBOB over crude", {Source::Series, "/api/panels/gasoline-crack"}, {Source::Crack, "RB"}, true, -0.02, 0.02},
};

TEST(MarketHistoryTest, RelatedMarketsHoldTheirBandsOverTheWholeHistory)
{
    // In session and on the Saturday after, when bitcoin trades and its fund is shut.
    for (const qint64 clockMs : {kWednesdayMs, utcMs(2024, 7, 6, 15, 0)}) {
        MarketHistory market(clockMs);
        for (const PairCase& c : kPairs) {
            SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(clockMs));
            const Dated a = read(market, c.a);
            const Dated b = read(market, c.b);
            const std::vector<QDate> days = commonDays(a, b);
            // Ten years of trading days; a daily series' year.
            ASSERT_GT(days.size(), c.a.source == Source::Series ? 250u : 2400u);
            if (c.spread) {
                double lo = INFINITY, hi = -INFINITY;
                for (const QDate& day : days) {
                    const double gap = c.ratio ? a.at(day) / b.at(day) : a.at(day) - b.at(day);
                    lo = std::min(lo, gap);
                    hi = std::max(hi, gap);
                }
                EXPECT_GE(lo, c.low);
                EXPECT_LE(hi, c.high);
                // A spread that never moves is no market.
                if (!c.ratio && c.high - c.low > 1.0) {
                    EXPECT_GT(hi - lo, 0.2 * (c.high - c.low));
                }
            } else {
                const auto [da, db] = changes(a, b, c.relativeA, c.relativeB);
                const double r = correlation(da, db);
                EXPECT_GE(r, c.low);
                EXPECT_LE(r, c.high);
            }
        }
    }
}

// Every held series keeps the trading days and moves a trading day's worth each of them.
TEST(MarketHistoryTest, TheVixHasOneCloseADayAndItsCurveStaysInOrder)
{
    MarketHistory market(utcMs(2026, 12, 31, 15, 0));
    // The chart service's bars fall on trading days only, the last of them today's.
    const Dated service = market.vixService();
    ASSERT_EQ(service.size(), 5u);
    for (const auto& [day, close] : service) {
        EXPECT_FALSE(isExchangeClosed(day)) << day.toString(Qt::ISODate).toStdString();
        EXPECT_GT(close, 9.0);
    }
    EXPECT_EQ(service.rbegin()->first, QDate(2026, 12, 31));
    // The curve from nine days to a year rises on every calm day of the files and falls on
    // every fearful one, and its long end moves least.
    const char* tenors[] = {"VIX9D", "VIX", "VIX3M", "VIX6M", "VIX1Y"};
    std::vector<Dated> curve;
    for (const char* tenor : tenors)
        curve.push_back(market.cboe(QString::fromLatin1(tenor)));
    ASSERT_EQ(curve[0].size(), 60u);
    for (const auto& [day, nine] : curve[0]) {
        const double spot = curve[1].at(day);
        for (std::size_t k = 1; k < curve.size(); ++k) {
            ASSERT_TRUE(curve[k].count(day));
            if (spot < 19.0) {
                EXPECT_LT(curve[k - 1].at(day), curve[k].at(day)) << tenors[k] << " on " << day.toString(Qt::ISODate).toStdString();
            }
            if (spot > 23.0) {
                EXPECT_GT(curve[k - 1].at(day), curve[k].at(day)) << tenors[k] << " on " << day.toString(Qt::ISODate).toStdString();
            }
        }
    }
    const auto spread = [](const Dated& d) {
        double sum = 0;
        int n = 0;
        double previous = NAN;
        for (const auto& [day, value] : d) {
            if (!std::isnan(previous)) {
                sum += (value - previous) * (value - previous);
                ++n;
            }
            previous = value;
        }
        return std::sqrt(sum / n);
    };
    EXPECT_LT(spread(curve[4]), 0.8 * spread(curve[1])) << "the year moves less than the month";
}

// A currency future stands over spot when dollar rates stand over the currency's own, and
// under it when they stand under.
TEST(MarketHistoryTest, TheEuroFutureStandsOverSpotByTheRateDifference)
{
    for (const quint32 seed : {20240817u, 7u}) {
        MarketHistory market(kWednesdayMs, seed);
        const Dated future = market.chart(QStringLiteral("6E"));
        const Dated spot = market.chart(QStringLiteral("EUR"));
        const Dated bill = market.series(QStringLiteral("/api/panels/fred-rates-table"), QStringLiteral("CURVE/3M bill"));
        const Dated estr = market.series(QStringLiteral("/api/panels/ecb-euro-table"), QStringLiteral("MONEY MARKET/€STR"));
        int judged = 0;
        for (const QDate& day : commonDays(bill, estr)) {
            const double carry = bill.at(day) - estr.at(day);
            if (!future.count(day) || !spot.count(day) || std::abs(carry) < 0.25)
                continue;
            // A week before its expiry a future has no carry left to speak of.
            if (day.month() % 3 == 0 && day.day() > 10 && day.day() < 22)
                continue;
            ++judged;
            EXPECT_GT((future.at(day) - spot.at(day)) * carry, 0.0) << day.toString(Qt::ISODate).toStdString();
        }
        EXPECT_GT(judged, 100) << "seed " << seed;
    }
}

// Policy rates step at their banks' meetings only; the overnight rates sit in their corridors.
TEST(MarketHistoryTest, PolicyRatesStepOnlyAfterTheirMeetingsAndOvernightRatesKeepTheirCorridors)
{
    MarketHistory market(kWednesdayMs);
    const Dated effr = market.series(QStringLiteral("/api/panels/fed-funds-rate"));
    const Dated iorb = market.series(QStringLiteral("/api/panels/iorb"));
    const Dated rrp = market.series(QStringLiteral("/api/panels/rrp-award-rate"));
    ASSERT_GT(effr.size(), 250u);
    std::vector<QDate> decisions;
    for (const EconCalendarEntry& entry : econReleasesBetween(effr.begin()->first.addDays(-60), effr.rbegin()->first)) {
        if (entry.name == QLatin1String("FOMC Rate Decision"))
            decisions.push_back(entry.day);
    }
    ASSERT_GE(decisions.size(), 8u);
    int steps = 0;
    double previous = NAN;
    QDate previousDay;
    for (const auto& [day, rate] : effr) {
        // The floor of the range is the award rate, the top is 25 bp over it; the effective
        // rate in between, interest on reserves under the top.
        EXPECT_GT(rate, rrp.at(day)) << day.toString(Qt::ISODate).toStdString();
        EXPECT_LT(rate, rrp.at(day) + 0.25) << day.toString(Qt::ISODate).toStdString();
        EXPECT_LT(iorb.at(day), rrp.at(day) + 0.25);
        if (!std::isnan(previous) && rate != previous) {
            ++steps;
            // A quarter or a half point.
            EXPECT_LE(std::abs(rate - previous), 0.5 + 1e-9) << day.toString(Qt::ISODate).toStdString();
            EXPECT_NEAR(std::remainder(rate - previous, 0.25), 0.0, 1e-6) << day.toString(Qt::ISODate).toStdString();
            EXPECT_NE(std::find(decisions.begin(), decisions.end(), previousDay), decisions.end())
                << "a step on " << day.toString(Qt::ISODate).toStdString() << " with no meeting the day before";
        }
        previous = rate;
        previousDay = day;
    }
    // The policy rate holds between meetings: at most one step per meeting.
    EXPECT_LE(steps, int(decisions.size()));

    // Prime is the top of the range plus three points, each month.
    const Dated prime = market.series(QStringLiteral("/api/panels/corporate-yield"));
    ASSERT_GT(prime.size(), 11u);
    int months = 0;
    for (auto it = prime.rbegin(); it != prime.rend() && months < 11; ++it, ++months) {
        const QDate monthEnd = it->first.addMonths(1).addDays(-1);
        const auto last = rrp.upper_bound(monthEnd);
        if (last == rrp.begin() || std::prev(last)->first.month() != it->first.month())
            continue;
        EXPECT_DOUBLE_EQ(it->second, std::prev(last)->second + 0.25 + 3.0) << it->first.toString(Qt::ISODate).toStdString();
    }
    // Euro overnight money trades under the deposit rate, month by month.
    const QJsonArray rows = market.json(QStringLiteral("/api/panels/ecb-euro-table")).value("rows").toArray();
    Dated deposit, estr;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        Dated* into = row.value("label") == QStringLiteral("Deposit facility") ? &deposit
                      : row.value("label") == QStringLiteral("€STR")           ? &estr
                                                                                : nullptr;
        if (!into)
            continue;
        const QJsonArray spark = row.value("spark").toArray();
        const QJsonArray dates = row.value("spark_dates").toArray();
        for (qsizetype i = 0; i < spark.size(); ++i)
            (*into)[dayOf(dates[i].toString())] = spark[i].toDouble();
    }
    ASSERT_GT(estr.size(), 200u);
    for (auto it = estr.begin(); it != estr.end(); ++it) {
        const auto& [day, rate] = *it;
        const auto month = deposit.find(QDate(day.year(), day.month(), 1));
        // The month's last trading day, when its deposit rate is the month's.
        if (month == deposit.end() || (std::next(it) != estr.end() && std::next(it)->first.month() == day.month()))
            continue;
        EXPECT_LT(rate, month->second) << day.toString(Qt::ISODate).toStdString();
        EXPECT_GT(rate, month->second - 0.2) << day.toString(Qt::ISODate).toStdString();
    }
}

// The curve moves a few basis points a day, and every reply that shows the 10-year shows the
// curve's.
TEST(MarketHistoryTest, TheCurveMovesAFewBasisPointsADayAndEveryReplyShowsIt)
{
    MarketHistory market(kWednesdayMs);
    const Dated ten = market.chart(QStringLiteral("10Y"));
    ASSERT_GT(ten.size(), 2400u);
    std::vector<double> moves;
    for (auto it = std::next(ten.begin()); it != ten.end(); ++it)
        moves.push_back(std::abs(it->second - std::prev(it)->second) * 100.0);
    std::sort(moves.begin(), moves.end());
    EXPECT_GT(moves[moves.size() / 2], 1.5);
    EXPECT_LT(moves[moves.size() / 2], 7.0);
    EXPECT_LT(moves[moves.size() * 999 / 1000], 30.0) << "no jump of a policy step on the long end";

    // The world map's five-day change is the curve's own.
    const Dated table = market.series(QStringLiteral("/api/panels/fred-rates-table"), QStringLiteral("CURVE/10Y"));
    const QJsonObject us = market.json(QStringLiteral("/api/panels/world-map/rates")).value("us").toObject();
    const auto last = std::prev(table.end());
    EXPECT_NEAR(us.value("yld_10y_5d_change_bps").toDouble(), (last->second - std::prev(last, 5)->second) * 100.0, 0.051);
    // The index strip's 10-year is the 10-year's tape.
    double strip = NAN;
    for (const QJsonValue& index : market.json(QStringLiteral("/api/panels/macro-indices")).value("indices").toArray()) {
        if (index.toObject().value("symbol") == QStringLiteral("US10Y"))
            strip = index.toObject().value("last_price").toDouble();
    }
    const QJsonObject quote =
        market.json(QStringLiteral("/api/panels/batch-quote?symbols=10Y")).value("quotes").toArray().first().toObject();
    EXPECT_NEAR(strip, quote.value("last").toDouble(), 1e-9);
    EXPECT_NEAR(quote.value("prev_close").toDouble(), last->second, 0.0051);
}

// What the opening desk shows first: closes of the seed's market, a future over its index,
// a day's volume against an average of whole days, one day and one year in every reply.
TEST(MarketHistoryTest, TheFirstQuotesAreTheMarketsOwn)
{
    std::map<quint32, double> esCloses;
    for (const quint32 seed : {20240817u, 7u, 3u}) {
        MarketHistory market(kWednesdayMs, seed);
        QHash<QString, QJsonObject> quotes;
        for (const QJsonValue& row : market.json(QStringLiteral("/api/panels/batch-quote?symbols=ES,SPX,NQ,AAPL,MSFT,GC,CL"))
                                         .value("quotes").toArray())
            quotes.insert(row.toObject().value("symbol").toString(), row.toObject());
        esCloses[seed] = quotes.value(QStringLiteral("ES")).value("prev_close").toDouble();
        EXPECT_NE(quotes.value(QStringLiteral("ES")).value("prev_close").toDouble(),
                  quotes.value(QStringLiteral("SPX")).value("prev_close").toDouble());
        for (auto it = quotes.cbegin(); it != quotes.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString() + " seed " + std::to_string(seed));
            const QJsonObject& quote = it.value();
            // Relative volume of a day an hour into its session: a share of a usual day.
            const double rvol = quote.value("volume").toDouble() / quote.value("avg_volume").toDouble();
            EXPECT_GT(rvol, 0.02);
            EXPECT_LT(rvol, 3.0);
            // The quote's day is the daily chart's today.
            const QJsonArray bars = market.json(QStringLiteral("/api/chart?symbol=%1&resolution=1D&days=5").arg(it.key()))
                                        .value("ohlc").toArray();
            ASSERT_FALSE(bars.isEmpty());
            const QJsonObject today = bars.last().toObject();
            for (const char* field : {"open", "high", "low"})
                EXPECT_DOUBLE_EQ(today.value(QLatin1String(field)).toDouble(), quote.value(QLatin1String(field)).toDouble()) << field;
            EXPECT_DOUBLE_EQ(today.value("close").toDouble(), quote.value("last").toDouble());
            EXPECT_DOUBLE_EQ(bars[bars.size() - 2].toObject().value("close").toDouble(), quote.value("prev_close").toDouble());
        }
        // One 52-week range: the screener's, the fundamentals' and the daily chart's year.
        const Dated highs = market.chart(QStringLiteral("AAPL"), "high");
        const Dated lows = market.chart(QStringLiteral("AAPL"), "low");
        const QJsonArray recent = market.json(QStringLiteral("/api/chart?symbol=AAPL&resolution=1D&days=5")).value("ohlc").toArray();
        double high = recent.last().toObject().value("high").toDouble();
        double low = recent.last().toObject().value("low").toDouble();
        for (auto it = highs.lower_bound(QDate(2023, 7, 4)); it != highs.end(); ++it) {
            high = std::max(high, it->second);
            low = std::min(low, lows.at(it->first));
        }
        const QJsonObject overview = market.json(QStringLiteral("/api/panels/fundamentals?symbol=AAPL")).value("overview").toObject();
        EXPECT_DOUBLE_EQ(overview.value("week_52_high").toDouble(), high);
        EXPECT_DOUBLE_EQ(overview.value("week_52_low").toDouble(), low);
        for (const QJsonValue& stock : market.json(QStringLiteral("/api/stocks/screener")).value("stocks").toArray()) {
            if (stock.toObject().value("symbol") != QStringLiteral("AAPL"))
                continue;
            EXPECT_DOUBLE_EQ(stock.toObject().value("fiftyTwoWeekHigh").toDouble(), high);
            EXPECT_DOUBLE_EQ(stock.toObject().value("fiftyTwoWeekLow").toDouble(), low);
        }
    }
    // Each seed its own market.
    EXPECT_GT(std::abs(esCloses[7] - esCloses[20240817]), 10.0);
    EXPECT_GT(std::abs(esCloses[3] - esCloses[7]), 10.0);
}

// A month's figures appear once the stand-in's own calendar has released them.
TEST(MarketHistoryTest, AMonthsFiguresAppearOnlyOnceTheCalendarReleasedThem)
{
    struct Case {
        const char* path;
        const char* release;
    };
    const Case cases[] = {
        {"/api/panels/nonfarm-payrolls", "Nonfarm Payrolls"},
        {"/api/panels/unemployment-rate", "Unemployment Rate"},
    };
    // From the Saturday after New Year to the Monday after the payrolls.
    for (const qint64 clockMs : {utcMs(2027, 1, 2, 15, 0), utcMs(2027, 1, 7, 15, 0), utcMs(2027, 1, 11, 15, 0)}) {
        MarketHistory market(clockMs);
        const QDate today = QDateTime::fromMSecsSinceEpoch(clockMs, QTimeZone::utc()).date();
        QHash<QString, QDate> released;
        for (const QJsonValue& event : market.json(QStringLiteral("/api/panels/econ-calendar")).value("events").toArray())
            released.insert(event.toObject().value("name").toString(),
                            QDate::fromString(event.toObject().value("date").toString(), Qt::ISODate));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + " on " + today.toString(Qt::ISODate).toStdString());
            const QDate release = released.value(QLatin1String(c.release));
            ASSERT_TRUE(release.isValid());
            ASSERT_EQ(release.month(), 1);
            const QString expected = today > release ? QStringLiteral("2026-12") : QStringLiteral("2026-11");
            const QJsonObject answer = market.json(QString::fromLatin1(c.path));
            EXPECT_EQ(answer.value("as_of").toString(), expected);
            EXPECT_EQ(answer.value("spark_dates").toArray().last().toString(), expected);
        }
    }
}

// Halts come only in the regular session, stamped on the exchange's clock, each at its own time.
TEST(MarketHistoryTest, HaltsComeOnlyInTheSessionOnTheExchangesClock)
{
    struct Case {
        const char* when;
        qint64 clockMs;
        bool inSession;
    };
    const Case cases[] = {
        {"Tuesday 03:00 in New York", utcMs(2024, 7, 2, 7, 0), false},
        {"Saturday noon", utcMs(2024, 7, 6, 16, 0), false},
        {"Independence Day", utcMs(2024, 7, 4, 16, 0), false},
        {"Tuesday 17:30", utcMs(2024, 7, 2, 21, 30), false},
        {"Tuesday 11:50", utcMs(2024, 7, 2, 15, 50), true},
        {"Tuesday 14:05", utcMs(2024, 7, 2, 18, 5), true},
        {"Wednesday 10:20", utcMs(2024, 7, 3, 14, 20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        MarketHistory market(c.clockMs);
        const QJsonArray halts = market.json(QStringLiteral("/api/panels/halts")).value("halts").toArray();
        if (!c.inSession) {
            EXPECT_TRUE(halts.isEmpty());
            continue;
        }
        ASSERT_FALSE(halts.isEmpty());
        const QTime now = QDateTime::fromMSecsSinceEpoch(c.clockMs, QTimeZone(QByteArrayLiteral("America/New_York"))).time();
        QSet<QString> times;
        for (const QJsonValue& value : halts) {
            const QTime at = QTime::fromString(value.toObject().value("halt_time").toString(), QStringLiteral("HH:mm:ss"));
            ASSERT_TRUE(at.isValid());
            EXPECT_GE(at, QTime(9, 30));
            EXPECT_LE(at, now);
            times.insert(value.toObject().value("halt_time").toString());
            const QString resumed = value.toObject().value("resume_time").toString();
            if (!resumed.isEmpty()) {
                EXPECT_GT(QTime::fromString(resumed, QStringLiteral("HH:mm:ss")), at);
                EXPECT_LE(QTime::fromString(resumed, QStringLiteral("HH:mm:ss")), now);
            }
        }
        EXPECT_EQ(times.size(), halts.size()) << "each halt at its own time";
    }
}

// One HICP figure per country and month: the EU table's is Eurostat's.
TEST(MarketHistoryTest, OneHicpFigurePerCountryAndMonth)
{
    for (const qint64 clockMs : {kWednesdayMs, utcMs(2027, 1, 2, 15, 0)}) {
        MarketHistory market(clockMs);
        QHash<QString, QJsonObject> eurostat;
        for (const QJsonValue& row : market.json(QStringLiteral("/api/panels/eurostat-euro-table")).value("rows").toArray()) {
            if (row.toObject().value("group") == QStringLiteral("HICP · Y/Y"))
                eurostat.insert(row.toObject().value("label").toString(), row.toObject());
        }
        ASSERT_EQ(eurostat.size(), 5);
        const QJsonObject eu = market.json(QStringLiteral("/api/panels/eu-macro"));
        int matched = 0;
        for (const QJsonValue& value : eu.value("rows").toArray()) {
            const QJsonObject row = value.toObject();
            const QString name = row.value("name").toString();
            if (!eurostat.contains(name))
                continue;
            ++matched;
            EXPECT_DOUBLE_EQ(row.value("hicp").toDouble(), eurostat.value(name).value("value").toDouble()) << name.toStdString();
            EXPECT_EQ(eu.value("hicp_period").toString(), eurostat.value(name).value("as_of").toString()) << name.toStdString();
        }
        EXPECT_EQ(matched, 5);
    }
}

}  // namespace market_history
}  // namespace veltrane::standin
