// The window's requests against the backend stand-in: the once and live feeds at
// construction, the FX feed only in FX mode, and a refresh pass; every feed of its own is
// answered with a JSON object and none fails.
#include "WorldMapTestSupport.h"

#include "marketdata/PanelDataFetcher.h"

#include "BackendStandin.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <array>
#include <optional>

namespace veltrane {
namespace {

class WorldMapFeedsTest : public worldmap_test::WorldMapTest {
protected:
    void SetUp() override
    {
        WorldMapTest::SetUp();
        backend_ = std::make_unique<standin::BackendStandin>();
        ASSERT_TRUE(backend_->start()) << backend_->errorString().toStdString();
        backendUrl_.emplace("VELTRANE_BACKEND_URL", backend_->httpUrl().toString().toStdString());
    }
    void TearDown() override
    {
        backendUrl_.reset();
        backend_.reset();
        WorldMapTest::TearDown();
    }

    int requestsFor(MapFeed feed) const { return int(backend_->recorder().requests(mapFeedPath(feed)).size()); }

    QSet<QString> requestedPaths() const
    {
        QSet<QString> paths;
        for (const standin::HttpRequest& request : backend_->recorder().requests())
            paths.insert(QString::fromLatin1(request.target).section(QLatin1Char('?'), 0, 0));
        return paths;
    }

    std::unique_ptr<standin::BackendStandin> backend_;
    std::optional<testing_support::ScopedEnv> backendUrl_;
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

} // namespace
} // namespace veltrane
