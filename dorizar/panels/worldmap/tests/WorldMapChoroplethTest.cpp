// The country tones of the three map modes, the mode switch and the globe's choice of
// outline detail.
#include "WorldMapTestSupport.h"

namespace veltrane {
namespace {

class WorldMapChoroplethTest : public worldmap_test::WorldMapTest {};

WorldMarketQuote indexQuote(const char* symbol, double change)
{
    WorldMarketQuote quote;
    quote.symbol = QLatin1String(symbol);
    quote.change = change;
    quote.valid = true;
    return quote;
}

TEST_F(WorldMapChoroplethTest, ModeSwitchClampsAndIgnoresTheCurrentMode)
{
    struct Case {
        const char* name;
        int asked;
        int mode;
    };
    const Case cases[] = {{"above the range", 7, Fx}, {"below the range", -1, Risk}, {"equity", 1, Equity}};
    auto map = makeMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->setChoroplethMode(c.asked);
        EXPECT_EQ(map->choroplethMode, c.mode);
    }
    renderFrame(*map);
    map->setChoroplethMode(Equity);
    EXPECT_FALSE(map->basePictureDirty) << "the current mode again does nothing";
}

TEST_F(WorldMapChoroplethTest, EquityTonesSaturateAtThreePercent)
{
    auto map = makeMap();
    map->worldMarkets = {indexQuote("SPX", 0.04), indexQuote("DAX", -0.015), indexQuote("XYZ", 0.02)};
    map->setChoroplethMode(Equity);
    EXPECT_DOUBLE_EQ(map->countryTones.value(QStringLiteral("US")), 1.0);
    EXPECT_DOUBLE_EQ(map->countryTones.value(QStringLiteral("DE")), -0.5);
    EXPECT_EQ(map->countryTones.size(), 2) << "symbols outside the index table tint nothing";
    EXPECT_EQ(map->countryFillColor(QStringLiteral("US")), toneColor(1.0));
    EXPECT_EQ(map->countryFillColor(QStringLiteral("FR")), riskColor(-1.0)) << "no value: the no-data land colour";
}

TEST_F(WorldMapChoroplethTest, EuroStrengthTintsEveryEuroCountry)
{
    auto map = makeMap();
    map->fxStrengths.insert(QStringLiteral("EUR"), 0.0025);
    map->fxStrengths.insert(QStringLiteral("JPY"), -0.01);
    map->haveFx = true;
    map->setChoroplethMode(Fx);
    int euro = 0;
    for (auto it = map->countryTones.constBegin(); it != map->countryTones.constEnd(); ++it)
        euro += it.value() == 0.5 ? 1 : 0;
    EXPECT_EQ(euro, 20);
    EXPECT_DOUBLE_EQ(map->countryTones.value(QStringLiteral("JP")), -1.0);
}

TEST_F(WorldMapChoroplethTest, RiskModeReadsTheEventSeverities)
{
    auto map = makeMap();
    map->eventSeverity.insert(QStringLiteral("RU"), 0.8);
    EXPECT_EQ(map->countryFillColor(QStringLiteral("RU")), riskColor(0.8));
    EXPECT_EQ(map->countryFillColor(QStringLiteral("BR")), riskColor(-1.0));
    map->countryTones.insert(QStringLiteral("RU"), 1.0);
    EXPECT_EQ(map->countryFillColor(QStringLiteral("RU")), riskColor(0.8)) << "tones belong to the other modes";
}

TEST_F(WorldMapChoroplethTest, GlobeSwitchesOutlineDetailWithHysteresis)
{
    struct Step {
        double zoom;
        bool fine;
    };
    const Step steps[] = {{1.0, false}, {2.3, true}, {2.0, true}, {1.9, true}, {1.7, false}, {2.1, false}};
    auto map = makeMap();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.zoom);
        map->globeZoom = step.zoom;
        renderFrame(*map);
        EXPECT_EQ(map->globeFineGeometry, step.fine);
    }
}

} // namespace
} // namespace veltrane
