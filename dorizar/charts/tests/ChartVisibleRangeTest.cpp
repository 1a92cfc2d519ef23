/*
 * Builds small workspaces from made-up price bars and checks the lowest low and highest high found
 * over a window of them. The bars go in as JSON history through the build service, whose finished
 * result is installed by the handler connected in SetUp. The tests then ask one range object again
 * and again, so they also show when an earlier answer must not be reused. Each test has to install
 * bars before it asks for a range.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartVisibleRange.h"
#include "charts/ChartWorkspaceBuild.h"
#include "marketdata/WorkspaceBuildService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace veltrane {
namespace {

class ChartVisibleRangeTest : public testing::Test {
protected:
    void SetUp() override
    {
        testing_support::chartTestApp();
        build.setServiceForTests(&service);
        QObject::connect(&service, &WorkspaceBuildService::built,
                         [this](qulonglong token, std::shared_ptr<void> result) {
                             // Only a result that takeResult accepts for its token is installed;
                             // otherwise the workspace stays as it was.
                             if (const auto snapshot = build.takeResult(token, result))
                                 build.install(*snapshot);
                         });
    }

    // `count` bars that turn up and down by 2 while climbing by 1 from `base`: bar i's plain
    // prices span base + i - 0.5 to base + i + 2.5 (the main slots hold the Heikin-Ashi bar).
    void install(int count, double base)
    {
        QJsonArray ohlc;
        for (int i = 0; i < count; ++i) {
            // Even bars open at base + i and close 2 higher, odd bars do the reverse. The changes
            // of direction keep the Heikin-Ashi bars, which average prices, apart from the plain
            // ones.
            const double up = base + i + (i % 2 == 0 ? 2 : 0);
            const double down = base + i + (i % 2 == 0 ? 0 : 2);
            ohlc.append(QJsonObject{{"time", qint64(1'700'000'000 + i * 60)}, {"open", down}, {"high", base + i + 2.5},
                                    {"low", base + i - 0.5}, {"close", up}, {"volume", 10.0}});
        }
        ChartBuildRequest request;
        request.symbol = QStringLiteral("ES");
        request.history = QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
        request.tickSize = 0.25;
        request.timeframeMs = 60000;
        build.submit(request, 0, 0);
        // Delivers the events still queued in this thread, so a posted result is installed before
        // the count is checked.
        QCoreApplication::sendPostedEvents();
        // A failed ASSERT in a helper leaves only the helper; the calling test runs on.
        ASSERT_EQ(build.loadedBars(), count);
    }

    // Declared before the build, which is given its address, so it is destroyed after it.
    WorkspaceBuildService service{true};
    ChartWorkspaceBuild build;
    ChartVisibleRange range;
};

TEST_F(ChartVisibleRangeTest, TheWindowsLowestLowAndHighestHigh)
{
    install(10, 100);
    struct Case {
        uint64_t first;
        int64_t count;
        double low;
        double high;
    } const cases[] = {
        {0, 1, 99.5, 102.5}, {0, 3, 99.5, 104.5}, {4, 2, 103.5, 107.5}, {9, 1, 108.5, 111.5}, {2, 3, 101.5, 106.5},
    };
    for (const Case& k : cases) {
        const PriceRange r = range.of(build, k.first, k.count, true);
        EXPECT_DOUBLE_EQ(r.low, k.low) << k.first << "+" << k.count;
        EXPECT_DOUBLE_EQ(r.high, k.high) << k.first << "+" << k.count;
    }
    // An empty window keeps the starting values of a minimum and maximum search, so low is above
    // high and any real price would replace both.
    const PriceRange none = range.of(build, 3, 0, true);
    EXPECT_EQ(none.low, std::numeric_limits<double>::max());
    EXPECT_EQ(none.high, std::numeric_limits<double>::lowest());
}

TEST_F(ChartVisibleRangeTest, NewBarsOrTheOtherPricesUnderTheSameWindowAreReadAnew)
{
    install(10, 100);
    ASSERT_DOUBLE_EQ(range.of(build, 0, 3, true).high, 104.5);
    // The same bar count and window but other prices, so neither of those alone can tell that the
    // earlier answer is out of date.
    install(10, 200);
    const PriceRange again = range.of(build, 0, 3, true);
    EXPECT_DOUBLE_EQ(again.low, 199.5) << "a new workspace is not the cached one";
    EXPECT_DOUBLE_EQ(again.high, 204.5);
    // The main slots' range, read from the bars themselves.
    PriceRange main{build.barAt(4)[chart_slot::kLow], build.barAt(4)[chart_slot::kHigh]};
    main.low = std::min(main.low, build.barAt(5)[chart_slot::kLow]);
    main.high = std::max(main.high, build.barAt(5)[chart_slot::kHigh]);
    const PriceRange plain = range.of(build, 4, 2, true);
    // If the two kinds of bars had the same range, the check below could not tell which one was
    // read, so the test stops here.
    ASSERT_TRUE(plain.low != main.low || plain.high != main.high) << "the Heikin-Ashi bars differ";
    // Same window as just asked, with only the last argument changed: false reads the main slots,
    // true the plain prices, and one answer must not stand in for the other.
    const PriceRange heikinAshi = range.of(build, 4, 2, false);
    EXPECT_DOUBLE_EQ(heikinAshi.low, main.low);
    EXPECT_DOUBLE_EQ(heikinAshi.high, main.high);
}

} // namespace
} // namespace veltrane
