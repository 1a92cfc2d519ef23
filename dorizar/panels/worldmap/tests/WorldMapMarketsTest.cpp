// World markets and FX strengths as the map reads them, the legend, callouts and ribbon
// they show, the signals derived from new data, and the search with its fly-to.
#include "WorldMapTestSupport.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTimeZone>

#include <cmath>

namespace veltrane {
namespace {

// These tests feed quotes and events into the window and follow them into the tones, the signals,
// the rows that painting lays out, and the symbol sent to the bus.
class WorldMapMarketsTest : public worldmap_test::WorldMapTest {
protected:
    // The signal tests pin the clock to chosen trading days, which must not carry over into other
    // tests.
    void TearDown() override
    {
        setDepthClockMs(0);
        WorldMapTest::TearDown();
    }

    // Gives a full hour on New York's clock, whatever zone the machine runs in. The zone also
    // handles daylight saving, which begins there on 8 March 2026, inside the range of dates used
    // below; a fixed offset from UTC would be an hour off on one side.
    static int64_t newYorkMs(int year, int month, int day, int hour)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone("America/New_York")).toMSecsSinceEpoch();
    }

    // Pixels of a region that differ from the frame drawn without the painter's data.
    static int changedPixels(const QImage& a, const QImage& b, const QRect& region)
    {
        int changed = 0;
        // QRect's bottom and right are the last row and column inside it, hence the inclusive
        // limits. The region has to lie within both images.
        for (int y = region.top(); y <= region.bottom(); ++y) {
            for (int x = region.left(); x <= region.right(); ++x)
                changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
        return changed;
    }
};

TEST_F(WorldMapMarketsTest, WorldMarketsReadTheRelativeChangeOrItsFallback)
{
    auto map = makeMap();
    // The first three quotes are usable and the last three are not: NONE has neither kind of
    // change, one has an empty symbol and NOPRICE has no price. ZERO has both changes, but 5 - 5
    // gives a previous close of 0.
    map->parseWorldMarkets(R"({"indices": [
        {"symbol": "SPX", "display_name": "S&P 500", "category": "EQUITY", "region": "US", "last_price": 101.5,
         "change": 1.5},
        {"symbol": "DAX", "last_price": 18000, "change": null, "change_pct": 0.02},
        {"symbol": "ZERO", "last_price": 5, "change": 5, "change_pct": -0.01},
        {"symbol": "NONE", "last_price": 5, "change": null, "change_pct": null},
        {"symbol": "", "last_price": 5, "change_pct": 0.01},
        {"symbol": "NOPRICE", "last_price": null, "change_pct": 0.01}], "as_of_ms": 1700000000000})");
    ASSERT_EQ(map->worldMarkets.size(), 3u);
    EXPECT_EQ(map->worldMarkets[0].displayName, QLatin1String("S&P 500"));
    EXPECT_EQ(map->worldMarkets[0].category, QLatin1String("EQUITY"));
    // The change arrives in points and is stored as a ratio to the previous close: 1.5 / (101.5 -
    // 1.5) = 0.015.
    EXPECT_NEAR(map->worldMarkets[0].change, 0.015, 1e-12);
    EXPECT_DOUBLE_EQ(map->worldMarkets[1].change, 0.02);
    EXPECT_DOUBLE_EQ(map->worldMarkets[2].change, -0.01) << "a previous close of zero falls back to change_pct";
    EXPECT_TRUE(map->haveWorldMarkets);
    EXPECT_EQ(map->worldMarketsAsOfMs, 1700000000000);

    // The time stamp is tied to the quotes, so the 5 given here must not replace the older list's
    // stamp.
    map->parseWorldMarkets(R"({"indices": [{"symbol": "X", "last_price": null}], "as_of_ms": 5})");
    EXPECT_EQ(map->worldMarkets.size(), 3u) << "an answer without a usable quote keeps the list";
    EXPECT_EQ(map->worldMarketsAsOfMs, 1700000000000);
}

