/*
 * Answers five options and gamma paths with JSON made from the market's clock, its last prints and
 * seeded random draws. gammaOptionsReply matches the path and hands the request to one builder; a
 * path it does not know yields nullopt rather than an error reply. The surface and the positioning
 * statistics first pass through quotedSymbol, which either refuses the request or supplies a
 * price. The gamma history has no model of its own: it calls gexPublicReply and rescales the
 * strikes of that answer. The expiry calendar draws nothing at random and rests on dates alone.
 */
#include "GammaOptionsReplies.h"

#include "GexReplies.h"
#include "Instrument.h"
#include "ExchangeDays.h"
#include "Market.h"
#include "MarketClass.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace veltrane::standin {

namespace {

constexpr qint64 kOptionsMinuteMs = 60'000;
constexpr qint64 kOptionsDayMs = 86'400'000;
constexpr std::array<int, 8> kSurfaceDtes = {1, 4, 8, 15, 29, 57, 92, 183};

// The request's symbol and its last print, or the refusal of a missing or refused symbol.
struct QuotedSymbol {
    QString symbol;
    double spot = 0.0;
    // Callers test this before anything else: when it is set, spot is still 0.0 and of no use in
    // the formulas.
    std::optional<HttpReply> refusal;
};

// Looks the tape up before the advance, so a refused symbol never triggers one, and reads the last
// print after it, so the price is the advanced tape's.
QuotedSymbol quotedSymbol(const HttpRequest& request, Market& market)
{
    QuotedSymbol quoted;
    quoted.symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    if (quoted.symbol.isEmpty()) {
        quoted.refusal = HttpReply::error(400, QStringLiteral("symbol required"));
        return quoted;
    }
    MarketTape* tape = market.tape(quoted.symbol);
    if (!tape) {
        quoted.refusal = HttpReply::error(400, QStringLiteral("unknown symbol: %1").arg(quoted.symbol.left(32)));
        return quoted;
    }
    market.advance();
    quoted.spot = tape->instrument().priceOfRow(tape->lastPrint().row);
    return quoted;
}

// The VIX's long-run level, and the S&P 500's usual daily move the names' moves are read against.
constexpr double kLongRunVol = 19.0;
constexpr double kIndexDailyMove = 0.010;

// Picks the first listed step that is at least 1 % of the price: 431 needs 4.31 and gets 5, 5800
// needs 58 and gets 100.
double niceStrikeStep(double spot)
{
    for (const double step : {0.5, 1.0, 2.5, 5.0, 10.0, 25.0, 50.0, 100.0, 250.0, 500.0, 1000.0}) {
        if (spot * 0.01 <= step)
            return step;
    }
    return 1000.0;
}

// Rows of iv_grid follow dtes and columns follow strikes, so the loops must keep the order of both
// arrays.
HttpReply volSurfaceReply(const HttpRequest& request, Market& market)
{
    const QuotedSymbol quoted = quotedSymbol(request, market);
    if (quoted.refusal)
        return *quoted.refusal;
    const double spot = quoted.spot;
    const Instrument& instrument = market.tape(quoted.symbol)->instrument();
    // The VIX is the S&P 500's 30-day implied volatility: an index name's surface stands on it at
    // 30 days, another name's on it scaled by the name's usual move against the index's, and the
    // term runs back to the long run (rising in a calm market, inverted in fear), so the surface
    // moves as the VIX moves. The name's own skew is its own, whatever the minute.
    const MarketTape* vixTape = market.tape(QStringLiteral("VIX"));
    const double vix = vixTape ? vixTape->instrument().priceOfRow(vixTape->lastPrint().row) : kLongRunVol;
    // A name that usually moves 2 % a day against the index's 1 % gets 2 to the power 0.7, about
    // 1.62 times the index's volatility; the clamp bounds extreme names.
    const double scale = std::clamp(std::pow(marketClassOf(instrument).dailyMove / kIndexDailyMove, 0.7), 0.5, 4.0);
    // The seed has no time in it, so an instrument keeps its skew, between 0.9 and 1.4, for as
    // long as the market seed stays.
    TapeRandom random(tapeSeed(market.seed(), QStringLiteral("vol-surface/") + instrument.key));
    const double skew = 0.9 + 0.5 * random.uniform();
    const double step = niceStrikeStep(spot);
    const double atm = std::round(spot / step) * step;
    QJsonArray strikes;
    for (int k = 0; k < kVolSurfaceStrikes; ++k)
        strikes.append(atm + step * (k - kVolSurfaceStrikes / 2));
    QJsonArray dtes;
    QJsonArray grid;
    for (const int dte : kSurfaceDtes) {
        dtes.append(dte);
        // The gap between the VIX and the long run has weight 1 at 30 days, more before and less
        // after. With the VIX at 28 and a scale of 1, one day gives about 19 + 9 * 1.9 = 36, and
        // 183 days about 19.3.
        const double atmIv = scale * (kLongRunVol + (vix - kLongRunVol) * std::exp(-(double(dte) - 30.0) / 45.0));
        QJsonArray row;
        for (const QJsonValue& strike : strikes) {
            // Moneyness in standard moves: a short expiry's wings are further out.
            const double m = std::log(strike.toDouble() / spot) / std::sqrt(double(dte) / 365.0);
            // Strikes below spot have a negative m, so the linear term lifts them and lowers the
            // upper side, while the square lifts both wings. At 29 days and a skew of 1, a strike
            // 5 % under spot has m near -0.18 and gains about 1.5 % of atmIv.
            const double iv = atmIv * (1.0 - 0.08 * skew * m + 0.02 * m * m);
            row.append(std::round(std::clamp(iv, 4.0, 150.0) * 10.0) / 10.0);
        }
        grid.append(row);
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("data_state"), QStringLiteral("live")},
                                            {QStringLiteral("spot"), spot},
                                            {QStringLiteral("strikes"), strikes},
                                            {QStringLiteral("dtes"), dtes},
                                            {QStringLiteral("iv_grid"), grid}});
}

