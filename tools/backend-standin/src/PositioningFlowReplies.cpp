#include "PositioningFlowReplies.h"

#include "Instrument.h"
#include "MarketState.h"
#include "IssuerNames.h"
#include "Market.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include "ExchangeDays.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane::standin {

namespace {

QDate flowToday(Market& market)
{
    return QDateTime::fromMSecsSinceEpoch(market.nowMs(), Qt::UTC).date();
}

// The last trading day before `day`.
QDate previousWeekday(QDate day)
{
    return openDayBefore(day);
}

double roundTo(double value, double unit)
{
    return std::round(value / unit) * unit;
}

struct SmallCap {
    QString symbol;
    QString name;
    double price;
};

// The stand-in's invented issuers, drug makers among them, each under its one ticker.
std::vector<SmallCap> smallCaps(TapeRandom& random, int count)
{
    std::vector<SmallCap> caps;
    QStringList taken;
    while (int(caps.size()) < count) {
        const Issuer issuer = inventedIssuer(random, random.uniform() < 0.4 ? IssuerKind::Biotech : IssuerKind::Any);
        if (taken.contains(issuer.ticker))
            continue;
        taken.append(issuer.ticker);
        caps.push_back({issuer.ticker, issuer.name, roundTo(std::exp(std::log(0.8) + random.uniform() * std::log(40.0)), 0.01)});
    }
    return caps;
}

HttpReply regShoReply(const HttpRequest& request, Market& market)
{
    // The lists of the session now trading or the last one: a trigger only in its regular
    // hours, and today's none later than now.
    const int64_t nowMs = market.nowMs();
    QDate session = newYorkDate(nowMs);
    const int64_t sinceOpenMs = nowMs - newYorkMs(session, 9, 35);
    int lastMinute = 16 * 60;
    if (isExchangeClosed(session) || sinceOpenMs < 60'000)
        session = openDayBefore(session);
    else
        lastMinute = std::min<int>(lastMinute, 9 * 60 + 35 + int(sinceOpenMs / 60'000));
    TapeRandom random = requestRandom(market.seed(), request, uint64_t(session.toJulianDay()));
    const std::vector<SmallCap> caps = smallCaps(random, kSmallCapRows);
    QJsonArray threshold;
    QJsonArray ssr;
    for (size_t i = 0; i < caps.size(); ++i) {
        QJsonObject row{{QStringLiteral("symbol"), caps[i].symbol}, {QStringLiteral("name"), caps[i].name}};
        if (i < 12) {
            threshold.append(row);
            continue;
        }
        // Rule 201 trips on a 10 % drop; most trip in the first hours of the session.
        const int earliest = 9 * 60 + 35;
        const int minute = earliest + int(random.below(std::max(1, std::min(6 * 60 + 20, lastMinute - earliest))));
        const QTime tripped(minute / 60, minute % 60, int(random.below(60)));
        row.insert(QStringLiteral("trigger"), QStringLiteral("%1 %2").arg(session.toString(QStringLiteral("yyyy-MM-dd")),
                                                                          tripped.toString(QStringLiteral("HH:mm:ss"))));
        ssr.append(row);
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("threshold"), threshold}, {QStringLiteral("ssr"), ssr}});
}

HttpReply shortInterestReply(const HttpRequest& request, Market& market)
{
    // Short interest settles twice a month.
    const QDate today = flowToday(market);
    TapeRandom random = requestRandom(market.seed(), request, uint64_t(today.year() * 100 + today.month()) * 2 +
                                                                  (today.day() > 15 ? 1 : 0));
    const std::vector<SmallCap> caps = smallCaps(random, kSmallCapRows);
    QJsonArray rows;
    QString topFloat;
    double topFloatPct = 0.0;
    QString topDtc;
    double topDtcDays = 0.0;
    for (const SmallCap& cap : caps) {
        const double floatShares = roundTo(std::exp(std::log(8e6) + random.uniform() * std::log(40.0)), 1000.0);
        const double shortShare = 0.08 + 0.42 * std::pow(random.uniform(), 2.0);
        const double sharesShort = roundTo(floatShares * shortShare, 100.0);
        const double volume = roundTo(floatShares * (0.005 + 0.05 * random.uniform()), 100.0);
        rows.append(QJsonObject{{QStringLiteral("symbol"), cap.symbol},
                                {QStringLiteral("shares_short"), sharesShort},
                                {QStringLiteral("float_shares"), floatShares},
                                {QStringLiteral("avg_daily_volume"), volume},
                                {QStringLiteral("last_price"), cap.price},
                                {QStringLiteral("change_pct"), std::round(random.normal() * 0.05 * 10000.0) / 10000.0}});
        if (sharesShort / floatShares > topFloatPct) {
            topFloatPct = sharesShort / floatShares;
            topFloat = cap.symbol;
        }
        if (sharesShort / volume > topDtcDays) {
            topDtcDays = sharesShort / volume;
            topDtc = cap.symbol;
        }
    }
    return HttpReply::json(
        200, QJsonObject{{QStringLiteral("rows"), rows},
                         {QStringLiteral("summary"),
                          QJsonObject{{QStringLiteral("top_float_short_symbol"), topFloat},
                                      {QStringLiteral("top_float_short_pct"), std::round(topFloatPct * 1e4) / 1e4},
                                      {QStringLiteral("top_dtc_symbol"), topDtc},
                                      {QStringLiteral("top_dtc_days"), std::round(topDtcDays * 10.0) / 10.0}}}});
}

// Large names that trade every day, with a usual day's volume in millions of shares.
struct ListedName {
    const char* symbol;
    double volumeM;
};

constexpr ListedName kListedNames[] = {
    {"AAPL", 55}, {"MSFT", 21}, {"NVDA", 240}, {"AMZN", 40}, {"META", 14}, {"GOOGL", 25}, {"TSLA", 95},
    {"AMD", 45},  {"NFLX", 4},  {"INTC", 60},  {"BAC", 38},  {"JPM", 9},   {"XOM", 16},   {"PFE", 35},
    {"F", 55},    {"PLTR", 70}, {"SOFI", 45},  {"RIVN", 30}, {"NIO", 40},  {"COIN", 9},   {"MARA", 35},
    {"SPY", 60},  {"QQQ", 38},  {"IWM", 28},   {"DIS", 9},   {"BA", 7},    {"WMT", 15},   {"KO", 12},
};

HttpReply shortVolumeReply(const HttpRequest&, Market& market)
{
    // A session's volume, the same whenever it is asked.
    const QDate session = previousWeekday(flowToday(market));
    QJsonArray rows;
    for (const ListedName& name : kListedNames) {
        TapeRandom random = datedRandom(market.seed(), QStringLiteral("short volume ") + QLatin1String(name.symbol), session);
        const double total = roundTo(name.volumeM * 1e6 * 0.45 * std::exp(0.3 * random.normal()), 1.0);
        // Market makers' hedges keep the reported short share near half of the volume.
        const double shortPct = std::clamp(46.0 + 8.0 * random.normal(), 20.0, 80.0);
        const double exemptPct = std::clamp(0.4 + 0.4 * random.uniform(), 0.0, 3.0);
        rows.append(QJsonObject{{QStringLiteral("symbol"), QLatin1String(name.symbol)},
                                {QStringLiteral("short_pct"), std::round(shortPct * 10.0) / 10.0},
                                {QStringLiteral("exempt_pct"), std::round(exemptPct * 100.0) / 100.0},
                                {QStringLiteral("short_vol"), roundTo(total * shortPct / 100.0, 1.0)},
                                {QStringLiteral("total_vol"), total}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("date"), session.toString(QStringLiteral("yyyyMMdd"))},
                                            {QStringLiteral("rows"), rows}});
}

HttpReply ftdReply(const HttpRequest& request, Market& market)
{
    // The SEC publishes each half-month's fails about two weeks after it ends.
    const QDate published = flowToday(market).addDays(-14);
    const bool firstHalf = published.day() > 15;
    const QDate month = firstHalf ? published : published.addMonths(-1);
    const QString period = QStringLiteral("%1 %2").arg(month.toString(QStringLiteral("yyyyMM")),
                                                       firstHalf ? QStringLiteral("a") : QStringLiteral("b"));
    TapeRandom random = requestRandom(market.seed(), request, uint64_t(month.year() * 100 + month.month()) * 2 +
                                                                  (firstHalf ? 0 : 1));
    const QDate periodEnd = firstHalf ? QDate(month.year(), month.month(), 15)
                                      : QDate(month.year(), month.month(), month.daysInMonth());
    QJsonArray rows;
    for (const SmallCap& cap : smallCaps(random, kSmallCapRows)) {
        const double fails = roundTo(std::exp(std::log(2e4) + random.uniform() * std::log(200.0)), 1.0);
        QDate last = periodEnd.addDays(-int(random.below(5)));
        while (isExchangeClosed(last))
            last = last.addDays(-1);
        rows.append(QJsonObject{{QStringLiteral("symbol"), cap.symbol},
                                {QStringLiteral("name"), cap.name},
                                {QStringLiteral("fails"), fails},
                                {QStringLiteral("dollar_fails"), roundTo(fails * cap.price, 1.0)},
                                {QStringLiteral("days"), 1 + int(random.below(10))},
                                {QStringLiteral("last_date"), last.toString(QStringLiteral("yyyyMMdd"))}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("period"), period},
                                            {QStringLiteral("as_of_ms"),
                                             double(QDateTime(periodEnd, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch())},
                                            {QStringLiteral("rows"), rows}});
}

struct AtsVenue {
    const char* mpid;
    const char* firm;
    const char* tier;
    double weight;
    double printSize;  // usual shares per print
};

// Invented alternative trading systems; two of them cross blocks.
constexpr AtsVenue kAtsVenues[kDarkPoolVenues] = {
    {"VLTX", "Veltrax Cross", "T1", 18, 160},        {"HRBX", "Harbor Point ATS", "T1", 15, 140},
    {"QNTM", "Quantum Match", "T1", 13, 120},        {"SLPX", "Silverpine Crossing", "T1", 11, 180},
    {"NRTH", "Northgate Liquidity", "T1", 9, 150},   {"BLKX", "Blockhaven", "T1", 7, 2400},
    {"MRDN", "Meridian Pool", "T2", 6, 130},         {"CRSW", "Crosswind ATS", "T2", 5, 110},
    {"ALDR", "Alder Street Match", "T2", 4, 170},    {"LGNX", "Lignum Block Cross", "T2", 3, 1800},
    {"PRSM", "Prism Dark", "T2", 2, 100},            {"OKRX", "Oakridge Crossing", "T2", 1.5, 140},
};

HttpReply darkPoolReply(const HttpRequest& request, Market& market)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    if (symbol.isEmpty() || !isAcceptableSymbol(symbol))
        return HttpReply::error(400, QStringLiteral("symbol required"));
    // FINRA publishes a week's ATS volume two weeks later; the week is named by its Monday.
    QDate week = flowToday(market).addDays(-14);
    week = week.addDays(1 - week.dayOfWeek());
    TapeRandom random = requestRandom(market.seed(), request, uint64_t(week.toJulianDay()));
    // Priced at the week's last close, not today's, so the week reads the same whenever asked.
    const double price = lastCloseOf(symbol, market.seed(), newYorkMs(week.addDays(4), 20, 0));
    // A week's ATS volume: a tenth of a usual week's, more for cheaper names.
    const double weekShares = 5.0 * 2e8 / std::max(price, 1.0) * std::exp(0.4 * random.normal()) * 0.12;
    std::vector<double> weights;
    double weightSum = 0.0;
    for (const AtsVenue& venue : kAtsVenues) {
        weights.push_back(venue.weight * std::exp(0.35 * random.normal()));
        weightSum += weights.back();
    }
    std::vector<size_t> order(std::size(kAtsVenues));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weights[a] > weights[b]; });
    QJsonArray venues;
    double totalShares = 0.0;
    double totalTrades = 0.0;
    // The block venue: the one whose prints are largest.
    const size_t block = size_t(std::max_element(std::begin(kAtsVenues), std::end(kAtsVenues),
                                                 [](const AtsVenue& a, const AtsVenue& b) {
                                                     return a.printSize < b.printSize;
                                                 }) -
                                std::begin(kAtsVenues));
    for (size_t i : order) {
        const AtsVenue& venue = kAtsVenues[i];
        const double shares = roundTo(weekShares * weights[i] / weightSum, 1.0);
        const double printSize = roundTo(venue.printSize * (0.85 + 0.3 * random.uniform()), 1.0);
        const double trades = std::max(1.0, std::round(shares / printSize));
        QJsonObject row{{QStringLiteral("mpid"), QLatin1String(venue.mpid)},
                        {QStringLiteral("firm"), QLatin1String(venue.firm)},
                        {QStringLiteral("tier"), QLatin1String(venue.tier)},
                        {QStringLiteral("trades"), trades},
                        {QStringLiteral("shares"), shares},
                        {QStringLiteral("notional_usd"), roundTo(shares * price, 1.0)},
                        {QStringLiteral("pct_of_ats"), std::round(weights[i] / weightSum * 1000.0) / 10.0},
                        {QStringLiteral("avg_trade_size"), std::round(shares / trades * 10.0) / 10.0}};
        // The smallest venue is new this week: no prior share to compare with.
        if (i != std::size(kAtsVenues) - 1)
            row.insert(QStringLiteral("pct_change_pp"), std::round(random.normal() * 8.0) / 10.0);
        venues.append(row);
        totalShares += shares;
        totalTrades += trades;
    }
    const QJsonObject top = venues.first().toObject();
    QJsonObject blockRow;
    for (const QJsonValue& value : venues) {
        if (value.toObject().value(QStringLiteral("mpid")).toString() == QLatin1String(kAtsVenues[block].mpid))
            blockRow = value.toObject();
    }
    return HttpReply::json(
        200, QJsonObject{{QStringLiteral("state"), QStringLiteral("ok")},
                         {QStringLiteral("week"), week.toString(Qt::ISODate)},
                         {QStringLiteral("total_shares"), totalShares},
                         {QStringLiteral("total_notional_usd"), roundTo(totalShares * price, 1.0)},
                         {QStringLiteral("total_trades"), totalTrades},
                         {QStringLiteral("top_venue"), QJsonObject{{QStringLiteral("firm"), top.value("firm")},
                                                                   {QStringLiteral("pct_of_ats"), top.value("pct_of_ats")}}},
                         {QStringLiteral("block_venue"),
                          QJsonObject{{QStringLiteral("firm"), blockRow.value("firm")},
                                      {QStringLiteral("avg_trade_size"), blockRow.value("avg_trade_size")}}},
                         {QStringLiteral("venues"), venues}});
}

