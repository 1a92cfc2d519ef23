// The map's furniture: the feed badges' states, the layer panel's rows, groups and master
// switch (run through real clicks on its rows), and the country hover box.
#include "WorldMapTestSupport.h"

#include "marketdata/DepthBook.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace veltrane {
namespace {

class WorldMapChromeTest : public worldmap_test::WorldMapTest {
protected:
    void TearDown() override
    {
        setDepthClockMs(0);
        WorldMapTest::TearDown();
    }

    static void click(WorldMapWindow& map, QPointF at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &release);
    }

    // The panel's row whose label is `label`, found through the groups the frame drew.
    static float rowY(WorldMapWindow& map, const QString& label)
    {
        const std::vector<LayerMenuGroup> groups = map.layerMenuGroups();
        std::size_t row = 1;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            ++row;
            if (map.groupCollapsed[g])
                continue;
            for (const LayerMenuItem& item : groups[g].items) {
                if (item.label == label)
                    return map.menuRows[row].top + 6.0f;
                ++row;
            }
        }
        ADD_FAILURE() << label.toStdString();
        return -1.0f;
    }
};

TEST_F(WorldMapChromeTest, FeedBadgeIsLiveForTwentyMinutesAndOfflineAfterAFailure)
{
    const int64_t good = 1750000000000;
    struct Case {
        const char* name;
        bool ok;
        int64_t lastGood;
        int64_t now;
        MapFeedState state;
    };
    const Case cases[] = {
        {"19 minutes after", true, good, good + 19 * 60000, MapFeedState::Live},
        {"20 minutes after", true, good, good + 20 * 60000, MapFeedState::Stale},
        {"never answered but ok", true, 0, good, MapFeedState::Live},
        {"the last request failed", false, good, good + 1000, MapFeedState::Offline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedState(c.now, c.ok, c.lastGood), c.state);
    }
}

TEST_F(WorldMapChromeTest, MasterSwitchTurnsItsSetOffAndOnAndLeavesTheRest)
{
    auto map = makeMap(1000, 900);
    renderFrame(*map);
    ASSERT_FALSE(map->menuRows.empty());
    EXPECT_TRUE(map->anyLayerOn()) << "quakes, storms, volcanoes, fabs, energy, index board and ribbon start on";
    click(*map, QPointF(40, map->menuRows[0].top + 6));
    EXPECT_FALSE(map->anyLayerOn());
    EXPECT_FALSE(map->layerEnabled[LayerQuakes]);
    EXPECT_FALSE(map->showIndexBoard);
    EXPECT_FALSE(map->showQuoteRibbon);
    EXPECT_EQ(map->choroplethMode, int(Risk));
    EXPECT_TRUE(map->showAlerts);
    EXPECT_TRUE(map->showSignals);
    EXPECT_TRUE(map->showSessions);
    EXPECT_TRUE(map->showNewsPins);
    EXPECT_TRUE(map->showMacroBrief);
    EXPECT_TRUE(map->showDayNight);
    EXPECT_TRUE(map->globeMode);

    renderFrame(*map);
    click(*map, QPointF(40, map->menuRows[0].top + 6));
    EXPECT_TRUE(map->layerEnabled[LayerVessels]);
    EXPECT_TRUE(std::all_of(map->overlayLayers.begin(), map->overlayLayers.end(),
                            [](const OverlayLayer& layer) { return layer.enabled; }));
    EXPECT_TRUE(map->showTradeFlows && map->showPositioning);
}

TEST_F(WorldMapChromeTest, RowsToggleTheirLayerAndAFoldedGroupHidesItsRows)
{
    // Tall enough for every row under the macro brief.
    auto map = makeMap(1000, 1200);
    renderFrame(*map);
    const std::size_t rows = map->menuRows.size();
    click(*map, QPointF(60, rowY(*map, QStringLiteral("WILDFIRES"))));
    EXPECT_TRUE(map->layerEnabled[LayerWildfires]);
    renderFrame(*map);
    click(*map, QPointF(60, rowY(*map, QStringLiteral("MAP: EQUITY"))));
    EXPECT_EQ(map->choroplethMode, int(Equity));
    renderFrame(*map);
    click(*map, QPointF(60, rowY(*map, QStringLiteral("TIME MACHINE"))));
    EXPECT_TRUE(map->timeMachine);
    EXPECT_FALSE(map->timeMachinePlaying);

    // INFRA's header is the row after HAZARDS' items.
    renderFrame(*map);
    const float infraTop = map->menuRows[1 + 1 + map->layerMenuGroups()[0].items.size()].top;
    const float panelTop = map->layerPanelTop;
    click(*map, QPointF(60, infraTop + 6));
    ASSERT_TRUE(map->groupCollapsed[1]);
    renderFrame(*map);
    EXPECT_EQ(map->menuRows.size(), rows - map->layerMenuGroups()[1].items.size());
    EXPECT_GT(map->layerPanelTop, panelTop) << "the panel shrinks from the top";
}