TEST_F(WorldMapMarketsTest, AnswersRetintTheCountriesOnlyInTheirOwnMode)
{
    auto map = makeMap();
    map->setChoroplethMode(Equity);
    // The previous close is 100, so the move is 4 %, enough to reach the full tone of 1.0.
    map->parseWorldMarkets(R"({"indices": [{"symbol": "SPX", "last_price": 104, "change": 4}]})");
    EXPECT_DOUBLE_EQ(map->countryTones.value(QStringLiteral("US")), 1.0);
    // The strength is stored even though the equity mode shows nothing of it; the switch to the FX
    // mode below relies on that.
    map->parseFxStrengths(R"({"strengths": [{"currency": "USD", "strength": -0.0025}]})");
    EXPECT_DOUBLE_EQ(map->countryTones.value(QStringLiteral("US")), 1.0) << "FX answers leave equity tones alone";
    EXPECT_TRUE(map->haveFx);

    map->setChoroplethMode(Fx);
    // Changing the mode recomputes the tones from what is already held, with no new answer. A
    // strength of 0.005 is the full tone, so -0.0025 gives -0.5.
    EXPECT_DOUBLE_EQ(map->countryTones.value(QStringLiteral("US")), -0.5);
    // The first entry would give 0.001 / 0.005 = 0.2. The later 0.01 replaces it, comes to 2 and
    // is held at 1.0.
    map->parseFxStrengths(R"({"strengths": [{"currency": "USD", "strength": 0.001}, {"currency": "USD", "strength": 0.01},
                                            {"currency": "", "strength": 1}]})");
    EXPECT_DOUBLE_EQ(map->countryTones.value(QStringLiteral("US")), 1.0) << "a later duplicate wins, then saturates";
    map->parseFxStrengths(R"({"strengths": []})");
    EXPECT_DOUBLE_EQ(map->fxStrengths.value(QStringLiteral("USD")), 0.01) << "an empty answer keeps the hash";
}

TEST_F(WorldMapMarketsTest, LegendCalloutsAndRibbonShowTheQuotes)
{
    auto map = makeMap(1000, 600);
    map->globeMode = false;
    map->showMacroBrief = false;
    // Tokyo's callout lies where the signals panel would cover it.
    map->showSignals = false;
    // This frame serves twice: for the ribbon's note without quotes, and as the picture the later
    // frame is compared with.
    const QImage before = renderFrame(*map);
    // Without quotes the ribbon says so along the bottom edge.
    const QRect ribbonText(158, 600 - 22 + 4, 200, 12);
    // Light pixels are counted rather than text matched, so the check does not depend on the shape
    // of the glyphs.
    int textPixels = 0;
    for (int y = ribbonText.top(); y <= ribbonText.bottom(); ++y) {
        for (int x = ribbonText.left(); x <= ribbonText.right(); ++x)
            textPixels += qGray(before.pixel(x, y)) > 90 ? 1 : 0;
    }
    EXPECT_GT(textPixels, 20) << "the no-feed note is written on the ribbon";

    // SPX rises from a previous close of 4900 and N225 falls from 38800, which gives one box in
    // each colour.
    map->parseWorldMarkets(R"({"indices": [{"symbol": "SPX", "last_price": 5000, "change": 100},
                                          {"symbol": "N225", "last_price": 38000, "change": -800}]})");
    const QImage after = renderFrame(*map);
    float x = 0.0f;
    float y = 0.0f;
    // The coordinates are those of New York, and further down of Tokyo, where the two indices have
    // their callouts.
    ASSERT_TRUE(map->project(-74.01, 40.71, x, y));
    // The SPX box starts 6 px right of the anchor and is filled with the up colour.
    const QColor box = after.pixelColor(int(x) + 9, int(y) - 16);
    EXPECT_GT(box.blue(), box.red() + 60) << "a rising index is boxed in the up colour";
    ASSERT_TRUE(map->project(139.69, 35.69, x, y));
    const QColor down = after.pixelColor(int(x) + 9, int(y) - 16);
    EXPECT_GT(down.red(), down.blue() + 60) << "a falling one in the down colour";
    EXPECT_GT(changedPixels(before, after, QRect(158, 600 - 20, 300, 16)), 30) << "the ribbon lists the quotes";

    // The legend's swatches run from the calm end to the crisis end of the risk ramp.
    const int x0 = 1000 / 2 - 78;
    // The ramp is painted in 64 steps, each with the colour at its middle, hence 0.5 / 64 for the
    // first and 63.5 / 64 for the last. With x0 at 422 the two samples lie at x 423 and 576.
    EXPECT_EQ(after.pixel(x0 + 1, 59), QColor::fromRgba(riskColor(0.5 / 64)).rgb());
    EXPECT_EQ(after.pixel(x0 + 154, 59), QColor::fromRgba(riskColor(63.5 / 64)).rgb());
}

