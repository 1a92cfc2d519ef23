/*
 * Tests the local symbol catalogue and the search over it. A query is scored against each symbol
 * and its name by symbolMatchTier, and searchSymbolCatalog sorts the matches by tier and then by
 * symbol. Remote results, stored for one query, are appended to the local matches of that query.
 * Names registered at run time fill in for symbols the catalogue does not know. Both are
 * process-wide state, so the fixture drops them around each test.
 */
#include "marketdata/SymbolCatalog.h"

#include "marketdata/BarFeed.h"

#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Without the reset, remote rows or names left by one test would show up in the searches of the
// next.
class SymbolCatalogTest : public ::testing::Test {
protected:
    SymbolCatalogTest() { forgetRemoteSymbolSearchForTests(); }
    ~SymbolCatalogTest() override { forgetRemoteSymbolSearchForTests(); }
};

QStringList symbolsOf(std::initializer_list<const char*> symbols)
{
    QStringList list;
    for (const char* symbol : symbols)
        list.append(QString::fromLatin1(symbol));
    return list;
}

TEST_F(SymbolCatalogTest, CatalogueIsSortedByCodeUnitsWithDigitsFirst)
{
    const QStringList& catalogue = symbolCatalog();
    ASSERT_EQ(catalogue.size(), 78);
    // Code unit order puts digits before letters, so 10Y and the currency futures come ahead of
    // AAPL, and '1' sorts before '6'.
    EXPECT_EQ(catalogue.mid(0, 5), symbolsOf({"10Y", "6B", "6E", "6J", "AAPL"}));
    EXPECT_TRUE(std::is_sorted(catalogue.cbegin(), catalogue.cend()));
    EXPECT_TRUE(catalogue.contains(QStringLiteral("BRK.B")));
    EXPECT_TRUE(catalogue.contains(QStringLiteral("BTC-PERP")));
}

TEST_F(SymbolCatalogTest, EveryInstrumentTheDeskListsIsFoundFirstUnderItsOwnSpelling)
{
    // The desk's own list comes from another module, so a symbol added there without a catalogue
    // entry fails here. The perpetuals are added by hand.
    QStringList listed = BarFeed::defaultSymbols();
    listed << QStringLiteral("BTC-PERP") << QStringLiteral("ETH-PERP");
    for (const QString& symbol : listed) {
        const QStringList found = searchSymbolCatalog(symbol);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(symbol);
        EXPECT_EQ(found.first(), symbol);
        EXPECT_EQ(searchSymbolCatalog(symbol.toLower()).value(0), symbol) << "typed in lower case";
    }
}

