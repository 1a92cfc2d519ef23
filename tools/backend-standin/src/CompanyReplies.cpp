/*
 * Answers two questions about a symbol, who the company is and how its figures stand, from a fixed
 * table of companies plus the market's current price. Both replies start with the same symbol
 * check and stop at its refusal, then look the symbol up in the table; a miss leads to a smaller
 * reply, still with status 200. The table holds one market cap per company, and the share count
 * derived from it turns a live price back into a live market cap. The identity reply needs no
 * market state, while the fundamentals reply advances the market first and then derives its
 * price-based figures from a single price.
 */
#include "CompanyReplies.h"

#include "ChartReplies.h"
#include "Instrument.h"
#include "Market.h"
#include "MarketState.h"
#include "PanelReplies.h"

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
    // The rest of the stocks the terminal offers.
    {"AMD", "Advanced Micro Devices Inc", "9990000109", "3674", "Technology", "Semiconductors", "NASDAQ", "", 2.6e11,
     45.0, 2.4e10, 9.0, 52.0, 7.5, 26000, "BUY", 1.15, "Santa Clara, CA", "1969", 0.0, 1.5e9},
    {"INTC", "Intel Corp", "9990000110", "3674", "Technology", "Semiconductors", "NASDAQ", "", 1.3e11, 30.0, 5.4e10,
     -2.0, 40.0, 3.0, 124800, "HOLD", 1.05, "Santa Clara, CA", "1968", 0.125, 0.0},
    {"AVGO", "Broadcom Inc", "9990000111", "3674", "Technology", "Semiconductors", "NASDAQ", "", 7.7e11, 38.0, 4.6e10,
     40.0, 74.0, 28.0, 20000, "STRONG BUY", 1.14, "Palo Alto, CA", "1961", 0.53, 7e9},
    {"QCOM", "Qualcomm Inc", "9990000112", "3674", "Technology", "Semiconductors", "NASDAQ", "", 2.1e11, 22.0, 3.7e10,
     6.0, 56.0, 24.0, 50000, "BUY", 1.1, "San Diego, CA", "1985", 0.85, 4e9},
    {"ORCL", "Oracle Corp", "9990000113", "7372", "Technology", "Software Infrastructure", "NYSE", "", 3.9e11, 36.0,
     5.3e10, 6.0, 71.0, 20.0, 164000, "BUY", 1.1, "Austin, TX", "1977", 0.4, 1e9},
    {"CSCO", "Cisco Systems Inc", "9990000114", "3576", "Technology", "Communication Equipment", "NASDAQ", "", 1.9e11,
     17.0, 5.4e10, -6.0, 64.0, 19.0, 90400, "HOLD", 1.06, "San Jose, CA", "1984", 0.4, 6e9},
    {"IBM", "International Business Machines Corp", "9990000115", "7373", "Technology",
     "Information Technology Services", "NYSE", "", 1.7e11, 21.0, 6.2e10, 2.0, 56.0, 12.0, 282000, "HOLD", 1.04,
     "Armonk, NY", "1911", 1.67, 0.0},
    {"CRM", "Salesforce Inc", "9990000116", "7372", "Technology", "Software Application", "NYSE", "", 2.6e11, 45.0,
     3.6e10, 11.0, 76.0, 12.0, 72700, "BUY", 1.15, "San Francisco, CA", "1999", 0.4, 8e9},
    {"ADBE", "Adobe Inc", "9990000117", "7372", "Technology", "Software Infrastructure", "NASDAQ", "", 2.3e11, 44.0,
     2.1e10, 10.0, 88.0, 26.0, 29900, "BUY", 1.12, "San Jose, CA", "1982", 0.0, 8e9},
    {"PLTR", "Palantir Technologies Inc", "9990000118", "7372", "Technology", "Software Infrastructure", "NYSE", "",
     6.8e10, 150.0, 2.5e9, 21.0, 81.0, 16.0, 3700, "HOLD", 0.95, "Denver, CO", "2003", 0.0, 0.0},
    {"COIN", "Coinbase Global Inc", "9990000119", "6211", "Financial Services", "Financial Data & Stock Exchanges",
     "NASDAQ", "", 6e10, 40.0, 4.9e9, 108.0, 85.0, 32.0, 3400, "HOLD", 1.08, "Wilmington, DE", "2012", 0.0, 0.0},
    {"MSTR", "MicroStrategy Inc", "9990000120", "7372", "Technology", "Software Application", "NASDAQ", "", 3.2e10,
     90.0, 4.7e8, -6.0, 73.0, 10.0, 1900, "BUY", 1.3, "Tysons Corner, VA", "1989", 0.0, 0.0},
    {"MARA", "Marathon Digital Holdings Inc", "9990000121", "6199", "Financial Services", "Capital Markets", "NASDAQ",
     "", 5.6e9, 25.0, 6e8, 170.0, 55.0, 20.0, 110, "BUY", 1.25, "Fort Lauderdale, FL", "2010", 0.0, 0.0},
    {"RIOT", "Riot Platforms Inc", "9990000122", "6199", "Financial Services", "Capital Markets", "NASDAQ", "", 3e9,
     30.0, 3.8e8, 36.0, 45.0, 10.0, 800, "BUY", 1.4, "Castle Rock, CO", "2000", 0.0, 0.0},
    {"BRK.B", "Berkshire Hathaway Inc Class B", "9990000123", "6331", "Financial Services", "Insurance Diversified",
     "NYSE", "", 9.7e11, 13.0, 3.7e11, 20.0, 25.0, 22.0, 396500, "HOLD", 1.05, "Omaha, NE", "1839", 0.0, 2e9},
    {"JPM", "JPMorgan Chase & Co", "9990000124", "6021", "Financial Services", "Banks Diversified", "NYSE", "", 6e11,
     12.0, 1.6e11, 22.0, 60.0, 32.0, 311900, "BUY", 1.06, "New York, NY", "1799", 1.15, 1.8e10},
    {"BAC", "Bank of America Corp", "9990000125", "6021", "Financial Services", "Banks Diversified", "NYSE", "",
     3.1e11, 14.0, 9.8e10, 4.0, 60.0, 27.0, 213000, "BUY", 1.1, "Charlotte, NC", "1784", 0.26, 1.2e10},
    {"GS", "Goldman Sachs Group Inc", "9990000126", "6211", "Financial Services", "Capital Markets", "NYSE", "",
     1.5e11, 15.0, 5e10, 12.0, 60.0, 24.0, 44400, "HOLD", 1.05, "New York, NY", "1869", 3.0, 1e10},
    {"V", "Visa Inc", "9990000127", "7389", "Financial Services", "Credit Services", "NYSE", "", 5.6e11, 31.0, 3.5e10,
     10.0, 80.0, 55.0, 28800, "BUY", 1.12, "San Francisco, CA", "1958", 0.59, 1.6e10},
    {"MA", "Mastercard Inc", "9990000128", "7389", "Financial Services", "Credit Services", "NYSE", "", 4.4e11, 36.0,
     2.7e10, 12.0, 76.0, 46.0, 33400, "BUY", 1.11, "Purchase, NY", "1966", 0.76, 1.1e10},
    {"WMT", "Walmart Inc", "9990000129", "5331", "Consumer Defensive", "Discount Stores", "NYSE", "", 5.6e11, 38.0,
     6.7e11, 5.0, 24.0, 2.6, 2100000, "BUY", 1.09, "Bentonville, AR", "1962", 0.21, 4e9},
    {"COST", "Costco Wholesale Corp", "9990000130", "5399", "Consumer Defensive", "Discount Stores", "NASDAQ", "",
     3.8e11, 52.0, 2.5e11, 7.0, 12.6, 2.9, 333000, "BUY", 1.06, "Issaquah, WA", "1983", 1.16, 7e8},
    {"HD", "Home Depot Inc", "9990000131", "5211", "Consumer Cyclical", "Home Improvement Retail", "NYSE", "", 3.8e11,
     25.0, 1.5e11, -3.0, 33.4, 10.0, 463100, "BUY", 1.08, "Atlanta, GA", "1978", 2.25, 0.0},
    {"KO", "Coca-Cola Co", "9990000132", "2086", "Consumer Defensive", "Beverages Non-Alcoholic", "NYSE", "", 2.7e11,
     25.0, 4.6e10, 3.0, 61.0, 23.0, 79100, "BUY", 1.1, "Atlanta, GA", "1892", 0.485, 1e9},
    {"PEP", "PepsiCo Inc", "9990000133", "2086", "Consumer Defensive", "Beverages Non-Alcoholic", "NASDAQ", "",
     2.3e11, 25.0, 9.2e10, 1.0, 55.0, 10.0, 318000, "HOLD", 1.08, "Purchase, NY", "1965", 1.355, 1e9},
    {"PG", "Procter & Gamble Co", "9990000134", "2840", "Consumer Defensive", "Household & Personal Products", "NYSE",
     "", 3.9e11, 27.0, 8.4e10, 2.0, 51.0, 18.0, 108000, "BUY", 1.07, "Cincinnati, OH", "1837", 1.0065, 6e9},
    {"JNJ", "Johnson & Johnson", "9990000135", "2834", "Healthcare", "Drug Manufacturers General", "NYSE", "", 3.7e11,
     22.0, 8.8e10, 4.0, 69.0, 17.0, 131900, "HOLD", 1.12, "New Brunswick, NJ", "1886", 1.24, 2e9},
    {"DIS", "Walt Disney Co", "9990000136", "7990", "Communication Services", "Entertainment", "NYSE", "", 1.7e11,
     35.0, 9.1e10, 4.0, 36.0, 5.5, 225000, "BUY", 1.2, "Burbank, CA", "1923", 0.45, 3e9},
    {"XOM", "Exxon Mobil Corp", "9990000137", "2911", "Energy", "Oil & Gas Integrated", "NYSE", "", 5.1e11, 14.0,
     3.4e11, -1.0, 31.0, 10.0, 62000, "BUY", 1.12, "Spring, TX", "1870", 0.95, 1.9e10},
    {"CVX", "Chevron Corp", "9990000138", "2911", "Energy", "Oil & Gas Integrated", "NYSE", "", 2.8e11, 15.0, 2e11,
     -2.0, 38.0, 9.0, 45600, "BUY", 1.13, "Houston, TX", "1879", 1.63, 1.5e10},
    {"PFE", "Pfizer Inc", "9990000139", "2834", "Healthcare", "Drug Manufacturers General", "NYSE", "", 1.6e11, 20.0,
     5.9e10, -2.0, 67.0, 8.0, 88000, "HOLD", 1.1, "New York, NY", "1849", 0.42, 0.0},
    {"UNH", "UnitedHealth Group Inc", "9990000140", "6324", "Healthcare", "Healthcare Plans", "NYSE", "", 5e11, 22.0,
     3.9e11, 8.0, 24.0, 4.0, 440000, "BUY", 1.12, "Minnetonka, MN", "1977", 2.1, 5e9},
};

