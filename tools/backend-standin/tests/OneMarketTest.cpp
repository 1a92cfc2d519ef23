#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cmath>
#include <vector>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kDayMs;
using testing::kWednesdayMs;

// A seed and a moment of the stand-in's clock.
struct MarketMoment {
    quint32 seed;
    qint64 nowMs;
};

std::ostream& operator<<(std::ostream& out, const MarketMoment& moment)
{
    return out << "seed " << moment.seed << " at " << moment.nowMs;
}

// Two seeds on one day, one seed on two days a week apart, another in another season.
const MarketMoment kMoments[] = {
    {20240817, kWednesdayMs},
    {7, kWednesdayMs},
    {20240817, kWednesdayMs + 7 * kDayMs},
    {424243, kWednesdayMs + 223 * kDayMs},
};

// Every reply that carries a number of the market, read at one moment over the socket: the
// live ones agree with the tapes' last prints, the daily ones with the tapes' previous closes.
class OneMarketTest : public ::testing::TestWithParam<MarketMoment> {
protected:
    OneMarketTest()
    {
        StandinOptions options;
        options.seed = GetParam().seed;
        options.clockMs = [this] { return nowMs; };
        standin = testing::startStandin(options);
        // The tapes begin, then trade for a while, so a live number is no longer the close.
        quotes(QStringLiteral("VIX,10Y,5Y,30Y,EUR,GBP,JPY,6E,6B,CL,WTI,DXY"));
        nowMs += 25 * 60'000;
    }

    QJsonObject json(const QString& pathAndQuery) { return testing::getJson(*standin, pathAndQuery); }

    QByteArray body(const QString& pathAndQuery) { return http.get(endpoint(*standin, pathAndQuery)).body; }

    // symbol -> its batch quote
    QHash<QString, QJsonObject> quotes(const QString& symbols)
    {
        QHash<QString, QJsonObject> out;
        const QJsonArray rows = json(QStringLiteral("/api/panels/batch-quote?symbols=") + symbols)
                                    .value(QStringLiteral("quotes"))
                                    .toArray();
        for (const QJsonValue& row : rows)
            out.insert(row.toObject().value(QStringLiteral("symbol")).toString(), row.toObject());
        return out;
    }

    // label -> row of a sheet document
    QHash<QString, QJsonObject> sheetRows(const QString& path)
    {
        QHash<QString, QJsonObject> out;
        for (const QJsonValue& row : json(path).value(QStringLiteral("rows")).toArray())
            out.insert(row.toObject().value(QStringLiteral("group")).toString() + QLatin1Char('/') +
                           row.toObject().value(QStringLiteral("label")).toString(),
                       row.toObject());
        return out;
    }

    // The last close of a CBOE history file.
    double cboeClose(const char* index)
    {
        const QList<QByteArray> lines =
            body(QStringLiteral("/api/global/us_indices/daily_prices/%1_History.csv").arg(QLatin1String(index)))
                .trimmed()
                .split('\n');
        return lines.last().split(',').last().toDouble();
    }

    double value(const QString& panel) { return json(panel).value(QStringLiteral("value")).toDouble(); }