TEST_F(SymbolCatalogTest, MatchTierTakesTheFirstRuleThatHolds)
{
    // A lower tier is a better match, and the first rule that holds decides: APP is not inside
    // AAPL but starts the word APPLE, giving 2. RUDE lies inside CRUDE without starting a word and
    // drops to 4. NFX is not a run of letters in NFLX, but N, F and X occur in that order, giving
    // 5. No match is -1. The texts passed in are already upper case.
    const struct {
        const char* name;
        const char* query;
        const char* symbol;
        const char* upperName;
        int tier;
    } cases[] = {
        {"exact symbol", "ES", "ES", "E-MINI S&P 500", 0},
        {"symbol prefix", "X", "XLF", "FINANCIALS SECTOR", 1},
        {"word of the name", "APP", "AAPL", "APPLE", 2},
        {"later word of the name", "SECT", "XLF", "FINANCIALS SECTOR", 2},
        {"word after doubled blanks", "OIL", "CL", "CRUDE  OIL", 2},
        {"inside a word is not a word prefix", "RUDE", "CL", "CRUDE OIL", 4},
        {"symbol contains", "LF", "XLF", "FINANCIALS SECTOR", 3},
        {"name contains", "NANC", "XLF", "FINANCIALS SECTOR", 4},
        {"in-order characters", "NFX", "NFLX", "NETFLIX", 5},
        {"out of order characters", "XFN", "NFLX", "NETFLIX", -1},
        {"one letter never uses in-order characters", "Q", "ES", "E-MINI S&P 500", -1},
        {"no match", "QZXJ", "ES", "E-MINI S&P 500", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(symbolMatchTier(QString::fromUtf8(c.query), QString::fromUtf8(c.symbol),
                                  QString::fromUtf8(c.upperName)),
                  c.tier)
            << c.name;
    }
}

TEST_F(SymbolCatalogTest, SearchRanksByTierThenSymbol)
{
    const struct {
        const char* name;
        const char* query;
        QStringList expected;
        bool prefixOnly; // only the first results are checked
    } cases[] = {
        {"a word of the name", "apple", symbolsOf({"AAPL"}), false},
        {"name words, futures before the ETF", "nasdaq", symbolsOf({"NQ", "QQQ"}), false},
        {"gold", "gold", symbolsOf({"GC", "GLD"}), false},
        {"exact, then prefixes, then the rest", "es", symbolsOf({"ES", "FESX"}), true},
        {"in-order characters", "nfx", symbolsOf({"NFLX"}), false},
        {"nothing", "qzxj", {}, false},
        {"blanks around the query", "  spy ", symbolsOf({"SPY"}), true},
    };
    for (const auto& c : cases) {
        const QStringList found = searchSymbolCatalog(QString::fromUtf8(c.query));
        // Queries with many matches are compared only as far as the expected list goes, so a
        // longer catalogue need not break them.
        const QStringList compared = c.prefixOnly ? found.mid(0, c.expected.size()) : found;
        EXPECT_EQ(compared, c.expected) << c.name;
    }
}

TEST_F(SymbolCatalogTest, SearchOrdersEqualTiersBySymbolAndNeverRepeats)
{
    const QStringList found = searchSymbolCatalog(QStringLiteral("s"));
    ASSERT_FALSE(found.isEmpty());
    QList<int> tiers;
    // The tiers are worked out again from outside the search, with query and name put in upper
    // case first as symbolMatchTier needs.
    for (const QString& symbol : found)
        tiers.append(symbolMatchTier(QStringLiteral("S"), symbol, symbolDisplayName(symbol).toUpper()));
    for (qsizetype i = 1; i < found.size(); ++i) {
        ASSERT_LE(tiers[i - 1], tiers[i]) << found[i].toStdString();
        // Within a tier the order must be strictly ascending, so an equal neighbour, which would
        // be a repeat, fails as well.
        if (tiers[i - 1] == tiers[i]) {
            EXPECT_LT(found[i - 1], found[i]);
        }
    }
    EXPECT_EQ(QSet<QString>(found.cbegin(), found.cend()).size(), found.size());
}

TEST_F(SymbolCatalogTest, BlankQueryGivesTheWholeSortedCatalogue)
{
    // Results filed under the empty query must not be added: PLTR would otherwise appear behind
    // the catalogue for a blank field.
    setRemoteSearchResults(QString(), symbolsOf({"PLTR"}));
    for (const char* query : {"", "   ", "\t"})
        EXPECT_EQ(searchSymbolCatalog(QString::fromLatin1(query)), symbolCatalog()) << query;
}

TEST_F(SymbolCatalogTest, RemoteResultsFollowOnlyTheirOwnQuery)
{
    // AAPL is known locally and is listed once; AAPU is the row the remote answer adds. The query
    // is compared without case or outer blanks, but "aap" is another query and gets local matches
    // only.
    setRemoteSearchResults(QStringLiteral("AAPL"), symbolsOf({"AAPL", "AAPU"}));

    EXPECT_EQ(searchSymbolCatalog(QStringLiteral("aapl")), symbolsOf({"AAPL", "AAPU"}));
    EXPECT_EQ(searchSymbolCatalog(QStringLiteral(" AAPL ")), symbolsOf({"AAPL", "AAPU"}));
    EXPECT_EQ(searchSymbolCatalog(QStringLiteral("aap")), symbolsOf({"AAPL"}));
    EXPECT_EQ(searchSymbolCatalog(QStringLiteral("msft")), symbolsOf({"MSFT"}));
}

TEST_F(SymbolCatalogTest, DisplayNamesComeFromTheCatalogueThenTheRegistry)
{
    // Registered symbols are trimmed and upper-cased, so " pltr " is found as PLTR. A blank symbol
    // is skipped, and for the two spellings of SOFI the later name stays. Lookups clean up the
    // symbol in the same way.
    registerSymbolNames({{QStringLiteral(" pltr "), QStringLiteral("Palantir")},
                         {QStringLiteral("  "), QStringLiteral("nobody")},
                         {QStringLiteral("AAPL"), QStringLiteral("Apple Inc.")},
                         {QStringLiteral("SOFI"), QStringLiteral("SoFi (old)")},
                         {QStringLiteral("sofi"), QStringLiteral("SoFi Technologies")}});
    const struct {
        const char* symbol;
        const char* name;
    } cases[] = {
        {"ES", "E-mini S&P 500"},
        {"es", "E-mini S&P 500"},
        {"brk.b", "Berkshire Hathaway"},
        {"AAPL", "Apple"}, // the catalogue wins over a registered name
        {"nope", ""},
        {"PLTR", "Palantir"},
        {" pltr", "Palantir"},
        {"SOFI", "SoFi Technologies"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(symbolDisplayName(QString::fromUtf8(c.symbol)), QString::fromUtf8(c.name)) << c.symbol;
    EXPECT_TRUE(hasRegisteredSymbolNames());
}

} // namespace
} // namespace veltrane
