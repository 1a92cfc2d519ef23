// Prices and counts in words, as the duza and the squawk say them.
#include "voice/SpokenNumbers.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Pins the exact English wording of prices, counts, tick results and symbol names, and then of
// whole trade callouts built from those parts. The functions are called directly, with no engine
// or clock. Since the callouts join a name, a quantity, a price or a result, a change to one of
// the small wording rules can show up there too.
TEST(SpokenNumbersTest, PricesAreSaidInHandles)
{
    // A four-digit price splits into hundreds and rest: 7248 is 72 and 48, 7205 is 72 and
    // "oh-five". On a 0.25 tick 21480 splits too, as 2, 14 and 80, while 37647 on a tick of 1 is
    // read as a full number. The tick also guides the decimals: 7205.5 is padded to "five zero",
    // but 7248.3 lies off the 0.25 grid and keeps one digit.
    const struct {
        double price;
        double tick;
        const char* spoken;
    } cases[] = {{7248.25, 0.25, "seventy-two forty-eight point two five"},
                 {7200, 0.25, "seventy-two hundred"},
                 {7205.5, 0.25, "seventy-two oh-five point five zero"},
                 {105, 0.01, "one oh-five"},
                 {5000, 0.25, "five thousand"},
                 {100000, 0.25, "one hundred thousand"},
                 {21480, 0.25, "two fourteen eighty"},
                 {41000, 1, "forty-one thousand"},
                 {37647, 1, "thirty-seven thousand six hundred forty-seven"},
                 {70005, 1, "seventy thousand five"},
                 {98765, 5, "ninety-eight thousand seven hundred sixty-five"},
                 {650125.5, 0.01, "six hundred fifty thousand one hundred twenty-five point five zero"},
                 {0.75, 0.25, "zero point seven five"},
                 {1.0825, 0.00005, "one point zero eight two five"},
                 {-3.5, 0.25, "minus three point five zero"},
                 {7248.3, 0.25, "seventy-two forty-eight point three"},
                 {12.5, 0, "twelve point five zero"},
                 {1234000, 0.25, "one million two hundred thirty-four thousand"},
                 {6507, 0.25, "sixty-five oh-seven"}};
    for (const auto& c : cases)
        EXPECT_EQ(spokenPrice(c.price, c.tick).toStdString(), c.spoken) << c.price << " @ " << c.tick;
}

