// Aggregate greeks over the positions table: grouped by underlying from the model's raw
// numbers, ranked by |delta|, with a flash when an underlying's delta moves.
#include "panels/options/AggregateGreeksWindow.h"

#include "engine/EngineHandle.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "zorevav/PositionsModel.h"

#include <QImage>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Fixed time read through greeksClock, so a flash deadline can be compared to the millisecond.
qint64 gGreeksNowMs = 1'790'000'000'000;
std::int64_t greeksClock()
{
    return gGreeksNowMs;
}

// Sets no option fields; with a model that has no engine, the tests below expect such a row's
// delta to equal its quantity.
PositionRow position(const char* symbol, int qty)
{
    PositionRow row;
    row.symbol = QString::fromLatin1(symbol);
    row.quantity = qty;
    return row;
}

// A far out-of-the-money call: its gamma shows as 0.0000 in the table.
PositionRow farCall(int qty)
{
    PositionRow row = position("SPY", qty);
    row.optionKind = 1;
    row.strike = 680;
    row.daysToExpiry = 10;
    row.volatility = 0.2;
    row.underlyingPrice = 600;
    return row;
}

// The clock source is shared by the whole process, so each test installs the fixed one and sets it
// back to null for the tests after it.
class AggregateGreeksWindowTest : public ::testing::Test {
protected:
    void SetUp() override { dense::setClockSource(&greeksClock); }
    void TearDown() override { dense::setClockSource(nullptr); }
};

TEST_F(AggregateGreeksWindowTest, GroupsLegsByUnderlyingAndRanksByNetDelta)
{
    PositionsModel model;
    // ES nets 2 - 1 = 1 over two legs, NQ gives -3, the lower-case symbol stands alone with 1 and
    // the zero quantity of CL makes no row. The total is therefore -3 + 1 + 1 = -1.
    model.resetRows({position("ES_CALL_7450", 2), position("ES_PUT_7400", -1), position("NQ", -3),
                     position("es_call_1", 1), position("CL", 0)});
    AggregateGreeksWindow window(&model);
    const std::vector<UnderlyingExposure>& rows = window.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].underlying, QStringLiteral("NQ"));
    EXPECT_EQ(rows[0].delta, -3.0);
    EXPECT_EQ(rows[1].underlying, QStringLiteral("ES"));
    EXPECT_EQ(rows[1].legs, 2);
    EXPECT_EQ(rows[1].delta, 1.0);
    EXPECT_EQ(rows[2].underlying, QStringLiteral("es_call_1")) << "the markers are case-sensitive";
    EXPECT_EQ(window.totalDelta(), -1.0);
}

TEST_F(AggregateGreeksWindowTest, SumsTheModelsRawGreeksNotTheirRoundedTexts)
{
    EngineHandle engine;
    PositionsModel model(&engine);
    model.resetRows({farCall(1), farCall(1), farCall(1)});
    const double gamma = model.row(0).gamma;
    // Both asserts give the sums below their meaning: a zero gamma would equal three times itself,
    // and only a gamma that prints as 0.0000 tells raw numbers from added-up texts.
    ASSERT_GT(gamma, 1e-7);
    ASSERT_EQ(model.data(model.index(0, PositionsModel::GammaColumn)).toString(), QStringLiteral("0.0000"));
    AggregateGreeksWindow window(&model);
    ASSERT_EQ(window.rows().size(), 1u);
    EXPECT_EQ(window.rows()[0].legs, 3);
    EXPECT_DOUBLE_EQ(window.totalGamma(), 3 * gamma);
    EXPECT_DOUBLE_EQ(window.totalDelta(), 3 * model.row(0).delta);
}

TEST_F(AggregateGreeksWindowTest, AMovedDeltaFlashesItsRowUpOrDown)
{
    PositionsModel model;
    model.resetRows({position("ES", 2)});
    AggregateGreeksWindow window(&model);
    window.recompute();
    EXPECT_EQ(window.flashDeadline(QStringLiteral("ES")), 0) << "unchanged deltas start no flash";
    // No recompute call follows, so the window has to pick up the model's reset by itself; 2 to 3
    // is a rise, and the flash ends 120 ms after the fixed now.
    model.resetRows({position("ES", 3)});
    EXPECT_EQ(window.flashDeadline(QStringLiteral("ES")), gGreeksNowMs + 120);
    EXPECT_EQ(window.flashDirection(QStringLiteral("ES")), 1);
    EXPECT_TRUE(window.isFlashing());
    model.resetRows({position("ES", 1)});
    EXPECT_EQ(window.flashDirection(QStringLiteral("ES")), -1);
}

TEST_F(AggregateGreeksWindowTest, WithoutAModelOrPositionsItShowsTheNotice)
{
    AggregateGreeksWindow none(nullptr);
    EXPECT_TRUE(none.rows().empty());
    PositionsModel model;
    // A position of quantity zero counts like none, so this window must end up at the notice.
    model.resetRows({position("ES", 0)});
    AggregateGreeksWindow flat(&model);
    EXPECT_TRUE(flat.rows().empty());
    flat.resize(820, 400);
    QImage image(flat.size(), QImage::Format_ARGB32_Premultiplied);
    flat.render(&image);
    const QColor background = uiPalette().appBackground;
    int ink = 0;
    for (int y = 60; y < 380; ++y) {
        for (int x = 200; x < 620; ++x)
            ink += image.pixelColor(x, y) != background;
    }
    EXPECT_GT(ink, 0) << "the empty-state notice";
}

TEST_F(AggregateGreeksWindowTest, PaintsTheLargestDeltaAsAFullBarInItsSignColour)
{
    PositionsModel model;
    model.resetRows({position("ES", -4), position("NQ", 2)});
    AggregateGreeksWindow window(&model);
    window.resize(820, 400);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    // The first row (ES, the largest |delta|) fills its delta cell with the red bar.
    const int E = (820 - 168) / 3;
    int reddish = 0;
    int bluish = 0;
    for (int y = 0; y < 200; ++y) {
        // E is (820 - 168) / 3 = 217, so the samples sit at x 168 and 335, near the two ends of
        // the delta cell. A full bar colours both; NQ's 2 against ES's 4 covers half the cell and
        // colours the left one only.
        const QColor left = image.pixelColor(158 + 10, y);
        const QColor right = image.pixelColor(158 + E - 40, y);
        // The margin of 20 between the channels keeps near-grey pixels from counting.
        reddish += left.red() > left.blue() + 20 && right.red() > right.blue() + 20;
        bluish += left.blue() > left.red() + 20 && right.blue() <= right.red() + 20;
    }
    EXPECT_GT(reddish, 8) << "ES's bar runs the cell's width";
    EXPECT_GT(bluish, 4) << "NQ's bar is half as long";
}

} // namespace
} // namespace veltrane
