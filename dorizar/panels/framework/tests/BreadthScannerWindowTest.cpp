/*
 * Feeds the market breadth panel hand-built JSON answers and checks the lists, bucket counts,
 * sector nets, index strip and status it derives from them, then the texts, pixels and click
 * regions it paints. Most tests build the window with its network switched off and call its answer
 * handlers directly, so no event loop is needed. One test starts a loopback server instead and
 * lets the window fetch for itself, once when built and once when shown. Theme and language are
 * process-wide, so the fixture sets the theme for each test and the translated tests put English
 * back. Pixel and row positions are worked out by hand for a window of 940 by 620.
 */
#include "panels/framework/BreadthScannerWindow.h"

#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "FrameworkTestSupport.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::paintedTexts;
using testing_support::ScopedEnv;

// The symbol and sector are borrowed pointers, so their text has to outlive the call to
// screenerBody(). A zero in price, high or low leaves that key out of the JSON, while changePct is
// written even when it is 0.
struct BreadthStock {
    const char* symbol;
    const char* sector;
    double price;
    double high;
    double low;
    double changePct = 0.0;
};

// An empty vector still yields a "stocks" key with an empty array, which is a different input from
// the bare "{}" that one test sends. A negative price is not zero, so it goes out as given.
QByteArray screenerBody(const std::vector<BreadthStock>& stocks)
{
    QJsonArray array;
    for (const BreadthStock& stock : stocks) {
        QJsonObject object{{"symbol", stock.symbol}, {"sector", stock.sector}, {"changePercent", stock.changePct}};
        // 0 stands for a missing number.
        if (stock.price != 0.0)
            object.insert("price", stock.price);
        if (stock.high != 0.0)
            object.insert("fiftyTwoWeekHigh", stock.high);
        if (stock.low != 0.0)
            object.insert("fiftyTwoWeekLow", stock.low);
        array.append(object);
    }
    return QJsonDocument(QJsonObject{{"stocks", array}}).toJson(QJsonDocument::Compact);
}