// A listed instrument that is no company: its name, type, exchange and tick. A symbol the
// stand-in does not list gets its symbol alone.
HttpReply instrumentMasterReply(const QString& symbol)
{
    // The lookup returns an Instrument for a symbol it does not know as well, so the empty name
    // tested next is what marks a symbol as not listed.
    const Instrument instrument = instrumentFor(symbol);
    if (instrument.name.isEmpty())
        return HttpReply::json(200, {{QStringLiteral("symbol"), symbol}});
    // The fields that apply to every listed instrument go in first, and the optional ones are
    // inserted below. The former names are sent as an empty array, so the key has the same type
    // here as in a company's reply.
    QJsonObject master{{QStringLiteral("symbol"), symbol},
                       {QStringLiteral("name"), instrument.name},
                       {QStringLiteral("security_type"), securityTypeOf(instrument.kind)},
                       {QStringLiteral("tick_size"), instrument.tick},
                       {QStringLiteral("former_names"), QJsonArray{}}};
    // An instrument without an exchange gets no "exchange" key at all, rather than an empty
    // string, so a reader has to allow for its absence.
    if (!instrument.exchange.isEmpty())
        master.insert(QStringLiteral("exchange"), instrument.exchange);
    // Only a future carries a "root", taken from the instrument's key. For other kinds the key is
    // absent.
    if (instrument.future)
        master.insert(QStringLiteral("root"), instrument.key);
    return HttpReply::json(200, master);
}

}  // namespace

