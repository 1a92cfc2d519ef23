/*
 * Checks the gamma grid fixture and the hedge model built from it, then runs the whole hedge tape
 * mode on a captured stream and counts its PASS lines.
 */
#include "selftest/HedgeTapeMode.h"

#include "CapturedStream.h"
#include "SelftestTestApp.h"
#include "panels/options/GammaCurve.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(HedgeTapeModeTest, TheFixtureGridCarriesGammaPerPointTimesSpotSquared)
{
    const GexPayload grid = gexProjectionFixture({-100000.0, 0.0, 100000.0});
    ASSERT_TRUE(grid.present);
    ASSERT_EQ(grid.netGex.size(), 1);
    // -100000 × 6900² is -4.761e12.
    EXPECT_DOUBLE_EQ(grid.netGex[0][0], -100000.0 * 6900.0 * 6900.0);
    EXPECT_DOUBLE_EQ(grid.netGex[0][1], 0.0);
    const DealerHedgeModel model = DealerHedgeModel::fromPayload(grid);
    ASSERT_TRUE(model.isValid());
    // The model undoes the spot-squared scale, so gammaAt answers in the unit of the fixture's
    // inputs; 50000 is halfway between the inputs 0 and 100000.
    EXPECT_NEAR(model.gammaAt(7050.0), 50000.0, 1e-6);
}

TEST(HedgeTapeModeTest, TheModelAndTheTapePassEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runHedgeTapeChecks(&testing_support::selftestTestApp(), QStringLiteral("1"), out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("hedgetape: PASS "), 9) << text.constData();
    EXPECT_TRUE(text.endsWith("hedgetape: PASSED (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