// A signal card's line and its detail read in the language shown, the figures filled in.
TEST_F(WorldMapMarketsTest, SignalsReadInTheLanguageShown)
{
    // The language is shared by the whole process. The guard sets it back even when an ASSERT
    // leaves the test early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* risk;
        const char* riskDetail;
        const char* yield;
        const char* storm;
        const char* quake;
        const char* quakeDetail;
    };
    const Case cases[] = {
        {"de", "RU geopolitisches Risiko 88%", "geopolitische Warnung", "US 10J -12 Bp", "Sturm · Kat. 4", "Erdbeben M6.2",
         "schweres Erdbeben"},
        {"ja", "RU 地政学リスク 88%", "地政学アラート", "米10年 -12bp", "嵐 · カテゴリー 4", "M6.2 の地震", "大規模地震"},
        {"ar", "المخاطر الجيوسياسية لـ RU 88%", "تنبيه جيوسياسي", "العائد الأمريكي 10 سنوات -12 نقطة أساس",
         "عاصفة · الفئة 4", "زلزال M6.2", "زلزال كبير"},
    };
    setDepthClockMs(newYorkMs(2026, 3, 4, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The language is chosen before the map is made and fed, so the texts are built in it from
        // the start.
        setLanguage(QString::fromLatin1(c.code));
        // Signals fire once per key, so a map kept from the previous language would derive nothing
        // new from the same answers.
        auto map = makeMap();
        // The four answers come in this order because signals are appended as they arrive, and the
        // checks below address them by position. A severity of 0.879 is shown rounded, as 88%.
        map->onFeedFetched(MapFeed::Events, R"({"countries": [{"iso2": "RU", "severity": 0.879}]})");
        map->onFeedFetched(MapFeed::Rates, R"({"us": {"yld_10y_pct": 4.4, "yld_10y_5d_change_bps": -12}})");
        map->onFeedFetched(MapFeed::Storms, R"({"storms": [{"lat": 20, "lon": -60, "category": 4}]})");
        map->onFeedFetched(MapFeed::Earthquakes, R"({"earthquakes": [{"lat": 1, "lon": 1, "magnitude": 6.2, "time_ms": 1}]})");
        ASSERT_EQ(map->mapSignals.size(), 4u);
        EXPECT_EQ(map->mapSignals[0].text, QString::fromUtf8(c.risk));
        EXPECT_EQ(map->mapSignals[0].detail, QString::fromUtf8(c.riskDetail));
        EXPECT_EQ(map->mapSignals[1].text, QString::fromUtf8(c.yield));
        EXPECT_EQ(map->mapSignals[2].text, QString::fromUtf8(c.storm));
        EXPECT_EQ(map->mapSignals[3].text, QString::fromUtf8(c.quake));
        EXPECT_EQ(map->mapSignals[3].detail, QString::fromUtf8(c.quakeDetail));
    }
}

