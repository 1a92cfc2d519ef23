/*
 * Checks how gamma levels are counted, listed and labelled, without a chart canvas. The first two
 * tests call static functions on hand-made levels: one counts what agrees with a level, the other
 * builds the alert entries. The painting tests draw through a fixture onto an image of fixed size,
 * then read either the list of labels that paint left behind or the pixels. That list belongs to
 * the latest paint, so it has to be read before the next one.
 */
#include "charts/ChartGammaLabels.h"
#include "ChartOwnerFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace veltrane {
namespace {

// The types used with these labels are 0 for the call wall, 1 for the put wall, 2 for the flip and
// 3 for max pain. The agree count depends on them, so label and type must be kept in step.
DorizarGexLevel gammaLabelsLevel(double price, const char* label, int32_t type)
{
    return DorizarGexLevel{price, QString::fromLatin1(label), type};
}

// A profile over 4900 to 5100 with everything traded at 5000.
VolumeProfileBins gammaLabelsProfile()
{
    VolumeProfileBins bins;
    // The bins are reset to the range first, then filled, then finished. The single bar of 1000
    // from 4999.5 to 5000.5 puts the POC at about 5000, where the wall cases expect it.
    resetVolumeProfile(bins, 4900, 5100, 200);
    addBarToProfile(bins, 4999.5, 5000.5, 1000, 0, 0);
    finishVolumeProfile(bins);
    return bins;
}

TEST(ChartGammaLabelsTest, OnlyTheWallsAndTheFlipInRangeCountWhatAgrees)
{
    // The shelf sits one 0.25 tick above the wall at 5000 and still counts as being at it.
    const VolumeProfileBins profile = gammaLabelsProfile();
    // The shelves as the cache selected them.
    QList<RestingLevel> shelves = {{5000.25, 900}};
    struct Case {
        const char* name;
        DorizarGexLevel level;
        QList<RestingLevel> shelves;
        int agree;
    };
    // The level counts as 1 by itself, the POC and a shelf add one each: 1 + 1 + 1 = 3 for the
    // wall at 5000. The flip at 4950 is some 50 points from both and stays at 1, and max pain
    // stays at 1 although both are right there.
    const std::vector<Case> cases = {
        {"a wall on the POC", gammaLabelsLevel(5000, "CALL WALL", 0), {}, 2},
        {"a wall on the POC and a shelf", gammaLabelsLevel(5000, "CALL WALL", 0), shelves, 3},
        {"the flip far from both", gammaLabelsLevel(4950, "FLIP", 2), shelves, 1},
        {"max pain is never checked", gammaLabelsLevel(5000, "MAX PAIN", 3), shelves, 1},
        {"outside the displayed range", gammaLabelsLevel(5200, "CALL WALL", 0), shelves, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartGammaLabels::confluence(c.level, profile, c.shelves, 4900, 5100, 0.25), c.agree) << c.name;
}

TEST(ChartGammaLabelsTest, AlertItemsAreHighestFirstWithTheirAgreeCount)
{
    // The input is out of order and holds two levels without a usable price, one NaN and one 0;
    // neither may become an entry.
    const QList<DorizarGexLevel> levels = {gammaLabelsLevel(4950, "PUT WALL", 1),
                                           gammaLabelsLevel(std::numeric_limits<double>::quiet_NaN(), "FLIP", 2),
                                           gammaLabelsLevel(5050, "CALL WALL", 0), gammaLabelsLevel(0, "MAX PAIN", 3)};
    // The count is handed in as a function. It gives 3 for the call wall and 1 for the rest, and a
    // count of 1 writes no suffix.
    const auto agreeing = [](const DorizarGexLevel& level) { return level.type == 0 ? 3 : 1; };
    EXPECT_EQ(ChartGammaLabels::alertMenuItems(levels, agreeing, QStringLiteral("ES"), 0.25),
              (QStringList{QStringLiteral("CALL WALL 5050.00  \u00b7  3 agree"), QStringLiteral("PUT WALL 4950.00")}));
}

// A 500 x 300 plot over 4900 to 5100.
class ChartGammaLabelsPaintTest : public ::testing::Test {
protected:
    ChartGammaLabelsPaintTest()
    {
        // This comes before any painting, because Qt needs its application object before text can
        // be drawn.
        testing_support::chartTestApp();
        plot.width = 500;
        plot.height = 300;
        ChartViewState view;
        view.barCount = 50;
        // The viewport is made from the plot, so the plot's size has to be set first. 300 px over
        // 200 points make 1.5 px a point.
        viewport = makeViewport(view, plot, 4900, 5100);
    }

    QImage painted(ChartGammaLabels& labels, const QList<DorizarGexLevel>& levels, const QString& status = QString())
    {
        // Each call starts from a new image filled with the background, so two results can be
        // compared pixel by pixel.
        QImage image(500, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.bg);
        QPainter painter(&image);
        // The agree function answers 1 for every level, which keeps the suffix out of the expected
        // label texts.
        labels.paint(painter, {viewport, plot, theme, levels, status, 4900, 5100, 0, 490, QRectF(), QRectF(), QRectF(), 2,
                               [](const DorizarGexLevel&) { return 1; }});
        return image;
    }

    ChartPlotGeometry plot;
    ChartViewport viewport;
    ChartTheme theme;
};

TEST_F(ChartGammaLabelsPaintTest, LevelsInRangeAreLabelledTopFirstAndKeptApart)
{
    ChartGammaLabels labels;
    // The lower price is given first, so the order of drawn() shows the sorting. 5300 lies beyond
    // 5100 and must not appear in that list.
    painted(labels, {gammaLabelsLevel(5000, "PUT WALL", 1), gammaLabelsLevel(5001, "CALL WALL", 0),
                     gammaLabelsLevel(5300, "FLIP", 2)});
    ASSERT_EQ(labels.drawn().size(), 2) << "the level beyond the range gets an edge marker, not a label";
    EXPECT_EQ(labels.drawn()[0].text, QByteArray("CALL WALL 5001.00")) << "the higher price first";
    EXPECT_EQ(labels.drawn()[1].text, QByteArray("PUT WALL 5000.00"));
    EXPECT_GE(labels.drawn()[1].labelY - labels.drawn()[0].labelY, 11) << "a row apart though 1.5 px apart";
    EXPECT_TRUE(labels.drawn()[0].shown);

    // The same object paints again, this time with no levels, to show that its list starts over
    // with each paint.
    painted(labels, {});
    EXPECT_TRUE(labels.drawn().isEmpty()) << "a paint without levels leaves none of the last";
}

TEST_F(ChartGammaLabelsPaintTest, WithoutLevelsTheStatusPillHoldsTheTopRightCorner)
{
    ChartGammaLabels labels;
    const QImage blank = painted(labels, {});
    const QImage pill = painted(labels, {}, QStringLiteral("GEX offline"));
    // The corner searched is 100 x 20 = 2000 pixels, and more than a tenth of them must differ
    // from the paint without a status.
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 400; x < 500; ++x)
            inked += pill.pixel(x, y) != blank.pixel(x, y) ? 1 : 0;
    EXPECT_GT(inked, 200);
    // The level at 5000 runs through the middle of the plot, around y 150, so its own line and
    // label cannot touch the corner pixel that is compared.
    const QImage withLevels = painted(labels, {gammaLabelsLevel(5000, "PUT WALL", 1)}, QStringLiteral("GEX offline"));
    EXPECT_EQ(withLevels.pixel(480, 8), blank.pixel(480, 8)) << "levels take the pill's place";
}

} // namespace
} // namespace veltrane
