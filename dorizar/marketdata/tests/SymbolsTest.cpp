/*
 * Pins how symbol spellings are reduced to a common form and what is then derived from them. The
 * text helpers cut a symbol down to a base, a root or a pair; the crypto check, tick size, point
 * value and matching tests show which spellings must lead to the same result. Two families run
 * through the tables: futures, where a month letter and year digits follow a root, and crypto,
 * where a base is joined to a quote or perpetual mark in many ways. The functions are called with
 * plain values and share no state between tests.
 */
#include "marketdata/Symbols.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// One row for a function that maps text to text. The name is not passed to the function; it labels
// the failure message.
struct TextCase {
    const char* name;
    QString input;
    QString expected;
};

// Takes a plain function pointer, so a function under test must have exactly this signature.
// EXPECT_EQ does not stop the loop, so one run reports all the failing rows.
void expectTextCases(const std::vector<TextCase>& cases, QString (*function)(const QString&)) {
    for (const TextCase& c : cases)
        EXPECT_EQ(function(c.input), c.expected) << c.name;
}

// A symbol is rewritten when removing a single suffix leaves a known base: "  btcusdt " becomes
// BTCUSDT, then BTC, then BTC-PERP. BTCUSDPERP loses just PERP, and BTCUSD is no known base, so
// the whole symbol is kept. DOGEUSDT stays a pair for the same reason, and blanks alone give an
// empty string.
TEST(SymbolsTest, CanonicalSymbolTrimsUpperCasesAndWritesKnownCryptoAsPerpetual) {
    expectTextCases(
        {
            {"crypto pair with blanks", QStringLiteral("  btcusdt "), QStringLiteral("BTC-PERP")},
            {"bare crypto base", QStringLiteral("eth"), QStringLiteral("ETH-PERP")},
            {"future root", QStringLiteral("es"), QStringLiteral("ES")},
            {"equity", QStringLiteral("AAPL"), QStringLiteral("AAPL")},
            {"only one suffix removed", QStringLiteral("BTCUSDPERP"), QStringLiteral("BTCUSDPERP")},
            {"unknown coin", QStringLiteral("dogeusdt"), QStringLiteral("DOGEUSDT")},
            {"white space alone", QStringLiteral(" \t "), QString()},
        },
        canonicalSymbol);
}

// The cut at the separator comes first, then one suffix goes: BTCUSDT-PERP becomes BTCUSDT, then
// BTC. A separator in first place does not cut, since nothing would be left before it, and a
// suffix that is the whole symbol stays for the same reason. The result need not be a known asset,
// as BTCUSD from BTCUSDPERP shows.
TEST(SymbolsTest, CryptoBaseAssetCutsAtTheFirstSeparatorThenOneQuoteSuffix) {
    expectTextCases(
        {
            {"lower-case pair", QStringLiteral("btcusdt"), QStringLiteral("BTC")},
            {"perpetual with dash", QStringLiteral("ETH-PERP"), QStringLiteral("ETH")},
            {"slash pair", QStringLiteral("BTC/USD"), QStringLiteral("BTC")},
            {"glued perpetual", QStringLiteral("SOLPERP"), QStringLiteral("SOL")},
            {"one suffix only", QStringLiteral("BTCUSDPERP"), QStringLiteral("BTCUSD")},
            {"separator and suffix", QStringLiteral("BTCUSDT-PERP"), QStringLiteral("BTC")},
            {"leading separator is skipped", QStringLiteral("-BTCUSD"), QStringLiteral("-BTC")},
            {"suffix alone stays", QStringLiteral("USDT"), QStringLiteral("USDT")},
            {"empty", QString(), QString()},
        },
        cryptoBaseAsset);
}

// The whole set is compared, so adding a coin fails here. Other tables rely on its absence too:
// the DOGE rows expect an unknown coin to be left unpaired.
TEST(SymbolsTest, KnownCryptoAssetsAreTheThreeBuiltInPerpetualBases) {
    EXPECT_EQ(knownCryptoAssets(), (QSet<QString>{QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("SOL")}));
}

