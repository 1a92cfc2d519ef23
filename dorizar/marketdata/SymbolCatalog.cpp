/*
 * Searches a fixed table of instruments, ranks the matches and adds symbols from the last remote
 * answer when it belongs to the same query. The table's search texts are prepared once, on first
 * use. Remote names and results sit in function-local statics filled by registerSymbolNames() and
 * setRemoteSearchResults(); a search only reads what is there, so they must be filled before the
 * search that should show them.
 */
#include "marketdata/SymbolCatalog.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <utility>

namespace veltrane {

namespace {

struct CatalogRow {
    // Must be written in upper case: the search compares it as it stands with an upper-cased
    // query.
    const char* symbol;
    const char* name;
};

// The size is spelled out. One row too many does not compile, but one too few leaves a row of null
// pointers, which would appear as an empty symbol.
constexpr std::array<CatalogRow, 78> kCatalog{{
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
    {"HG", "Copper"},
    {"ZC", "Corn"},
    {"DXY", "US Dollar Index"},
    {"10Y", "US Treasury 10-Year Yield"},
    {"WTI", "WTI Crude Oil"},
    // The crypto desk's markets under the spelling the desk lists them by.
    {"BTC", "Bitcoin"},
    {"BTC-PERP", "Bitcoin Perpetual"},
    {"ETH-PERP", "Ether Perpetual"},
    {"SOL-PERP", "Solana Perpetual"},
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

// A catalogue row with the texts the search compares, made once.
struct PreparedCatalogRow {
    QString symbol;
    QString upperName;
};

const QList<PreparedCatalogRow>& preparedCatalog()
{
    static const QList<PreparedCatalogRow> rows = [] {
        QList<PreparedCatalogRow> prepared;
        prepared.reserve(qsizetype(kCatalog.size()));
        for (const CatalogRow& row : kCatalog)
            prepared.append({QString::fromLatin1(row.symbol), QString::fromUtf8(row.name).toUpper()});
        return prepared;
    }();
    return rows;
}

// Names of symbols outside the catalogue, as the backend's search gave them.
QHash<QString, QString>& registeredSymbolNames()
{
    static QHash<QString, QString> names;
    return names;
}

struct RemoteSymbolSearch {
    QString query;
    QStringList symbols;
};

RemoteSymbolSearch& lastRemoteSymbolSearch()
{
    static RemoteSymbolSearch search;
    return search;
}

// Greedy single pass: "NDA" matches "NVDA" by skipping the V, while "ADN" finds A last and fails.
bool isInOrderSubsequence(QStringView query, QStringView text)
{
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size() && next < query.size(); ++i) {
        if (text.at(i) == query.at(next))
            ++next;
    }
    return next == query.size();
}

// Whether a blank-separated word of `name` begins with `query`; walks the text in place
// because the search runs on every keystroke.
bool nameWordStartsWith(QStringView name, QStringView query)
{
    const QChar blank = QLatin1Char(' ');
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Only a blank starts a new word, so "MINI" does not match "E-MINI DOW" here but "DOW"
        // does. The comparison runs on past the word's end, so a query such as "S&P 5" can match
        // across a blank.
        if (name.at(i) == blank || (i > 0 && name.at(i - 1) != blank))
            continue;
        if (name.mid(i).startsWith(query))
            return true;
    }
    return false;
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

// The order of the tests is the ranking. For "AP", AAPL contains the query, which alone would give
// 3, but its name "APPLE" begins with it, so the result is 2. An empty query is a prefix of
// everything, so callers should sort that case out first.
int symbolMatchTier(const QString& query, const QString& symbol, const QString& name)
{
    if (symbol == query)
        return 0;
    if (symbol.startsWith(query))
        return 1;
    if (nameWordStartsWith(name, query))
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
    // A row adds at most one entry, so the array cannot overflow. The pointers refer to the static
    // prepared list and stay valid during the search.
    std::array<std::pair<int, const QString*>, kCatalog.size()> kept;
    std::size_t keptCount = 0;
    for (const PreparedCatalogRow& row : preparedCatalog()) {
        const int tier = symbolMatchTier(needle, row.symbol, row.upperName);
        if (tier >= 0)
            kept[keptCount++] = {tier, &row.symbol};
    }
    // The sort stops at keptCount because later entries hold null pointers, which the comparison
    // would dereference.
    std::stable_sort(kept.begin(), kept.begin() + std::ptrdiff_t(keptCount), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    const RemoteSymbolSearch& remote = lastRemoteSymbolSearch();
    // An answer for "AP" is left out once the query is "APP", so late results do not mix with
    // newer text.
    const bool withRemote = !remote.symbols.isEmpty() && remote.query == needle;
    QStringList symbols;
    symbols.reserve(qsizetype(keptCount) + (withRemote ? remote.symbols.size() : 0));
    for (std::size_t i = 0; i < keptCount; ++i)
        symbols.append(*kept[i].second);
    if (withRemote) {
        for (const QString& symbol : remote.symbols) {
            // Skips symbols already listed, from the catalogue or earlier in the same answer, so a
            // local match keeps its ranked place.
            if (!symbols.contains(symbol))
                symbols.append(symbol);
        }
    }
    return symbols;
}

QString symbolDisplayName(const QString& symbol)
{
    // Walks the raw table because the prepared rows keep their names in upper case only.
    for (const CatalogRow& row : kCatalog) {
        if (symbol.compare(QLatin1String(row.symbol), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(row.name);
    }
    return registeredSymbolNames().value(symbol.trimmed().toUpper());
}

void registerSymbolNames(const QList<std::pair<QString, QString>>& names)
{
    // Names add up over successive searches, so a symbol found earlier keeps its display name
    // after the query changes.
    QHash<QString, QString>& registered = registeredSymbolNames();
    for (const auto& [symbol, name] : names) {
        const QString key = symbol.trimmed().toUpper();
        if (!key.isEmpty())
            registered.insert(key, name);
    }
}

bool hasRegisteredSymbolNames()
{
    return !registeredSymbolNames().isEmpty();
}

void setRemoteSearchResults(const QString& query, const QStringList& symbols)
{
    // Replaces the previous answer as a whole and stores the texts unchanged. A query that is not
    // trimmed and upper-cased would never equal the one searchSymbolCatalog() compares it with.
    lastRemoteSymbolSearch() = {query, symbols};
}

void forgetRemoteSymbolSearchForTests()
{
    registeredSymbolNames().clear();
    lastRemoteSymbolSearch() = {};
}

}  // namespace veltrane
