#include "StandinTestSupport.h"

#include "app/DeskSoak.h"
#include "marketdata/BarFeed.h"
#include "marketdata/ListedFutures.h"
#include "marketdata/SymbolCatalog.h"
#include "marketdata/Symbols.h"
#include "panels/boards/CorrelatedMarketsWindow.h"
#include "panels/briefings/TradeIdeaWindow.h"
#include "panels/framework/OverviewWindow.h"
#include "panels/planning/SymbolSwitcherDialog.h"
#include "shell/WorkspacePresets.h"
#include "zorevav/OrderEntryWindow.h"
#include "zorevav/WatchlistWindow.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::getJson;

// Every symbol the terminal puts before a user: its catalogue, the default watchlist, the
// order ticket, the symbol switcher, the overview, the chart feed, the layout presets, the
// trade-idea pairs, the correlated-markets complexes and sectors, the soak desk's grid and
// every futures root the ticket takes.
QStringList offeredSymbols()
{
    // Starts with the catalogue as it is. The later sources go through add, which skips what is
    // already there, so symbols keep the order of their first appearance.
    QStringList symbols = symbolCatalog();
    const auto add = [&symbols](const QStringList& more) {
        for (const QString& symbol : more) {
            if (!symbols.contains(symbol))
                symbols.append(symbol);
        }
    };
    add(WatchlistWindow::defaultSymbols());
    add(OrderEntryWindow::symbolChoices());
    add(SymbolSwitcherDialog::defaultSymbols());
    add(OverviewWindow::defaultSymbols());
    add(BarFeed::defaultSymbols());
    add(presetSymbols());
    add(TradeIdeaWindow::pairSymbols());
    add(DeskSoak::gridSymbols());
    add(correlatedSectorSymbols());
    // Walks a copy, because add appends to symbols while the loop runs. It also means that a
    // symbol found through a complex does not start a search of its own.
    for (const QString& seed : QStringList(symbols))
        add(correlatedComplexFor(seed));
    // The roots come after the complexes, so a root that no earlier source holds has no complex
    // looked up for it.
    for (const char16_t* root : kCmeGroupRoots)
        add({QString::fromUtf16(root)});
    for (const char16_t* root : kEurexRoots)
        add({QString::fromUtf16(root)});
    return symbols;
}

bool isFuturesRoot(const QString& symbol)
{
    // Dated contracts count as well as bare roots: ESZ5 is looked up as ES. The Eurex check below
    // gets the symbol as it came.
    const QString root = stripFuturesMonthCode(symbol);
    for (const char16_t* listed : kCmeGroupRoots) {
        if (root == QStringView(listed))
            return true;
    }
    return isEurexSymbol(symbol);
}

// The security type the terminal's own tables give a symbol; empty where they say nothing.
QString expectedType(const QString& symbol)
{
    // The order decides the answer. Crypto goes first, then futures, and the catalogue last, so a
    // symbol that is both a futures root and in the catalogue counts as a future.
    if (isCryptoSymbol(symbol))
        return QStringLiteral("Crypto");
    if (isFuturesRoot(symbol))
        return QStringLiteral("Future");
    // With an empty answer the caller skips the comparison of types, but the server must still
    // list the symbol under some type.
    if (!symbolCatalog().contains(symbol))
        return {};
    // The catalogue's markets that are no company's shares.
    static const QHash<QString, QString> markets{
        {QStringLiteral("10Y"), QStringLiteral("Yield")},
        {QStringLiteral("DXY"), QStringLiteral("Index")},
        {QStringLiteral("WTI"), QStringLiteral("Spot Commodity")},
    };
    // Taken before the name test below, which can tell a fund from a stock and knows no other
    // kind.
    if (const auto it = markets.constFind(symbol); it != markets.cend())
        return it.value();
    // Matches whole words, so a longer word that merely begins with "Sector" does not turn a stock
    // into a fund.
    static const QRegularExpression fund(QStringLiteral("\\b(ETF|Sector)\\b"));
    return symbolDisplayName(symbol).contains(fund) ? QStringLiteral("ETF") : QStringLiteral("Common Stock");
}

// Both ends belong to the band, as the tests compare with GE and LE.
struct Band {
    double low;
    double high;
};

// A stock between a few dollars and a few thousand; a fund a fraction of its index; a
// sector fund near the level the sector funds have traded at for years.
constexpr Band kStockBand{5.0, 1500.0};
constexpr Band kFundBand{5.0, 800.0};
constexpr Band kSectorFundBand{20.0, 320.0};
// A futures contract is worth a few thousand to a few hundred thousand dollars, and one tick
// of it from half a dollar to fifty.
constexpr Band kContractValue{5'000.0, 600'000.0};
constexpr Band kTickValue{0.5, 50.0};