struct OptionName {
    const char* symbol;
    double callVolumeK;  // a usual day's call volume, thousands of contracts
};

// The rows and the random draws both follow this order, so inserting a name changes the figures of
// those after it. SPY has to stay listed, since spx_pcr_volume is derived from its row and
// otherwise remains 0.0.
constexpr OptionName kOptionNames[] = {
    {"SPY", 3600}, {"QQQ", 1900}, {"IWM", 900}, {"TSLA", 1700}, {"NVDA", 2400}, {"AAPL", 900},  {"AMZN", 600},
    {"META", 420}, {"MSFT", 380}, {"AMD", 650},  {"GOOGL", 400}, {"PLTR", 700},  {"SMCI", 260}, {"COIN", 240},
    {"MSTR", 310}, {"BAC", 230},  {"F", 160},    {"INTC", 300},  {"NFLX", 150},  {"BA", 140},   {"XLF", 260},
    {"TLT", 330},  {"GLD", 200},  {"HYG", 180},  {"EEM", 170},   {"SOFI", 220},
};

HttpReply putCallRatioReply(const HttpRequest& request, Market& market)
{
    TapeRandom random = requestRandom(market.seed(), request, uint64_t(market.nowMs() / kOptionsMinuteMs));
    QJsonArray rows;
    double spxRatio = 0.0;
    QString putHeavy;
    QString callHeavy;
    double putHeavyRatio = 0.0;
    double callHeavyRatio = 1e9;
    for (const OptionName& name : kOptionNames) {
        // Index ETFs carry hedges, so their puts outnumber calls; single names lean to calls.
        const bool hedge = QByteArrayView(name.symbol) == "SPY" || QByteArrayView(name.symbol) == "QQQ" ||
                           QByteArrayView(name.symbol) == "IWM" || QByteArrayView(name.symbol) == "TLT" ||
                           QByteArrayView(name.symbol) == "HYG" || QByteArrayView(name.symbol) == "XLF";
        // The median is exp(0.25), about 1.28 puts per call, for the hedging names and exp(-0.45),
        // about 0.64, for the others.
        const double ratio = std::exp((hedge ? 0.25 : -0.45) + 0.3 * random.normal());
        // Counts are rounded before pcr is taken from them, so the ratio agrees with the volumes
        // sent beside it.
        const double calls = std::round(name.callVolumeK * 1000.0 * std::exp(0.25 * random.normal()));
        const double puts = std::round(calls * ratio);
        // Open interest follows volume in a damped form, 0.6 of the ratio's logarithm plus 0.1: a
        // ratio of 0.64 becomes about 0.84 before noise.
        const double oiRatio = std::exp(std::log(ratio) * 0.6 + 0.1 + 0.15 * random.normal());
        const double pcr = std::round(puts / calls * 100.0) / 100.0;
        rows.append(QJsonObject{{QStringLiteral("symbol"), QLatin1String(name.symbol)},
                                {QStringLiteral("pcr_volume"), pcr},
                                {QStringLiteral("pcr_oi"), std::round(oiRatio * 100.0) / 100.0},
                                {QStringLiteral("put_volume"), puts},
                                {QStringLiteral("call_volume"), calls}});
        if (QByteArrayView(name.symbol) == "SPY")
            spxRatio = std::round((pcr + 0.1 * random.normal()) * 100.0) / 100.0;
        // The starting 0.0 and 1e9 let the first ordinary ratio claim both ends; the strict
        // comparisons keep the earlier name on a tie.
        if (pcr > putHeavyRatio) {
            putHeavyRatio = pcr;
            putHeavy = QLatin1String(name.symbol);
        }
        if (pcr < callHeavyRatio) {
            callHeavyRatio = pcr;
            callHeavy = QLatin1String(name.symbol);
        }
    }
    return HttpReply::json(
        200, QJsonObject{{QStringLiteral("rows"), rows},
                         {QStringLiteral("summary"), QJsonObject{{QStringLiteral("spx_pcr_volume"), spxRatio},
                                                                 {QStringLiteral("most_put_heavy"), putHeavy},
                                                                 {QStringLiteral("most_put_heavy_ratio"), putHeavyRatio},
                                                                 {QStringLiteral("most_call_heavy"), callHeavy},
                                                                 {QStringLiteral("most_call_heavy_ratio"),
                                                                  callHeavyRatio}}}});
}

