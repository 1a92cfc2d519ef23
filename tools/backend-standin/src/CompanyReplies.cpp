#include "CompanyReplies.h"

#include "ChartReplies.h"
#include "Instrument.h"
#include "Market.h"

#include <QJsonArray>
#include <QJsonObject>

namespace veltrane::standin {
namespace {

// Figures of the right size for each company, fixed so screens repeat. The registry
// numbers are the stand-in's own, from a range no registry has reached, so no answer
// passes for a real filing.
constexpr StandinCompany kStandinCompanies[] = {
    {"AAPL", "Apple Inc", "9990000101", "3571", "Technology", "Consumer Electronics", "NASDAQ", "",
     3.2e12, 31.4, 3.91e11, 2.0, 46.2, 24.0, 161000, "BUY", 1.10, "Cupertino, CA", "1976", 0.25, 9.0e10},
    {"NVDA", "NVIDIA Corp", "9990000102", "3674", "Technology", "Semiconductors", "NASDAQ", "", 3.4e12, 55.2, 1.13e11,
     94.0, 75.0, 55.0, 29600, "STRONG BUY", 1.18, "Santa Clara, CA", "1993", 0.01, 4.0e10},
    {"META", "Meta Platforms Inc", "9990000103", "7370", "Communication Services", "Internet Content", "NASDAQ",
     "", 1.5e12, 27.8, 1.56e11, 19.0, 81.5, 35.5, 72400, "BUY", 1.12, "Menlo Park, CA", "2004", 0.50, 3.0e10},
    {"GOOGL", "Alphabet Inc Class A", "9990000104", "7370", "Communication Services", "Internet Content", "NASDAQ", "", 2.1e12,
     23.6, 3.39e11, 15.0, 58.1, 27.7, 181000, "BUY", 1.14, "Mountain View, CA", "1998", 0.20, 6.0e10},
    {"AMZN", "Amazon.com Inc", "9990000105", "5961", "Consumer Cyclical", "Internet Retail", "NASDAQ", "", 2.1e12, 44.1,
     6.20e11, 11.0, 48.4, 8.0, 1551000, "STRONG BUY", 1.16, "Seattle, WA", "1994", 0.0, 0.0},
    {"TSLA", "Tesla Inc", "9990000106", "3711", "Consumer Cyclical", "Auto Manufacturers", "NASDAQ", "",
     8.0e11, 68.0, 9.7e10, 1.0, 18.2, 13.0, 140473, "HOLD", 0.92, "Austin, TX", "2003", 0.0, 0.0},
    {"MSFT", "Microsoft Corp", "9990000107", "7372", "Technology", "Software Infrastructure", "NASDAQ", "", 3.1e12,
     35.0, 2.45e11, 16.0, 69.8, 36.0, 228000, "BUY", 1.12, "Redmond, WA", "1975", 0.83, 2.0e10},
    {"NFLX", "Netflix Inc", "9990000108", "7841", "Communication Services", "Entertainment", "NASDAQ", "", 3.0e11,
     45.0, 3.9e10, 15.0, 46.0, 22.0, 13000, "BUY", 1.08, "Los Gatos, CA", "1997", 0.0, 1.5e10},
};

// A listed instrument that is no company: its name, type, exchange and tick. A symbol the
// stand-in does not list gets its symbol alone.
HttpReply instrumentMasterReply(const QString& symbol)
{
    const Instrument instrument = instrumentFor(symbol);
    if (instrument.name.isEmpty())
        return HttpReply::json(200, {{QStringLiteral("symbol"), symbol}});
    QJsonObject master{{QStringLiteral("symbol"), symbol},
                       {QStringLiteral("name"), instrument.name},
                       {QStringLiteral("security_type"), securityTypeOf(instrument.kind)},
                       {QStringLiteral("tick_size"), instrument.tick},
                       {QStringLiteral("former_names"), QJsonArray{}}};
    if (!instrument.exchange.isEmpty())
        master.insert(QStringLiteral("exchange"), instrument.exchange);
    if (instrument.future)
        master.insert(QStringLiteral("root"), instrument.key);
    return HttpReply::json(200, master);
}

}  // namespace

std::span<const StandinCompany> standinCompanies()
{
    return kStandinCompanies;
}

const StandinCompany* standinCompanyFor(const QString& symbol)
{
    for (const StandinCompany& company : kStandinCompanies)
        if (symbol == QLatin1String(company.symbol))
            return &company;
    return nullptr;
}

QString companySymbolOf(const HttpRequest& request, HttpReply* refusal)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    if (!isAcceptableSymbol(symbol))
        *refusal = HttpReply::json(400, {{QStringLiteral("error"), QStringLiteral("symbol required")}});
    return symbol;
}

