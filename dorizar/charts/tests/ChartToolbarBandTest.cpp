// The toolbar band painted on an image: what it lays out for a width, what a press at a
// point meets, and that nothing stays laid out once the band is gone.
#include "ChartOwnerFixture.h"

#include "charts/ChartToolbarBand.h"
#include "ui/ChartTheme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr float kToolbarBandHeight = 400;

// The content shared by these tests; a case that needs a film chart takes a copy and sets the flag
// on it.
ChartBandContent toolbarBandContent()
{
    ChartBandContent content;
    content.timeframe = QStringLiteral("5m");
    content.studies = 2;
    return content;
}

// Layout is a result of painting, so each test starts from a band that has been painted once. The
// image and painter end with this call, and what the tests read afterwards is what the band itself
// kept.
ChartToolbarBand paintedToolbarBand(float width, const ChartBandContent& content = toolbarBandContent())
{
    testing_support::chartTestApp();
    QImage image(int(width), int(kToolbarBandHeight), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    ChartToolbarBand band;
    band.paint(painter, ChartTheme{}, width, kToolbarBandHeight, content);
    return band;
}

// Every shown range in the order the band draws them.
std::vector<ChartBandRange> toolbarBandShown(const ChartToolbarBand& band)
{
    std::vector<ChartBandRange> out;
    const auto add = [&out](const ChartBandRange& r) {
        // Only a range with both ends at -1 counts as hidden. One with a single end reset is still
        // listed, and so fails the check that x0 lies left of x1.
        if (r.x0 != -1 || r.x1 != -1)
            out.push_back(r);
    };
    for (const ChartBandRange& r : band.chartTypeChips())
        add(r);
    for (const ChartBandRange& r : band.timeframeChips())
        add(r);
    add(band.studiesButton());
    for (const ChartBandRange& r : band.toolChips())
        add(r);
    add(band.toolOverflowButton());
    return out;
}

TEST(ChartToolbarBand, ShownRangesRunLeftToRightInsideTheBand)
{
    struct Case {
        const char* name;
        float width;
        bool everyTool;
    } cases[] = {
        {"wide: every tool on the band", 1600, true},
        {"narrow: the rest in the menu", 640, false},
        {"the least width", float(ChartToolbarBand::kMinWidth), false},
    };
    // The band keeps the same 22 px of height, 24 to 46, at the three widths; only what fits along
    // it changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartToolbarBand band = paintedToolbarBand(c.width);
        EXPECT_EQ(band.bandTop(), 24);
        EXPECT_EQ(band.bandBottom(), 46);
        const std::vector<ChartBandRange> shown = toolbarBandShown(band);
        // Stops the case here when little or nothing is laid out, as the loop below would pass on
        // an empty list.
        ASSERT_GE(shown.size(), 10u) << "chart types and timeframes at least";
        // Starting at 0 also holds the first chip inside the left edge. Each later one may touch
        // the chip before it but not reach into it: after a range ending at 120, the next may
        // start at 120 but not at 119.
        float previous = 0;
        for (const ChartBandRange& r : shown) {
            EXPECT_LT(r.x0, r.x1);
            EXPECT_GE(r.x0, previous) << "no overlap";
            // At a width of 640 the last range must end at 636 or before.
            EXPECT_LE(r.x1, c.width - 4) << "nothing cut by the edge";
            previous = r.x1;
        }
        EXPECT_GE(band.firstOverflowTool(), 0);
        EXPECT_LE(band.firstOverflowTool(), ChartToolbarBand::kToolChips);
        // The index of the first tool in the menu is also the number of tools on the band, so a
        // value equal to kToolChips means that the menu is empty.
        EXPECT_EQ(band.firstOverflowTool() == ChartToolbarBand::kToolChips, c.everyTool);
        EXPECT_EQ(band.toolOverflowButton().x1 > 0, !c.everyTool) << "the menu button comes with the menu";
        // The tools left off are one unbroken run at the end: from the first one on, no later tool
        // may be drawn on the band.
        for (int i = band.firstOverflowTool(); i < ChartToolbarBand::kToolChips; ++i)
            EXPECT_EQ(band.toolChips()[std::size_t(i)].x1, -1) << "a tool in the menu is not drawn";
    }
}