QDate businessDayOnOrBefore(QDate day)
{
    while (isExchangeClosed(day))
        day = day.addDays(-1);
    return day;
}

// Equity options expire on the third Friday (quarterly in March, June, September and
// December), the day before when the exchange is closed that Friday. VIX options expire on
// the Wednesday 30 days before the next month's third Friday (30 days before the business
// day preceding that Friday when it is a holiday), the business day before when that
// Wednesday is a holiday; they are named for the month they expire in.
HttpReply opexReply(Market& market)
{
    // The date is New York's, since late in the evening there UTC is already on the next day and
    // today's expiry would drop out early.
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(market.nowMs(), QTimeZone(QByteArrayLiteral("America/New_York"))).date();
    struct Event {
        QDate date;
        QString label;
        const char* kind;
    };
    std::vector<Event> events;
    // The bound is inclusive: the current month and the twelve after it are tried, and events
    // already past are left out.
    for (int i = 0; i <= kOpexMonths; ++i) {
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(i);
        const QDate friday = businessDayOnOrBefore(thirdFriday(month.year(), month.month()));
        const QDate next = month.addMonths(1);
        // The inner call corrects next month's Friday, the outer one the day 30 days before it.
        // For January 2025 the Friday is 21 February, and 30 days back is Wednesday 22 January.
        const QDate vix = businessDayOnOrBefore(businessDayOnOrBefore(thirdFriday(next.year(), next.month())).addDays(-30));
        const bool quad = month.month() % 3 == 0;
        if (friday >= today) {
            events.push_back({friday,
                              quad ? QStringLiteral("Quad witching · %1").arg(friday.toString(QStringLiteral("MMM yyyy")))
                                   : QStringLiteral("Monthly opex · %1").arg(friday.toString(QStringLiteral("MMM yyyy"))),
                              quad ? "quad" : "monthly"});
        }
        if (vix >= today)
            events.push_back({vix, QStringLiteral("VIX expiry · %1").arg(vix.toString(QStringLiteral("MMM yyyy"))), "vix"});
    }
    // Each month pushes its Friday before its VIX date, although the Wednesday can come first;
    // equal dates keep the order they were pushed in.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.date < b.date; });
    QJsonArray list;
    for (const Event& event : events) {
        list.append(QJsonObject{{QStringLiteral("date"), event.date.toString(Qt::ISODate)},
                                {QStringLiteral("label"), event.label},
                                {QStringLiteral("kind"), QLatin1String(event.kind)},
                                {QStringLiteral("days"), int(today.daysTo(event.date))}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("events"), list}});
}

