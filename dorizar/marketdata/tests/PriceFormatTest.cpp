/*
 * Checks how prices become text: how many decimals a tick size calls for, how a price reads in
 * points, 32nds and quarter marks, and which of the two styles a symbol gets. Each test walks a
 * table and adds the row's name to a failure, so one bad row doesn't hide the rest. The symbol
 * test builds on the other two, since its expected texts combine the style choice with the tick's
 * decimals or the 32nds layout.
 */
#include "marketdata/PriceFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

TEST(PriceFormatTest, DecimalsForTickTakeTheFewestThatMakeTheTickWhole)
{
    // In these cases a tick below one point gets at least two decimals, so 0.1 and 0.5 give 2
    // though one digit would hold them, while 2.5 gives 1. The search ends at eight: 1e-8 gives 8,
    // but 1e-9, 1/3, zero, negative and non-finite ticks fall back to 2.
    const struct {
        const char* name;
        double tick;
        int decimals;
    } cases[] = {
        {"quarter point", 0.25, 2},
        {"cent", 0.01, 2},
        {"tenth still shows cents", 0.1, 2},
        {"half point still shows cents", 0.5, 2},
        {"whole point", 1.0, 0},
        {"five points", 5.0, 0},
        {"half a cent", 0.005, 3},
        {"currency pip", 0.00005, 5},
        {"a 32nd", 1.0 / 32, 5},
        {"a 64th", 1.0 / 64, 6},
        {"half a tenth of a pip", 0.0005, 4},
        {"seven decimals", 0.0000005, 7},
        {"thousandth", 0.001, 3},
        {"two and a half points", 2.5, 1},
        {"eight decimals", 1e-8, 8},
        {"past eight decimals", 1e-9, 2},
        {"no fit at all", 1.0 / 3, 2},
        {"zero", 0.0, 2},
        {"negative", -0.25, 2},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 2},
        {"infinite", std::numeric_limits<double>::infinity(), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalsForTick(c.tick), c.decimals) << c.name;
}

TEST(PriceFormatTest, ThirtySecondsShowWholeApostropheTwoDigitsAndHalfMark)
{
    // The fraction times 32 gives the two digits, and the remainder becomes a quarter, half (plus)
    // or three-quarter mark: 0.515625 is 16.5 32nds, so 16+. With no tick, 110.99 leaves 31.68 and
    // reads 31+, dropping to the quarter below. With a 1/32 tick it is 3551.68 ticks, rounds to
    // 3552 and reads 111'00. A price exactly half a tick off is not rounded: 110.5078125 is 7072.5
    // ticks of 1/64 and stays 16.25 32nds.
    const struct {
        const char* name;
        double price;
        double tick;
        const char* text;
    } cases[] = {
        {"whole number", 120.0, 1.0 / 32, "120'00"},
        {"sixteen 32nds", 120.5, 1.0 / 32, "120'16"},
        {"five 32nds", 110.0 + 5.0 / 32, 1.0 / 32, "110'05"},
        {"half a 32nd marked plus", 110.0 + 5.5 / 32, 1.0 / 64, "110'05+"},
        {"rounded to the tick first", 120.0 + 16.4 / 32, 1.0 / 32, "120'16"},
        {"rounding up carries into the whole", 120.0 + 31.9 / 32, 1.0 / 32, "121'00"},
        {"negative", -(2.0 + 3.0 / 32), 1.0 / 32, "-2'03"},
        // The sign is the price's own, even when the tick rounds it to nothing.
        {"tiny negative keeps its sign", -0.001, 1.0 / 32, "-0'00"},
        {"a 64th past sixteen", 110.515625, 1.0 / 64, "110'16+"},
        {"negative with half mark", -110.515625, 1.0 / 64, "-110'16+"},
        {"negative half point", -0.5, 1.0 / 32, "-0'16"},
        {"rounded to the tick across the point", 110.99, 1.0 / 32, "111'00"},
        {"no tick keeps the raw fraction", 110.99, 0.0, "110'31+"},
        {"zero", 0.0, 1.0 / 32, "0'00"},
        {"a hair under a full point carries, no plus", 7.0 - 1e-12, 0.0, "7'00"},
        {"a 128th past a 32nd reads a quarter", 1.0 + 1.0 / 128, 1.0 / 128, "1'00\u00BC"},
        {"two 128ths read a half", 1.0 + 2.0 / 128, 1.0 / 128, "1'00+"},
        {"three 128ths read three quarters", 1.0 + 3.0 / 128, 1.0 / 128, "1'00\u00BE"},
        // A market fill half a 1/64 tick off the grid is shown as booked.
        {"half-tick fill below a half 32nd", 110.5078125, 1.0 / 64, "110'16\u00BC"},
        {"half-tick fill above a half 32nd", 110.5234375, 1.0 / 64, "110'16\u00BE"},
        {"half-tick fill past a whole 32nd", 110.5 - 1.0 / 128, 1.0 / 64, "110'15\u00BE"},
        {"half-tick fill on a 32nd tick is a half", 110.5 + 1.0 / 64, 1.0 / 32, "110'16+"},
        {"negative half-tick fill", -110.5078125, 1.0 / 64, "-110'16\u00BC"},
    };
    // The quarter signs take two bytes in UTF-8, so the expected text needs fromUtf8; fromLatin1
    // would turn each sign into two characters.
    for (const auto& c : cases)
        EXPECT_EQ(formatPrice32nds(c.price, c.tick), QString::fromUtf8(c.text)) << c.name;
}