TEST_F(WorldMapMarketsTest, SignalsFireOncePerKeyAndKeepTheFiveNewest)
{
    setDepthClockMs(newYorkMs(2026, 3, 4, 10));
    auto map = makeMap();
    // The fund has to be known before the event arrives, as the signal's ticker is looked up from
    // this table.
    map->countryEtfs.insert(QStringLiteral("RU"), QStringLiteral("ERUS"));
    // RU at 0.879 fires, while UA at 0.5 stays below the limit.
    map->onFeedFetched(MapFeed::Events, R"({"countries": [{"iso2": "RU", "severity": 0.879}, {"iso2": "UA", "severity": 0.5}]})");
    ASSERT_EQ(map->mapSignals.size(), 1u);
    EXPECT_EQ(map->mapSignals[0].text, QLatin1String("RU geopolitical risk 88%"));
    EXPECT_EQ(map->mapSignals[0].ticker, QLatin1String("ERUS"));
    // The higher severity would read differently, but the figure is not part of the key, so no
    // second signal appears.
    map->onFeedFetched(MapFeed::Events, R"({"countries": [{"iso2": "RU", "severity": 0.95}]})");
    EXPECT_EQ(map->mapSignals.size(), 1u) << "the same key fires once";

    // A change of -11.9 basis points is just too small; at -12 the signal fires, so the limit
    // itself counts.
    map->onFeedFetched(MapFeed::Rates, R"({"us": {"yld_10y_pct": 4.4, "yld_10y_5d_change_bps": -11.9}})");
    EXPECT_EQ(map->mapSignals.size(), 1u);
    map->onFeedFetched(MapFeed::Rates, R"({"us": {"yld_10y_pct": 4.4, "yld_10y_5d_change_bps": -12}})");
    ASSERT_EQ(map->mapSignals.size(), 2u);
    EXPECT_EQ(map->mapSignals[1].text, QLatin1String("US 10Y -12bp"));
    EXPECT_EQ(map->mapSignals[1].color, 0xFF3B82F6u) << "falling yields are blue";

    map->onFeedFetched(MapFeed::Storms, R"({"storms": [{"lat": 20, "lon": -60, "category": 4},
                                                     {"lat": 21, "lon": -61, "category": 4}]})");
    ASSERT_EQ(map->mapSignals.size(), 3u) << "two unnamed storms share one key";
    EXPECT_EQ(map->mapSignals[2].text, QString::fromUtf8("Storm · cat 4"));

    // 6.2, 7.0 and 6.0 fire and 5.9 does not, so 6.0 is included. Three held plus three new make
    // six, one more than the list keeps, and the RU signal is dropped from the front.
    map->onFeedFetched(MapFeed::Earthquakes, R"({"earthquakes": [
        {"lat": 1, "lon": 1, "magnitude": 6.2, "time_ms": 1}, {"lat": 1, "lon": 1, "magnitude": 5.9, "time_ms": 2},
        {"lat": 1, "lon": 1, "magnitude": 7.0, "time_ms": 3}, {"lat": 1, "lon": 1, "magnitude": 6.0, "time_ms": 4}]})");
    ASSERT_EQ(map->mapSignals.size(), 5u);
    EXPECT_EQ(map->mapSignals.front().text, QLatin1String("US 10Y -12bp")) << "the oldest went first";
    EXPECT_EQ(map->mapSignals.back().text, QLatin1String("M6.0 earthquake"));

    map->showAlerts = false;
    // A rise of 3 % on an equity index gives a signal in the tests below, so the unchanged last
    // entry is due to the switch alone.
    map->parseWorldMarkets(R"({"indices": [{"symbol": "SPX", "category": "EQUITY", "last_price": 103, "change": 3}]})");
    EXPECT_EQ(map->mapSignals.back().text, QLatin1String("M6.0 earthquake")) << "alerts off derive nothing";
}

