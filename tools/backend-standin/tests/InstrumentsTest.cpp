#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::getJson;

struct Offered {
    const char* symbol;
    const char* securityType;
    double low;
    double high;
    double tick;
};

// The symbols the terminal's watchlist, order ticket, presets, trade-idea pairs and soak
// desk offer, with the price band and tick of their market.
constexpr double kStockLow = 20.0;
constexpr double kStockHigh = 1500.0;
const Offered kOffered[] = {
    {"ES", "Future", 4000, 7000, 0.25},
    {"ESZ5", "Future", 4000, 7000, 0.25},
    {"MES", "Future", 4000, 7000, 0.25},
    {"NQ", "Future", 14000, 24000, 0.25},
    {"MNQZ6", "Future", 14000, 24000, 0.25},
    {"YM", "Future", 30000, 50000, 1.0},
    {"RTY", "Future", 1500, 3000, 0.1},
    {"CL", "Future", 40, 110, 0.01},
    {"MCL", "Future", 40, 110, 0.01},
    {"BZ", "Future", 40, 120, 0.01},
    {"GC", "Future", 1800, 3500, 0.1},
    {"SI", "Future", 18, 50, 0.005},
    {"NG", "Future", 1.5, 8, 0.001},
    {"HG", "Future", 2.5, 6, 0.0005},
    {"ZB", "Future", 100, 140, 1.0 / 32},
    {"ZN", "Future", 100, 125, 1.0 / 64},
    {"ZNH6", "Future", 100, 125, 1.0 / 64},
    {"6E", "Future", 0.9, 1.3, 0.00005},
    {"6J", "Future", 0.005, 0.01, 0.0000005},
    {"FDAX", "Future", 12000, 25000, 0.5},
    {"ZC", "Future", 300, 700, 0.25},
    {"DX", "Future", 85, 120, 0.005},
    {"BTC-PERP", "Crypto", 20000, 150000, 0.5},
    {"ETH-PERP", "Crypto", 1000, 8000, 0.05},
    {"SOL-PERP", "Crypto", 20, 400, 0.01},
    {"VIX", "Index", 9, 40, 0.01},
    {"EUR", "Currency", 0.9, 1.3, 0.0001},
    {"GBP", "Currency", 1.0, 1.5, 0.0001},
    {"SPY", "ETF", 300, 800, 0.01},
    {"QQQ", "ETF", 250, 700, 0.01},
    {"IWM", "ETF", 120, 320, 0.01},
    {"AAPL", "Common Stock", kStockLow, kStockHigh, 0.01},
    {"MSFT", "Common Stock", kStockLow, kStockHigh, 0.01},
    {"NVDA", "Common Stock", kStockLow, kStockHigh, 0.01},
    {"AMZN", "Common Stock", kStockLow, kStockHigh, 0.01},
    {"GOOGL", "Common Stock", kStockLow, kStockHigh, 0.01},
    {"META", "Common Stock", kStockLow, kStockHigh, 0.01},
    {"TSLA", "Common Stock", kStockLow, kStockHigh, 0.01},
    {"NFLX", "Common Stock", kStockLow, kStockHigh, 0.01},
};

class InstrumentsTest : public ::testing::Test {
protected:
    std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
};

TEST_F(InstrumentsTest, EveryOfferedSymbolHasItsClassPriceLevelAndTick)
{
    for (const Offered& offered : kOffered) {
        SCOPED_TRACE(offered.symbol);
        const QJsonObject master =
            getJson(*standin, QStringLiteral("/api/panels/security-master?symbol=%1").arg(offered.symbol));
        EXPECT_EQ(master.value(QStringLiteral("security_type")).toString(), QLatin1String(offered.securityType));
        EXPECT_FALSE(master.value(QStringLiteral("name")).toString().isEmpty());
        EXPECT_NEAR(master.value(QStringLiteral("tick_size")).toDouble(), offered.tick, offered.tick * 1e-9);

        const QJsonArray quotes =
            getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(offered.symbol))
                .value(QStringLiteral("quotes"))
                .toArray();
        ASSERT_EQ(quotes.size(), 1);
        const QJsonObject quote = quotes.first().toObject();
        for (const char* field : {"last", "high", "low", "prev_close"}) {
            const double price = quote.value(QLatin1String(field)).toDouble();
            EXPECT_GE(price, offered.low) << field;
            EXPECT_LE(price, offered.high) << field;
            const double ticks = price / offered.tick;
            EXPECT_NEAR(ticks, std::round(ticks), 1e-6) << field << " " << price << " off its tick";
        }
    }
}

TEST_F(InstrumentsTest, OfferedStocksCarryFullFundamentalsAndSecurityMasters)
{
    for (const Offered& offered : kOffered) {
        if (QLatin1String(offered.securityType) != QLatin1String("Common Stock"))
            continue;
        SCOPED_TRACE(offered.symbol);
        const QJsonObject master =
            getJson(*standin, QStringLiteral("/api/panels/security-master?symbol=%1").arg(offered.symbol));
        for (const char* field : {"name", "cik", "sic", "sector", "industry", "exchange", "headquarters", "founded"})
            EXPECT_FALSE(master.value(QLatin1String(field)).toString().isEmpty()) << field;

        const QJsonObject fundamentals =
            getJson(*standin, QStringLiteral("/api/panels/fundamentals?symbol=%1").arg(offered.symbol));
        const struct {
            const char* group;
            const char* field;
        } figures[] = {
            {"overview", "market_cap"},   {"overview", "employees"},     {"overview", "week_52_high"},
            {"valuation", "pe_ttm"},      {"valuation", "ps"},           {"profitability", "revenue_ttm"},
            {"profitability", "eps_ttm"}, {"consensus", "target_price"}, {"consensus", "current_price"},
        };
        for (const auto& figure : figures) {
            const QJsonValue value =
                fundamentals.value(QLatin1String(figure.group)).toObject().value(QLatin1String(figure.field));
            EXPECT_TRUE(value.isDouble() && value.toDouble() > 0) << figure.group << "." << figure.field;
        }
        const double price = fundamentals.value(QStringLiteral("consensus"))
                                 .toObject()
                                 .value(QStringLiteral("current_price"))
                                 .toDouble();
        EXPECT_GE(price, kStockLow);
        EXPECT_LE(price, kStockHigh);
    }
}

}  // namespace
}  // namespace veltrane::standin
