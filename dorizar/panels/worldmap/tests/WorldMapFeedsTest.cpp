// The window's requests against the backend stand-in: the once and live feeds at
// construction, the FX feed only in FX mode, and a refresh pass; every feed of its own is
// answered with a JSON object and none fails.
#include "WorldMapTestSupport.h"

#include "marketdata/PanelDataFetcher.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"

#include <QJsonDocument>
#include <QSet>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <array>
#include <optional>

namespace veltrane {
namespace {

class WorldMapFeedsTest : public worldmap_test::WorldMapTest, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        WorldMapTest::SetUp();
        ASSERT_TRUE(startStandin());
    }
    void TearDown() override
    {
        stopStandin();
        WorldMapTest::TearDown();
    }

    int requestsFor(MapFeed feed) const { return int(requestCount(mapFeedPath(feed))); }

    QSet<QString> requestedPaths() const
    {
        QSet<QString> paths;
        for (const standin::HttpRequest& request : backend->recorder().requests())
            paths.insert(QString::fromLatin1(request.target).section(QLatin1Char('?'), 0, 0));
        return paths;
    }
};

TEST_F(WorldMapFeedsTest, ConstructionAsksEveryFeedOnceAndFxOnlyInFxMode)
{
    testing_support::ScopedEnv net("VELTRANE_SHOT_NO_NET", std::nullopt);
    auto map = makeMap();
    QSet<QString> expected;
    for (int i = 0; i < kMapFeedCount; ++i) {
        if (MapFeed(i) != MapFeed::FxMatrix)
            expected.insert(mapFeedPath(MapFeed(i)));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return requestedPaths().contains(expected); }, 10000));
    for (int i = 0; i < kMapFeedCount; ++i) {
        if (MapFeed(i) != MapFeed::FxMatrix) {
            EXPECT_EQ(requestsFor(MapFeed(i)), 1) << mapFeedPath(MapFeed(i)).toStdString();
        }
    }
    EXPECT_EQ(requestsFor(MapFeed::FxMatrix), 0);

    map->refreshLiveLayers();
    EXPECT_TRUE(QTest::qWaitFor([&] { return requestsFor(MapFeed::MacroIndices) == 2; }, 10000));
    EXPECT_EQ(requestsFor(MapFeed::Fabs), 1) << "static sets are asked for once";
    EXPECT_EQ(requestsFor(MapFeed::FxMatrix), 0);

    map->setChoroplethMode(Fx);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requestsFor(MapFeed::FxMatrix) == 1; }, 10000));
    map->refreshLiveLayers();
    EXPECT_TRUE(QTest::qWaitFor([&] { return requestsFor(MapFeed::FxMatrix) == 2; }, 10000));

    // With FX data held, coming back to FX mode asks nothing at once.
    map->haveFx = true;
    map->setChoroplethMode(Risk);
    map->setChoroplethMode(Fx);
    QTest::qWait(300);
    EXPECT_EQ(requestsFor(MapFeed::FxMatrix), 2);
}

