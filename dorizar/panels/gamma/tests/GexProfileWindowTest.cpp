// The gamma window as the shell feeds it: the live spot trail's span, the seeded history
// and the projection it refuses to keep.
#include "panels/gamma/GexProfileWindow.h"

#include "marketdata/DepthBook.h"

#include "GammaTestApp.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// 2026-03-02 15:00 UTC.
constexpr int64_t kGammaWindowNowMs = 1'772'463'600'000;

class GexProfileWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::gammaTestApp();
        setDepthClockMs(kGammaWindowNowMs);
    }
    void TearDown() override { setDepthClockMs(0); }
};

TEST_F(GexProfileWindowTest, TheLiveTrailKeepsOnePointASecondForFifteenMinutes)
{
    GexProfileWindow window;
    window.pushSpot(5000.0);
    setDepthClockMs(kGammaWindowNowMs + 400);
    window.pushSpot(5000.5);
    ASSERT_EQ(window.spotTrail().size(), 1u) << "the same second replaces its point";
    EXPECT_EQ(window.spotTrail().back().price, 5000.5);

    setDepthClockMs(kGammaWindowNowMs + 1000);
    window.pushSpot(5001.0);
    setDepthClockMs(kGammaWindowNowMs + 900000);
    window.pushSpot(5002.0);
    EXPECT_EQ(window.spotTrail().size(), 3u) << "a point exactly fifteen minutes old stays";
    setDepthClockMs(kGammaWindowNowMs + 901000);
    window.pushSpot(5003.0);
    ASSERT_EQ(window.spotTrail().size(), 3u);
    EXPECT_EQ(window.spotTrail().front().price, 5001.0) << "the oldest point fell off";
}

TEST_F(GexProfileWindowTest, SeededHistoryReplacesTheTrailAndShowsTheLastCloseUntilALivePrice)
{
    GexProfileWindow window;
    window.appendSpotHistory({});
    EXPECT_FALSE(window.spotSeeded) << "an empty history does nothing";

    const QList<QPointF> closes{{double(kGammaWindowNowMs - 120000), 4990.0}, {double(kGammaWindowNowMs - 60000), 4995.0}};
    window.appendSpotHistory(closes);
    EXPECT_TRUE(window.spotSeeded);
    EXPECT_EQ(window.spotTrail().size(), 2u);
    EXPECT_EQ(window.currentSpot(), 4995.0);

    window.setLastLivePrice(5001.0);
    window.setCurrentSpot(5001.0);
    window.appendSpotHistory({{double(kGammaWindowNowMs), 4999.0}});
    EXPECT_EQ(window.currentSpot(), 5001.0) << "a live price is not replaced by a close";
    EXPECT_EQ(window.spotTrail().size(), 1u);
}

TEST_F(GexProfileWindowTest, StrikesGiveTheirSpacingAndARaggedProjectionIsNotKept)
{
    GexProfileWindow window;
    window.setStrikes({GexStrike{5000.0}, GexStrike{5010.0}, GexStrike{5015.0}},
                      {DorizarGexLevel{5010.0, QStringLiteral("CALL WALL"), DorizarGexLevel::CallWall}},
                      QStringLiteral("GEX offline"));
    EXPECT_EQ(window.strikeSpacing(), 5.0);
    EXPECT_EQ(window.gexLevels().size(), 1);
    EXPECT_EQ(window.gexStatus(), QStringLiteral("GEX offline"));

    GexPayload fits;
    fits.present = true;
    fits.spotAxis = {4990.0, 5010.0};
    fits.horizonsMin = {0, 30};
    fits.netGex = {{1.0, 2.0}, {3.0, 4.0}};
    window.setProjection(fits);
    EXPECT_TRUE(window.projection().present);

    GexPayload ragged = fits;
    ragged.netGex = {{1.0, 2.0}, {3.0}};
    window.setProjection(ragged);
    EXPECT_FALSE(window.projection().present);
}

} // namespace
} // namespace veltrane
