#include "PositioningReplies.h"

#include "InventedNames.h"
#include "Market.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <cmath>
#include <random>

namespace veltrane::standin {
namespace {

struct HoldingsManager {
    const char* name;
    const char* kind;
};

// Invented managers, one of each kind a 13F roster shows.
constexpr HoldingsManager kHoldingsManagers[] = {
    {"Stonebridge Index Trust", "PASSIVE"},         {"Northgate Index Advisors", "PASSIVE"},
    {"Elmhurst Market Portfolios", "PASSIVE"},      {"Carvenholt Fund Research", "ACTIVEMUTUAL"},
    {"Whitcombe Investors Group", "ACTIVEMUTUAL"},  {"Tarrow Macro Partners", "HEDGEFUND"},
    {"Blackfen Multi-Strategy", "HEDGEFUND"},       {"Quillon Systematic Fund", "HEDGEFUND"},
    {"Halden & Marsh Value Fund", "VALUE"},         {"Ravensmoor Capital Holdings", "VALUE"},
    {"Sable Point Public Pension", "SOVEREIGNPENSION"}, {"Marlowe State Retirement Fund", "SOVEREIGNPENSION"},
    {"Orrinford Quant Research", "QUANT"},          {"Kessgrove Asset Management", "ACTIVEMUTUAL"},
};

// The manager whose quarter's filing is still missing from every roster.
constexpr const char* kLateFiler = "Tollerby Crest Partners";

struct RotationFund {
    const char* ticker;
    const char* name;
    bool cyclical;
};

constexpr RotationFund kRotationFunds[] = {
    {"XLK", "Technology", true},        {"XLY", "Consumer Discretionary", true},
    {"XLF", "Financials", true},        {"XLI", "Industrials", true},
    {"XLC", "Communication Services", true}, {"XLB", "Materials", true},
    {"XLE", "Energy", true},            {"XLV", "Health Care", false},
    {"XLP", "Consumer Staples", false}, {"XLU", "Utilities", false},
    {"XLRE", "Real Estate", false},
};

QString quarterName(const QDate& date)
{
    return QStringLiteral("%1-Q%2").arg(QString::number(date.year()), QString::number((date.month() - 1) / 3 + 1));
}

double roundedTo(double value, double step)
{
    return std::round(value / step) * step;
}

}  // namespace

HttpReply institutionalHoldingsReply(const Market& market, const HttpRequest& request)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    if (symbol.isEmpty())
        return HttpReply::error(400, QStringLiteral("symbol required"));

    const QDate today = QDateTime::fromMSecsSinceEpoch(market.nowMs(), QTimeZone::utc()).date();
    const QDate lastQuarterEnd = QDate(today.year(), ((today.month() - 1) / 3) * 3 + 1, 1).addDays(-1);
    const QString quarter = quarterName(lastQuarterEnd);
    const QString prior = quarterName(lastQuarterEnd.addMonths(-3));

    std::mt19937 random(market.seed() ^ static_cast<quint32>(qHash(symbol)));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double price = 20.0 + unit(random) * 400.0;
    const double floatShares = 2e8 + unit(random) * 4e9;

    QJsonArray holders;
    int added = 0;
    int reduced = 0;
    int opened = 0;
    double totalValue = 0.0;
    double netChange = 0.0;
    for (const HoldingsManager& manager : kHoldingsManagers) {
        const double shares = roundedTo(floatShares * (0.002 + unit(random) * 0.07), 100.0);
        const double draw = unit(random);
        const double prior_shares = draw < 0.15 ? 0.0 : roundedTo(shares * (0.7 + unit(random) * 0.6), 100.0);
        opened += prior_shares <= 0.0 ? 1 : 0;
        added += prior_shares > 0.0 && shares > prior_shares ? 1 : 0;
        reduced += prior_shares > 0.0 && shares < prior_shares ? 1 : 0;
        const double value = std::round(shares * price);
        totalValue += value;
        netChange += shares - prior_shares;
        holders.append(QJsonObject{{QStringLiteral("manager_name"), QString::fromUtf8(manager.name)},
                                   {QStringLiteral("manager_kind"), QString::fromLatin1(manager.kind)},
                                   {QStringLiteral("quarter"), quarter},
                                   {QStringLiteral("shares"), shares},
                                   {QStringLiteral("shares_prior"), prior_shares},
                                   {QStringLiteral("market_value_usd"), value},
                                   {QStringLiteral("portfolio_pct"), roundedTo(unit(random) * 14.0, 0.01)},
                                   {QStringLiteral("float_pct"), roundedTo(shares / floatShares * 100.0, 0.01)}});
    }
    const QJsonArray excluded = {QJsonObject{{QStringLiteral("name"), lateFilerName()},
                                             {QStringLiteral("reason"), QStringLiteral("13F not yet filed")},
                                             {QStringLiteral("as_of"), prior}}};
    const QJsonObject summary{{QStringLiteral("total_holders"), holders.size()},
                              {QStringLiteral("new_positions"), opened},
                              {QStringLiteral("added_positions"), added},
                              {QStringLiteral("reduced_positions"), reduced},
                              {QStringLiteral("sold_out_positions"), 1},
                              {QStringLiteral("total_value_usd"), totalValue},
                              {QStringLiteral("net_shares_change"), netChange}};
    return HttpReply::json(200, {{QStringLiteral("symbol"), symbol},
                                 {QStringLiteral("quarter"), quarter},
                                 {QStringLiteral("quarter_prior"), prior},
                                 {QStringLiteral("holders"), holders},
                                 {QStringLiteral("excluded"), excluded},
                                 {QStringLiteral("summary"), summary}});
}