    qint64 nowMs = GetParam().nowMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

double number(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toDouble();
}

TEST_P(OneMarketTest, EveryReplyCarriesTheOneVix)
{
    const QJsonObject quote = quotes(QStringLiteral("VIX")).value(QStringLiteral("VIX"));
    const double last = number(quote, "last");
    const double close = number(quote, "prev_close");
    ASSERT_NE(last, close) << "the tape has traded since the close";

    const QJsonObject meta = json(QStringLiteral("/v8/finance/chart/^VIX?range=5d&interval=1d"))
                                 .value(QStringLiteral("chart")).toObject().value(QStringLiteral("result"))
                                 .toArray().first().toObject().value(QStringLiteral("meta")).toObject();
    const QList<QByteArray> csv = body(QStringLiteral("/q/l/?s=^vix&f=sd2t2ohlcv&h&e=csv")).trimmed().split('\n');
    const QJsonObject worldMap = json(QStringLiteral("/api/panels/world-map/rates")).value(QStringLiteral("us")).toObject();
    // Live: the quote, the chart service, the CSV quote and the world map.
    EXPECT_DOUBLE_EQ(number(meta, "regularMarketPrice"), std::round(last * 100) / 100);
    EXPECT_DOUBLE_EQ(csv.last().split(',')[6].toDouble(), std::round(last * 100) / 100);
    EXPECT_DOUBLE_EQ(number(worldMap, "vix"), last);
    // The last close: the quote's, the chart's, the CBOE file's, the liquidity panel's.
    EXPECT_NEAR(number(meta, "previousClose"), close, 0.005);
    EXPECT_NEAR(cboeClose("VIX"), close, 0.005);
    EXPECT_NEAR(number(sheetRows(QStringLiteral("/api/panels/fred-liquidity-table")).value(QStringLiteral("RISK/VIX")), "value"),
                close, 0.005);
    // The term structure around it rises from nine days to a year in a calm market and falls
    // in a fearful one.
    const double term[] = {cboeClose("VIX9D"), cboeClose("VIX"), cboeClose("VIX3M"), cboeClose("VIX6M"), cboeClose("VIX1Y")};
    if (term[1] < 19.0) {
        EXPECT_TRUE(std::is_sorted(std::begin(term), std::end(term)));
    }
    if (term[1] > 23.0) {
        EXPECT_TRUE(std::is_sorted(std::begin(term), std::end(term), std::greater<>()));
    }
    EXPECT_LT(std::abs(term[4] - term[0]), 0.75 * close) << "a calm year over nine days by no more than real ones";
}

TEST_P(OneMarketTest, EveryReplyCarriesTheOneCurve)
{
    const QHash<QString, QJsonObject> table = sheetRows(QStringLiteral("/api/panels/fred-rates-table"));
    const double two = number(table.value(QStringLiteral("CURVE/2Y")), "value");
    const double ten = number(table.value(QStringLiteral("CURVE/10Y")), "value");
    const QHash<QString, QJsonObject> tapes = quotes(QStringLiteral("5Y,10Y,30Y"));
    // The tapes open at the curve's closes.
    EXPECT_NEAR(number(tapes.value(QStringLiteral("10Y")), "prev_close"), ten, 0.005);
    EXPECT_NEAR(number(tapes.value(QStringLiteral("5Y")), "prev_close"),
                number(table.value(QStringLiteral("CURVE/5Y")), "value"), 0.005);
    EXPECT_NEAR(number(tapes.value(QStringLiteral("30Y")), "prev_close"),
                number(table.value(QStringLiteral("CURVE/30Y")), "value"), 0.005);
    // The world map reads the same curve.
    const QJsonObject worldMap = json(QStringLiteral("/api/panels/world-map/rates")).value(QStringLiteral("us")).toObject();
    EXPECT_DOUBLE_EQ(number(worldMap, "yld_10y_pct"), ten);
    EXPECT_DOUBLE_EQ(number(worldMap, "yld_2y_pct"), two);
    EXPECT_NEAR(number(worldMap, "spread_2s10s_bps"), (ten - two) * 100.0, 0.05);
    EXPECT_NEAR(number(table.value(QStringLiteral("SPREADS/10Y − 2Y")), "value"), ten - two, 0.0101);
    // And the curve panel.
    const QJsonObject curve = json(QStringLiteral("/api/panels/yield-curve"));
    for (const QJsonValue& point : curve.value(QStringLiteral("points")).toArray()) {
        const QString tenor = point.toObject().value(QStringLiteral("tenor")).toString();
        if (tenor == QLatin1String("Y10")) {
            EXPECT_NEAR(number(point.toObject(), "yield_pct"), ten, 0.0005);
        }
        if (tenor == QLatin1String("Y2")) {
            EXPECT_NEAR(number(point.toObject(), "yield_pct"), two, 0.0005);
        }
    }
    EXPECT_NEAR(number(curve.value(QStringLiteral("spreads")).toObject(), "two_ten"), (ten - two) * 100.0, 0.05);
    // The recession card's spreads are the curve's.
    for (const QJsonValue& metric : json(QStringLiteral("/api/panels/recession")).value(QStringLiteral("metrics")).toArray()) {
        const QString label = metric.toObject().value(QStringLiteral("label")).toString();
        const double shown = metric.toObject().value(QStringLiteral("value")).toString().section(u' ', 0, 0).toDouble();
        if (label == QLatin1String("10Y-2Y Treasury spread")) {
            EXPECT_NEAR(shown, ten - two, 0.0101);
        }
        if (label == QLatin1String("10Y-3M Treasury spread")) {
            EXPECT_NEAR(shown, ten - number(table.value(QStringLiteral("CURVE/3M bill")), "value"), 0.0101);
        }
    }
    // One policy rate: the panel, the table's row, and the front of the curve near it.
    const double policy = value(QStringLiteral("/api/panels/fed-funds-rate"));
    EXPECT_DOUBLE_EQ(number(table.value(QStringLiteral("POLICY/Fed funds (EFFR)")), "value"), policy);
    EXPECT_NEAR(number(table.value(QStringLiteral("CURVE/3M bill")), "value"), policy, 0.25);
}

struct CrossCase {
    const char* panel;
    const char* dollarLeg;  // the tape of the other currency against the dollar
    bool dollarPerUnit;     // EUR/GBP divides by GBP/USD; EUR/JPY multiplies by USD/JPY
    double pip;
};

const CrossCase kCrosses[] = {
    {"/api/panels/eur-usd", "", true, 0.0001},
    {"/api/panels/eur-gbp", "GBP", true, 0.0001},
    {"/api/panels/eur-jpy", "JPY", false, 0.01},
};

TEST_P(OneMarketTest, TheEcbFixingsAreTheCrossesOfTheDollarTable)
{
    const QHash<QString, QJsonObject> tapes = quotes(QStringLiteral("EUR,GBP,JPY,6E,6B"));
    const double eurUsd = number(tapes.value(QStringLiteral("EUR")), "prev_close");
    // The futures stand over spot by no more than a quarter's carry.
    EXPECT_NEAR(number(tapes.value(QStringLiteral("6E")), "prev_close") / eurUsd, 1.0, 0.015);
    EXPECT_NEAR(number(tapes.value(QStringLiteral("6B")), "prev_close") / number(tapes.value(QStringLiteral("GBP")), "prev_close"),
                1.0, 0.015);
    for (const CrossCase& c : kCrosses) {
        const QString leg = QString::fromLatin1(c.dollarLeg);
        const double other = leg.isEmpty() ? 1.0 : number(tapes.value(leg), "prev_close");
        const double cross = c.dollarPerUnit ? eurUsd / other : eurUsd * other;
        EXPECT_NEAR(value(QString::fromLatin1(c.panel)), cross, c.pip) << c.panel;
    }
    // The live quotes triangulate too: EUR/GBP from its legs within a pip of the fixing's move.
    EXPECT_NEAR(number(tapes.value(QStringLiteral("EUR")), "last") / number(tapes.value(QStringLiteral("GBP")), "last"),
                value(QStringLiteral("/api/panels/eur-gbp")), 0.02);
}

TEST_P(OneMarketTest, TheCrudeComplexHangsTogether)
{
    const QHash<QString, QJsonObject> tapes = quotes(QStringLiteral("CL,WTI"));
    const double front = number(tapes.value(QStringLiteral("CL")), "prev_close");
    const QJsonObject wti = json(QStringLiteral("/api/panels/wti-spot"));
    const QJsonObject brent = json(QStringLiteral("/api/panels/brent-spot"));
    const double spot = number(wti, "value");
    EXPECT_NEAR(spot, front, 1.0) << "spot within the usual basis of the front month";
    EXPECT_NEAR(number(tapes.value(QStringLiteral("WTI")), "prev_close"), spot, 1.0);
    // Brent over WTI by a few dollars, on every day of the history.
    const QJsonArray wtiDays = wti.value(QStringLiteral("spark")).toArray();
    const QJsonArray brentDays = brent.value(QStringLiteral("spark")).toArray();
    ASSERT_EQ(wtiDays.size(), brentDays.size());
    ASSERT_GT(wtiDays.size(), 200);
    for (qsizetype i = 0; i < wtiDays.size(); ++i) {
        const double spread = brentDays[i].toDouble() - wtiDays[i].toDouble();
        EXPECT_GT(spread, 1.0) << "day " << i;
        EXPECT_LT(spread, 8.0) << "day " << i;
    }
}

TEST_P(OneMarketTest, EuroAreaAggregatesLieInsideTheirMembersRange)
{
    const QJsonArray rows = json(QStringLiteral("/api/panels/eurostat-euro-table")).value(QStringLiteral("rows")).toArray();
    QHash<QString, std::vector<QJsonArray>> members;
    QHash<QString, QJsonArray> aggregate;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString group = row.value(QStringLiteral("group")).toString();
        if (row.value(QStringLiteral("label")).toString() == QLatin1String("Euro area"))
            aggregate.insert(group, row.value(QStringLiteral("spark")).toArray());
        else
            members[group].push_back(row.value(QStringLiteral("spark")).toArray());
    }
    ASSERT_EQ(aggregate.size(), 4);
    for (auto it = aggregate.cbegin(); it != aggregate.cend(); ++it) {
        const std::vector<QJsonArray>& of = members.value(it.key());
        ASSERT_EQ(of.size(), 4u) << it.key().toStdString();
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            double lo = INFINITY;
            double hi = -INFINITY;
            for (const QJsonArray& member : of) {
                lo = std::min(lo, member[i].toDouble());
                hi = std::max(hi, member[i].toDouble());
            }
            EXPECT_GE(it.value()[i].toDouble(), lo) << it.key().toStdString() << " point " << i;
            EXPECT_LE(it.value()[i].toDouble(), hi) << it.key().toStdString() << " point " << i;
        }
    }
    // The aggregate's own panel is the table's row.
    EXPECT_EQ(json(QStringLiteral("/api/panels/ea-hicp")).value(QStringLiteral("spark")).toArray(),
              aggregate.value(QStringLiteral("HICP · Y/Y")));
}

