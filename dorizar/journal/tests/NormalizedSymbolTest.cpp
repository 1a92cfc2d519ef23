/*
 * Feeds raw import symbols to normalizeImportSymbol() from tables and compares the symbol, root,
 * expiry, instrument class and sim flag it returns. Each row holds the raw text, the kind of its
 * source and a reference date. The function expectNormalized() turns the row into Qt values, makes
 * the call and names the raw text on a mismatch. The tables cover the usual shapes, the rules that
 * depend on the kind and the reading of one-digit years, and the last test asks the lookup
 * functions directly.
 */
#include "journal/NormalizedSymbol.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The kind is part of the input, because the same text can reduce differently: EPH24 gives ES
// under kind 2 and EP under kind 3.
struct NormalizeCase {
    const char* raw;
    int32_t kind;
    const char* reference; // "" for none
    const char* symbol;
    const char* expiry; // "" for invalid
    InstrumentClass cls;
    bool sim;
};

// An empty text gives an invalid date, which is how a row says that it has no reference or expects
// no expiry.
QDate normalizeCaseDate(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Uses only EXPECT checks, so one wrong field hides neither the other fields nor the rows that
// follow.
void expectNormalized(const NormalizeCase& c)
{
    const NormalizedSymbol n =
        normalizeImportSymbol(QString::fromLatin1(c.raw), c.kind, normalizeCaseDate(c.reference));
    EXPECT_EQ(n.symbol, QString::fromLatin1(c.symbol)) << c.raw << " kind " << c.kind;
    EXPECT_EQ(n.root, n.symbol) << c.raw;
    // Two invalid dates compare equal, so an empty expiry in a row does assert that none was
    // found.
    EXPECT_EQ(n.expiry, normalizeCaseDate(c.expiry)) << c.raw << " kind " << c.kind;
    EXPECT_EQ(n.instrumentClass, int32_t(c.cls)) << c.raw << " kind " << c.kind;
    EXPECT_EQ(n.sim, c.sim) << c.raw;
}

using IC = InstrumentClass;

TEST(NormalizedSymbolTest, TheShapesOfEachPlatformReduceToOneInstrument)
{
    // A contract month becomes the first of that month, while a full date keeps its day, as in
    // 20240315. The option on CLZ2 takes its underlying contract's month, 2022-12-01, not the
    // 221104 in its own text. Roots may hold digits and month letters: M6EM26 splits into M6E and
    // M26.
    const NormalizeCase cases[] = {
        {"ESM26_FUT_CME", 1, "2026-05-01", "ES", "2026-06-01", IC::Futures, false},
        {"MESH26-CME", 1, "2026-01-15", "MES", "2026-03-01", IC::Futures, false},
        {"ESZ5.CME", 1, "2026-01-15", "ES", "2025-12-01", IC::Futures, false},
        {"FDAXM26-EUREX", 1, "2026-05-01", "FDAX", "2026-06-01", IC::Futures, false},
        {"[Sim]ESM26_FUT_CME", 1, "2026-05-01", "ES", "2026-06-01", IC::Futures, true},
        {"BTCUSDT_PERP_BINANCE", 1, "", "BTCUSDT", "", IC::Crypto, false},
        {"AAPL-NQTV", 1, "", "AAPL", "", IC::Equity, false},
        {"F.US.EPM26", 1, "2026-05-01", "ES", "2026-06-01", IC::Futures, false},
        {"NQH4", 2, "2024-02-01", "NQ", "2024-03-01", IC::Futures, false},
        {"/NQ", 2, "", "NQ", "", IC::Futures, false},
        {"EPH24", 2, "2024-02-01", "ES", "2024-03-01", IC::Futures, false},
        {"@ESH24", 2, "2024-02-01", "ES", "2024-03-01", IC::Futures, false},
        {"ES 06-26", 3, "2026-05-01", "ES", "2026-06-01", IC::Futures, false},
        {"ES JUN 26", 3, "2026-05-01", "ES", "2026-06-01", IC::Futures, false},
        {"ESM6", 3, "2026-05-12", "ES", "2026-06-01", IC::Futures, false},
        {"MES 06-26", 3, "2026-05-01", "MES", "2026-06-01", IC::Futures, false},
        {"CME_MINI:ESM2026", 4, "2026-05-01", "ES", "2026-06-01", IC::Futures, false},
        {"FX:EURUSD", 4, "", "EURUSD", "", IC::Forex, false},
        {"BYBIT:BTCUSDT.P", 4, "", "BTCUSDT", "", IC::Crypto, false},
        {"CME_MINI:ES1!", 4, "", "ES", "", IC::Futures, false},
        {"/ESZ2", 6, "2022-11-01", "ES", "2022-12-01", IC::Futures, false},
        {"SMR   221216C00012000", 6, "2022-10-28", "SMR", "2022-12-16", IC::EquityOption, false},
        {"./CLZ2 LO1X2 221104C91", 6, "2022-11-01", "CL", "2022-12-01", IC::FuturesOption, false},
        {"BRK/A", 6, "", "BRK/A", "", IC::Equity, false},
        {"USD.EUR", 5, "", "USDEUR", "", IC::Forex, false},
        {"FDXS 20240315 M", 5, "2024-02-01", "FDXS", "2024-03-15", IC::Futures, false},
        {"ESZ9", 3, "2030-01-05", "ES", "2029-12-01", IC::Futures, false},
        {"6EZ6", 3, "2026-05-01", "6E", "2026-12-01", IC::Futures, false},
        {"M6EM26-CME", 1, "2026-05-01", "M6E", "2026-06-01", IC::Futures, false},
        {"EURUSD", 1, "", "EURUSD", "", IC::Forex, false},
    };
    for (const NormalizeCase& c : cases)
        expectNormalized(c);
}

TEST(NormalizedSymbolTest, HintsAliasesAndFallbacksOnlyApplyWhereTheirSourceSaysSo)
{
    // Under kind 0, ESZ5 stays whole and unclassified, while a leading slash or CME: makes it a
    // future of December 2025. Text that fits no shape comes back unchanged, such as "ES 13-26"
    // with its month 13. The sim flag is kept even when nothing follows the prefix.
    const NormalizeCase cases[] = {
        // The CQG alias belongs to two layouts and the "F.US." prefix.
        {"EPH24", 3, "2024-02-01", "EP", "2024-03-01", IC::Futures, false},
        {"MESH26-CME", 1, "2026-01-15", "MES", "2026-03-01", IC::Futures, false},
        // Without a futures hint a month code is no contract.
        {"ESZ5", 0, "2026-01-15", "ESZ5", "", IC::Unclassified, false},
        {"/ESZ5", 0, "2026-01-15", "ES", "2025-12-01", IC::Futures, false},
        {"CME:ESZ5", 0, "2026-01-15", "ES", "2025-12-01", IC::Futures, false},
        {"", 1, "", "", "", IC::Unclassified, false},
        {"   ", 1, "", "", "", IC::Unclassified, false},
        {"[Sim]", 1, "", "", "", IC::Unclassified, true},
        {"[sim]  NQH4", 2, "2024-02-01", "NQ", "2024-03-01", IC::Futures, true},
        // A crypto venue keeps six letters from the pair test.
        {"BITSTAMP:EURUSD", 4, "", "EURUSD", "", IC::Equity, false},
        {":ES", 0, "", ":ES", "", IC::Unclassified, false},
        {"ES 13-26", 3, "2026-05-01", "ES 13-26", "", IC::Unclassified, false},
        {"NASDAQ:AAPL", 0, "", "AAPL", "", IC::Equity, false},
        {"OTC:ABC1", 0, "", "ABC1", "", IC::Equity, false},
        // An impossible OCC date leaves the expiry invalid, the class stays.
        {"SPY 241399C00500000", 6, "", "SPY", "", IC::EquityOption, false},
        {"ES 20241399", 5, "", "ES 20241399", "", IC::Unclassified, false},
        {"BTCUSDT.P", 4, "", "BTCUSDT", "", IC::Crypto, false},
        {"BTCUSDT.P", 6, "", "BTCUSDT.P", "", IC::Unclassified, false},
        {"CME:ES", 0, "", "ES", "", IC::Futures, false},
    };
    for (const NormalizeCase& c : cases)
        expectNormalized(c);
}

TEST(NormalizedSymbolTest, AOneDigitYearIsTheEarliestNotMoreThanAYearBeforeTheReference)
{
    // The limit is exact to the day. Seen from 2027-03-01, ESH6 is still March 2026, exactly one
    // year back; a day later it becomes March 2036. ESZ0 seen from June 2029 is 2030, since 2020
    // lies too far back, and ESF5 at the end of 2025 stays in January 2025.
    const NormalizeCase cases[] = {
        {"ESH6", 3, "2026-05-01", "ES", "2026-03-01", IC::Futures, false},
        {"ESH6", 3, "2027-03-02", "ES", "2036-03-01", IC::Futures, false},
        {"ESH6", 3, "2027-03-01", "ES", "2026-03-01", IC::Futures, false},
        {"ESZ0", 3, "2029-06-01", "ES", "2030-12-01", IC::Futures, false},
        {"ESF5", 3, "2025-12-31", "ES", "2025-01-01", IC::Futures, false},
    };
    for (const NormalizeCase& c : cases)
        expectNormalized(c);
}

// The lookups do not change case themselves, so "cme" and "usd" are unknown and a caller has to
// pass upper-case text.
TEST(NormalizedSymbolTest, TheLookupTablesAnswerExactUpperCaseCodes)
{
    EXPECT_EQ(venueClassOf(QStringLiteral("CBOT_MINI")), 1);
    EXPECT_EQ(venueClassOf(QStringLiteral("PEPPERSTONE")), 2);
    EXPECT_EQ(venueClassOf(QStringLiteral("BITMEX")), 3);
    EXPECT_EQ(venueClassOf(QStringLiteral("TSX")), 4);
    // An unknown venue gives 0, which is distinct from the classes 1 to 4 asked for above.
    EXPECT_EQ(venueClassOf(QStringLiteral("cme")), 0);
    EXPECT_TRUE(isFxCurrency(QStringLiteral("CNH")));
    EXPECT_FALSE(isFxCurrency(QStringLiteral("BTC")));
    EXPECT_FALSE(isFxCurrency(QStringLiteral("usd")));
    EXPECT_EQ(cqgRootAlias(QStringLiteral("NGE")), QStringLiteral("NG"));
    // A root without an alias is returned as it was given, so the result can be used without
    // checking for a match.
    EXPECT_EQ(cqgRootAlias(QStringLiteral("MES")), QStringLiteral("MES"));
}

} // namespace
} // namespace veltrane