TEST(SpokenNumbersTest, CountsAndNumberWords)
{
    // Number words clamp to 0 through 99, so -3 gives zero and 250 gives ninety-nine.
    EXPECT_EQ(numberWords(-3).toStdString(), "zero");
    EXPECT_EQ(numberWords(250).toStdString(), "ninety-nine");
    EXPECT_EQ(numberWords(48).toStdString(), "forty-eight");
    EXPECT_EQ(spokenCount(0).toStdString(), "zero");
    EXPECT_EQ(spokenCount(-12).toStdString(), "minus twelve");
    EXPECT_EQ(spokenCount(300).toStdString(), "three hundred");
    EXPECT_EQ(spokenCount(345).toStdString(), "three forty-five");
    EXPECT_EQ(spokenCount(305).toStdString(), "three oh-five");
    // A count this large is left as digits, while 345 is still worded.
    EXPECT_EQ(spokenCount(1500).toStdString(), "1500");
    EXPECT_EQ(digitsSpelled(QStringLiteral("0a7")).toStdString(), "zero seven");
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

TEST(SpokenNumbersTest, TicksSymbolsAndTickSizes)
{
    // Ticks are rounded and capped before wording: 0.4 becomes even and 1500 becomes 999.
    const struct {
        double ticks;
        const char* spoken;
    } ticks[] = {{0.4, "even"}, {-1, "minus one tick"}, {1, "plus one tick"}, {-4, "minus four ticks"},
                 {1500, "plus nine ninety-nine ticks"}};
    for (const auto& c : ticks)
        EXPECT_EQ(spokenTicks(c.ticks).toStdString(), c.spoken) << c.ticks;

    // A contract suffix is a month letter plus a year of one, two or four digits: Z5, H26, H2025.
    // ES5 and CL123456 lack the month letter, so they come back unchanged.
    const struct {
        const char* symbol;
        const char* spoken;
    } names[] = {{"esz5", "the S and P"},   {"MNQH26", "the Micro Nasdaq"}, {"ESH2025", "the S and P"},
                 {"6EZ5", "the euro"},      {"BTCUSD", "BTCUSD"},           {"CL123456", "CL123456"},
                 {"  ", "  "},              {"nvda", "Nvidia"},             {"ES5", "ES5"}};
    for (const auto& c : names)
        EXPECT_EQ(spokenSymbolName(QString::fromLatin1(c.symbol)).toStdString(), c.spoken) << c.symbol;

    // A matching prefix is not enough: ESTC and CLOV begin with futures roots but get 0.01, as
    // AAPL does. SILK5 reads as SIL with the suffix K5.
    const struct {
        const char* symbol;
        double tick;
    } tickSizes[] = {{"mgc", 0.1},   {"6JZ5", 0.0000005}, {"SIL", 0.005},   {"ESZ5", 0.25},
                     {"MYM", 1.0},   {"YM", 1.0},         {"AAPL", 0.01},   {"ZN", 0.015625},
                     {"NGN6", 0.001}, {"ESTC", 0.01},      {"CLOV", 0.01},   {"GCZ25", 0.1},
                     {"SIH6", 0.005}, {"SILK5", 0.005},    {" esh26 ", 0.25}};
    for (const auto& c : tickSizes)
        EXPECT_DOUBLE_EQ(futuresTickSize(QString::fromLatin1(c.symbol)), c.tick) << c.symbol;
}

TEST(SpokenNumbersTest, TradeCalloutFrames)
{
    // The last argument picks the opening: 0 gives "Clean fill.", while 1 and -1 both give "Size
    // is on."
    EXPECT_EQ(fillCalloutText(QStringLiteral("ES"), 2, 7248.25, 0.25, 0),
              QStringLiteral("Clean fill. the S and P, two at seventy-two forty-eight point two five."));
    // A tick of 0 falls back to the symbol's own, here 0.25.
    EXPECT_EQ(fillCalloutText(QStringLiteral("ES"), 2, 7248.25, 0, -1),
              QStringLiteral("Size is on. the S and P, two at seventy-two forty-eight point two five."));
    // The Dow's tick, a whole point, comes from its symbol.
    EXPECT_EQ(fillCalloutText(QStringLiteral("YM"), 1, 37647, 0, 0).toStdString(),
              "Clean fill. the Dow, one at thirty-seven thousand six hundred forty-seven.");
    // A coin on its venue's half-dollar tick, as the crypto desk trades it; the Nasdaq's
    // quarter-tick handle beside it.
    EXPECT_EQ(fillCalloutText(QStringLiteral("BTC-PERP"), 1, 37647, 0.5, 0).toStdString(),
              "Clean fill. BTC-PERP, one at thirty-seven thousand six hundred forty-seven.");
    EXPECT_EQ(fillCalloutText(QStringLiteral("NQ"), 1, 21480, 0.25, 1).toStdString(),
              "Size is on. the Nasdaq, one at two fourteen eighty.");
    // A gain of 0.7 tick counts as a scratch although it would round to one; -1.2 is said rounded.
    EXPECT_EQ(flatCalloutText(QStringLiteral("CLZ5"), 0.7), QStringLiteral("Scratched that one."));
    EXPECT_EQ(flatCalloutText(QStringLiteral("CLZ5"), -1.2), QStringLiteral("Flat — crude, minus one tick."));
    EXPECT_EQ(stopCalloutText(QStringLiteral("nq"), 3, 21000.5, 0.25, false, 0),
              QStringLiteral("Stop — the Nasdaq, three at twenty-one thousand point five zero."));
    // Once the position is flat, the tick result replaces quantity and price.
    EXPECT_EQ(stopCalloutText(QStringLiteral("nq"), 3, 21000.5, 0.25, true, -12),
              QStringLiteral("You're out. Stop — minus twelve ticks."));
    EXPECT_EQ(targetCalloutText(QStringLiteral("GC"), 1, 2400.1, 0, false, 0),
              QStringLiteral("Target — gold, one at twenty-four hundred point one."));
    EXPECT_EQ(targetCalloutText(QStringLiteral("GC"), 1, 2400.1, 0, true, 20),
              QStringLiteral("Target — flat gold, plus twenty ticks."));
}

} // namespace
} // namespace veltrane
