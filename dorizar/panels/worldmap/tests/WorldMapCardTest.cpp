// The country card: its instruments by country, their rows and formats, the word wrap of
// its notes, and what missing data shows.
#include "WorldMapTestSupport.h"

#include <QPainter>

namespace veltrane {
namespace {

class WorldMapCardTest : public worldmap_test::WorldMapTest {
protected:
    static int indexOf(const WorldMapWindow& map, const char* iso2)
    {
        for (std::size_t i = 0; i < map.countriesFine.size(); ++i)
            if (map.countriesFine[i].iso2 == QLatin1String(iso2))
                return int(i);
        return -1;
    }

    static WorldMarketQuote quote(const char* symbol, double last, double change)
    {
        WorldMarketQuote q;
        q.symbol = QLatin1String(symbol);
        q.last = last;
        q.change = change;
        q.valid = true;
        return q;
    }
};

TEST_F(WorldMapCardTest, InstrumentsComeFromTheCountrysListOrTheEuroArea)
{
    struct Case {
        const char* iso2;
        std::vector<QString> symbols;
    };
    const Case cases[] = {
        {"US", {"SPX", "NDX", "US10Y", "DXY", "VIX"}},
        {"JP", {"N225", "USDJPY"}},
        {"PT", {"EURUSD"}},
        {"MT", {"EURUSD"}},
        {"BR", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso2);
        EXPECT_EQ(countryInstruments(QLatin1String(c.iso2)), c.symbols);
    }
}

TEST_F(WorldMapCardTest, LiveInstrumentsGetRowsSeventeenPixelsApartInTheirOrder)
{
    auto map = makeMap(1000, 700);
    map->selectedCountry = indexOf(*map, "US");
    ASSERT_GE(map->selectedCountry, 0);
    map->worldMarkets = {quote("VIX", 14.2, 0.01), quote("SPX", 5200, 0.004), quote("DXY", 104.1, -0.002),
                         quote("NDX", 18000, 0.0), quote("US10Y", 4.2, 0.001), quote("DAX", 18000, 0.0)};
    const QImage image = renderFrame(*map);
    ASSERT_EQ(map->cardRowHits.size(), 5u);
    const char* order[] = {"SPX", "NDX", "US10Y", "DXY", "VIX"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(map->cardRowHits[i].ticker, QLatin1String(order[i]));
        EXPECT_FLOAT_EQ(map->cardRowHits[i].bottom - map->cardRowHits[i].top, 17.0f);
        if (i > 0) {
            EXPECT_FLOAT_EQ(map->cardRowHits[i].top - map->cardRowHits[i - 1].top, 17.0f);
        }
    }
    // The card's panel covers the right 300 px; its title is in the accent.
    int accent = 0;
    for (int y = 38; y < 54; ++y)
        for (int x = 714; x < 900; ++x)
            accent += QColor(image.pixel(x, y)).rgb() == uiPalette().accent.rgb() ? 1 : 0;
    EXPECT_GT(accent, 20);

    // Without a live quote there is no section and no row.
    map->worldMarkets.clear();
    renderFrame(*map);
    EXPECT_TRUE(map->cardRowHits.empty());
}

TEST_F(WorldMapCardTest, WrapBreaksAtSpacesCutsLongWordsAndDropsTheRest)
{
    const SkFont font = mapFont(9.5f);
    const QString word = QStringLiteral("word ");
    const std::vector<QString> lines = wrapMapText(word.repeated(60), font, 272.0f, 3);
    ASSERT_EQ(lines.size(), 3u);
    for (const QString& line : lines) {
        EXPECT_LE(mapTextWidth(font, line), 272.0f);
        EXPECT_FALSE(line.endsWith(QLatin1Char(' ')));
        EXPECT_TRUE(line.startsWith(QLatin1String("word")));
    }
    const std::vector<QString> cut = wrapMapText(QString(80, QLatin1Char('W')), font, 272.0f, 4);
    ASSERT_GE(cut.size(), 2u);
    EXPECT_LE(mapTextWidth(font, cut[0]), 272.0f);
    EXPECT_EQ(cut[0].size() + cut[1].size() + (cut.size() > 2 ? cut[2].size() : 0), 80);
}

TEST_F(WorldMapCardTest, MissingDataNeverBlanksTheCard)
{
    auto map = makeMap(1000, 700);
    map->showSignals = false;
    map->selectedCountry = indexOf(*map, "BR");
    ASSERT_GE(map->selectedCountry, 0);
    const QImage image = renderFrame(*map);
    EXPECT_TRUE(map->cardRowHits.empty());
    // Name, severity, the "no data" row and the footer all draw in the card.
    int text = 0;
    for (int y = 30; y < 700; ++y)
        for (int x = 714; x < 990; ++x)
            text += QColor(image.pixel(x, y)).value() > 110 ? 1 : 0;
    EXPECT_GT(text, 200);

    map->selectedCountry = int(map->countriesFine.size());
    const QImage none = renderFrame(*map);
    EXPECT_NE(none.pixel(900, 400), image.pixel(900, 400)) << "an index past the list paints no card";
}

} // namespace
} // namespace veltrane