// The public picture's strikes, weighted for the minute asked: the stored ladder of a
// past cycle is today's shape at another size.
HttpReply gexHistoryReply(const HttpRequest& request, Market& market)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    bool ok = false;
    const qint64 atMs = request.queryItem(QStringLiteral("at_ms")).toLongLong(&ok);
    if (symbol.isEmpty() || !ok)
        return HttpReply::error(400, QStringLiteral("symbol and at_ms required"));
    const qint64 nowMs = market.nowMs();
    const qint64 minuteMs = atMs / kOptionsMinuteMs * kOptionsMinuteMs;
    QJsonObject answer{{QStringLiteral("symbol"), symbol}};
    // A minute in the future or beyond the kept days is a normal 200 answer with found false. This
    // is decided before the symbol is looked up, so an unknown symbol is not refused here.
    if (minuteMs > nowMs || minuteMs < nowMs - kGexHistoryDays * kOptionsDayMs) {
        answer.insert(QStringLiteral("found"), false);
        answer.insert(QStringLiteral("computedMs"), 0);
        answer.insert(QStringLiteral("strikes"), QJsonArray());
        return HttpReply::json(200, answer);
    }
    // The same request serves because gexPublicReply reads just its symbol; refusals such as 404
    // pass through unchanged.
    const HttpReply live = gexPublicReply(market, request);
    if (live.status != 200)
        return live;
    TapeRandom random(tapeSeed(market.seed(), QStringLiteral("gex-history/") + symbol, uint64_t(minuteMs / kOptionsMinuteMs)));
    const double weight = 0.6 + 0.6 * random.uniform();
    QJsonArray strikes;
    for (const QJsonValue& value : QJsonDocument::fromJson(live.body).object().value(QStringLiteral("strikes")).toArray()) {
        QJsonObject strike = value.toObject();
        // Scales every field but the strike price. The inserts below have to stay after this loop,
        // because vanna and charm read the weighted net_gex and the open interest applies the
        // weight itself. A net_gex of 100 at weight 0.8 becomes 80, with vanna 1.6 and charm -0.8.
        for (auto it = strike.begin(); it != strike.end(); ++it) {
            if (it.key() != QLatin1String("strike"))
                it.value() = it.value().toDouble() * weight;
        }
        strike.insert(QStringLiteral("call_oi"), std::round(4000.0 * weight * (1.0 + random.uniform())));
        strike.insert(QStringLiteral("put_oi"), std::round(4500.0 * weight * (1.0 + random.uniform())));
        strike.insert(QStringLiteral("vanna"), 0.02 * strike.value(QStringLiteral("net_gex")).toDouble());
        strike.insert(QStringLiteral("charm"), -0.01 * strike.value(QStringLiteral("net_gex")).toDouble());
        strikes.append(strike);
    }
    answer.insert(QStringLiteral("found"), true);
    answer.insert(QStringLiteral("computedMs"), double(minuteMs));
    answer.insert(QStringLiteral("strikes"), strikes);
    return HttpReply::json(200, answer);
}

constexpr std::array<int, 4> kPositioningHorizonsMin = {5, 15, 30, 60};
constexpr int kPositioningMinSamples = 30;
constexpr int kPositioningMinEpisodes = 8;