TEST_F(WorldMapFeedsTest, EveryOwnFeedOfTheWindowGetsAnObjectAndNoneFails)
{
    testing_support::ScopedEnv net("VELTRANE_SHOT_NO_NET", std::nullopt);
    auto map = makeMap();
    std::array<int, kMapFeedCount> objects{};
    std::array<QString, kMapFeedCount> failures;
    for (int i = 0; i < kMapFeedCount; ++i) {
        PanelDataFetcher* fetcher = map->feedFetcher(MapFeed(i));
        ASSERT_NE(fetcher, nullptr);
        QObject::connect(fetcher, &PanelDataFetcher::fetched, map.get(), [&objects, i](const QByteArray& body) {
            if (QJsonDocument::fromJson(body).isObject())
                ++objects[std::size_t(i)];
        });
        QObject::connect(fetcher, &PanelDataFetcher::failed, map.get(),
                         [&failures, i](const QString& reason) { failures[std::size_t(i)] = reason; });
    }
    // The FX feed is asked for only in FX mode, and its answer belongs to the FX panels.
    const auto answered = [&] {
        for (int i = 0; i < kMapFeedCount; ++i) {
            if (MapFeed(i) != MapFeed::FxMatrix && objects[std::size_t(i)] == 0 && failures[std::size_t(i)].isEmpty())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(answered, 15000));
    for (int i = 0; i < kMapFeedCount; ++i) {
        if (MapFeed(i) == MapFeed::FxMatrix)
            continue;
        SCOPED_TRACE(mapFeedPath(MapFeed(i)).toStdString());
        EXPECT_EQ(objects[std::size_t(i)], 1);
        EXPECT_TRUE(failures[std::size_t(i)].isEmpty()) << failures[std::size_t(i)].toStdString();
    }
}

TEST_F(WorldMapFeedsTest, StoredLayersAndFeedsFillFromTheStandin)
{
    {
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("worldmap/globe"), true);
        settings.setValue(QStringLiteral("worldmap/gl_POWER PLANTS"), true);
        settings.setValue(QStringLiteral("worldmap/gl_PIPELINES"), true);
        settings.setValue(QStringLiteral("worldmap/gl_CITIES"), true);
        settings.setValue(QStringLiteral("worldmap/gl_DROUGHT"), true);
    }
    testing_support::ScopedEnv net("VELTRANE_SHOT_NO_NET", std::nullopt);
    auto map = makeMap();
    const auto layer = [&](int index) -> const OverlayLayer& { return map->overlayLayers[std::size_t(index)]; };
    const auto filled = [&] {
        return !layer(8).points.empty() && !layer(11).shapes.empty() && !layer(15).points.empty() &&
               !layer(9).shapes.empty() && map->haveQuakes && !map->vessels.empty() && !map->fabs.empty() &&
               !map->countryEtfs.isEmpty() && map->haveWorldMarkets && map->haveRates && !map->tradeFlows.empty() &&
               !map->sanctionedImo.isEmpty() && !map->sanctionRegimes.isEmpty() && map->haveEvents;
    };
    ASSERT_TRUE(QTest::qWaitFor(filled, 15000));
    EXPECT_EQ(requestCount(QStringLiteral("/map-data/power-plants.json")), 1u);
    EXPECT_EQ(requestCount(QStringLiteral("/api/panels/world-map/flights")), 0u)
        << "a layer stored off is not fetched";
    EXPECT_EQ(layer(9).values.size(), layer(9).shapes.size());
    for (float weight : layer(9).values) {
        EXPECT_GE(weight, 0.0f);
        EXPECT_LE(weight, 1.0f);
    }

    // The index board's quotes: the ten equity indices and the ribbon's markets.
    QSet<QString> symbols;
    for (const WorldMarketQuote& quote : map->worldMarkets) {
        symbols.insert(quote.symbol);
        if (quote.symbol == QLatin1String("DAX")) {
            EXPECT_EQ(quote.category, QLatin1String("EQUITY"));
        }
    }
    for (const char* symbol : {"SPX", "FTSE", "DAX", "CAC", "SMI", "N225", "HSI", "SHCOMP", "KOSPI", "NIFTY", "NDX",
                               "US10Y", "DXY", "GOLD", "WTI", "BTC", "VIX"})
        EXPECT_TRUE(symbols.contains(QLatin1String(symbol))) << symbol;

    // Restored layers with data are not fetched again by the minute's refresh.
    map->refreshLiveLayers();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return requestCount(QStringLiteral("/api/panels/world-map/drought")) == 2u; },
        10000));
    EXPECT_EQ(requestCount(QStringLiteral("/map-data/power-plants.json")), 1u);

    // The legend's switch: a layer with data is not fetched again; one without is, once.
    map->setOverlayLayerEnabled(8, false);
    map->setOverlayLayerEnabled(8, true);
    map->setOverlayLayerEnabled(0, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layer(0).points.empty(); }, 10000));
    EXPECT_EQ(requestCount(QStringLiteral("/api/panels/world-map/flights")), 1u);
    EXPECT_EQ(requestCount(QStringLiteral("/map-data/power-plants.json")), 1u);

    // The FX matrix's strengths are fractions of a day's move, the scale the map's tones read.
    map->setChoroplethMode(Fx);
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->haveFx; }, 10000));
    ASSERT_TRUE(map->countryTones.contains(QStringLiteral("DE")));
    int unsaturated = 0;
    for (auto it = map->countryTones.constBegin(); it != map->countryTones.constEnd(); ++it) {
        EXPECT_LE(std::fabs(*it), 1.0);
        unsaturated += std::fabs(*it) < 1.0 ? 1 : 0;
    }
    EXPECT_GT(unsaturated, 0) << "strengths read as fractions, not percents";

    // The stand-in's sanctioned index shares IMO numbers with its fleet.
    const auto marked = std::count_if(map->vessels.begin(), map->vessels.end(), [](const VesselMarker& v) { return v.sanctioned; });
    EXPECT_GT(marked, 0);
    EXPECT_EQ(map->sanctionedVesselCount, int(marked));
}

// The stand-in's data are seeded so the signals panel has something under each rule; the 10Y
// rule fires as the curve moved, which on a quiet week is not at all.
TEST_F(WorldMapFeedsTest, TheStandinsDataFireTheSignalRules)
{
    testing_support::ScopedEnv net("VELTRANE_SHOT_NO_NET", std::nullopt);
    auto map = makeMap();
    const auto fed = [&] {
        return std::any_of(map->positioningMarkers.begin(), map->positioningMarkers.end(),
                           [](const PositioningMarker& m) { return m.hasPositioning; })
            && map->haveEvents && !map->quakes.empty() && !map->fabs.empty() && !map->storms.empty()
            && !map->refineries.empty() && !map->vessels.empty() && map->haveRates && map->haveKp
            && map->haveGasStorage;
    };
    ASSERT_TRUE(QTest::qWaitFor(fed, 15000));
    const std::vector<SignalCandidate> all = map->signalCandidates(99);
    const auto fired = [&all](const char* titlePart) {
        return std::any_of(all.begin(), all.end(), [titlePart](const SignalCandidate& s) {
            return s.title.contains(QString::fromUtf8(titlePart));
        });
    };
    for (const char* rule : {"positioning net-", "geopolitical risk elevated", "seismic near fab cluster",
                             "threatens energy infra", "Vessels massing at chokepoints",
                             "Geomagnetic storm", "EU gas storage low"})
        EXPECT_TRUE(fired(rule)) << rule;
    ASSERT_FALSE(std::isnan(map->us10y5dChangeBps));
    EXPECT_LT(std::fabs(map->us10y5dChangeBps), 40.0) << "a week's move of the 10-year";
    EXPECT_EQ(fired("10Y yield"), std::fabs(map->us10y5dChangeBps) >= 8.0) << map->us10y5dChangeBps;
    EXPECT_GT(map->vesselsNearChokepoints, 350);
    EXPECT_EQ(map->signalCandidates().size(), 9u) << "the panel shows its nine best";
}

} // namespace
} // namespace veltrane
