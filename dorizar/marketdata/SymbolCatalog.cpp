#include "marketdata/SymbolCatalog.h"

#include <QList>

#include <algorithm>
#include <array>
#include <utility>

namespace veltrane {

namespace {

struct CatalogRow {
    const char* symbol;
    const char* name;
};

constexpr std::array<CatalogRow, 69> kCatalog{{
    {"ES", "E-mini S&P 500"},
    {"NQ", "E-mini Nasdaq-100"},
    {"RTY", "E-mini Russell 2000"},
    {"YM", "E-mini Dow"},
    {"GC", "Gold"},
    {"SI", "Silver"},
    {"CL", "Crude Oil"},
    {"NG", "Natural Gas"},
    {"ZB", "30-Year T-Bond"},
    {"ZN", "10-Year T-Note"},
    {"6E", "Euro FX"},
    {"6J", "Japanese Yen"},
    {"6B", "British Pound"},
    {"FDAX", "DAX Index"},
    {"FESX", "Euro Stoxx 50"},
    {"FGBL", "Euro-Bund"},
    {"AAPL", "Apple"},
    {"MSFT", "Microsoft"},
    {"GOOGL", "Alphabet (Google)"},
    {"AMZN", "Amazon"},
    {"META", "Meta Platforms"},
    {"NVDA", "NVIDIA"},
    {"TSLA", "Tesla"},
    {"BRK.B", "Berkshire Hathaway"},
    {"JPM", "JPMorgan Chase"},
    {"V", "Visa"},
    {"MA", "Mastercard"},
    {"JNJ", "Johnson & Johnson"},
    {"WMT", "Walmart"},
    {"PG", "Procter & Gamble"},
    {"UNH", "UnitedHealth"},
    {"HD", "Home Depot"},
    {"BAC", "Bank of America"},
    {"XOM", "Exxon Mobil"},
    {"CVX", "Chevron"},
    {"PFE", "Pfizer"},
    {"DIS", "Disney"},
    {"ADBE", "Adobe"},
    {"CRM", "Salesforce"},
    {"NFLX", "Netflix"},
    {"INTC", "Intel"},
    {"AMD", "Advanced Micro Devices"},
    {"QCOM", "Qualcomm"},
    {"AVGO", "Broadcom"},
    {"ORCL", "Oracle"},
    {"CSCO", "Cisco"},
    {"IBM", "IBM"},
    {"SPY", "S&P 500 ETF"},
    {"QQQ", "Nasdaq-100 ETF"},
    {"IWM", "Russell 2000 ETF"},
    {"DIA", "Dow ETF"},
    {"GLD", "Gold ETF"},
    {"SLV", "Silver ETF"},
    {"USO", "Crude Oil ETF"},
    {"TLT", "20+ Year Treasury ETF"},
    {"HYG", "High-Yield Bond ETF"},
    {"XLF", "Financials Sector"},
    {"XLK", "Technology Sector"},
    {"XLE", "Energy Sector"},
    {"XLV", "Health Care Sector"},
    {"XLI", "Industrials Sector"},
    {"XLY", "Consumer Discretionary Sector"},
    {"XLP", "Consumer Staples Sector"},
    {"XLU", "Utilities Sector"},
    {"XLB", "Materials Sector"},
    {"COIN", "Coinbase"},
    {"MSTR", "MicroStrategy"},
    {"MARA", "Marathon Digital"},
    {"RIOT", "Riot Platforms"},
}};

bool isInOrderSubsequence(const QString& query, const QString& text)
{
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size() && next < query.size(); ++i) {
        if (text.at(i) == query.at(next))
            ++next;
    }
    return next == query.size();
}

}  // namespace

const QStringList& symbolCatalog()
{
    static const QStringList sorted = [] {
        QStringList symbols;
        for (const CatalogRow& row : kCatalog)
            symbols.append(QString::fromLatin1(row.symbol));
        std::sort(symbols.begin(), symbols.end());
        return symbols;
    }();
    return sorted;
}

int symbolMatchTier(const QString& query, const QString& symbol, const QString& name)
{
    if (symbol == query)
        return 0;
    if (symbol.startsWith(query))
        return 1;
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (std::any_of(words.cbegin(), words.cend(), [&query](const QString& word) { return word.startsWith(query); }))
        return 2;
    if (symbol.contains(query))
        return 3;
    if (name.contains(query))
        return 4;
    if (query.size() >= 2 && isInOrderSubsequence(query, symbol))
        return 5;
    return -1;
}

QStringList searchSymbolCatalog(const QString& query)
{
    const QString needle = query.trimmed().toUpper();
    if (needle.isEmpty())
        return symbolCatalog();
    QList<std::pair<int, QString>> kept;
    for (const CatalogRow& row : kCatalog) {
        const QString symbol = QString::fromLatin1(row.symbol);
        const int tier = symbolMatchTier(needle, symbol, QString::fromUtf8(row.name).toUpper());
        if (tier >= 0)
            kept.append({tier, symbol});
    }
    std::stable_sort(kept.begin(), kept.end());
    QStringList symbols;
    symbols.reserve(kept.size());
    for (const auto& [tier, symbol] : kept)
        symbols.append(symbol);
    return symbols;
}

}  // namespace veltrane