HttpReply sectorRotationReply(const Market& market)
{
    const qint64 nowMs = market.nowMs();
    const quint32 day = static_cast<quint32>(nowMs / 86'400'000);
    const double minute = static_cast<double>(nowMs / 60'000);
    std::mt19937 random(market.seed() ^ (day * 2654435761u));
    std::normal_distribution<double> move(0.0, 1.0);

    const double spy1mo = roundedTo(move(random) * 3.0, 0.01);
    const double spy3mo = roundedTo(move(random) * 5.0, 0.01);
    QJsonArray sectors;
    double cyclicalRs = 0.0;
    double defensiveRs = 0.0;
    for (std::size_t i = 0; i < std::size(kRotationFunds); ++i) {
        const RotationFund& fund = kRotationFunds[i];
        // A slow swing per fund, so neighbours trade places over the day.
        const double drift = 1.2 * std::sin(minute / 37.0 + static_cast<double>(i) * 1.7);
        const double change1mo = roundedTo(spy1mo + move(random) * 3.0 + drift, 0.01);
        const double change3mo = roundedTo(spy3mo + move(random) * 5.0, 0.01);
        const double rs1mo = roundedTo(change1mo - spy1mo, 0.01);
        (fund.cyclical ? cyclicalRs : defensiveRs) += rs1mo;
        sectors.append(QJsonObject{{QStringLiteral("ticker"), QString::fromLatin1(fund.ticker)},
                                   {QStringLiteral("name"), QString::fromLatin1(fund.name)},
                                   {QStringLiteral("cyclical"), fund.cyclical},
                                   {QStringLiteral("price"), roundedTo(40.0 + 160.0 * std::abs(move(random)), 0.01)},
                                   {QStringLiteral("change_1d_pct"), roundedTo(move(random) * 1.2 + drift / 4, 0.01)},
                                   {QStringLiteral("change_5d_pct"), roundedTo(move(random) * 2.0, 0.01)},
                                   {QStringLiteral("change_1mo_pct"), change1mo},
                                   {QStringLiteral("change_3mo_pct"), change3mo},
                                   {QStringLiteral("change_6mo_pct"), roundedTo(move(random) * 8.0, 0.01)},
                                   {QStringLiteral("rs_1mo_vs_spy"), rs1mo},
                                   {QStringLiteral("rs_3mo_vs_spy"), roundedTo(change3mo - spy3mo, 0.01)}});
    }
    const bool riskOn = cyclicalRs / 7.0 > defensiveRs / 4.0;
    return HttpReply::json(200, {{QStringLiteral("sectors"), sectors},
                                 {QStringLiteral("regime"), riskOn ? QStringLiteral("RISK-ON") : QStringLiteral("RISK-OFF")},
                                 {QStringLiteral("spy_change_1mo_pct"), spy1mo},
                                 {QStringLiteral("spy_change_3mo_pct"), spy3mo},
                                 {QStringLiteral("data_state"), QStringLiteral("live")},
                                 {QStringLiteral("as_of_ms"), static_cast<double>(nowMs)}});
}

QString lateFilerName()
{
    return QString::fromUtf8(kLateFiler);
}

QStringList holdingsManagerNames()
{
    return namesOf(kHoldingsManagers, &HoldingsManager::name) << lateFilerName();
}

}  // namespace veltrane::standin