TEST_P(OneMarketTest, TheEcbCorridorKeepsItsOrderOnEveryDay)
{
    const QHash<QString, QJsonObject> rows = sheetRows(QStringLiteral("/api/panels/ecb-euro-table"));
    const QJsonArray deposit = rows.value(QStringLiteral("POLICY RATES/Deposit facility")).value(QStringLiteral("spark")).toArray();
    const QJsonArray refinancing = rows.value(QStringLiteral("POLICY RATES/Main refinancing")).value(QStringLiteral("spark")).toArray();
    const QJsonArray lending = rows.value(QStringLiteral("POLICY RATES/Marginal lending")).value(QStringLiteral("spark")).toArray();
    ASSERT_GT(deposit.size(), 12);
    ASSERT_EQ(refinancing.size(), deposit.size());
    ASSERT_EQ(lending.size(), deposit.size());
    for (qsizetype i = 0; i < deposit.size(); ++i) {
        EXPECT_NEAR(refinancing[i].toDouble() - deposit[i].toDouble(), 0.15, 0.0101) << "month " << i;
        EXPECT_NEAR(lending[i].toDouble() - deposit[i].toDouble(), 0.40, 0.0101) << "month " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(SeedsAndDays, OneMarketTest, ::testing::ValuesIn(kMoments));

// The closes the tapes' quotes measure from on one day of one seed (`field`: the last price
// instead).
struct Closes {
    double vix;
    double tenYear;
    double euro;
    double crude;
};

Closes closesAt(quint32 seed, qint64 nowMs, const char* field = "prev_close")
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(nowMs, seed);
    QHash<QString, double> close;
    for (const QJsonValue& row : testing::getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=VIX,10Y,EUR,CL"))
                                     .value(QStringLiteral("quotes"))
                                     .toArray())
        close.insert(row.toObject().value(QStringLiteral("symbol")).toString(), number(row.toObject(), field));
    return {close.value(QStringLiteral("VIX")), close.value(QStringLiteral("10Y")), close.value(QStringLiteral("EUR")),
            close.value(QStringLiteral("CL"))};
}

// Each seed is a market of its own, and from one day to the next it moves by a day's moves.
TEST(MarketStateTest, TheClosesFollowTheSeedAndTheDay)
{
    std::vector<Closes> seeds;
    for (const quint32 seed : {1u, 2u, 3u, 20240817u, 424242u})
        seeds.push_back(closesAt(seed, kWednesdayMs));
    const auto spread = [&seeds](double Closes::*field) {
        const auto [lo, hi] = std::minmax_element(seeds.begin(), seeds.end(),
                                                  [field](const Closes& a, const Closes& b) { return a.*field < b.*field; });
        return std::pair{(*lo).*field, (*hi).*field};
    };
    // Apart, but each inside its market's plausible range.
    const struct {
        const char* name;
        double Closes::*field;
        double low;
        double high;
    } kRanges[] = {{"VIX", &Closes::vix, 10.0, 40.0},
                   {"10Y", &Closes::tenYear, 2.0, 6.5},
                   {"EUR", &Closes::euro, 0.9, 1.3},
                   {"CL", &Closes::crude, 50.0, 100.0}};
    for (const auto& range : kRanges) {
        const auto [lo, hi] = spread(range.field);
        EXPECT_LT(lo, hi) << range.name << " is the same for every seed";
        EXPECT_GE(lo, range.low) << range.name;
        EXPECT_LE(hi, range.high) << range.name;
    }
    // The next trading day: moved, by no more than a few days' moves.
    const Closes wednesday = closesAt(20240817, kWednesdayMs + 7 * kDayMs);
    const Closes thursday = closesAt(20240817, kWednesdayMs + 8 * kDayMs);
    EXPECT_NE(wednesday.vix, thursday.vix);
    EXPECT_NEAR(thursday.vix / wednesday.vix, 1.0, 0.25);
    EXPECT_NEAR(thursday.tenYear, wednesday.tenYear, 0.3);
    EXPECT_NEAR(thursday.euro / wednesday.euro, 1.0, 0.03);
    EXPECT_NEAR(thursday.crude / wednesday.crude, 1.0, 0.1);
    // A weekend shows Friday's session, whose close Monday's session measures from.
    const Closes saturday = closesAt(20240817, kWednesdayMs + 10 * kDayMs, "last");
    const Closes monday = closesAt(20240817, kWednesdayMs + 12 * kDayMs);
    EXPECT_EQ(saturday.vix, monday.vix);
    EXPECT_EQ(saturday.euro, monday.euro);
}

}  // namespace
}  // namespace veltrane::standin
