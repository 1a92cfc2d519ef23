#include "BreadthReplies.h"

#include "ChartReplies.h"
#include "Instrument.h"
#include "ExchangeDays.h"
#include "Market.h"
#include "PanelReplies.h"
#include "TapeRandom.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {

struct ScreenerStock {
    const char* symbol;
    const char* sector;
};

constexpr ScreenerStock kScreenerStocks[] = {
    {"AAPL", "Technology"},         {"MSFT", "Technology"},         {"NVDA", "Technology"},
    {"AVGO", "Technology"},         {"ORCL", "Technology"},         {"AMD", "Technology"},
    {"UNH", "Healthcare"},          {"JNJ", "Healthcare"},          {"LLY", "Healthcare"},
    {"MRK", "Healthcare"},          {"PFE", "Healthcare"},          {"ABBV", "Healthcare"},
    {"JPM", "Financials"},          {"BAC", "Financials"},          {"GS", "Financials"},
    {"V", "Financials"},            {"MA", "Financials"},           {"WFC", "Financials"},
    {"AMZN", "Consumer Cyclical"},  {"TSLA", "Consumer Cyclical"},  {"HD", "Consumer Cyclical"},
    {"MCD", "Consumer Cyclical"},   {"NKE", "Consumer Cyclical"},   {"SBUX", "Consumer Cyclical"},
    {"GOOGL", "Communication Services"}, {"META", "Communication Services"}, {"NFLX", "Communication Services"},
    {"DIS", "Communication Services"},   {"TMUS", "Communication Services"}, {"CMCSA", "Communication Services"},
    {"WMT", "Consumer Defensive"},  {"COST", "Consumer Defensive"}, {"KO", "Consumer Defensive"},
    {"PEP", "Consumer Defensive"},  {"PG", "Consumer Defensive"},   {"MDLZ", "Consumer Defensive"},
    {"XOM", "Energy"},              {"CVX", "Energy"},              {"COP", "Energy"},
    {"SLB", "Energy"},              {"EOG", "Energy"},              {"OXY", "Energy"},
    {"BA", "Industrials"},          {"CAT", "Industrials"},         {"GE", "Industrials"},
    {"HON", "Industrials"},         {"UPS", "Industrials"},         {"DE", "Industrials"},
    {"NEE", "Utilities"},           {"DUK", "Utilities"},           {"SO", "Utilities"},
    {"D", "Utilities"},             {"AEP", "Utilities"},           {"EXC", "Utilities"},
    {"PLD", "Real Estate"},         {"AMT", "Real Estate"},         {"EQIX", "Real Estate"},
    {"SPG", "Real Estate"},         {"O", "Real Estate"},           {"PSA", "Real Estate"},
    {"LIN", "Basic Materials"},     {"APD", "Basic Materials"},     {"SHW", "Basic Materials"},
    {"FCX", "Basic Materials"},     {"NEM", "Basic Materials"},     {"DOW", "Basic Materials"},
    // Five more a sector: the internals panel prints breadth only from 100 priced names.
    {"CSCO", "Technology"},         {"ADBE", "Technology"},         {"CRM", "Technology"},
    {"INTC", "Technology"},         {"QCOM", "Technology"},         {"TMO", "Healthcare"},
    {"ABT", "Healthcare"},          {"DHR", "Healthcare"},          {"BMY", "Healthcare"},
    {"AMGN", "Healthcare"},         {"MS", "Financials"},           {"C", "Financials"},
    {"AXP", "Financials"},          {"BLK", "Financials"},          {"SCHW", "Financials"},
    {"LOW", "Consumer Cyclical"},   {"TJX", "Consumer Cyclical"},   {"BKNG", "Consumer Cyclical"},
    {"GM", "Consumer Cyclical"},    {"F", "Consumer Cyclical"},     {"VZ", "Communication Services"},
    {"T", "Communication Services"}, {"CHTR", "Communication Services"}, {"EA", "Communication Services"},
    {"WBD", "Communication Services"}, {"PM", "Consumer Defensive"}, {"MO", "Consumer Defensive"},
    {"KHC", "Consumer Defensive"},  {"KMB", "Consumer Defensive"},  {"GIS", "Consumer Defensive"},
    {"PSX", "Energy"},              {"MPC", "Energy"},              {"VLO", "Energy"},
    {"WMB", "Energy"},              {"KMI", "Energy"},              {"RTX", "Industrials"},
    {"LMT", "Industrials"},         {"UNP", "Industrials"},         {"MMM", "Industrials"},
    {"ETN", "Industrials"},         {"SRE", "Utilities"},           {"XEL", "Utilities"},
    {"PEG", "Utilities"},           {"ED", "Utilities"},            {"WEC", "Utilities"},
    {"CCI", "Real Estate"},         {"WELL", "Real Estate"},        {"DLR", "Real Estate"},
    {"AVB", "Real Estate"},         {"VICI", "Real Estate"},        {"ECL", "Basic Materials"},
    {"NUE", "Basic Materials"},     {"DD", "Basic Materials"},      {"PPG", "Basic Materials"},
    {"VMC", "Basic Materials"},
};

// A world quote follows its tape: a listed instrument's, or the market state's walk of a
// world market (on its index's path, WORLD-...).
struct MacroIndex {
    const char* symbol;
    const char* tape;
    const char* displayName;
    const char* category;
    const char* region;
    int decimals;
};