// Goes one layer deeper than cryptoBaseAsset: BTCUSDPERP loses PERP and then USD before BTC is
// recognised, although canonicalSymbol leaves that spelling alone. What remains must equal a known
// base in full, so BTCX and ESOL are refused. XBT counts as bitcoin even though the known set
// holds just BTC, and a product prefix alone proves nothing, as PF_AAPL shows.
TEST(SymbolsTest, IsCryptoSymbolLooksThroughTwoLayersOfQuote) {
    struct Case {
        const char* name;
        QString symbol;
        bool crypto;
    };
    const std::vector<Case> cases = {
        {"perpetual", QStringLiteral("BTC-PERP"), true},
        {"double quote suffix", QStringLiteral("BTCUSDPERP"), true},
        {"bare base", QStringLiteral("sol"), true},
        {"padded lower-case pair", QStringLiteral("  eth/usd "), true},
        {"a known base running on", QStringLiteral("BTCX"), false},
        {"KuCoin's XBT contract", QStringLiteral("XBTUSDTM"), true},
        {"WOO X's leading perpetual mark", QStringLiteral("PERP_BTC_USDT"), true},
        {"Kraken Futures' product prefix", QStringLiteral("PF_XBTUSD"), true},
        {"Bitfinex perpetual on both halves", QStringLiteral("tBTCF0:USTF0"), true},
        {"XBT running on", QStringLiteral("XBTX"), false},
        {"a known base inside another word", QStringLiteral("ESOL"), false},
        {"a product prefix on an equity", QStringLiteral("PF_AAPL"), false},
        {"a future", QStringLiteral("ESZ5"), false},
        {"unknown coin", QStringLiteral("DOGEUSDT"), false},
        {"equity", QStringLiteral("AAPL"), false},
        {"empty", QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isCryptoSymbol(c.symbol), c.crypto) << c.name;
}

// Three parts are needed before anything is cut: a root, a month letter and one or two digits.
// ESZ25 gives ES, but Z55 has no root, ESZ255 has a digit too many and ESL has no digits, so they
// come back unchanged. A stripped root is trimmed and in upper case.
TEST(SymbolsTest, StripFuturesMonthCodeReturnsTheRootOfADatedContract) {
    expectTextCases(
        {
            {"one year digit", QStringLiteral("ESZ5"), QStringLiteral("ES")},
            {"two year digits, lower case", QStringLiteral("esz25"), QStringLiteral("ES")},
            {"two year digits", QStringLiteral("YMZ26"), QStringLiteral("YM")},
            {"three-letter root", QStringLiteral(" MESM6 "), QStringLiteral("MES")},
            {"not a month letter", QStringLiteral("ESL"), QStringLiteral("ESL")},
            {"letters only", QStringLiteral("QQQ"), QStringLiteral("QQQ")},
            {"equity", QStringLiteral("MSFT"), QStringLiteral("MSFT")},
            {"two characters", QStringLiteral("ES"), QStringLiteral("ES")},
            {"no root before the month letter", QStringLiteral("Z55"), QStringLiteral("Z55")},
            {"three year digits", QStringLiteral("ESZ255"), QStringLiteral("ESZ255")},
        },
        stripFuturesMonthCode);
}

TEST(SymbolsTest, TickSizeComesFromTheRootOrDefaultsToOneCent) {
    struct Case {
        const char* name;
        QString symbol;
        double tick;
    };
    // The note ticks are written as fractions because 1/64 is 0.015625 and 1/128 is 0.0078125,
    // both exact in binary. The decimal ticks are not exact, which is why the comparison below
    // allows for rounding.
    const std::vector<Case> cases = {
        {"E-mini S&P", QStringLiteral("ES"), 0.25},
        {"micro Nasdaq", QStringLiteral("MNQ"), 0.25},
        {"Dow", QStringLiteral("YM"), 1.0},
        {"Russell", QStringLiteral("RTY"), 0.10},
        {"gold", QStringLiteral("GC"), 0.10},
        {"euro", QStringLiteral("6E"), 0.00005},
        {"yen", QStringLiteral("6J"), 0.0000005},
        {"natural gas", QStringLiteral("NG"), 0.001},
        {"ten-year note", QStringLiteral("ZN"), 1.0 / 64},
        {"dated E-mini", QStringLiteral("ESZ5"), 0.25},
        {"dated Dow, lower case", QStringLiteral("ymz5"), 1.0},
        {"dated micro, two year digits", QStringLiteral("MESZ26"), 0.25},
        {"five-year note", QStringLiteral("ZF"), 1.0 / 128},
        {"equity", QStringLiteral("AAPL"), 0.01},
        {"crypto", QStringLiteral("BTC-PERP"), 0.01},
        {"empty", QString(), 0.01},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(tickSizeForSymbol(c.symbol), c.tick) << c.name;
}

// The fallback is 1, so multiplying by the point value leaves the price of an unlisted symbol
// unchanged. An option takes the value of its underlying root when that is listed, 50 for
// ES_CALL_7450, and 100 otherwise, as for AAPL_PUT_200. The marker needs an underlying before it,
// so _CALL_ES falls back to 1.
TEST(SymbolsTest, PointValueCoversContractsOptionsAndUnknownSymbols) {
    struct Case {
        const char* name;
        QString symbol;
        double value;
    };
    const std::vector<Case> cases = {
        {"empty", QString(), 1},
        {"equity", QStringLiteral("AAPL"), 1},
        {"E-mini", QStringLiteral("es"), 50},
        {"dated E-mini", QStringLiteral("ESZ5"), 50},
        {"dated crude, two year digits", QStringLiteral("CLZ25"), 1000},
        {"micro Dow", QStringLiteral("MYM"), 0.5},
        {"call on a listed root", QStringLiteral("ES_CALL_7450"), 50},
        {"put on a listed root", QStringLiteral("NQ_PUT_21000"), 20},
        {"put on an equity", QStringLiteral("AAPL_PUT_200"), 100},
        {"marker at the start is no option", QStringLiteral("_CALL_ES"), 1},
        {"tick size but no point value", QStringLiteral("NKD"), 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(pointValueFor(c.symbol), c.value) << c.name;
}

// Checks the two lookups against each other, since a wrong entry in either would distort money
// amounts: ES is 0.25 x 50 = 12.5, NQ is 0.25 x 20 = 5 and CL is 0.01 x 1000 = 10.
TEST(SymbolsTest, OneTickIsWorthTickSizeTimesPointValue) {
    EXPECT_DOUBLE_EQ(tickSizeForSymbol(QStringLiteral("ES")) * pointValueFor(QStringLiteral("ES")), 12.5);
    EXPECT_DOUBLE_EQ(tickSizeForSymbol(QStringLiteral("NQ")) * pointValueFor(QStringLiteral("NQ")), 5.0);
    EXPECT_DOUBLE_EQ(tickSizeForSymbol(QStringLiteral("CL")) * pointValueFor(QStringLiteral("CL")), 10.0);
}

// For futures, the part of the candidate after the reference must be digits alone or a month
// letter with one or two digits. ESM6 leaves M6 and matches, while AAPL after AA leaves PL and
// does not. Known crypto is compared by base and quote instead, so separators and case do not
// matter but USD, USDT and EUR stay apart. A bare base stands for its perpetual, which is why BTC
// matches BTC-PERP and not BTCUSDT. DOGE is not known, so its two separators are not treated as
// equal.
TEST(SymbolsTest, SymbolsMatchAcceptsOwnContractsAndSameCryptoPairButNeverABarePrefix) {
    struct Case {
        const char* name;
        QString reference;
        QString candidate;
        bool match;
    };
    const std::vector<Case> cases = {
        {"equal", QStringLiteral("ES"), QStringLiteral("ES"), true},
        {"equal ignoring case", QStringLiteral("ES"), QStringLiteral("es"), true},
        {"dated contract of the root", QStringLiteral("ES"), QStringLiteral("ESM6"), true},
        {"letter and two digits", QStringLiteral("ES"), QStringLiteral("ESZ26"), true},
        {"letter and three digits", QStringLiteral("ES"), QStringLiteral("ESZ266"), false},
        {"digits only", QStringLiteral("ES"), QStringLiteral("ES6"), true},
        {"letter without digits", QStringLiteral("ES"), QStringLiteral("ESZ"), false},
        {"shorter candidate", QStringLiteral("ES"), QStringLiteral("E"), false},
        {"unrelated longer symbol", QStringLiteral("ES"), QStringLiteral("ESTC"), false},
        {"crude against one letter", QStringLiteral("CL"), QStringLiteral("C"), false},
        {"one letter against crude", QStringLiteral("C"), QStringLiteral("CL"), false},
        {"equity prefix", QStringLiteral("AA"), QStringLiteral("AAPL"), false},
        {"plain prefix", QStringLiteral("MS"), QStringLiteral("MSFT"), false},
        {"different roots", QStringLiteral("ES"), QStringLiteral("NQ"), false},
        {"empty reference", QString(), QStringLiteral("ES"), false},
        {"empty candidate", QStringLiteral("ES"), QString(), false},
        {"perpetual and its bare base", QStringLiteral("BTC-PERP"), QStringLiteral("BTC"), true},
        {"perpetual written without separator", QStringLiteral("BTC-PERP"), QStringLiteral("btcperp"), true},
        {"perpetual spelled out", QStringLiteral("ETH-PERPETUAL"), QStringLiteral("ETH-PERP"), true},
        {"longer perpetual spelling", QStringLiteral("ETH-PERP"), QStringLiteral("ETH-PERPETUAL"), true},
        {"same pair, other separator", QStringLiteral("BTC-USD"), QStringLiteral("BTC/USD"), true},
        {"same pair glued", QStringLiteral("BTC-USD"), QStringLiteral("btcusd"), true},
        {"bare base against its longer perpetual", QStringLiteral("BTC"), QStringLiteral("BTC-PERP"), true},
        {"glued pair against its longer dashed form", QStringLiteral("BTC"), QStringLiteral("BTCUSDT"), false},
        {"dollar pair against a longer tether pair", QStringLiteral("BTC-USD"), QStringLiteral("BTC-USDT"), false},
        {"perpetual against a tether pair", QStringLiteral("BTC-PERP"), QStringLiteral("BTCUSDT"), false},
        {"dollar against euro quote", QStringLiteral("BTC-USD"), QStringLiteral("BTC-EUR"), false},
        {"different coins", QStringLiteral("ETH-PERP"), QStringLiteral("BTC-PERP"), false},
        {"unknown coin pair", QStringLiteral("DOGE-USD"), QStringLiteral("DOGE/USD"), false},
    };
    // Futures rows are checked in the order given, because the reference is the root and the
    // candidate its contract. This table makes no claim about a dated reference against a bare
    // root.
    for (const Case& c : cases) {
        EXPECT_EQ(symbolsMatch(c.reference, c.candidate), c.match) << c.name;
        // Crypto pairs match alike either way round.
        if (isCryptoSymbol(c.reference) && isCryptoSymbol(c.candidate)) {
            EXPECT_EQ(symbolsMatch(c.candidate, c.reference), c.match) << c.name << ", reversed";
        }
    }
}

// Each of the 21 venues' spelling of bitcoin against the plain form of its pair, the same
// coin in another quote and another coin.
TEST(SymbolsTest, SymbolsMatchReadsEveryVenueSpellingByBaseAndQuote) {
    struct Case {
        const char* venue;
        const char* spelling;
        // The plain form that must match the spelling in both directions. It has to begin with the
        // three letters BTC, because the last check in the loop replaces them.
        const char* pair;
        // Shares the base with the spelling but not the quote, so it must be refused. This catches
        // a match made on the coin alone.
        const char* otherQuote;
    };
    const std::vector<Case> cases = {
        {"Binance", "BTCUSDT", "BTC-USDT", "BTC-USDC"},
        {"Bybit", "BTCUSDT", "BTC/USDT", "BTC-USD"},
        {"OKX", "BTC-USDT-SWAP", "BTC-USDT", "BTC-USD"},
        {"Kraken", "BTC/USD", "BTC-USD", "BTC-USDT"},
        {"Hyperliquid", "BTC", "BTC-PERP", "BTC-USD"},
        {"Deribit", "BTC-PERPETUAL", "BTC-PERP", "BTC-USD"},
        {"Bitget", "BTCUSDT", "BTC_USDT", "BTC-BUSD"},
        {"Crypto.com", "BTCUSD-PERP", "BTC-USD", "BTC-PERP"},
        {"Bitstamp", "btcusd", "BTC-USD", "BTC-EUR"},
        {"Gemini", "BTCUSD", "BTC/USD", "BTC-USDC"},
        {"Coinbase", "BTC-USD", "BTCUSD", "BTC-USDT"},
        {"Kraken Futures", "PF_XBTUSD", "BTC-USD", "BTC-USDT"},
        {"dYdX", "BTC-USD", "BTC-USD", "BTC-PERP"},
        {"Bitfinex", "tBTCF0:USTF0", "BTC-USDT", "BTC-USD"},
        {"Gate", "BTC_USDT", "BTCUSDT", "BTC-USD"},
        {"MEXC", "BTC_USDT", "BTC-USDT", "BTC-USDC"},
        {"KuCoin", "XBTUSDTM", "BTC-USDT", "BTC-USD"},
        {"HTX", "BTC-USDT", "BTCUSDT", "BTC-PERP"},
        {"Backpack", "BTC_USDC_PERP", "BTC-USDC", "BTC-USDT"},
        {"WOO X", "PERP_BTC_USDT", "BTC-USDT", "BTC-USD"},
        {"BitMEX", "XBTUSDT", "BTC-USDT", "BTC-USD"},
    };
    // Guards the table itself: a row lost in an edit would otherwise pass unnoticed, as the loop
    // would just run fewer times.
    ASSERT_EQ(cases.size(), 21U);
    for (const Case& c : cases) {
        // Adds the venue to any failure in this pass, since most of the expectations below carry
        // no label of their own.
        SCOPED_TRACE(c.venue);
        const QString spelling = QLatin1String(c.spelling);
        const QString pair = QLatin1String(c.pair);
        // Checked first because an unrecognised spelling would miss the base and quote comparison,
        // which would explain the match failures that follow.
        EXPECT_TRUE(isCryptoSymbol(spelling));
        EXPECT_TRUE(symbolsMatch(pair, spelling));
        EXPECT_TRUE(symbolsMatch(spelling, pair));
        // Refusal is checked both ways round as well, so that a shorter quote cannot pass as the
        // start of a longer one, such as USD in USDT.
        EXPECT_FALSE(symbolsMatch(QLatin1String(c.otherQuote), spelling));
        EXPECT_FALSE(symbolsMatch(spelling, QLatin1String(c.otherQuote)));
        // Swaps the coin and keeps the separator and quote: BTC/USDT becomes ETH/USDT. Just the
        // base differs then, so a match here would mean that the base was ignored.
        EXPECT_FALSE(symbolsMatch(QStringLiteral("ETH") + pair.mid(3), spelling)) << "another coin";
    }
}

// Walks the whole alphabet, so the fourteen other letters are proved to be refused, not just a
// sample. ESF5 must match ES, while ESA5 must not.
TEST(SymbolsTest, OnlyTheTwelveFuturesMonthLettersDateAContract) {
    const QString monthLetters = QStringLiteral("FGHJKMNQUVXZ");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const bool month = monthLetters.contains(QLatin1Char(letter));
        // Builds the root, the letter and a single year digit, such as ESH5. The year digit is
        // fixed so that the letter alone decides the outcome.
        const QString upper = QStringLiteral("ES%1%2").arg(QLatin1Char(letter)).arg(5);
        EXPECT_EQ(symbolsMatch(QStringLiteral("ES"), upper), month) << upper.toStdString();
        // Passes what follows the two-letter root, such as H5, to the helper directly, so a fault
        // there can be told from one in symbolsMatch. The view does not own its text and is valid
        // because upper outlives the call.
        EXPECT_EQ(isMonthCodeRest(QStringView(upper).mid(2)), month) << upper.toStdString();
        // A lower-case month code names the same contract.
        const QString lower = upper.toLower();
        // Lower case is tried through symbolsMatch alone; the helper is given upper-case text in
        // this test.
        EXPECT_EQ(symbolsMatch(QStringLiteral("ES"), lower), month) << lower.toStdString();
    }
}

// A quote wins over a perpetual mark: BTCUSD-PERP and BTCUSDPERP both become BTC-USD, and PERP
// takes the place of the quote just when there is none, as in btcperp. A bare BTC stays BTC here,
// although symbolsMatch accepts it for BTC-PERP, so comparing two results of this function as text
// is stricter than symbolsMatch.
TEST(SymbolsTest, CryptoPairSymbolReadsEveryVenueSpellingAsBaseDashQuote) {
    // Some spellings need several steps. tBTCF0:USTF0 loses the leading t and both F0 marks, and
    // UST is read as USDT, giving BTC-USDT. XBTUSDTM loses its final M and XBT becomes BTC. The t
    // is dropped as a prefix in tETHUSD, but the capital T of TRXUSDT belongs to the coin and must
    // stay.
    expectTextCases(
        {
            {"Binance, Bybit, Bitget", QStringLiteral("BTCUSDT"), QStringLiteral("BTC-USDT")},
            {"OKX swap", QStringLiteral("BTC-USDT-SWAP"), QStringLiteral("BTC-USDT")},
            {"Kraken", QStringLiteral("ETH/USD"), QStringLiteral("ETH-USD")},
            {"Hyperliquid bare base", QStringLiteral("BTC"), QStringLiteral("BTC")},
            {"Deribit perpetual", QStringLiteral("BTC-PERPETUAL"), QStringLiteral("BTC-PERP")},
            {"dated-perp exchange", QStringLiteral("BTCUSD-PERP"), QStringLiteral("BTC-USD")},
            {"Bitstamp, lower case", QStringLiteral("btcusd"), QStringLiteral("BTC-USD")},
            {"Gemini", QStringLiteral("ETHUSD"), QStringLiteral("ETH-USD")},
            {"Coinbase, dYdX", QStringLiteral("BTC-USD"), QStringLiteral("BTC-USD")},
            {"Kraken Futures, XBT", QStringLiteral("PF_XBTUSD"), QStringLiteral("BTC-USD")},
            {"Kraken Futures, ether", QStringLiteral("PF_ETHUSD"), QStringLiteral("ETH-USD")},
            {"Bitfinex perpetual", QStringLiteral("tBTCF0:USTF0"), QStringLiteral("BTC-USDT")},
            {"Bitfinex spot", QStringLiteral("tETHUSD"), QStringLiteral("ETH-USD")},
            {"Gate, MEXC", QStringLiteral("BTC_USDT"), QStringLiteral("BTC-USDT")},
            {"KuCoin, XBT and USDTM", QStringLiteral("XBTUSDTM"), QStringLiteral("BTC-USDT")},
            {"KuCoin, ether", QStringLiteral("ETHUSDTM"), QStringLiteral("ETH-USDT")},
            {"KuCoin, USDC margined", QStringLiteral("XBTUSDCM"), QStringLiteral("BTC-USDC")},
            {"HTX", QStringLiteral("BTC-USDT"), QStringLiteral("BTC-USDT")},
            {"Backpack", QStringLiteral("BTC_USDC_PERP"), QStringLiteral("BTC-USDC")},
            {"WOO X", QStringLiteral("PERP_BTC_USDT"), QStringLiteral("BTC-USDT")},
            {"WOO X, lower case", QStringLiteral("perp_eth_usdt"), QStringLiteral("ETH-USDT")},
            {"BitMEX, XBT", QStringLiteral("XBTUSDT"), QStringLiteral("BTC-USDT")},
            {"the terminal's perpetual", QStringLiteral(" BTC-PERP "), QStringLiteral("BTC-PERP")},
            {"perpetual glued to its base", QStringLiteral("btcperp"), QStringLiteral("BTC-PERP")},
            {"perpetual glued to its pair", QStringLiteral("BTCUSDPERP"), QStringLiteral("BTC-USD")},
            {"euro quote kept", QStringLiteral("BTC-EUR"), QStringLiteral("BTC-EUR")},
            {"a T-coin is no Bitfinex pair", QStringLiteral("TRXUSDT"), QStringLiteral("TRX-USDT")},
            {"a quote alone stays", QStringLiteral("USDT"), QStringLiteral("USDT")},
            {"empty", QString(), QString()},
        },
        cryptoPairSymbol);
}

// Maps full-size and micro contracts to one root per family, so the two can be treated alike. For
// /MNQH6 the slash and the month code go first, leaving MNQ, which maps to NQ. M2K shows that the
// micro name need not contain the root it maps to, here RTY. Anything outside the four families,
// even a future such as CL, gives an empty string, so callers must allow for that.
TEST(SymbolsTest, MiniRootForNamesTheFourEquityIndexFamilies) {
    expectTextCases(
        {
            {"slash prefix", QStringLiteral("/NQ"), QStringLiteral("NQ")},
            {"micro Russell", QStringLiteral("M2K"), QStringLiteral("RTY")},
            {"dated Dow, two year digits", QStringLiteral("YMZ26"), QStringLiteral("YM")},
            {"micro S&P, lower case", QStringLiteral("mes"), QStringLiteral("ES")},
            {"dated micro with slash", QStringLiteral("/MNQH6"), QStringLiteral("NQ")},
            {"crude", QStringLiteral("CL"), QString()},
            {"crypto", QStringLiteral("BTCUSD"), QString()},
            {"empty", QString(), QString()},
        },
        miniRootFor);
}

}  // namespace
}  // namespace veltrane