HttpReply positioningStatsReply(const HttpRequest& request, Market& market)
{
    const QuotedSymbol quoted = quotedSymbol(request, market);
    if (quoted.refusal)
        return *quoted.refusal;
    const double spot = quoted.spot;
    // Computed once a cycle, every fifteen minutes.
    const qint64 cycleMs = market.nowMs() / (15 * kOptionsMinuteMs) * (15 * kOptionsMinuteMs);
    // The cycle start seeds the draws, so they hold for fifteen minutes, while spot is read on
    // each request and the point moves follow it.
    TapeRandom random(tapeSeed(market.seed(), QStringLiteral("gex-positioning/") + quoted.symbol, uint64_t(cycleMs)));
    QJsonArray horizons;
    for (const int minutes : kPositioningHorizonsMin) {
        // Longer horizons have fewer independent visits; the last one may fall short.
        const int samples = int(420.0 / std::sqrt(double(minutes)) * (0.7 + 0.6 * random.uniform()));
        const int episodes = std::max(1, samples / 6);
        const bool enough = samples >= kPositioningMinSamples && episodes >= kPositioningMinEpisodes;
        QJsonObject horizon{{QStringLiteral("horizonMin"), minutes},
                            {QStringLiteral("n"), samples},
                            {QStringLiteral("episodes"), episodes},
                            {QStringLiteral("enough"), enough}};
        // Without enough data the move fields are absent, not zero, so a reader tests "enough"
        // first.
        if (enough) {
            // Price moves in points: about 0.1 % of the price per root minute.
            const double scale = spot * 0.001 * std::sqrt(double(minutes));
            const double median = scale * 0.3 * random.normal();
            horizon.insert(QStringLiteral("medianMove"), std::round(median * 100.0) / 100.0);
            horizon.insert(QStringLiteral("q25"), std::round((median - 0.67 * scale) * 100.0) / 100.0);
            horizon.insert(QStringLiteral("q75"), std::round((median + 0.67 * scale) * 100.0) / 100.0);
            // Leans the same way as the median: a normal draw of 1 puts the median at 0.3 of the
            // scale and the share at 0.59.
            horizon.insert(QStringLiteral("upShare"), std::round((0.5 + median / scale * 0.3) * 100.0) / 100.0);
        }
        horizons.append(horizon);
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("symbol"), quoted.symbol},
                                            {QStringLiteral("found"), true},
                                            {QStringLiteral("computedMs"), double(cycleMs)},
                                            {QStringLiteral("lookbackDays"), 60},
                                            {QStringLiteral("bandPct"), 0.25},
                                            {QStringLiteral("minSamples"), kPositioningMinSamples},
                                            {QStringLiteral("minEpisodes"), kPositioningMinEpisodes},
                                            {QStringLiteral("horizons"), horizons}});
}

}  // namespace

// The first Friday falls on the 1st to the 7th, so 14 days more give the 15th to the 21st. Year
// and month must form a valid date, because an invalid QDate has no weekday and the loop waits for
// a Friday.
QDate thirdFriday(int year, int month)
{
    QDate day(year, month, 1);
    while (day.dayOfWeek() != Qt::Friday)
        day = day.addDays(1);
    return day.addDays(14);
}

std::optional<HttpReply> gammaOptionsReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    if (path == QLatin1String("/api/panels/vol-surface"))
        return volSurfaceReply(request, market);
    if (path == QLatin1String("/api/panels/put-call-ratio"))
        return putCallRatioReply(request, market);
    if (path == QLatin1String("/api/panels/opex"))
        return opexReply(market);
    if (path == QLatin1String("/api/gex/history"))
        return gexHistoryReply(request, market);
    if (path == QLatin1String("/api/gex/positioning-stats"))
        return positioningStatsReply(request, market);
    return std::nullopt;
}

// Has to list the same paths that gammaOptionsReply compares against; nothing links the two, so a
// new path goes into both.
QStringList gammaOptionsPaths()
{
    return {QStringLiteral("/api/panels/vol-surface"), QStringLiteral("/api/panels/put-call-ratio"), QStringLiteral("/api/panels/opex"),
            QStringLiteral("/api/gex/history"), QStringLiteral("/api/gex/positioning-stats")};
}

}  // namespace veltrane::standin