// The first five are the index strip's; the rest are the world map's markets.
constexpr MacroIndex kMacroIndices[] = {
    {"SPX", "SPX", "S&P 500", "EQUITY", "US", 6},
    {"NDX", "NDX", "Nasdaq 100", "EQUITY", "US", 6},
    {"RUT", "RUT", "Russell 2000", "EQUITY", "US", 6},
    {"VIX", "VIX", "CBOE Volatility", "VOLATILITY", "US", 6},
    {"DXY", "DXY", "US Dollar Index", "FX", "US", 6},
    {"FTSE", "WORLD-FTSE", "FTSE 100", "EQUITY", "GB", 2},
    {"DAX", "FDAX", "DAX 40", "EQUITY", "DE", 6},
    {"CAC", "WORLD-CAC", "CAC 40", "EQUITY", "FR", 2},
    {"SMI", "WORLD-SMI", "Swiss Market Index", "EQUITY", "CH", 2},
    {"N225", "WORLD-N225", "Nikkei 225", "EQUITY", "JP", 2},
    {"HSI", "WORLD-HSI", "Hang Seng", "EQUITY", "HK", 2},
    {"SHCOMP", "WORLD-SHCOMP", "Shanghai Composite", "EQUITY", "CN", 2},
    {"KOSPI", "WORLD-KOSPI", "KOSPI", "EQUITY", "KR", 2},
    {"NIFTY", "WORLD-NIFTY", "Nifty 50", "EQUITY", "IN", 2},
    {"US10Y", "10Y", "US 10Y Yield", "RATES", "US", 6},
    {"GOLD", "GC", "Gold", "COMMODITY", "GLOBAL", 6},
    {"WTI", "CL", "WTI Crude", "COMMODITY", "GLOBAL", 6},
    {"BTC", "BTC-USD", "Bitcoin", "CRYPTO", "GLOBAL", 6},
};

// A tape's day: the last print, the previous day's close and today's extremes, as rows.
struct TapeDay {
    int64_t last = 0;
    int64_t previousClose = 0;
    int64_t high = 0;
    int64_t low = 0;
    double volume = 0.0;
};

TapeDay tapeDay(const MarketTape& tape, int64_t nowS)
{
    const SessionRows rows = sessionRows(tape, nowS);
    return {rows.last, rows.previousClose, rows.high, rows.low, rows.volume};
}

double breadthRounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Starts every tape first, so one advance brings them all to the clock.
std::vector<const MarketTape*> advancedTapes(Market& market, const QStringList& keys)
{
    std::vector<MarketTape*> started;
    for (const QString& key : keys)
        started.push_back(market.tape(key));
    market.advance();
    return {started.begin(), started.end()};
}

}  // namespace

HttpReply screenerReply(Market& market)
{
    QStringList keys;
    for (const ScreenerStock& stock : kScreenerStocks)
        keys.append(QString::fromLatin1(stock.symbol));
    const std::vector<const MarketTape*> tapes = advancedTapes(market, keys);
    const int64_t nowS = market.nowMs() / 1000;
    QJsonArray stocks;
    for (size_t i = 0; i < tapes.size(); ++i) {
        if (!tapes[i])
            continue;
        const Instrument& instrument = tapes[i]->instrument();
        const TapeDay day = tapeDay(*tapes[i], nowS);
        const YearRange year = yearRangeOf(*tapes[i], nowS);
        const double last = instrument.priceOfRow(day.last);
        const double previous = instrument.priceOfRow(day.previousClose);
        stocks.append(QJsonObject{
            {QStringLiteral("symbol"), QString::fromLatin1(kScreenerStocks[i].symbol)},
            {QStringLiteral("sector"), QString::fromLatin1(kScreenerStocks[i].sector)},
            {QStringLiteral("price"), last},
            {QStringLiteral("changePercent"), breadthRounded((last - previous) / previous * 100.0, 4)},
            {QStringLiteral("fiftyTwoWeekHigh"), instrument.priceOfRow(year.high)},
            {QStringLiteral("fiftyTwoWeekLow"), instrument.priceOfRow(year.low)},
            {QStringLiteral("volume"), day.volume},
        });
    }
    return HttpReply::json(200, {{QStringLiteral("stocks"), stocks},
                                 {QStringLiteral("marketState"), equitySessionName(equitySessionAt(market.nowMs()))},
                                 {QStringLiteral("quoteAsOfMs"), double(market.nowMs())}});
}

HttpReply macroIndicesReply(Market& market)
{
    QStringList keys;
    for (const MacroIndex& index : kMacroIndices)
        keys.append(QString::fromLatin1(index.tape));
    const std::vector<const MarketTape*> tapes = advancedTapes(market, keys);
    const int64_t nowS = market.nowMs() / 1000;
    QJsonArray indices;
    for (size_t i = 0; i < tapes.size(); ++i) {
        if (!tapes[i])
            continue;
        const MacroIndex& index = kMacroIndices[i];
        const Instrument& instrument = tapes[i]->instrument();
        const TapeDay day = tapeDay(*tapes[i], nowS);
        const double last = breadthRounded(instrument.priceOfRow(day.last), index.decimals);
        const double previous = breadthRounded(instrument.priceOfRow(day.previousClose), index.decimals);
        indices.append(QJsonObject{
            {QStringLiteral("symbol"), QString::fromLatin1(index.symbol)},
            {QStringLiteral("display_name"), QString::fromLatin1(index.displayName)},
            {QStringLiteral("category"), QString::fromLatin1(index.category)},
            {QStringLiteral("region"), QString::fromLatin1(index.region)},
            {QStringLiteral("last_price"), last},
            {QStringLiteral("change"), breadthRounded(last - previous, 6)},
        });
    }
    return HttpReply::json(200, {{QStringLiteral("indices"), indices}, {QStringLiteral("as_of_ms"), double(market.nowMs())}});
}

}  // namespace veltrane::standin