// Takes ready JSON objects rather than a struct, so that a test can leave out "change", repeat a
// symbol or send an empty one.
QByteArray indicesBody(const QJsonArray& indices)
{
    return QJsonDocument(QJsonObject{{"indices", indices}}).toJson(QJsonDocument::Compact);
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// membership.
QStringList symbolsOf(const std::vector<BreadthRow>& rows)
{
    QStringList symbols;
    for (const BreadthRow& row : rows)
        symbols << row.symbol;
    return symbols;
}

// `count` near-high or near-low stocks (at their extreme) in Technology.
std::vector<BreadthStock> nearStocks(int highs, int lows)
{
    // Highs take names from index 0 and lows from index 5, so neither count may exceed five: a
    // sixth high would reuse L1 and a sixth low would read past the array.
    static const char* const names[] = {"H1", "H2", "H3", "H4", "H5", "L1", "L2", "L3", "L4", "L5"};
    std::vector<BreadthStock> stocks;
    for (int i = 0; i < highs; ++i)
        stocks.push_back({names[i], "Technology", 100.0, 100.0, 10.0});
    // The far side of each range keeps a stock out of the other list. A low at 100 is 90 % short
    // of its high of 1000, and a high at 100 stands 900 % over its low of 10.
    for (int i = 0; i < lows; ++i)
        stocks.push_back({names[5 + i], "Technology", 100.0, 1000.0, 100.0});
    return stocks;
}

// Windows are locals of the test bodies while the bus is a member here, so a window is destroyed
// before the bus it points to.
class BreadthScannerWindowTest : public ::testing::Test {
protected:
    BreadthScannerWindowTest()
    {
        // Qt needs its application object before any widget is built, and this constructor runs
        // ahead of the test body.
        testing_support::frameworkTestApp();
        // The pixel checks compare with uiPalette(), so the theme is pinned rather than left to
        // whatever ran earlier in the process.
        setThemeMode(0);
    }

    // A panel that asks the network for nothing; answers are handed to it.
    std::unique_ptr<BreadthScannerWindow> makeOffline(SymbolBus* symbolBus = nullptr)
    {
        // Lives until this function returns, so it covers the construction of the window and not
        // what a test does with it later.
        const ScopedEnv noNet("VELTRANE_SHOT_NO_NET", "1");
        auto window = std::make_unique<BreadthScannerWindow>(symbolBus);
        window->clock = [] { return int64_t(1'750'000'000'000); };
        // The layout numbers in the tests follow from this size: the middle at x = 470, tiles 80
        // wide and 18 list rows above the footer.
        window->resize(940, 620);
        return window;
    }

    static QImage render(BreadthScannerWindow& window)
    {
        QImage image(window.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it gets a known colour before the widget draws
        // over it.
        image.fill(Qt::white);
        window.render(&image);
        return image;
    }

    SymbolBus bus;
};

TEST_F(BreadthScannerWindowTest, ScreenerAnswerFillsTheBandsBucketsAndSectorNets)
{
    auto window = makeOffline();
    window->onFetched(screenerBody({
        {"TENLOW", "Technology", 90.0, 100.0, 0.0},        // 10 % short of its high: listed, FAR
        {"TOOFAR", "Technology", 89.99, 100.0, 0.0},       // 10.01 %: not listed
        {"ABOVE", "Healthcare", 105.0, 100.0, 0.0},        // 5 % above a stale high: AT, dist 0
        {"WAYABOVE", "Healthcare", 105.01, 100.0, 0.0},    // 5.01 % above: not listed
        {"AT", "Energy", 99.5, 100.0, 0.0},                // 0.005: AT
        {"NEAR", "Energy", 98.0, 100.0, 0.0},              // 0.02: NEAR
        {"APPR", "technology", 95.0, 100.0, 0.0},          // 0.05: APPR; another spelling counts in no tile
        {"BOTH", "Utilities", 100.0, 101.0, 99.0},         // a narrow range: both lists
        {"", "Energy", 50.0, 50.0, 50.0},                  // no symbol: universe only
        {"FREE", "Energy", 0.0, 100.0, 50.0},              // no price: skipped
        {"NEG", "Energy", -4.0, 100.0, 50.0},              // negative price: skipped
        {"LOWTEN", "Energy", 110.0, 0.0, 100.0},           // 10 % over its low: FAR
        {"UNKNOWN", "Crypto", 10.0, 10.0, 0.0},            // a sector outside the table
    }));
    // Of the 13 stocks sent, the one without a price and the one with a negative price are
    // dropped. The one without a symbol still counts, as do those too far from either extreme to
    // be listed.
    EXPECT_EQ(window->universeCount(), 11);
    EXPECT_EQ(window->statusText(), QStringLiteral("LIVE"));
    // Nearest first: 0, 0, 0.005, 1/101 = 0.0099, 0.02, 0.05 and 0.10. The two at distance 0 stand
    // in the order they were sent.
    EXPECT_EQ(symbolsOf(window->nearHighList()),
              QStringList({"ABOVE", "UNKNOWN", "AT", "BOTH", "NEAR", "APPR", "TENLOW"}));
    // The price of 105 against a high of 100 would give -0.05, so the distance is held at 0 and
    // the stock sorts with those exactly at their high.
    EXPECT_DOUBLE_EQ(window->nearHighList()[0].dist, 0.0);
    // BOTH is 1/99 = 0.0101 over its low and LOWTEN is 0.10 over, the last distance that is still
    // listed.
    EXPECT_EQ(symbolsOf(window->nearLowList()), QStringList({"BOTH", "LOWTEN"}));
    // The highs split into three up to 0.005, two up to 0.02, one up to 0.05 and one up to 0.10,
    // which adds up to the seven rows listed above. The unknown sector and the odd spelling count
    // here, though no tile takes them.
    EXPECT_EQ(window->highBucketCounts(), (std::array<int, 4>{3, 2, 1, 1}));
    EXPECT_EQ(window->lowBucketCounts(), (std::array<int, 4>{0, 1, 0, 1}));

    QStringList nets;
    // Each text reads label:etf/highs:lows. ENER has two highs and one low, a net of +1, and so
    // ties with TECH and HLTH; UTIL has one of each, a net of 0, and stays among the empty
    // sectors.
    for (const SectorNet& net : window->sectorNetList())
        nets << QStringLiteral("%1:%2/%3:%4").arg(net.label, net.etf).arg(net.highs).arg(net.lows);
    // By net, ties in the table's order.
    EXPECT_EQ(nets, QStringList({"TECH:XLK/1:0", "HLTH:XLV/1:0", "ENER:XLE/2:1", "FIN:XLF/0:0", "DISC:XLY/0:0",
                                 "COMM:XLC/0:0", "STPL:XLP/0:0", "INDU:XLI/0:0", "UTIL:XLU/1:1", "RE:XLRE/0:0",
                                 "MATL:XLB/0:0"}));
}

TEST_F(BreadthScannerWindowTest, ProximityBucketsCloseOnTheirUpperEdge)
{
    struct Case {
        double dist;
        int bucket;
    };
    // The edges 0.005, 0.02 and 0.05 each come with a value just above them, so a comparison that
    // left the edge out would put them one bucket too high.
    for (const Case c : {Case{0.0, 0}, Case{0.005, 0}, Case{0.0051, 1}, Case{0.02, 1}, Case{0.0201, 2},
                         Case{0.05, 2}, Case{0.0501, 3}, Case{0.1, 3}}) {
        EXPECT_EQ(proximityBucket(c.dist), c.bucket) << c.dist;
    }
    // An ASSERT, since the next line indexes the table. The tile width and the region counts in
    // later tests also rest on eleven sectors.
    ASSERT_EQ(breadthSectorTable().size(), 11u);
    EXPECT_STREQ(breadthSectorTable()[3].sectorName, "Consumer Cyclical");
    EXPECT_EQ(indexStripSymbols(), QStringList({"SPX", "NDX", "RUT", "VIX", "DXY"}));
}

TEST_F(BreadthScannerWindowTest, TheRegimeWordFollowsNetNewHighs)
{
    struct Case {
        int highs;
        int lows;
        const char* pill;
        const char* footer;
    };
    // A net of +2 is RISK-ON with 3 against 1 but NEUTRAL with 5 against 3, so the word depends on
    // the balance of the two counts and not on the net alone. The footer prints the net with its
    // sign, and zero as +0.
    const Case cases[] = {
        {0, 0, "BREADTH  NEUTRAL", "NH-NL +0  ·  0↑ / 0↓  ·  univ 0"},
        {1, 0, "BREADTH  RISK-ON", "NH-NL +1  ·  1↑ / 0↓  ·  univ 1"},
        {0, 1, "BREADTH  RISK-OFF", "NH-NL -1  ·  0↑ / 1↓  ·  univ 1"},
        {3, 1, "BREADTH  RISK-ON", "NH-NL +2  ·  3↑ / 1↓  ·  univ 4"},
        {5, 3, "BREADTH  NEUTRAL", "NH-NL +2  ·  5↑ / 3↓  ·  univ 8"},
        {1, 3, "BREADTH  RISK-OFF", "NH-NL -2  ·  1↑ / 3↓  ·  univ 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pill + std::string(" ") + std::to_string(c.highs) + "/" + std::to_string(c.lows));
        auto window = makeOffline();
        window->onFetched(screenerBody(nearStocks(c.highs, c.lows)));
        const QStringList texts = paintedTexts(*window);
        // QStringList::contains() compares whole entries, so the pill has to be painted as one
        // text with exactly these two blanks.
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.pill))) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.footer))) << texts.join(" | ").toStdString();
    }
}