TEST_F(WorldMapMarketsTest, AnIndexSignalNamesOnlyASymbolATypedOneCouldBe)
{
    struct Case {
        const char* name;
        const char* symbol;
        const char* ticker;
    };
    // The doubled backslash leaves an escape in the JSON text, and the parser turns it into a real
    // line feed. The last symbol has 16 characters, one over the limit.
    const Case cases[] = {
        {"plain", "DAX", "DAX"},
        {"a line feed inside", "DAX\\nES", ""},
        {"a blank inside", "DAX ES", ""},
        {"longer than fifteen", "ABCDEFGHIJKLMNOP", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = makeMap();
        // The symbol is put into the JSON text unescaped, which is what lets the line feed's
        // escape through. The move is 3 / 100, enough for an equity index to fire.
        map->parseWorldMarkets(QStringLiteral(R"({"indices": [{"symbol": "%1", "category": "EQUITY", "last_price": 103, "change": 3}]})")
                                   .arg(QLatin1String(c.symbol))
                                   .toUtf8());
        ASSERT_EQ(map->mapSignals.size(), 1u) << "the move is still told";
        // A refused symbol leaves the ticker empty, while the signal itself remains.
        EXPECT_EQ(map->mapSignals[0].ticker, QLatin1String(c.ticker));
    }
}

TEST_F(WorldMapMarketsTest, FiredKeysExpireAtTheNextTradingDay)
{
    struct Case {
        const char* name;
        int64_t firstMs;
        int64_t laterMs;
        bool firesAgain;
    };
    // 4 March 2026 is a Wednesday. The weekend belongs to Monday's trading day: Friday's key has
    // expired by Saturday, but one fired on Saturday still holds on Sunday, and Sunday's still
    // holds on Monday.
    const Case cases[] = {
        {"same New York day", newYorkMs(2026, 3, 4, 10), newYorkMs(2026, 3, 4, 23), false},
        {"next weekday", newYorkMs(2026, 3, 4, 15), newYorkMs(2026, 3, 5, 9), true},
        {"Friday to Saturday", newYorkMs(2026, 3, 6, 15), newYorkMs(2026, 3, 7, 12), true},
        {"Saturday to Sunday", newYorkMs(2026, 3, 7, 10), newYorkMs(2026, 3, 8, 20), false},
        {"Sunday to Monday", newYorkMs(2026, 3, 8, 20), newYorkMs(2026, 3, 9, 9), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = makeMap();
        // The clock has to be set before the answer, as the key is recorded for the trading day
        // current at that moment.
        setDepthClockMs(c.firstMs);
        map->parseWorldMarkets(R"({"indices": [{"symbol": "DAX", "category": "EQUITY", "last_price": 103, "change": 3}]})");
        ASSERT_EQ(map->mapSignals.size(), 1u);
        // Clearing the list leaves the record of fired keys in place, so the size afterwards tells
        // whether the second answer fired on its own.
        map->mapSignals.clear();
        setDepthClockMs(c.laterMs);
        map->parseWorldMarkets(R"({"indices": [{"symbol": "DAX", "category": "EQUITY", "last_price": 103, "change": 3}]})");
        EXPECT_EQ(map->mapSignals.size(), c.firesAgain ? 1u : 0u);
    }
}

TEST_F(WorldMapMarketsTest, MacroBriefAndSignalCardsPaintTheirRows)
{
    setDepthClockMs(newYorkMs(2026, 3, 4, 10));
    auto map = makeMap(1000, 700);
    map->countryEtfs.insert(QStringLiteral("RU"), QStringLiteral("ERUS"));
    // The quake fed in below lies about one degree from this fab, and the brief's first row is
    // expected to carry SOXX.
    map->fabs.push_back(SiteMarker{24.8, 120.9, QStringLiteral("TSMC"), QString()});
    // RU at 0.9 becomes a signal card and UA at 0.75 does not, so the cards below come from RU and
    // the quake.
    map->onFeedFetched(MapFeed::Events, R"({"countries": [{"iso2": "RU", "severity": 0.9}, {"iso2": "UA", "severity": 0.75}]})");
    map->onFeedFetched(MapFeed::Earthquakes, R"({"earthquakes": [{"lat": 24.0, "lon": 121.5, "magnitude": 6.2, "time_ms": 9}]})");
    // The index is written straight to the field, without a feed answer. It adds the third
    // headline alert to the brief but no signal card.
    map->kpIndex = 6.0;
    // Painting fills briefRows, signalCardRows and briefHeight, so the frame has to be rendered
    // before any of them is checked.
    const QImage frame = renderFrame(*map);
    // Three headline alerts (quake, geopolitical, Kp): 16 * 3 + 8 + 182 px.
    EXPECT_FLOAT_EQ(map->briefHeight, 238.0f);
    ASSERT_EQ(map->briefRows.size(), 2u);
    EXPECT_EQ(map->briefRows[0].ticker, QLatin1String("SOXX"));
    EXPECT_EQ(map->briefRows[1].ticker, QLatin1String("ERUS"));
    EXPECT_FLOAT_EQ(map->briefRows[0].top, 80.0f);
    // The quake alert is written in the down colour.
    int red = 0;
    // The region covers the text of the first row, whose top is at 80. Counting reddish pixels
    // leaves room for the smoothed edges of the letters.
    for (int x = 20; x < 200; ++x) {
        for (int y = 82; y < 93; ++y) {
            const QColor c = frame.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 120 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10);

    ASSERT_EQ(map->mapSignals.size(), 2u);
    // Both cards are painted, but a row is recorded just for the one with a ticker.
    ASSERT_EQ(map->signalCardRows.size(), 1u) << "the quake card has no ticker";
    EXPECT_FLOAT_EQ(map->signalCardRows[0].top, 34.0f);
    EXPECT_EQ(map->signalCardRows[0].ticker, QLatin1String("ERUS"));
    // The cards are 300 px wide and centred, so the bar's column is 351. The second card starts 39
    // px below the first at 34, and the sample is taken 10 px into it, at y 83.
    EXPECT_EQ(frame.pixel((1000 - 300) / 2 + 1, 34 + 39 + 10), 0xFFFF6B35u) << "the second card's bar";
}

TEST_F(WorldMapMarketsTest, SearchListsCountriesThenExchanges)
{
    auto map = makeMap();
    map->openSearch();
    map->searchText = QStringLiteral("york");
    const QImage frame = renderFrame(*map);
    // The rows are laid out while painting, so they exist only after the frame above.
    ASSERT_EQ(map->searchHitRows.size(), 2u);
    // The box is 320 px wide and centred in a window of 800, which puts its left edge at 240.
    const int x0 = (800 - 320) / 2;
    EXPECT_EQ(frame.pixel(x0 + 3, 97), 0xFFFF6B35u) << "the selected row's bar";
    // The samples at 90 and 112 share a column and fall in the first and the second row, whose top
    // is at 108, so the row alone makes the difference.
    EXPECT_EQ(frame.pixel(x0 + 150, 90), QColor(20, 20, 26).rgb()) << "the selected row's fill";
    EXPECT_NE(frame.pixel(x0 + 150, 112), QColor(20, 20, 26).rgb()) << "the second row is not selected";
    const std::vector<SearchResult> york = map->searchResults();
    EXPECT_EQ(york[0].label, QLatin1String("New York"));
    EXPECT_EQ(york[0].kind, QLatin1String("New York Stock Exchange"));
    EXPECT_EQ(york[1].kind, QLatin1String("Nasdaq Stock Market"));
    EXPECT_FLOAT_EQ(map->searchHitRows[1].top, 108.0f);

    // The blanks are trimmed before the search. So many names hold these two letters that the list
    // reaches its limit of eight.
    map->searchText = QStringLiteral("  an ");
    const std::vector<SearchResult> an = map->searchResults();
    ASSERT_EQ(an.size(), 8u);
    // Countries come first, in the order of the geometry file.
    int firstAn = -1;
    // The first match is found here from the geometry itself, ignoring case, so the expected name
    // need not be written down and does not come from the code under test.
    for (std::size_t i = 0; i < map->countriesFine.size() && firstAn < 0; ++i)
        firstAn = map->countriesFine[i].name.contains(QLatin1String("an"), Qt::CaseInsensitive) ? int(i) : -1;
    ASSERT_GE(firstAn, 0);
    EXPECT_EQ(an[0].label, map->countriesFine[std::size_t(firstAn)].name);
    EXPECT_EQ(an[0].kind, QLatin1String("country"));
    EXPECT_EQ(an[0].index, firstAn);

    map->searchText = QStringLiteral("xyzzy");
    map->searchSelected = 3;
    renderFrame(*map);
    EXPECT_TRUE(map->searchHitRows.empty());
    EXPECT_EQ(map->searchSelected, 3) << "no rows leave the selection as it was";
    map->searchText = QStringLiteral("york");
    // Two hits leave 1 as the last valid index, and painting brings the 9 down to it.
    map->searchSelected = 9;
    renderFrame(*map);
    EXPECT_EQ(map->searchSelected, 1) << "past the last row keeps the last one";
}

TEST_F(WorldMapMarketsTest, GlobeFlightTurnsTheShortWayAndSetsTheCountryFund)
{
    // The bus is declared before the window, so it is destroyed after it and the window's pointer
    // stays valid throughout.
    SymbolBus bus;
    // The window is made directly here because the test needs it tied to a bus that it can read
    // afterwards.
    auto map = std::make_unique<WorldMapWindow>(&bus, nullptr);
    resizeMap(*map, 800, 600);
    map->countryEtfs.insert(QStringLiteral("JP"), QStringLiteral("EWJ"));
    int japan = -1;
    for (std::size_t i = 0; i < map->countriesFine.size(); ++i)
        japan = map->countriesFine[i].iso2 == QLatin1String("JP") ? int(i) : japan;
    ASSERT_GE(japan, 0);

    map->globeCenterLon = -170.0;
    // Going straight from -170 to 139.77 would turn 309.77 degrees east; the short way is 50.23
    // west, so the target is -220.23, outside the usual range. The latitude of 89 is held at 85.
    map->flyTo(139.77, 89.0, japan);
    EXPECT_NEAR(map->flyTargetLon, -220.23, 1e-9);
    EXPECT_DOUBLE_EQ(map->flyTargetLat, 85.0);
    EXPECT_DOUBLE_EQ(map->flyTargetZoom, 1.8);
    int steps = 0;
    // The limit of 100 steps ends the loop if the flight does not finish, so a fault shows as a
    // wrong count and not as a hang.
    while (map->flyActive && steps < 100) {
        map->flyStep();
        ++steps;
        // The target lies beyond -180, so the centre has to be wrapped back into range on each
        // step, not just on arrival.
        EXPECT_GE(map->globeCenterLon, -180.0);
        EXPECT_LE(map->globeCenterLon, 180.0);
    }
    EXPECT_EQ(steps, 17);
    // -220.23 and 139.77 are the same meridian, one full turn apart.
    EXPECT_NEAR(map->globeCenterLon, 139.77, 1e-9);
    // After the flight the country is selected and its fund has gone to the bus.
    EXPECT_EQ(map->selectedCountry, japan);
    EXPECT_EQ(bus.symbol(), QLatin1String("EWJ"));

    // A country without a fund is selected and leaves the bus alone.
    map->flyTo(10.0, 51.0, japan == 0 ? 1 : 0);
    // The index passed is any country other than Japan, and no fund was entered for it, so the bus
    // still holds the earlier symbol.
    while (map->flyActive)
        map->flyStep();
    EXPECT_EQ(bus.symbol(), QLatin1String("EWJ"));
}

TEST_F(WorldMapMarketsTest, FlatFlightEndsWithThePanClamped)
{
    auto map = makeMap();
    map->globeMode = false;
    map->flatZoom = 2.0;
    // The zoom was written directly to the field, so the pan is brought into its limits for that
    // zoom before the flight starts.
    map->clampPan();
    // The target lies near the map's top left corner. Centring it would pull the map's edges into
    // view, so the pan has to stop at 0 on both axes. An index of -1 flies to a place without
    // selecting a country.
    map->flyTo(-179.0, 80.0, -1);
    while (map->flyActive)
        map->flyStep();
    EXPECT_DOUBLE_EQ(map->panX, 0.0) << "the map's left edge stays at the view's";
    EXPECT_DOUBLE_EQ(map->panY, 0.0);
    EXPECT_EQ(map->selectedCountry, -1);
}

TEST_F(WorldMapMarketsTest, PositioningPickTakesTheFirstMarkerWithData)
{
    auto map = makeMap();
    map->globeMode = false;
    // The first marker is CL. It is given data by hand, as markers without it cannot be picked.
    map->positioningMarkers[0].hasPositioning = true;
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_TRUE(map->project(map->positioningMarkers[0].lon, map->positioningMarkers[0].lat, x, y));
    EXPECT_TRUE(map->positioningSymbolAt(x, y).isEmpty()) << "the layer is off";
    map->showPositioning = true;
    // The hit area is a box around the marker: 27.5 px to the right and 9.5 px up still hits,
    // while 28 px to the right misses.
    EXPECT_EQ(map->positioningSymbolAt(x + 27.5f, y - 9.5f), QLatin1String("CL"));
    EXPECT_TRUE(map->positioningSymbolAt(x + 28.0f, y).isEmpty());
    // The layer is still on here, so the miss is due to the missing data alone.
    map->positioningMarkers[0].hasPositioning = false;
    EXPECT_TRUE(map->positioningSymbolAt(x, y).isEmpty());
}

// A search typed in English finds the exchanges, and their cities, names and the country
// rows' kind read in the language shown.
TEST_F(WorldMapMarketsTest, SearchResultsReadInTheLanguageShown)
{
    // Set up before the first switch, so English returns however the test ends.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* city;
        const char* exchange;
        const char* country;
    };
    const Case cases[] = {
        {"de", "Tokio", "Börse Tokio", "Land"},
        {"ja", "東京", "東京証券取引所", "国"},
        {"ar", "طوكيو", "بورصة طوكيو", "بلد"},
    };
    // One map serves all three languages, so the texts must be looked up when the search runs and
    // not once when the window is made.
    auto map = makeMap();
    map->openSearch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The English name is typed in each language, though the label then shows the city in
        // another script or spelling.
        map->searchText = QStringLiteral("tokyo");
        const std::vector<SearchResult> tokyo = map->searchResults();
        ASSERT_EQ(tokyo.size(), 1u);
        EXPECT_EQ(tokyo[0].label, QString::fromUtf8(c.city));
        EXPECT_EQ(tokyo[0].kind, QString::fromUtf8(c.exchange));
        // Countries are listed before exchanges, so the first hit is a country and its kind is the
        // translated word.
        map->searchText = QStringLiteral("  an ");
        const std::vector<SearchResult> an = map->searchResults();
        ASSERT_FALSE(an.empty());
        EXPECT_EQ(an[0].kind, QString::fromUtf8(c.country));
    }
}

} // namespace
} // namespace veltrane