// Funds the terminal offers; their names are their listings'.
struct Fund {
    const char* symbol;
    double aumB;  // assets, billions of USD
    double price;
};

constexpr Fund kFunds[] = {
    {"SPY", 560, 530},  {"QQQ", 280, 480}, {"IWM", 65, 205},  {"DIA", 33, 420},  {"TLT", 55, 92},
    {"HYG", 16, 77},    {"GLD", 70, 240},  {"SLV", 13, 28},   {"USO", 1.2, 78},  {"IBIT", 30, 38},
    {"EEM", 18, 42},    {"XLF", 40, 42},   {"XLE", 35, 90},   {"XLK", 70, 225},  {"XLV", 38, 145},
    {"XLI", 19, 130},   {"XLY", 20, 190},  {"XLP", 16, 80},   {"XLU", 17, 75},   {"XLB", 5.5, 90},
    {"UUP", 0.5, 29},   {"UVXY", 0.9, 25},
};

HttpReply etfFlowsReply(const HttpRequest&, Market& market)
{
    // The flows of the last session before today, the same whenever that session is asked for.
    const QDate session = previousWeekday(flowToday(market));
    QJsonArray rows;
    for (const Fund& fund : kFunds) {
        TapeRandom random = datedRandom(market.seed(), QStringLiteral("etf flows ") + QLatin1String(fund.symbol), session);
        const double aum = fund.aumB * 1000.0 * std::exp(0.03 * random.normal());
        // Flows run a few tenths of a percent of assets a day, with a lasting lean.
        const double lean = 0.0008 * random.normal();
        const double day = aum * (lean + 0.003 * random.normal());
        const double week = aum * (5.0 * lean + 0.006 * random.normal());
        const double month = aum * (21.0 * lean + 0.012 * random.normal());
        rows.append(QJsonObject{{QStringLiteral("symbol"), QLatin1String(fund.symbol)},
                                {QStringLiteral("display_name"), listingNameOf(QLatin1String(fund.symbol))},
                                {QStringLiteral("flow_1d_musd"), std::round(day * 10.0) / 10.0},
                                {QStringLiteral("flow_5d_musd"), std::round(week * 10.0) / 10.0},
                                {QStringLiteral("flow_30d_musd"), std::round(month * 10.0) / 10.0},
                                {QStringLiteral("aum_musd"), std::round(aum)},
                                {QStringLiteral("last_price"), roundTo(fund.price * std::exp(0.02 * random.normal()), 0.01)},
                                {QStringLiteral("change_pct"), std::round(random.normal() * 100.0) / 100.0}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("rows"), rows}});
}