TEST_F(BreadthScannerWindowTest, IndexAnswersBuildTheStripInItsOwnOrder)
{
    auto window = makeOffline();
    window->onIndicesFetched(indicesBody({
        QJsonObject{{"symbol", "VIX"}, {"last_price", 18.25}, {"change", -0.75}},
        QJsonObject{{"symbol", "SPX"}, {"last_price", 5000.0}, {"change", 10.0}},
        QJsonObject{{"symbol", "DXY"}, {"last_price", 104.5}, {"change", 104.5}},  // last equals change: 0
        QJsonObject{{"symbol", "RUT"}, {"last_price", 2000.0}, {"change", 0.0}},
        QJsonObject{{"symbol", "SPX"}, {"last_price", 5050.0}, {"change", 50.0}},  // the later one holds
        QJsonObject{{"symbol", ""}, {"last_price", 1.0}},
        QJsonObject{{"symbol", "FTSE"}, {"last_price", 8000.0}},
    }));
    const std::vector<IndexQuote>& strip = window->indexStripList();
    // Seven entries go in and four come out: SPX is sent twice, the empty symbol and FTSE are
    // dropped, and NDX, which was not sent, leaves no gap in the order.
    ASSERT_EQ(strip.size(), 4u);
    EXPECT_EQ(strip[0].symbol, QStringLiteral("SPX"));
    // The percentage is taken from the previous level, last minus change: 50 / (5050 - 50) = 1 %.
    // The earlier SPX entry would have given about 0.2 %.
    EXPECT_DOUBLE_EQ(strip[0].changePct, 1.0);
    EXPECT_FALSE(strip[0].showLevel);
    EXPECT_EQ(strip[1].symbol, QStringLiteral("RUT"));
    EXPECT_EQ(strip[2].symbol, QStringLiteral("VIX"));
    EXPECT_TRUE(strip[2].showLevel);
    EXPECT_EQ(strip[3].symbol, QStringLiteral("DXY"));
    // Here last minus change is 0, which cannot be divided by, so the percentage stays 0 while the
    // level is still painted.
    EXPECT_DOUBLE_EQ(strip[3].changePct, 0.0);
    const QStringList texts = paintedTexts(*window);
    for (const char* expected : {"SPX  ", "+1.00%", "RUT  ", "+0.00%", "VIX  ", "18.25", "DXY  ", "104.50"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << ": " << texts.join(" | ").toStdString();

    // The first body does not parse, and the second parses but is an array rather than an object.
    // Neither replaces what is held, whereas a readable object without known symbols does.
    window->onIndicesFetched("not json");
    window->onIndicesFetched("[1, 2]");
    EXPECT_EQ(window->indexStripList().size(), 4u) << "an unreadable answer keeps the strip";
    window->onIndicesFetched(indicesBody({QJsonObject{{"symbol", "FTSE"}, {"last_price", 8000.0}}}));
    EXPECT_TRUE(window->indexStripList().empty()) << "an answer without the five empties it";
}

TEST_F(BreadthScannerWindowTest, FailuresChangeOnlyTheStatus)
{
    auto window = makeOffline();
    QStringList texts = paintedTexts(*window);
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Connecting…")));
    // One placeholder for each of the two empty lists.
    EXPECT_EQ(texts.count(QString::fromUtf8("— none —")), 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("BREADTH  NEUTRAL")));
    EXPECT_TRUE(texts.contains(QStringLiteral("NEW LOWS  (0)")));

    // Nothing has arrived yet, so the failure reads OFFLINE. Once an answer has been taken, the
    // same call reads STALE, as the next steps show.
    window->onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(window->statusText(), QString::fromUtf8("OFFLINE — timeout"));
    texts = paintedTexts(*window);
    EXPECT_EQ(texts.count(QString::fromUtf8("OFFLINE — timeout")), 3) << "header and both empty lists";

    window->onFetched(screenerBody({{"ONE", "Energy", 10.0, 10.0, 9.0}}));
    window->onFetchFailed(QStringLiteral("HTTP 503"));
    EXPECT_EQ(window->statusText(), QString::fromUtf8("STALE — HTTP 503"));
    EXPECT_EQ(window->nearHighList().size(), 1u) << "the lists stay";

    window->onFetched("{not json");
    EXPECT_EQ(window->statusText(), QString::fromUtf8("STALE — bad json"));
    EXPECT_EQ(window->universeCount(), 1);

    // The zero leaves the price out of the JSON, so the stock is skipped. The answer is readable
    // all the same, and it therefore empties the lists that the failures before it left alone.
    window->onFetched(screenerBody({{"ZERO", "Energy", 0.0, 10.0, 9.0}}));
    EXPECT_EQ(window->statusText(), QStringLiteral("NO DATA"));
    EXPECT_EQ(window->universeCount(), 0);
    EXPECT_TRUE(window->nearHighList().empty());
    window->onFetched("{}");
    EXPECT_EQ(window->statusText(), QStringLiteral("NO DATA")) << "no stocks array is an empty one";
}

TEST_F(BreadthScannerWindowTest, PaintsTilesBarsAndRowsAndClicksLoadTheirSymbols)
{
    auto window = makeOffline(&bus);
    // The first two stocks are 0 and 2 % below their highs. The third has no high and stands 1.5 /
    // 50 = 3 % over its low, which puts it in the third bucket of the lows.
    window->onFetched(screenerBody({
        {"NVDA", "Technology", 100.0, 100.0, 0.0, 2.5},
        {"AMD", "Technology", 98.0, 100.0, 0.0, -1.25},
        {"XOM", "Energy", 51.5, 0.0, 50.0, 0.01},
    }));
    const QImage image = render(*window);
    const UiPalette& palette = uiPalette();
    // The bars grow outwards from the middle, highs to the right and lows to the left, in rows 18
    // pixels apart from y = 80. A sample 36 pixels off the middle and 8 down falls inside a bar
    // when there is one.
    const int mid = 940 / 2;
    // AT: one high, no low; NEAR: one high; APPR: one low.
    EXPECT_EQ(image.pixelColor(mid + 36, 80 + 8), palette.positive);
    EXPECT_EQ(image.pixelColor(mid - 36, 80 + 8), palette.panelBackground);
    EXPECT_EQ(image.pixelColor(mid - 36, 80 + 18 * 2 + 8), palette.negative);

    // TECH leads with net +2, the largest: the positive colour at alpha 160 over the surface.
    const auto blended = [&](const QColor& over, int alpha) {
        const QColor under = palette.panelBackground;
        // Plain source-over blending with a as the colour below and b as the one on top. It stays
        // in floating point, so the checks allow 1.5 for the rounding of the painted pixel.
        const auto channel = [alpha](int a, int b) { return (b * alpha + a * (255 - alpha)) / 255.0; };
        return std::array<double, 3>{channel(under.red(), over.red()), channel(under.green(), over.green()),
                                     channel(under.blue(), over.blue())};
    };
    const QColor tech = image.pixelColor(15, 210);
    const std::array<double, 3> expectedTech = blended(palette.positive, 160);
    EXPECT_NEAR(tech.red(), expectedTech[0], 1.5);
    EXPECT_NEAR(tech.green(), expectedTech[1], 1.5);
    EXPECT_NEAR(tech.blue(), expectedTech[2], 1.5);
    // ENER has net -1: the negative colour at alpha 22 + 69.
    const int tileWidth = (940 - 3 * 18) / 11;
    // With tiles 80 wide and 3 apart, the eleventh starts at 12 + 10 * 83 = 842, and the sample
    // lies 3 pixels inside it. ENER is last because its net is the lowest. Its alpha of 91 is 22 +
    // 138 * 1/2, as 160 is 22 + 138 * 2/2.
    const QColor energy = image.pixelColor(12 + 10 * (tileWidth + 3) + 3, 210);
    const std::array<double, 3> expectedEnergy = blended(palette.negative, 91);
    EXPECT_NEAR(energy.red(), expectedEnergy[0], 1.5);
    EXPECT_NEAR(energy.green(), expectedEnergy[1], 1.5);

    const QStringList texts = paintedTexts(*window);
    for (const char* expected : {"MARKET BREADTH · NEW HIGHS / NEW LOWS", "LIVE", "TECH", "+2", "ENER", "-1", "+0",
                                 "NEW HIGHS  (2)", "NEW LOWS  (1)", "NVDA", "0.0%", "100.00", "+2.50%", "AMD", "2.0%",
                                 "-1.25%", "XOM", "3.0%", "+0.01%", "SYMBOL", "DIST", "PRICE", "%CHG",
                                 "52-WK PROXIMITY", "AT", "NEAR", "APPR", "FAR"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << ": " << texts.join(" | ").toStdString();
    }

    // Regions: eleven tiles, then the one low, then the two highs.
    const std::vector<HitRegion>& regions = window->regions();
    ASSERT_EQ(regions.size(), 14u);
    EXPECT_EQ(regions[0].symbol, QStringLiteral("XLK"));
    EXPECT_EQ(regions[11].symbol, QStringLiteral("XOM"));
    EXPECT_EQ(regions[12].symbol, QStringLiteral("NVDA"));
    // The click lands on the right and bottom values themselves, so a region includes both of
    // those edges.
    QTest::mouseClick(window.get(), Qt::RightButton, {}, QPoint(regions[0].right, regions[0].bottom));
    EXPECT_EQ(bus.symbol(), QStringLiteral("XLK")) << "any button, edges included";
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(regions[13].left + 2, regions[13].top + 2));
    EXPECT_EQ(bus.symbol(), QStringLiteral("AMD"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(mid, 120));
    EXPECT_EQ(bus.symbol(), QStringLiteral("AMD")) << "outside every region";
}

TEST_F(BreadthScannerWindowTest, ListsStopAboveTheFooter)
{
    std::vector<BreadthStock> stocks;
    // Owns the characters that the stocks below only point to, so it has to stay alive and
    // unchanged until screenerBody() has copied them into JSON.
    std::vector<QByteArray> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("S" + QByteArray::number(i));
    for (const QByteArray& name : names)
        stocks.push_back({name.constData(), "Energy", 100.0, 100.0, 0.0});
    auto window = makeOffline(&bus);
    window->onFetched(screenerBody(stocks));
    // Called for the paint alone, which has to come before the regions are read. The 332 pixels
    // left for rows hold 18.4 of them, so 18 of the 40 stocks are listed.
    paintedTexts(*window);
    // (620 - 22 - 266) / 18 rows fit under the tiles.
    EXPECT_EQ(window->regions().size(), 11u + 18u);
    EXPECT_LE(window->regions().back().bottom, 620 - 22);
}

TEST_F(BreadthScannerWindowTest, FetchesTheStandinsScreenerAndIndicesAndAgainWhenShown)
{
    testing_support::StandinOnLoopback backend;
    // The server has to be up before the window is built, because the window sends its first two
    // requests without being shown.
    ASSERT_TRUE(backend.startStandin());
    BreadthScannerWindow window(&bus);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.universeCount() > 0 && window.indexStripList().size() == 5; },
                                30'000));
    EXPECT_EQ(window.universeCount(), 121);
    EXPECT_EQ(window.statusText(), QStringLiteral("LIVE"));
    EXPECT_EQ(window.sectorNetList().size(), 11u);
    EXPECT_EQ(window.indexStripList()[0].symbol, QStringLiteral("SPX"));
    EXPECT_EQ(backend.requestCount(QStringLiteral("/api/stocks/screener")), 1);
    EXPECT_EQ(backend.requestCount(QStringLiteral("/api/panels/macro-indices")), 1);

    window.resize(940, 620);
    window.show();
    // Both go out at once and reach the stand-in in either order.
    const auto asked = [&](const char* path) { return backend.requestCount(QLatin1String(path)); };
    // Waits for at least two and checks for exactly two afterwards, so a surplus request fails on
    // its count instead of running into the time limit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return asked("/api/panels/macro-indices") >= 2 && asked("/api/stocks/screener") >= 2; }, 30'000));
    EXPECT_EQ(asked("/api/panels/macro-indices"), 2);
    EXPECT_EQ(asked("/api/stocks/screener"), 2);
}

// The proximity buckets, the sector tiles and the list's heads read in the language shown,
// with no English one left where the language has its own word.
TEST_F(BreadthScannerWindowTest, BucketsTilesAndHeadsReadInTheLanguageShown)
{
    // The language outlives the test, and the guard restores it even when a check ends the test
    // early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        std::vector<const char*> words;  // AT, NEAR, APPR, FAR, TECH, SYMBOL, DIST, PRICE
    };
    const Case cases[] = {
        {"de", {"ERREICHT", "NAH", "ANNÄH.", "FERN", "TECH", "SYMBOL", "ABST.", "PREIS"}},
        {"ja", {"到達", "接近", "接近中", "遠い", "テクノロジー", "銘柄", "乖離", "価格"}},
        {"ar", {"عنده", "قريب", "يقترب", "بعيد", "التقنية", "الرمز", "المسافة", "السعر"}},
    };
    // TECH and SYMBOL are left out because the German texts use the same words.
    const std::vector<const char*> english{"AT", "NEAR", "APPR", "FAR", "DIST", "PRICE"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        auto window = makeOffline();
        window->onFetched(screenerBody({{"NVDA", "Technology", 100.0, 100.0, 0.0, 2.5}}));
        const QStringList texts = paintedTexts(*window);
        const QString painted = texts.join(QString());  // a text may be painted in runs of one script each
        for (const char* word : c.words)
            EXPECT_TRUE(painted.contains(QString::fromUtf8(word))) << word;
        // Looks for whole painted texts, not parts of the joined string, where a short word such
        // as AT could turn up inside a longer one.
        for (const char* word : english)
            EXPECT_FALSE(texts.contains(QString::fromLatin1(word))) << word;
    }
}