// The span views the static table without copying it, so it stays valid for the life of the
// program and keeps the table's order.
std::span<const StandinCompany> standinCompanies()
{
    return kStandinCompanies;
}

// Scans the table in order and returns a pointer into it, which the caller must not delete and
// which never dangles. The comparison is exact and case-sensitive, so "aapl" finds nothing;
// callers pass a symbol already trimmed and upper-cased by companySymbolOf. If two rows shared a
// symbol, the first would win.
const StandinCompany* standinCompanyFor(const QString& symbol)
{
    for (const StandinCompany& company : kStandinCompanies)
        if (symbol == QLatin1String(company.symbol))
            return &company;
    // Null means that the symbol is no company in the table, though it may still be a listed
    // instrument. Callers must test for it before reading a field.
    return nullptr;
}

// Works the share count back from the table's market cap and the instrument's base price, so the
// two always agree. A cap of 3.2e12 at a base price of 200 would give 1.6e10 shares. The base
// price is a divisor and must not be zero for any symbol in the table.
double sharesOutstanding(const StandinCompany& company)
{
    return company.marketCap / instrumentFor(QString::fromLatin1(company.symbol)).basePrice;
}

// The share count stays fixed while the price moves, so the cap scales with the price. At the base
// price it returns the table's cap; at a price 10% higher, a cap of 3.2e12 becomes 3.52e12.
double marketCapAt(const StandinCompany& company, double price)
{
    return sharesOutstanding(company) * price;
}

