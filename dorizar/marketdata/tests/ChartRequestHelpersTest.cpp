// The neighbouring helpers the chart history fetcher leans on.
#include "marketdata/CryptoBackendSymbol.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/TimeframeIds.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Ids that do not read as a fixed span give 0. Minutes run up to one day, so 1440m is 86400 while
// 1441m is 0, and hours stop at 24 in the same way. 1MN counts as 30 days (30 x 86400 = 2592000),
// but 1M is refused. Signs, a missing count and a count too long for 64 bits also give 0.
TEST(ChartRequestHelpersTest, TimeframeSeconds)
{
    const struct {
        const char* id;
        int64_t seconds;
    } cases[] = {{"1m", 60},      {"5m", 300},     {"1h", 3600},   {"24h", 86400}, {"1440m", 86400},
                 {"1441m", 0},    {"25h", 0},      {"0m", 0},      {"1d", 86400},  {"1w", 604800},
                 {"1MN", 2592000}, {"1M", 0},      {"T500", 0},    {"R2", 0},      {"tpo", 0},
                 {"", 0},         {"m", 0},        {"-5m", 0},     {"+5m", 0},     {"99999999999999999999m", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(timeframeSeconds(c.id), c.seconds) << c.id;
}

// A known coin loses one -PERP, -USDT or USDT ending and gains -USD; other input comes back
// untouched, blanks and letter case included. BTC-USDT-PERP has two endings and is therefore not
// converted.
TEST(ChartRequestHelpersTest, CryptoBackendSymbol)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"BTC-PERP", "BTC-USD"}, {" eth-usdt ", "ETH-USD"}, {"SOLUSDT", "SOL-USD"}, {"doge", "DOGE-USD"},
                 {"MKR-USD", "MKR-USD"},   {"es", "es"},            {"FOO-PERP", "FOO-PERP"}, {"  ", "  "},
                 {"BTCUSD", "BTCUSD"},    {"ETH", "ETH-USD"},      {"eth", "ETH-USD"},       {"ETH-PERP", "ETH-USD"},
                 {"ETHUSDT", "ETH-USD"},  {"ETH-USDT", "ETH-USD"}, {"ETH-USD", "ETH-USD"},   {" ETH ", "ETH-USD"},
                 {"OP", "OP-USD"},        {"TON", "TON-USD"},      {"ES", "ES"},             {"SPY", "SPY"},
                 {"AAPL", "AAPL"},        {"BTC-USDT-PERP", "BTC-USDT-PERP"},                {"BTC-USDC", "BTC-USDC"},
                 {"USDT", "USDT"}};
    for (const auto& c : cases)
        EXPECT_EQ(cryptoBackendSymbol(c.in), QString(c.out)) << c.in;
}

// A contract is a root, a month letter and a one- or two-digit year, so ESZ25 passes and ESZ255
// does not. The root may itself hold digits, as in M2KH26.
TEST(ChartRequestHelpersTest, ListedFuturesRoot)
{
    const struct {
        const char* symbol;
        bool listed;
    } cases[] = {{"ES", true},    {" es ", true},   {"ESZ5", true},  {"ESZ25", true}, {"ESZ255", false},
                 {"6E", true},    {"VXF6", true},   {"AAPL", false}, {"", false},     {"SPY", false},
                 {"M2KH26", true}, {"QQQ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isListedFuturesRoot(c.symbol), c.listed) << c.symbol;
}

} // namespace
} // namespace veltrane
