/*
 * Two tables pin down how market symbols are read. canonicalMarketSymbol is the lenient reader
 * that turns user spellings, contracts, micros and crypto pairs into one root, or into an empty
 * string when there is none. isFuturesContractOf is the strict one and compares a symbol with a
 * given root as written.
 */
#include "marketdata/MarketRoot.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(MarketRootTest, SymbolsMapToTheRootTheirGammaDataIsKeptUnder)
{
    struct Case {
        const char* name;
        const char* symbol;
        const char* root;
    };
    // A suffix is dropped for a futures contract alone: "ESZ5.CME" becomes ESZ5 and then ES, while
    // "SPY.X" and "BTC.X" give no root. A micro goes through its own root first, so MESZ5 is MES
    // and then ES.
    const Case cases[] = {
        {"listed fund as it is", "spy", "SPY"},
        {"megacap with blanks", "  nvda ", "NVDA"},
        {"listed name with a venue suffix has none", "AAPL.US", ""},
        {"listed fund with a suffix has none", "SPY.X", ""},
        {"listed in lower case with blanks", " spy ", "SPY"},
        {"unlisted name with a venue suffix", "F.US", ""},
        {"future root", "ES", "ES"},
        {"dated contract", "esz5", "ES"},
        {"two-digit year", "NQH26", "NQ"},
        {"contract with an exchange suffix", "ESZ5.CME", "ES"},
        {"micro to its full-size root", "MESZ5", "ES"},
        {"micro dow to the dow", "MYM", "YM"},
        {"micro russell", "M2KU5", "RTY"},
        {"micro russell in March", "M2KH6", "RTY"},
        {"micro dow contract", "MYMM25", "YM"},
        {"dated contract with blanks", " esz5 ", "ES"},
        {"four-digit year is no contract", "ESZ2025", ""},
        {"letter without year", "ESX", ""},
        {"not a month code", "ESA5", ""},
        {"another instrument starting like a root", "ESTC", ""},
        {"bitcoin perpetual", "btc-perp", "BTC"},
        {"ether pair", "ETHUSDT", "ETH"},
        {"bitcoin tether pair", "BTCUSDT", "BTC"},
        {"ether perpetual in lower case", "eth-perp", "ETH"},
        {"bitcoin with a suffix", "BTC.X", ""},
        {"crypto alias with a suffix keeps it", "BTCUSD.P", ""},
        {"unknown stock", "F", ""},
        {"leading dot cuts nothing", ".ES", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canonicalMarketSymbol(QString::fromLatin1(c.symbol)), QLatin1String(c.root)) << c.name;
}

TEST(MarketRootTest, ContractOfARootIsTheRootOrOneMonthAndOneOrTwoDigits)
{
    struct Case {
        const char* symbol;
        const char* root;
        bool contract;
    };
    // There is no trimming, case folding or micro mapping here, so "esz5" and "MESZ5" do not
    // belong to ES although the lenient reader maps both to it.
    const Case cases[] = {
        {"ES", "ES", true},     {"ESZ5", "ES", true},  {"ESZ25", "ES", true}, {"ESZ", "ES", false},
        {"ESZ255", "ES", false}, {"MESZ5", "ES", false}, {"esz5", "ES", false}, {"ESZ5", "NQ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isFuturesContractOf(QString::fromLatin1(c.symbol), QString::fromLatin1(c.root)), c.contract)
            << c.symbol << " of " << c.root;
}

} // namespace
} // namespace veltrane