struct CotMarket {
    const char* root;
    double openInterestK;
    double managedNetK;  // where managed money usually sits
    double swingK;
};

constexpr CotMarket kCotMarkets[] = {
    {"ES", 2200, 90, 80},  {"NQ", 260, 15, 20},  {"RTY", 480, -40, 35}, {"YM", 90, 5, 10},
    {"ZN", 4500, -300, 200}, {"ZB", 1700, -60, 60}, {"ZT", 4100, -500, 250}, {"6E", 700, 60, 60},
    {"6J", 250, -80, 60},  {"6B", 220, 30, 40},  {"CL", 1750, 180, 80}, {"NG", 1500, -90, 70},
    {"GC", 500, 180, 60},  {"SI", 150, 35, 20},  {"HG", 230, 20, 30},   {"ZC", 1500, -80, 150},
    {"ZS", 800, -40, 80},  {"ZW", 420, -60, 35},
};

HttpReply cotReportReply(const HttpRequest& request, Market& market)
{
    // Positions as of the Tuesday before the latest Friday release.
    QDate report = flowToday(market);
    while (report.dayOfWeek() != Qt::Friday)
        report = report.addDays(-1);
    report = report.addDays(-3);
    TapeRandom random = requestRandom(market.seed(), request, uint64_t(report.toJulianDay()));
    QJsonArray entries;
    for (const CotMarket& cot : kCotMarkets) {
        const double net = (cot.managedNetK + cot.swingK * random.normal()) * 1000.0;
        const double change = cot.swingK * 0.25 * random.normal() * 1000.0;
        const double rank = std::clamp(50.0 + 50.0 * std::tanh((net / 1000.0 - cot.managedNetK) / cot.swingK), 0.0, 100.0);
        entries.append(QJsonObject{{QStringLiteral("symbol"), QLatin1String(cot.root)},
                                   {QStringLiteral("managed_money_net"), std::round(net)},
                                   {QStringLiteral("managed_money_net_change_wow"), std::round(change)},
                                   {QStringLiteral("managed_money_net_pct_rank"), std::round(rank)},
                                   {QStringLiteral("open_interest"),
                                    std::round(cot.openInterestK * 1000.0 * std::exp(0.05 * random.normal()))},
                                   {QStringLiteral("producer_net"), std::round(-net * (0.6 + 0.3 * random.uniform()))},
                                   {QStringLiteral("report_date"), report.toString(Qt::ISODate)}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("entries"), entries}});
}

struct FlowRoute {
    const char* path;
    HttpReply (*reply)(const HttpRequest&, Market&);
};

constexpr FlowRoute kFlowRoutes[] = {
    {"/api/panels/regsho", regShoReply},         {"/api/panels/short-interest", shortInterestReply},
    {"/api/panels/short-volume", shortVolumeReply}, {"/api/panels/ftd", ftdReply},
    {"/api/panels/dark-pool", darkPoolReply},    {"/api/panels/etf-flows", etfFlowsReply},
    {"/api/panels/cot-report", cotReportReply},
};

}  // namespace

QStringList positioningFlowPaths()
{
    QStringList paths;
    for (const FlowRoute& route : kFlowRoutes)
        paths.append(QString::fromLatin1(route.path));
    return paths;
}

std::optional<HttpReply> positioningFlowReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    for (const FlowRoute& route : kFlowRoutes) {
        if (path == QLatin1String(route.path))
            return route.reply(request, market);
    }
    return std::nullopt;
}

}  // namespace veltrane::standin