TEST(ChartToolbarBand, APressMeetsTheChipUnderIt)
{
    const ChartToolbarBand band = paintedToolbarBand(1600);
    const auto centre = [](const ChartBandRange& r) { return (r.x0 + r.x1) / 2; };
    const float y = 35;
    // The right end of the last tool chip, from which the two rows past the chips measure where
    // the band stops taking presses.
    const float lastX = band.toolChips().back().x1;
    // The index is the chip's place within its own group, and -1 for a kind that has no chips to
    // choose from. The rows mark the edges too: 8 px past the last chip is still a gap and 9 px is
    // outside, while 23 and 47 lie one pixel above and below the band.
    struct Case {
        const char* name;
        QPointF at;
        bool film;
        ChartBandHit::Kind kind;
        int index;
    } cases[] = {
        {"a chart type", {centre(band.chartTypeChips()[2]), y}, false, ChartBandHit::Kind::ChartType, 2},
        {"a timeframe", {centre(band.timeframeChips()[4]), y}, false, ChartBandHit::Kind::Timeframe, 4},
        {"no timeframe on a film chart", {centre(band.timeframeChips()[4]), y}, true, ChartBandHit::Kind::Gap, -1},
        {"the studies button", {centre(band.studiesButton()), y}, false, ChartBandHit::Kind::Studies, -1},
        {"a tool", {centre(band.toolChips()[7]), y}, false, ChartBandHit::Kind::Tool, 7},
        {"between two groups", {band.chartTypeChips()[3].x1 + 6, y}, false, ChartBandHit::Kind::Gap, -1},
        {"just past the last chip", {lastX + 8, y}, false, ChartBandHit::Kind::Gap, -1},
        {"the empty band further right", {lastX + 9, y}, false, ChartBandHit::Kind::None, -1},
        {"above the band", {centre(band.chartTypeChips()[2]), 23}, false, ChartBandHit::Kind::None, -1},
        {"below the band", {centre(band.chartTypeChips()[2]), 47}, false, ChartBandHit::Kind::None, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The band was painted for an ordinary chart, so its timeframe chips are laid out; the
        // film argument alone turns a press on one into a gap.
        const ChartBandHit hit = band.hitAt(c.at, c.film);
        EXPECT_EQ(hit.kind, c.kind);
        EXPECT_EQ(hit.index, c.index);
    }

    // The wide band has no overflow button, so this kind of hit needs a band of its own.
    const ChartToolbarBand narrow = paintedToolbarBand(640);
    const ChartBandRange more = narrow.toolOverflowButton();
    EXPECT_EQ(narrow.hitAt({centre(more), y}, false).kind, ChartBandHit::Kind::Overflow);
}

TEST(ChartToolbarBand, NothingStaysLaidOutWhereTheBandIsGone)
{
    // The same band object is painted twice, since the point is that a second paint forgets the
    // ranges of the first.
    ChartToolbarBand band = paintedToolbarBand(1600);
    // Shows that there was a layout to lose; otherwise the checks for an empty band would prove
    // nothing.
    ASSERT_GT(band.toolChips()[0].x1, 0);
    QImage small(300, 200, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&small);
        band.paint(painter, ChartTheme{}, 300, 200, toolbarBandContent());
    }
    EXPECT_EQ(band.bandTop(), -1);
    EXPECT_TRUE(toolbarBandShown(band).empty()) << "a chart too small for the band";
    // The value reads as "no tool in the menu" even though none is drawn either, so a missing band
    // has no overflow menu to offer.
    EXPECT_EQ(band.firstOverflowTool(), ChartToolbarBand::kToolChips);
    // At y 35 the point is within the height a painted band takes up, so it misses only because
    // the layout is gone.
    EXPECT_EQ(band.hitAt({20, 35}, false).kind, ChartBandHit::Kind::None);

    ChartBandContent film = toolbarBandContent();
    film.film = true;
    // Assigning a newly painted band replaces the whole layout. On a film chart the timeframes,
    // the studies button, the tools and the overflow button are all expected to be hidden.
    band = paintedToolbarBand(1600, film);
    EXPECT_EQ(toolbarBandShown(band).size(), std::size_t(ChartToolbarBand::kChartTypeChips))
        << "the film chart has the chart types only";

    band = paintedToolbarBand(1600);
    // clear() has to drop the layout on its own, with no paint after it.
    band.clear();
    EXPECT_TRUE(toolbarBandShown(band).empty());
    EXPECT_EQ(band.hitAt({20, 35}, false).kind, ChartBandHit::Kind::None);
}

TEST(ChartToolbarBand, TheStudiesButtonCountsTheStudies)
{
    // With no studies the button invites adding one, and otherwise it shows the count.
    EXPECT_EQ(ChartToolbarBand::studiesLabel(0), QStringLiteral("+ STUDY"));
    EXPECT_EQ(ChartToolbarBand::studiesLabel(3), QStringLiteral("STUDIES 3"));
    // Tool indexes run from 0 to kToolChips - 1. One past the end and -1 both give an empty text
    // instead of a null pointer, so a caller can turn the label into a string without checking the
    // index first.
    EXPECT_STREQ(ChartToolbarBand::toolChipLabel(ChartToolbarBand::kToolChips), "");
    EXPECT_STREQ(ChartToolbarBand::toolChipLabel(-1), "");
    EXPECT_STREQ(ChartToolbarBand::toolChipLabel(0), "SEL");
}

} // namespace
} // namespace veltrane