HttpReply securityMasterReply(const HttpRequest& request)
{
    HttpReply refusal;
    const QString symbol = companySymbolOf(request, &refusal);
    if (refusal.status != 200)
        return refusal;
    const StandinCompany* company = standinCompanyFor(symbol);
    if (!company)
        return instrumentMasterReply(symbol);
    QJsonArray formerNames;
    if (*company->formerName)
        formerNames.append(QString::fromUtf8(company->formerName));
    return HttpReply::json(200, {
                                    {QStringLiteral("symbol"), symbol},
                                    {QStringLiteral("name"), QString::fromUtf8(company->name)},
                                    {QStringLiteral("cik"), QString::fromLatin1(company->cik)},
                                    {QStringLiteral("sic"), QString::fromLatin1(company->sic)},
                                    {QStringLiteral("sector"), QString::fromUtf8(company->sector)},
                                    {QStringLiteral("industry"), QString::fromUtf8(company->industry)},
                                    {QStringLiteral("security_type"), QStringLiteral("Common Stock")},
                                    {QStringLiteral("exchange"), QString::fromLatin1(company->exchange)},
                                    {QStringLiteral("jurisdiction"), QStringLiteral("US-DE")},
                                    {QStringLiteral("headquarters"), QString::fromUtf8(company->headquarters)},
                                    {QStringLiteral("founded"), QString::fromLatin1(company->founded)},
                                    {QStringLiteral("tick_size"), instrumentFor(symbol).tick},
                                    {QStringLiteral("former_names"), formerNames},
                                });
}

HttpReply fundamentalsReply(const HttpRequest& request, Market& market)
{
    HttpReply refusal;
    const QString symbol = companySymbolOf(request, &refusal);
    if (refusal.status != 200)
        return refusal;
    const StandinCompany* company = standinCompanyFor(symbol);
    if (!company)
        return HttpReply::json(200, {{QStringLiteral("overview"), QJsonObject{{QStringLiteral("name"), symbol}}}});
    // The tape's price and the daily chart's year.
    market.tape(symbol);
    market.advance();
    const MarketTape* tape = market.tape(symbol);
    const double price = tape ? tape->instrument().priceOfRow(tape->lastPrint().row) : instrumentFor(symbol).basePrice;
    const YearRange year = tape ? yearRangeOf(*tape, market.nowMs() / 1000) : YearRange{};
    const auto yearPrice = [&](int64_t row, double fallback) { return tape ? tape->instrument().priceOfRow(row) : fallback; };
    const double eps = price / company->peTtm;
    const QJsonObject overview{
        {QStringLiteral("name"), QString::fromUtf8(company->name)},
        {QStringLiteral("sector"), QString::fromUtf8(company->sector)},
        {QStringLiteral("industry"), QString::fromUtf8(company->industry)},
        {QStringLiteral("exchange"), QString::fromLatin1(company->exchange)},
        {QStringLiteral("market_cap"), company->marketCap},
        {QStringLiteral("float_shares"), company->marketCap / price * 0.98},
        {QStringLiteral("avg_volume_30d"), company->marketCap / price / 300.0},
        {QStringLiteral("beta"), 1.0 + company->revenueGrowthPct / 200.0},
        {QStringLiteral("short_interest_pct"), company->targetOverPrice < 1.0 ? 11.2 : 1.1},
        {QStringLiteral("week_52_high"), yearPrice(year.high, price)},
        {QStringLiteral("week_52_low"), yearPrice(year.low, price)},
        {QStringLiteral("employees"), company->employees},
    };
    const QJsonObject valuation{
        {QStringLiteral("pe_ttm"), company->peTtm},
        {QStringLiteral("pe_forward"), company->peTtm * 0.85},
        {QStringLiteral("pb"), company->peTtm / 4.0},
        {QStringLiteral("ps"), company->marketCap / company->revenueTtm},
        {QStringLiteral("dividend_yield_pct"), 0.4},
    };
    const QJsonObject profitability{
        {QStringLiteral("revenue_ttm"), company->revenueTtm},
        {QStringLiteral("revenue_growth_yoy_pct"), company->revenueGrowthPct},
        {QStringLiteral("eps_ttm"), eps},
        {QStringLiteral("gross_margin_pct"), company->grossMarginPct},
        {QStringLiteral("net_margin_pct"), company->netMarginPct},
    };
    const QJsonObject consensus{
        {QStringLiteral("rating_label"), QString::fromLatin1(company->rating)},
        {QStringLiteral("target_price"), price * company->targetOverPrice},
        {QStringLiteral("current_price"), price},
        {QStringLiteral("analyst_count"), 42},
    };
    return HttpReply::json(200, {{QStringLiteral("overview"), overview},
                                 {QStringLiteral("valuation"), valuation},
                                 {QStringLiteral("profitability"), profitability},
                                 {QStringLiteral("consensus"), consensus}});
}

}  // namespace veltrane::standin
