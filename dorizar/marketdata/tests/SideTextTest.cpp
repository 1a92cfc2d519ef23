/*
 * Runs one table of texts through sideTextIsBuy and compares the optional result: true for a buy
 * word, false for a sell word, nullopt for text that is neither.
 */
#include "marketdata/SideText.h"

#include <QString>

#include <optional>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(SideTextTest, EachSideWordInAnyCaseAndSpacingIsItsSideAndAnyOtherTextIsNone)
{
    // Blanks and tabs at the ends are dropped before matching, so "  Bot\t" reads as BOT, but
    // inner blanks count: the doubled one in "BUY  TO COVER" leaves it without a side.
    const struct {
        const char* name;
        QString text;
        // The optional keeps an unknown word apart from a sell: HOLD must give nullopt, because
        // false would read as a sale.
        std::optional<bool> buy;
    } cases[] = {
        {"buy", QStringLiteral("BUY"), true},
        {"lower case", QStringLiteral("buy"), true},
        {"mixed case and blanks", QStringLiteral("  Bot\t"), true},
        {"one letter", QStringLiteral("b"), true},
        {"buy to cover", QStringLiteral("Buy To Cover"), true},
        {"cover", QStringLiteral("COVER"), true},
        {"sell", QStringLiteral("sell"), false},
        {"sold", QStringLiteral("SLD"), false},
        {"short", QStringLiteral(" short "), false},
        {"sell short", QStringLiteral("sell short"), false},
        {"sell short underscored", QStringLiteral("Sell_Short"), false},
        {"ss", QStringLiteral("ss"), false},
        // Upper case outside ASCII: the sharp s is "SS".
        {"sharp s", QString(QChar(0x00DF)), false},
        {"unknown word", QStringLiteral("HOLD"), std::nullopt},
        {"inner blanks differ", QStringLiteral("BUY  TO COVER"), std::nullopt},
        {"a word with more", QStringLiteral("BUYS"), std::nullopt},
        {"longer than every word", QStringLiteral("SELL SHORT SELL SHORT"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"blanks", QStringLiteral("   "), std::nullopt},
        {"non-ASCII other", QStringLiteral("K\u00C4UFEN"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sideTextIsBuy(c.text), c.buy) << c.name;
}

} // namespace
} // namespace veltrane
