#include "voice/CrossMarketModel.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(CrossMarketModelTest, ASymbolReducesToTheMarketRootItsHistoryIsKeptUnder)
{
    const struct {
        const char* symbol;
        const char* root;
    } cases[] = {
        {"ESZ5", "ES"},     {" mesh6 ", "ES"},  {"MNQ", "NQ"},       {"M2KZ5", "RTY"},   {"MGCG26", "GC"},
        {"CLZ25", "CL"},    {"6EH6", "6E"},     {"BTC-USD", "BTC"},  {"ethusdt", "ETH"}, {"SOL-PERP", "SOL"},
        {"BRK.B", "BRK"},   {"AAPL", "AAPL"},   {"ESTC", "ESTC"},    {"NQLX", "NQLX"},   {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crossMarketRoot(QLatin1String(c.symbol)).toStdString(), c.root) << c.symbol;
    EXPECT_EQ(crossMarketSeedSymbol(QStringLiteral("MYMZ5")), QStringLiteral("YM"));
}

TEST(CrossMarketModelTest, WithoutPartnersTheReadNamesNothing)
{
    CrossMarketModel model;
    EXPECT_FALSE(model.isActive());
    model.setEnabled(true);
    EXPECT_TRUE(model.isActive());
    model.setFocus(QStringLiteral("mnqz5"));
    EXPECT_EQ(model.focusRoot(), QStringLiteral("NQ"));
    const CrossMarketSnapshot read = model.snapshot();
    EXPECT_EQ(read.kind, CrossMarketRead::None);
    EXPECT_TRUE(read.partner.isEmpty());
    model.setActive(false);
    EXPECT_FALSE(model.isActive());
}

} // namespace
} // namespace veltrane