// Here low and high bound all four quoted prices, while a Band in the first test bounds the last
// price alone.
struct Offered {
    const char* symbol;
    const char* securityType;
    double low;
    double high;
    double tick;
};

// The main markets and some of their dated and micro contracts, with the price band and
// tick of each.
constexpr double kStockLow = 20.0;
constexpr double kStockHigh = 1500.0;
// Ticks of a thirty-second and a sixty-fourth are written as divisions, whose results are exact in
// binary. A tick such as 0.1 is not exact, which is why the test reading this table allows a small
// tolerance.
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

double quoteField(const QJsonObject& quote, const char* field)
{
    // A field that is missing or not a number reads as 0, which the callers then report, since
    // they demand prices above zero.
    return quote.value(QLatin1String(field)).toDouble();
}

class InstrumentsTest : public ::testing::Test {
protected:
    // The server is started at a set time and with the default seed, so a failing price can be
    // seen again on the next run.
    std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);

    QJsonObject master(const QString& symbol)
    {
        return getJson(*standin, QStringLiteral("/api/panels/security-master?symbol=%1").arg(symbol));
    }
    QJsonObject quote(const QString& symbol)
    {
        const QJsonArray quotes = getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=%1").arg(symbol))
                                      .value(QStringLiteral("quotes"))
                                      .toArray();
        // A fatal assertion cannot be used in a function that returns a value. If the array is
        // empty, first() gives an undefined value and thus an empty object, whose prices read as
        // 0.
        EXPECT_EQ(quotes.size(), 1) << symbol.toStdString();
        return quotes.first().toObject();
    }
};

TEST_F(InstrumentsTest, EveryOfferedSymbolIsListedAsItsKindOnItsTick)
{
    const QStringList offered = offeredSymbols();
    // Guards the loop: if the tables came back nearly empty, it would pass with hardly anything
    // checked.
    ASSERT_GT(offered.size(), 120);
    for (const QString& symbol : offered) {
        SCOPED_TRACE(symbol.toStdString());
        const QJsonObject entity = master(symbol);
        const QString type = entity.value(QStringLiteral("security_type")).toString();
        EXPECT_FALSE(type.isEmpty()) << "the stand-in lists it";
        EXPECT_FALSE(entity.value(QStringLiteral("name")).toString().isEmpty());
        if (const QString expected = expectedType(symbol); !expected.isEmpty()) {
            EXPECT_EQ(type, expected);
        }
        const double tick = entity.value(QStringLiteral("tick_size")).toDouble();
        // Asserted, because prices are divided by the tick below. A failure here ends the whole
        // test and not just this symbol's turn.
        ASSERT_GT(tick, 0.0);
        if (type == QLatin1String("Future")) {
            // A dated contract trades on its root's tape.
            const QJsonObject contract = master(symbol + QStringLiteral("H7"));
            EXPECT_EQ(contract.value(QStringLiteral("security_type")).toString(), type);
            EXPECT_DOUBLE_EQ(contract.value(QStringLiteral("tick_size")).toDouble(), tick);
        }
        if (type == QLatin1String("Common Stock") || type == QLatin1String("ETF")) {
            EXPECT_DOUBLE_EQ(tick, 0.01);
        }

        const QJsonObject quoted = quote(symbol);
        for (const char* field : {"last", "high", "low", "prev_close"}) {
            const double price = quoteField(quoted, field);
            EXPECT_GT(price, 0.0) << field;
            // A price lies on its tick when this division gives a whole number, within a millionth
            // of a tick for rounding. With a tick of 0.25, 5000.25 gives 20001 and passes, while
            // 5000.30 gives 20001.2 and fails.
            const double ticks = price / tick;
            EXPECT_NEAR(ticks, std::round(ticks), 1e-6) << field << " " << price << " off its tick";
        }
        const double last = quoteField(quoted, "last");
        // Either sign is enough: a display name that ends in "Sector", or a place among the
        // correlated-markets sectors.
        const bool sector = symbolDisplayName(symbol).endsWith(QLatin1String("Sector")) ||
                            correlatedSectorSymbols().contains(symbol);
        // The first match wins. The sector test stands before the type because a sector fund
        // listed as an ETF would otherwise get the wider fund band. Kinds without a band of their
        // own get 0 to 1e9, which hardly limits them.
        const Band band = sector                                   ? kSectorFundBand
                          : type == QLatin1String("ETF")           ? kFundBand
                          : type == QLatin1String("Common Stock") ? kStockBand
                                                                   : Band{0.0, 1e9};
        EXPECT_GE(last, band.low);
        EXPECT_LE(last, band.high);
        // A contract the terminal knows the size of is worth what such contracts are worth.
        const double pointValue = pointValueFor(symbol);
        // A point value of 1.0 is read as "size not known" and skips the check. For a contract of
        // 50 dollars a point, a price of 5,000 and a tick of 0.25 give a value of 250,000 dollars
        // and a tick of 12.50, both inside their bands.
        if (type == QLatin1String("Future") && pointValue != 1.0) {
            EXPECT_GE(last * pointValue, kContractValue.low) << last << " x " << pointValue;
            EXPECT_LE(last * pointValue, kContractValue.high) << last << " x " << pointValue;
            EXPECT_GE(tick * pointValue, kTickValue.low) << tick << " x " << pointValue;
            EXPECT_LE(tick * pointValue, kTickValue.high) << tick << " x " << pointValue;
        }
    }
}