// The regime pill and the new-highs footer read in the language shown.
TEST_F(BreadthScannerWindowTest, TheRegimeAndTheFooterReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* riskOn;
        const char* neutral;
        const char* footer;
    };
    const Case cases[] = {
        {"de", "BREITE  RISIKOFREUDE", "BREITE  AUSGEGLICHEN", "NH-NL +2  ·  2↑ / 0↓  ·  Univ. 2"},
        {"ja", "騰落  リスクオン", "騰落  中立", "NH-NL +2  ·  2↑ / 0↓  ·  対象 2"},
        {"ar", "الاتساع  إقبال على المخاطرة", "الاتساع  محايد", "NH-NL +2  ·  2↑ / 0↓  ·  العينة 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        auto window = makeOffline();
        // Both stocks stand at their highs and neither is near a low, which gives the net of +2
        // and the universe of 2 in the footers.
        window->onFetched(screenerBody({{"HIA", "Technology", 100.0, 100.0, 0.0}, {"HIB", "Energy", 50.0, 50.0, 0.0}}));
        // A text may be painted in runs of one script each: each word of it is painted.
        const QString rising = paintedTexts(*window).join(QString());
        for (const QString& word : (QString::fromUtf8(c.riskOn) + u' ' + QString::fromUtf8(c.footer))
                                       .split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(rising.contains(word)) << word.toStdString();
        // 75 is 25 % below the high and 50 % above the low, so the stock enters neither list and
        // the regime turns neutral in the same window.
        window->onFetched(screenerBody({{"MIDA", "Technology", 75.0, 100.0, 50.0}}));
        const QString flat = paintedTexts(*window).join(QString());
        for (const QString& word : QString::fromUtf8(c.neutral).split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(flat.contains(word)) << word.toStdString();
        EXPECT_FALSE(flat.contains(QStringLiteral("BREADTH")));
    }
}

} // namespace
} // namespace veltrane