// Gives the symbol in the form the table uses and reports a bad one through the second argument.
// The refusal is written only on failure and must not be null. The symbol is returned even when it
// is refused, so the caller has to check the refusal's status before using it.
QString companySymbolOf(const HttpRequest& request, HttpReply* refusal)
{
    // Trimming and upper-casing come before the check and the lookup, so " aapl " is handled as
    // "AAPL". A missing or blank symbol ends up empty here.
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    if (!isAcceptableSymbol(symbol))
        *refusal = HttpReply::json(400, {{QStringLiteral("error"), QStringLiteral("symbol required")}});
    return symbol;
}

// Chooses between two shapes of reply: the full record for a company in the table, or the shorter
// instrument record for everything else. A company's tick size comes from its instrument, not from
// the table.
HttpReply securityMasterReply(const HttpRequest& request)
{
    // A fresh reply has to start with status 200, because that is how an untouched refusal is told
    // from a written one.
    HttpReply refusal;
    const QString symbol = companySymbolOf(request, &refusal);
    if (refusal.status != 200)
        return refusal;
    const StandinCompany* company = standinCompanyFor(symbol);
    // Indices, futures and other instruments without a company row end here, as do symbols that
    // are not listed at all.
    if (!company)
        return instrumentMasterReply(symbol);
    QJsonArray formerNames;
    // This reads the first character of a C string, which is the terminator when there is no
    // former name. The field must therefore point to a string, never to null.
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

// Builds four groups of figures around one price, so the market cap, the earnings per share, the
// price-to-sales ratio and the target agree with each other within a reply. Growth, margins and
// the P/E ratio come straight from the table and do not move with the price.
HttpReply fundamentalsReply(const HttpRequest& request, Market& market)
{
    HttpReply refusal;
    const QString symbol = companySymbolOf(request, &refusal);
    if (refusal.status != 200)
        return refusal;
    const StandinCompany* company = standinCompanyFor(symbol);
    // A symbol without a company row gets an overview holding its name alone, with no valuation,
    // profitability or consensus group. It returns before the market is touched, so such a request
    // neither asks for a tape nor advances the market.
    if (!company)
        return HttpReply::json(200, {{QStringLiteral("overview"), QJsonObject{{QStringLiteral("name"), symbol}}}});
    // The tape's price and the daily chart's year.
    market.tape(symbol);
    // The market advances before the price is read, and the tape is looked up again afterwards.
    // The price, the average volume and the year's range below are then all taken from the state
    // after the advance.
    market.advance();
    const MarketTape* tape = market.tape(symbol);
    // The tape stores prices as row numbers, which its instrument converts to a price. Without a
    // tape, the last close worked out from the market's seed and clock stands in, so there is a
    // price either way.
    const double price = tape ? tape->instrument().priceOfRow(tape->lastPrint().row)
                              : lastCloseOf(symbol, market.seed(), market.nowMs());
    // The market's clock runs in milliseconds, while the range is asked for in seconds, hence the
    // division. Without a tape the range is a default value that the helper below never converts.
    const YearRange year = tape ? yearRangeOf(*tape, market.nowMs() / 1000) : YearRange{};
    // Converts a row of the year's range to a price, or returns the fallback when there is no
    // tape. The fallback passed in is the current price, so the 52-week high and low then both
    // equal it.
    const auto yearPrice = [&](int64_t row, double fallback) { return tape ? tape->instrument().priceOfRow(row) : fallback; };
    // Earnings per share follow from the price and the table's P/E ratio, so price over earnings
    // always gives back the P/E that is shown. At a P/E of 31.4, a price of 314 gives 10. The
    // ratio must not be zero in any row.
    const double eps = price / company->peTtm;
    // Several figures here are derived rather than stored. Beta is 1 plus the growth rate over
    // 200, so growth of 94% gives 1.47 and growth of -2% gives 0.99. The short interest is 11.2
    // for a company whose target lies below its price, as with a factor of 0.92, and 1.1
    // otherwise. Average volume is zero when there is no tape.
    const QJsonObject overview{
        {QStringLiteral("name"), QString::fromUtf8(company->name)},
        {QStringLiteral("sector"), QString::fromUtf8(company->sector)},
        {QStringLiteral("industry"), QString::fromUtf8(company->industry)},
        {QStringLiteral("exchange"), QString::fromLatin1(company->exchange)},
        {QStringLiteral("market_cap"), std::round(marketCapAt(*company, price))},
        {QStringLiteral("float_shares"), std::round(sharesOutstanding(*company) * 0.98)},
        {QStringLiteral("avg_volume_30d"), tape ? averageDailyVolume(*tape, market.nowMs() / 1000) : 0.0},
        {QStringLiteral("beta"), 1.0 + company->revenueGrowthPct / 200.0},
        {QStringLiteral("short_interest_pct"), company->targetOverPrice < 1.0 ? 11.2 : 1.1},
        {QStringLiteral("week_52_high"), yearPrice(year.high, price)},
        {QStringLiteral("week_52_low"), yearPrice(year.low, price)},
        {QStringLiteral("employees"), company->employees},
    };
    // The forward P/E and the price-to-book ratio are fixed shares of the trailing P/E: 31.4 gives
    // 26.69 and 7.85. Price-to-sales uses the live market cap, so it moves with the price, and it
    // needs a revenue other than zero in every row.
    const QJsonObject valuation{
        {QStringLiteral("pe_ttm"), company->peTtm},
        {QStringLiteral("pe_forward"), company->peTtm * 0.85},
        {QStringLiteral("pb"), company->peTtm / 4.0},
        {QStringLiteral("ps"), marketCapAt(*company, price) / company->revenueTtm},
        {QStringLiteral("dividend_yield_pct"), 0.4},
    };
    const QJsonObject profitability{
        {QStringLiteral("revenue_ttm"), company->revenueTtm},
        {QStringLiteral("revenue_growth_yoy_pct"), company->revenueGrowthPct},
        {QStringLiteral("eps_ttm"), eps},
        {QStringLiteral("gross_margin_pct"), company->grossMarginPct},
        {QStringLiteral("net_margin_pct"), company->netMarginPct},
    };
    // The target is a factor of the current price, so it moves along with it and the upside stays
    // the same: a factor of 1.10 gives 220 at a price of 200, and 10% upside at any price.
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
