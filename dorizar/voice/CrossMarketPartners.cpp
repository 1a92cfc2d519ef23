/*
 * Reduces symbols to market roots and looks up their partners and spoken names in fixed tables.
 * crossMarketRoot comes first: the lookups match whole roots, so a contract or micro symbol passed
 * straight to them finds nothing. The session number then picks one of three hashes built from the
 * row tables, with the cash hash as fallback for a root the other sessions do not list.
 */
#include "voice/CrossMarketPartners.h"

#include "marketdata/RelatedMarkets.h"

#include <QHash>

#include <initializer_list>

namespace veltrane {
namespace {

// The list does not own its strings. Its backing array lives as long as the row it initialises, so
// rows belong in static tables like those below.
struct RootList {
    const char* root;
    std::initializer_list<const char*> symbols;
};

struct RootName {
    const char* root;
    const char* name;
};

// Maps a micro to its full-size root, so both share one partner list and one stored series.
constexpr RootName kMicroRoots[] = {{"MES", "ES"}, {"MNQ", "NQ"}, {"MYM", "YM"},
                                    {"M2K", "RTY"}, {"MGC", "GC"}, {"MCL", "CL"}};
// Matched as prefixes, so BTCUSD and BTC-PERP both become BTC. SOL is reduced too but has no
// partner row, which leaves it without a comparison.
constexpr const char* kCoinRoots[] = {"BTC", "ETH", "SOL"};
constexpr char kMonthCodes[] = "FGHJKMNQUVXZ";

// Order within a row matters: it is the order of the quote request, and when two partners tie for
// the highest long correlation, the earlier one is taken.
const RootList kCashPartners[] = {
    {"NQ", {"ES", "RTY", "YM"}},  {"ES", {"NQ", "RTY", "YM"}},    {"YM", {"ES", "NQ", "RTY"}},
    {"RTY", {"ES", "NQ", "YM"}},  {"CL", {"NG", "6E", "ES"}},     {"NG", {"CL"}},
    {"GC", {"SI", "6E", "ES"}},   {"SI", {"GC", "6E"}},           {"6E", {"6B", "GC", "ES"}},
    {"6B", {"6E", "ES"}},         {"BTC", {"ETH", "NQ"}},         {"ETH", {"BTC", "NQ"}},
    {"FDAX", {"ES", "NQ", "6E"}}, {"FGBL", {"FDAX", "6E", "GC"}},
};

// NG has no row here or in the Asia table, so in both sessions it falls back to its cash partner
// CL.
const RootList kLondonPartners[] = {
    {"NQ", {"FDAX", "FGBL", "ES", "6E", "RTY"}}, {"ES", {"FDAX", "FGBL", "NQ", "6E", "RTY"}},
    {"YM", {"FDAX", "ES", "NQ", "6E"}},          {"RTY", {"FDAX", "ES", "NQ", "6E"}},
    {"CL", {"6E", "ES", "FDAX", "GC"}},          {"GC", {"6E", "SI", "FGBL", "ES"}},
    {"SI", {"GC", "6E"}},                        {"6E", {"6B", "FGBL", "FDAX", "ES"}},
    {"6B", {"6E", "FDAX", "ES"}},                {"BTC", {"ETH", "NQ", "FDAX"}},
    {"ETH", {"BTC", "NQ"}},                      {"FDAX", {"FGBL", "ES", "NQ", "6E"}},
    {"FGBL", {"FDAX", "6E", "GC"}},
};

const RootList kAsiaPartners[] = {
    {"NQ", {"ES", "FDAX", "6E", "GC", "RTY"}}, {"ES", {"NQ", "FDAX", "6E", "GC", "RTY"}},
    {"YM", {"ES", "NQ", "FDAX"}},              {"RTY", {"ES", "NQ", "FDAX"}},
    {"CL", {"6E", "ES", "GC"}},                {"GC", {"SI", "6E", "ES", "FDAX"}},
    {"SI", {"GC", "6E"}},                      {"6E", {"6B", "FDAX", "ES", "GC"}},
    {"6B", {"6E", "ES", "FDAX"}},              {"BTC", {"ETH", "NQ"}},
    {"ETH", {"BTC", "NQ"}},                    {"FDAX", {"ES", "NQ", "6E", "FGBL"}},
    {"FGBL", {"FDAX", "6E", "GC"}},
};

// Reaches further than the partner tables: FESX and 6J have a spoken name but no partners of their
// own.
constexpr RootName kSpokenNames[] = {
    {"ES", "the S and P"}, {"NQ", "the Nasdaq"}, {"RTY", "the Russell"}, {"YM", "the Dow"},
    {"CL", "crude"},       {"NG", "natural gas"}, {"GC", "gold"},       {"SI", "silver"},
    {"6E", "the euro"},    {"6B", "the pound"},  {"BTC", "Bitcoin"},    {"ETH", "Ethereum"},
    {"FDAX", "the DAX"},   {"FGBL", "the Bund"}, {"FESX", "the Euro Stoxx"}, {"6J", "the yen"},
};

// Taking the array by reference lets the compiler supply the row count, so a table can grow
// without a separate size. A root listed twice would keep its last row.
template <std::size_t N>
QHash<QString, QStringList> rootHash(const RootList (&rows)[N])
{
    QHash<QString, QStringList> hash;
    for (const RootList& row : rows) {
        QStringList symbols;
        for (const char* symbol : row.symbols)
            symbols << QLatin1String(symbol);
        hash.insert(QLatin1String(row.root), symbols);
    }
    return hash;
}

// Function-local statics: built once, safely against a concurrent first use.
const QHash<QString, QStringList>& sessionTable(int session)
{
    static const QHash<QString, QStringList> cash = rootHash(kCashPartners);
    static const QHash<QString, QStringList> london = rootHash(kLondonPartners);
    static const QHash<QString, QStringList> asia = rootHash(kAsiaPartners);
    if (session == CrossMarketCash)
        return cash;
    // Any number other than cash or London reads the Asia table.
    return session == CrossMarketLondon ? london : asia;
}

} // namespace

bool isRootOrContract(const QString& symbol, const QString& root)
{
    if (symbol == root)
        return true;
    // Every string starts with the empty string, so without this test an empty root would accept a
    // bare "Z5".
    if (root.isEmpty() || !symbol.startsWith(root))
        return false;
    const QStringView rest = QStringView(symbol).mid(root.size());
    // For root ES, "ESZ5" and "ESZ25" pass; "ESZ" has no digit and "ESZ2025" is too long. The
    // length test also guarantees that front() has a character to read.
    if (rest.size() < 2 || rest.size() > 3 || !QLatin1String(kMonthCodes).contains(rest.front()))
        return false;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest.at(i) < QLatin1Char('0') || rest.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString crossMarketRoot(const QString& symbol)
{
    QString text = symbol.trimmed().toUpper();
    // A dot at position 0 is kept, since cutting there would leave an empty root.
    if (const qsizetype dot = text.indexOf(QLatin1Char('.')); dot > 0)
        text.truncate(dot);
    for (const char* coin : kCoinRoots) {
        if (text.startsWith(QLatin1String(coin)))
            return QLatin1String(coin);
    }
    // Traced for " mnqz5.cme": trimmed and upper-cased to "MNQZ5.CME", cut to "MNQZ5", then
    // matched as MNQ plus "Z5", which returns NQ.
    for (const RootName& micro : kMicroRoots) {
        if (isRootOrContract(text, QLatin1String(micro.root)))
            return QLatin1String(micro.name);
    }
    for (const RelatedMarkets& row : relatedMarketsTable()) {
        if (isRootOrContract(text, QLatin1String(row.root)))
            return QLatin1String(row.root);
    }
    // An unlisted contract keeps its month and year, so each of its expiries is a root of its own.
    return text;
}

int crossMarketSessionAt(int minuteOfDay)
{
    // Counted in minutes from midnight, New York time: 179 is still Asia, 180 is London, 569 is
    // London and 570 is cash. 959 is the last cash minute, and values outside the day also land in
    // Asia.
    if (minuteOfDay < 180 || minuteOfDay > 959)
        return CrossMarketAsia;
    return minuteOfDay < 570 ? CrossMarketLondon : CrossMarketCash;
}

QString crossMarketSessionName(int session)
{
    if (session == CrossMarketCash)
        return QStringLiteral("cash");
    return session == CrossMarketLondon ? QStringLiteral("london") : QStringLiteral("asia");
}

QStringList crossMarketPartners(const QString& root, int session)
{
    if (session == CrossMarketCash)
        return crossMarketPartnerList(root);
    const QString upper = root.toUpper();
    const QStringList partners = sessionTable(session).value(upper);
    // Still empty for a root no table knows; CrossMarketModel then sends no quote request.
    return partners.isEmpty() ? crossMarketPartnerList(upper) : partners;
}

QStringList crossMarketPartnerList(const QString& root)
{
    return sessionTable(CrossMarketCash).value(root.toUpper());
}

QString crossMarketSpokenName(const QString& root)
{
    const QString upper = root.toUpper();
    for (const RootName& name : kSpokenNames) {
        if (upper == QLatin1String(name.root))
            return QLatin1String(name.name);
    }
    return QString();
}

} // namespace veltrane
