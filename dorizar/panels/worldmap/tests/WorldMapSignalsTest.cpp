// The signals panel: each rule's threshold, score, direction and instrument, the ranking
// and its cut at nine, the rows that fit, the click rows, and the hand-over to the card.
#include "WorldMapTestSupport.h"

#include <QPainter>

#include <cmath>
#include <functional>
#include <limits>

namespace veltrane {
namespace {

// Tests write the window's fields directly, then ask for the candidates or render a frame.
// Starting from a map with no signals means that whatever is found comes from the feeds the test
// itself switched on.
class WorldMapSignalsTest : public worldmap_test::WorldMapTest {
protected:
    // A map whose feeds hold nothing that could make a signal.
    std::unique_ptr<WorldMapWindow> quietFeeds()
    {
        auto map = makeMap(1000, 700);
        for (PositioningMarker& marker : map->positioningMarkers)
            marker.hasPositioning = false;
        return map;
    }

    // The name comes before the tag here, while SiteMarker is filled with the tag first. Both are
    // strings, so a swap would still compile.
    static SiteMarker site(double lat, double lon, const char* name, const char* tag)
    {
        return SiteMarker{lat, lon, QLatin1String(tag), QLatin1String(name)};
    }
};

// One row of the rule table. With a count of 0 the score, direction, symbol and title are fillers
// that the loop never compares. Direction is 1 for long, -1 for short and 0 for no bias.
struct RuleCase {
    const char* name;
    std::function<void(WorldMapWindow&)> feed;
    int count;
    int score;
    int direction;
    const char* symbol;
    const char* title;
};

TEST_F(WorldMapSignalsTest, EachRuleFiresAtItsThresholdWithItsScore)
{
    // The sign of the share picks the direction and its size the score: 0.12 gives 24, while -0.5
    // gives direction -1 and stops at 99.
    const auto positioning = [](double share) {
        return [share](WorldMapWindow& map) {
            map.positioningMarkers[0].hasPositioning = true;
            map.positioningMarkers[0].netRatio = share;
        };
    };
    // The ETF is optional input: without an entry for the country the signal still fires, but its
    // symbol is empty.
    const auto risk = [](double severity, bool etf) {
        return [severity, etf](WorldMapWindow& map) {
            map.eventSeverity.insert(QStringLiteral("RU"), severity);
            if (etf)
                map.countryEtfs.insert(QStringLiteral("RU"), QStringLiteral("ERUS"));
        };
    };
    // Hsinchu; a quake 0.1 degree of latitude is about 11.1 km.
    const auto quake = [](double magnitude, double km, const char* fabOperator) {
        // The quake lies due north of the fab, so longitude plays no part and km / 111.19 is the
        // whole offset: 599 km is about 5.39 degrees. The operator is captured as a bare pointer,
        // which holds because the cases pass string literals.
        return [=](WorldMapWindow& map) {
            map.fabs = {SiteMarker{24.78, 120.99, QLatin1String(fabOperator), QStringLiteral("Hsinchu Fab 12")}};
            map.quakes = {QuakeMarker{24.78 + km / 111.19, 120.99, magnitude, 1}};
        };
    };
    const auto storm = [](double km) {
        return [km](WorldMapWindow& map) {
            StormTrack track;
            track.lat = 29.87 - km / 111.19;
            track.lon = -93.93;
            map.storms = {track};
            map.refineries = {SiteMarker{29.87, -93.93, {}, QStringLiteral("Port Arthur")}};
        };
    };
    // The flag is set for every percentage, so the 0% case shows that a zero reading is itself
    // turned down, not that the feed is absent.
    const auto gas = [](double pct) {
        return [pct](WorldMapWindow& map) {
            map.haveGasStorage = true;
            map.euGasStoragePct = pct;
        };
    };
    const auto ships = [](int n) { return [n](WorldMapWindow& map) { map.vesselsNearChokepoints = n; }; };
    // Bond prices fall when yields rise, so +8 bp expects -1 on ZN and -12 bp expects +1; the
    // score follows the size of the move, 40 and then 48.
    const auto yields = [](double bps) {
        return [bps](WorldMapWindow& map) {
            map.haveRates = true;
            map.us10y5dChangeBps = bps;
        };
    };
    const auto kp = [](double value) {
        return [value](WorldMapWindow& map) {
            map.haveKp = true;
            map.kpIndex = value;
        };
    };
    // Most thresholds are tried from both sides. The distance cases use 600.5 and 500.5 km, not
    // the round limit, so that rounding in the conversion to degrees cannot decide the result.
    const RuleCase cases[] = {
        {"net long 12% scores 24", positioning(0.12), 1, 24, 1, "CL", "CL positioning net-long"},
        {"net long 11.99% is none", positioning(0.1199), 0, 0, 0, "", ""},
        {"net short 50% caps at 99", positioning(-0.5), 1, 99, -1, "CL", "CL positioning net-short"},
        {"risk 0.5 scores 49", risk(0.5, true), 1, 49, 0, "ERUS", "RU geopolitical risk elevated"},
        {"risk without an ETF has no instrument", risk(0.9, false), 1, 89, 0, "", "RU geopolitical risk elevated"},
        {"M4.5 at 599 km scores 67", quake(4.5, 599.0, "TSMC"), 1, 67, 0, "SOXX", "M4.5 seismic near fab cluster"},
        {"M4.5 at 600 km is none", quake(4.5, 600.5, "TSMC"), 0, 0, 0, "", ""},
        {"M4.4 is none", quake(4.4, 100.0, "TSMC"), 0, 0, 0, "", ""},
        {"storm at 499 km", storm(499.0), 1, 74, 1, "CL", "Storm system threatens energy infra"},
        {"storm at 500 km is none", storm(500.5), 0, 0, 0, "", ""},
        {"EU gas at 44.99% scores 20", gas(44.99), 1, 20, 1, "NG", "EU gas storage low"},
        {"EU gas at 10% scores 74", gas(10.0), 1, 74, 1, "NG", "EU gas storage low"},
        {"EU gas at 45% is none", gas(45.0), 0, 0, 0, "", ""},
        {"EU gas at 0% is none", gas(0.0), 0, 0, 0, "", ""},
        {"350 ships is none", ships(350), 0, 0, 0, "", ""},
        {"351 ships score 38", ships(351), 1, 38, 0, "CL", "Vessels massing at chokepoints"},
        {"2000 ships cap at 72", ships(2000), 1, 72, 0, "CL", "Vessels massing at chokepoints"},
        {"+8 bp is a short bias", yields(8.0), 1, 40, -1, "ZN", "10Y yield +8bp over 5d"},
        {"-7.9 bp is none", yields(-7.9), 0, 0, 0, "", ""},
        {"-12 bp is a long bias", yields(-12.0), 1, 48, 1, "ZN", "10Y yield -12bp over 5d"},
        {"a missing yield move is none", yields(std::numeric_limits<double>::quiet_NaN()), 0, 0, 0, "", ""},
        {"Kp 5 scores 55", kp(5.0), 1, 55, 0, "", "Geomagnetic storm Kp 5.0"},
        {"Kp 9 caps at 70", kp(9.0), 1, 70, 0, "", "Geomagnetic storm Kp 9.0"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map for each case, or the feed set by one case would add its signal to the next.
        auto map = quietFeeds();
        c.feed(*map);
        const std::vector<SignalCandidate> found = map->signalCandidates();
        // Stops before found[0] is read from an empty list. It also leaves the test, so the cases
        // after a wrong count do not run.
        ASSERT_EQ(int(found.size()), c.count);
        if (c.count == 0)
            continue;
        EXPECT_EQ(found[0].score, c.score);
        EXPECT_EQ(found[0].direction, c.direction);
        EXPECT_EQ(found[0].symbol, QLatin1String(c.symbol));
        EXPECT_EQ(found[0].title, QString::fromUtf8(c.title));
    }
}

TEST_F(WorldMapSignalsTest, SeismicLabelIsTheFabsOperatorOrElseItsName)
{
    auto map = quietFeeds();
    map->fabs = {site(24.78, 120.99, "Hsinchu Fab 12", "")};
    map->quakes = {QuakeMarker{24.9, 121.0, 5.2, 1}};
    ASSERT_EQ(map->signalCandidates().size(), 1u);
    EXPECT_EQ(map->signalCandidates()[0].detail, QStringLiteral("Hsinchu Fab 12 · supply-chain risk"));
    // Candidates are worked out from the fields at each call, so editing the tag in place is
    // enough to change the label.
    map->fabs[0].tag = QStringLiteral("TSMC");
    EXPECT_EQ(map->signalCandidates()[0].detail, QStringLiteral("TSMC · supply-chain risk"));

    map->countryEtfs.clear();
    map->eventSeverity.insert(QStringLiteral("TW"), 0.6);
    const std::vector<SignalCandidate> both = map->signalCandidates();
    // The quake still gives its own signal, so the risk entry is picked out by its score, 59 for a
    // severity of 0.6, and not by its position.
    const auto risk = std::find_if(both.begin(), both.end(), [](const SignalCandidate& s) { return s.score == 59; });
    ASSERT_NE(risk, both.end());
    EXPECT_EQ(risk->detail, QStringLiteral("geopolitical severity 60%")) << "no ETF: the detail ends at the percent";
}

TEST_F(WorldMapSignalsTest, RankingIsStableAndKeepsNine)
{
    auto map = quietFeeds();
    // Eight positioning signals scoring 30 each, then one of each later rule.
    for (PositioningMarker& marker : map->positioningMarkers) {
        marker.hasPositioning = true;
        marker.netRatio = 0.15;
    }
    map->haveKp = true;
    map->kpIndex = 5.0;  // 55
    map->vesselsNearChokepoints = 400;  // 40
    map->haveRates = true;
    // Below the 8 bp at which the rule fires, so rates are present yet add nothing: eight
    // positioning signals, Kp and ships make the ten expected below.
    map->us10y5dChangeBps = 3.0;  // none
    // A limit of 99 lifts the cut, so the full order can be checked before the default one is.
    const std::vector<SignalCandidate> all = map->signalCandidates(99);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[0].score, 55);
    EXPECT_EQ(all[1].score, 40);
    EXPECT_EQ(all[2].symbol, QLatin1String("CL")) << "equal scores keep their derivation order";
    EXPECT_EQ(all[9].symbol, QLatin1String("ZW"));
    const std::vector<SignalCandidate> shown = map->signalCandidates();
    // Nine places hold 55, 40 and seven of the eight tied at 30, so index 8 is the seventh
    // positioning signal.
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[8].symbol, QLatin1String("ZS")) << "of the tied ninth and tenth, the later one goes";
}

TEST_F(WorldMapSignalsTest, PanelShowsTheRowsThatFitAndHandsItsPlaceToTheCard)
{
    auto map = quietFeeds();
    worldmap_test::WorldMapTest::resizeMap(*map, 1000, 300);
    for (PositioningMarker& marker : map->positioningMarkers) {
        marker.hasPositioning = true;
        marker.netRatio = 0.2;
    }
    const QImage image = renderFrame(*map);
    // Rows at y 64, 104, 144, 184, 224: the next would end past 300 - 8 - 14.
    ASSERT_EQ(map->signalRows.size(), 5u);
    // A click row begins 6 above the row's y and ends 32 below it: 64 - 6 = 58 and 224 + 32 = 256.
    // A sixth row at 264 would end at 296, past 278.
    EXPECT_FLOAT_EQ(map->signalRows[0].top, 58.0f);
    EXPECT_FLOAT_EQ(map->signalRows[4].bottom, 256.0f);
    EXPECT_EQ(map->signalRows[0].ticker, QLatin1String("CL"));
    // The score badge of the first row is tinted in the long colour.
    const QColor badge(image.pixel(1000 - 268 + 12 + 1, 64 + 5));
    EXPECT_EQ(badge.rgb(), uiPalette().positive.rgb());

    // Index 0 is a real selection. The rows are refreshed by drawing, so a second frame is needed
    // before they can be seen to be gone.
    map->selectedCountry = 0;
    renderFrame(*map);
    EXPECT_TRUE(map->signalRows.empty());
}

TEST_F(WorldMapSignalsTest, AnEmptyListSaysTheMarketsAreQuiet)
{
    auto map = quietFeeds();
    const QImage image = renderFrame(*map);
    EXPECT_TRUE(map->signalRows.empty());
    // The grey "No actionable signals." line under the header.
    int grey = 0;
    for (int y = 62; y < 76; ++y)
        for (int x = 1000 - 256; x < 1000 - 120; ++x)
            grey += QColor(image.pixel(x, y)).value() > 120 ? 1 : 0;
    // A loose lower bound out of 14 by 136 pixels: it asks that some text was drawn, without
    // depending on the font's exact shapes.
    EXPECT_GT(grey, 30);
}

} // namespace
} // namespace veltrane