TEST(PriceFormatTest, SymbolPicksThirtySecondsForBondsAndTickDecimalsElse)
{
    // Format 1 means 32nds and 0 means decimals. A root matches in either case, with blanks around
    // it, and with a month letter plus one or two year digits, as in ZBH6 and ZNM26; ZBX has no
    // year digits and stays decimal.
    const struct {
        const char* name;
        const char* symbol;
        int format;
        double price;
        const char* text;
    } cases[] = {
        {"bond", "ZB", 1, 118.25, "118'08"},
        {"lower-case bond", "zb", 1, 118.25, "118'08"},
        {"note with blanks", " ZN ", 1, 110.515625, "110'16+"},
        {"note", "ZN", 1, 110.515625, "110'16+"},
        // A dated contract reads like its root.
        {"dated bond contract", "ZBH6", 1, 118.25, "118'08"},
        {"dated note contract", "ZNM26", 1, 110.515625, "110'16+"},
        {"lower-case dated note with blanks", " znh6 ", 1, 110.5078125, "110'16\u00BC"},
        {"five-year note in quarter 32nds", "ZF", 1, 108.5078125, "108'16\u00BC"},
        {"two-year note's eighths of a 32nd are decimal", "ZT", 0, 102.50390625, "102.50390625"},
        {"index future", "ES", 0, 5012.25, "5012.25"},
        {"index future on a quarter tick", "ES", 0, 4521.25, "4521.25"},
        {"euro currency future", "6E", 0, 1.08765, "1.08765"},
        {"unknown tick uses cents", "NOSUCH", 0, 12.3456, "12.35"},
        {"empty symbol", "", 0, 3.14159, "3.14"},
        {"a signed difference keeps its minus", "ES", 0, -3.5, "-3.50"},
        {"equity", "AAPL", 0, 187.5, "187.50"},
        {"bond-like prefix is not a bond", "ZBX", 0, 1.0, "1.00"},
    };
    for (const auto& c : cases) {
        const QString symbol = QString::fromLatin1(c.symbol);
        EXPECT_EQ(priceFormatForSymbol(symbol), c.format) << c.name;
        EXPECT_EQ(formatPriceForSymbol(c.price, symbol), QString::fromUtf8(c.text)) << c.name;
    }
}

} // namespace
} // namespace veltrane