// A map too short for every row keeps the panel under the macro brief; the wheel over the
// panel brings the rows that did not fit, and they take clicks.
TEST_F(WorldMapChromeTest, AShortMapKeepsTheLayerPanelUnderTheBriefAndScrollsItsRows)
{
    auto map = makeMap(1000, 560);
    ASSERT_TRUE(map->showMacroBrief);
    renderFrame(*map);
    ASSERT_GT(map->briefHeight, 0.0f);
    renderFrame(*map);
    EXPECT_GE(map->layerPanelTop, map->briefTop + map->briefHeight) << "the panel runs under the brief";
    const std::vector<LayerMenuGroup> groups = map->layerMenuGroups();
    std::size_t rows = 1 + groups.size();
    for (std::size_t g = 0; g < groups.size(); ++g)
        rows += map->groupCollapsed[g] ? 0 : groups[g].items.size();
    const std::size_t shown = map->menuRows.size();
    ASSERT_LT(shown, rows) << "a short map does not fit every row";
    ASSERT_FALSE(map->searchOpen);

    const QPointF overPanel(60, map->viewHeight - 20);
    QWheelEvent down(overPanel, overPanel, QPoint(), QPoint(0, -120 * int(rows)), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(map.get(), &down);
    renderFrame(*map);
    EXPECT_EQ(map->layerScroll, int(rows - shown)) << "the scroll stops at the last row";
    EXPECT_EQ(map->menuRows.size(), shown);
    click(*map, QPointF(60, map->menuRows.back().top + 6));
    EXPECT_TRUE(map->searchOpen) << "the last row, SEARCH, is in sight and takes its click";

    // Tall enough, every row shows again from the top.
    resizeMap(*map, 1000, 1200);
    renderFrame(*map);
    EXPECT_EQ(map->menuRows.size(), rows);
    EXPECT_EQ(map->layerScroll, 0);
}

TEST_F(WorldMapChromeTest, HoverBoxSaysTheRiskAndTheLoadAndGivesWayToAMarkerCard)
{
    auto map = makeMap(1000, 700);
    const auto russia = std::find_if(map->countriesFine.begin(), map->countriesFine.end(),
                                     [](const CountryShape& c) { return c.iso2 == QLatin1String("RU"); });
    ASSERT_NE(russia, map->countriesFine.end());
    map->hoveredCountry = int(russia - map->countriesFine.begin());
    map->hoverX = 400.0f;
    map->hoverY = 300.0f;
    map->eventSeverity.insert(QStringLiteral("RU"), 0.374);
    const QImage image = renderFrame(*map);
    // The box opens right of and below the pointer, its risk line in the accent.
    int accent = 0;
    for (int y = 312 + 20; y < 312 + 34; ++y)
        for (int x = 414 + 8; x < 414 + 120; ++x)
            accent += QColor(image.pixel(x, y)).rgb() == uiPalette().accent.rgb() ? 1 : 0;
    EXPECT_GT(accent, 10);

    map->hoverCard.visible = true;
    const QImage covered = renderFrame(*map);
    int same = 0;
    for (int y = 312 + 20; y < 312 + 34; ++y)
        for (int x = 414 + 8; x < 414 + 120; ++x)
            same += QColor(covered.pixel(x, y)).rgb() == uiPalette().accent.rgb() ? 1 : 0;
    EXPECT_LT(same, accent) << "no country box while a marker's card is up";
}

TEST_F(WorldMapChromeTest, TopBarShowsTheTitleAndALiveBadge)
{
    setDepthClockMs(1750000000000);
    auto map = makeMap(1000, 700);
    map->haveQuakes = true;
    map->quakesFeedMs = 1750000000000 - 60000;
    const QImage image = renderFrame(*map);
    // The right-most badge's square is live green.
    bool live = false;
    for (int x = 700; x < 990 && !live; ++x)
        live = QColor(image.pixel(x, 12)).rgb() == uiPalette().statusOk.rgb();
    EXPECT_TRUE(live);
    int title = 0;
    for (int y = 6; y < 20; ++y)
        for (int x = 10; x < 200; ++x)
            title += QColor(image.pixel(x, y)).rgb() == uiPalette().accent.rgb() ? 1 : 0;
    EXPECT_GT(title, 30);
}

} // namespace
} // namespace veltrane