// Prices are divided by the tick written in the table and not by the one the server reports, so a
// listing whose tick and prices were wrong in the same way would still fail.
TEST_F(InstrumentsTest, MainMarketsTradeWithinTheirBandsOnTheirTicks)
{
    for (const Offered& offered : kOffered) {
        SCOPED_TRACE(offered.symbol);
        const QString symbol = QString::fromLatin1(offered.symbol);
        const QJsonObject entity = master(symbol);
        EXPECT_EQ(entity.value(QStringLiteral("security_type")).toString(), QLatin1String(offered.securityType));
        // The tolerance scales with the tick. The smallest here is 0.0000005, and against that a
        // fixed allowance of 1e-6 would even accept a tick of zero.
        EXPECT_NEAR(entity.value(QStringLiteral("tick_size")).toDouble(), offered.tick, offered.tick * 1e-9);
        const QJsonObject quoted = quote(symbol);
        for (const char* field : {"last", "high", "low", "prev_close"}) {
            const double price = quoteField(quoted, field);
            EXPECT_GE(price, offered.low) << field;
            EXPECT_LE(price, offered.high) << field;
            const double ticks = price / offered.tick;
            EXPECT_NEAR(ticks, std::round(ticks), 1e-6) << field << " " << price << " off its tick";
        }
    }
}

TEST_F(InstrumentsTest, OfferedStocksCarryFullFundamentalsAndSecurityMasters)
{
    int stocks = 0;
    for (const QString& symbol : offeredSymbols()) {
        const QJsonObject entity = master(symbol);
        // Stocks are picked by the type the server reports, not by expectedType. A server that
        // reported no stocks would skip the whole body, which the count after the loop catches.
        if (entity.value(QStringLiteral("security_type")).toString() != QLatin1String("Common Stock"))
            continue;
        ++stocks;
        SCOPED_TRACE(symbol.toStdString());
        for (const char* field : {"name", "cik", "sic", "sector", "industry", "exchange", "headquarters", "founded"})
            EXPECT_FALSE(entity.value(QLatin1String(field)).toString().isEmpty()) << field;

        const QJsonObject fundamentals =
            getJson(*standin, QStringLiteral("/api/panels/fundamentals?symbol=%1").arg(symbol));
        const struct {
            const char* group;
            const char* field;
        } figures[] = {
            {"overview", "market_cap"},   {"overview", "employees"},     {"overview", "week_52_high"},
            {"valuation", "pe_ttm"},      {"valuation", "ps"},           {"profitability", "revenue_ttm"},
            {"profitability", "eps_ttm"}, {"consensus", "target_price"}, {"consensus", "current_price"},
        };
        // Each entry is a path of two steps, so the pair "valuation" and "pe_ttm" reads
        // valuation.pe_ttm. A missing group gives an empty object, and the figure then fails the
        // check below.
        for (const auto& figure : figures) {
            const QJsonValue value =
                fundamentals.value(QLatin1String(figure.group)).toObject().value(QLatin1String(figure.field));
            EXPECT_TRUE(value.isDouble() && value.toDouble() > 0) << figure.group << "." << figure.field;
        }
        const double price = fundamentals.value(QStringLiteral("consensus"))
                                 .toObject()
                                 .value(QStringLiteral("current_price"))
                                 .toDouble();
        // The price in the consensus block has to keep to the same band as the quoted price in the
        // first test, so the two routes agree at least in scale.
        EXPECT_GE(price, kStockBand.low);
        EXPECT_LE(price, kStockBand.high);
    }
    EXPECT_GT(stocks, 35) << "the catalogue's and the switcher's stocks";
}

}  // namespace
}  // namespace veltrane::standin
