// The level lines on their own, painted on an image: where a price's line lies, the VWAP,
// POC and gamma lines across the ladder, the gamma levels only while switched on, and a
// level beyond the rows as a marker at the edge.
#include "dom/DomLevelLines.h"
#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"

#include "DomRowGridFixture.h"
#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>

namespace veltrane {
namespace {

constexpr int kLevelLinesWidth = 600;
constexpr int kLevelLinesHeight = 900;

DomRowGrid levelLinesGrid(int group = 1)
{
    DomRowGrid grid = esRowGrid(60, group);
    // Rows are 12 pixels high, the unit behind the offsets expected below: at group 1 a tick of
    // 0.25 is 12 pixels, at group 2 a row of 0.5 is.
    grid.setRowGeometry(30, 12);
    return grid;
}

TEST(DomLevelLinesPaintTest, APricesLineLiesMidRowSnappedToTheRowStep)
{
    struct Case {
        const char* name;
        int group;
        double price;
        float belowAnchor; // pixels below the anchor price's line
    };
    // Offsets are negative upwards, as y grows down. 4502.5 is 2.5 / 0.25 = 10 rows up, so -120.
    // 4500.1 is 0.4 of a row and stays at 0, 4500.15 is 0.6 and goes up one. At group 2, 4500.25
    // is exactly half a row and rounds up.
    const Case cases[] = {
        {"the next row down", 1, 4499.75, 12},
        {"ten rows up", 1, 4502.5, -120},
        {"a price off the tick takes the nearest row", 1, 4500.1, 0},
        {"and rounds up past the half", 1, 4500.15, -12},
        {"grouped rows snap to their own step", 2, 4500.25, -12},
        {"a grouped row down", 2, 4499.5, 12},
    };
    for (const Case& c : cases) {
        const DomRowGrid grid = levelLinesGrid(c.group);
        const float anchor = DomLevelLines::lineY(grid, 4500.0);
        // Exact comparison works here because halves and whole pixels have exact float values at
        // this size.
        EXPECT_EQ(anchor - std::floor(anchor), 0.5f) << c.name << ": on a pixel's centre";
        EXPECT_EQ(DomLevelLines::lineY(grid, c.price) - anchor, c.belowAnchor) << c.name;
    }
}

int levelLinesPixelsOnRow(const QImage& image, float y, uint32_t argb)
{
    int n = 0;
    // A line's y is a pixel's centre, so cutting off the fraction gives its pixel row: 100.5 is
    // row 100. The match is exact, so a blended pixel does not count.
    for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, int(y)) == argb ? 1 : 0;
    return n;
}

int levelLinesPixelsOf(const QImage& image, uint32_t argb)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += levelLinesPixelsOnRow(image, float(y), argb);
    return n;
}

TEST(DomLevelLinesPaintTest, LinesCrossTheLadderAndLevelsBeyondTheRowsMarkTheEdge)
{
    testing_support::domTestApp();
    const DomRowGrid grid = levelLinesGrid();
    const DomFrameLayout layout = computeDomFrameLayout(kLevelLinesWidth, kLevelLinesHeight, {});
    const float span = layout.ladderRight - layout.x0;
    const uint32_t flip = gexLevelColorDark(DorizarGexLevel::GammaFlip);
    const uint32_t wall = gexLevelColorDark(DorizarGexLevel::CallWall);
    // The edge marker is looked for two pixels below the rows' top. The price after it is rounded
    // to whole rows, which leaves its line within half a row, 6 pixels, of y 15: between 9 and 21,
    // above the first row.
    const float topEdge = grid.rowsTop() + 2;
    // A price whose line would fall in the 30 pixels above the first row.
    const double aboveRows = 4500.0 + 0.25 * std::round((DomLevelLines::lineY(grid, 4500.0) - 15) / 12);
    struct Case {
        const char* name;
        double vwap;
        double poc;
        // Without a value the gamma levels are switched off, and the paint call gets a null
        // pointer for them.
        std::optional<DomGammaLevels> gamma;
        uint32_t colour;
        std::optional<double> lineAt; // the price whose row holds the colour; none: nowhere
        float rowY;                   // else this pixel row, when set
    };
    // A VWAP or POC of 0 stands for none, so each case can leave out the lines it does not test.
    const Case cases[] = {
        {"the VWAP", 4501, 0, std::nullopt, DomPalette::vwapLine, 4501, 0},
        {"the session POC", 0, 4499, std::nullopt, DomPalette::pocLine, 4499, 0},
        {"no VWAP, no line", 0, 4499, std::nullopt, DomPalette::vwapLine, std::nullopt, 0},
        {"a VWAP beyond the rows draws no line", aboveRows, 0, std::nullopt, DomPalette::vwapLine, std::nullopt, 0},
        {"a gamma level in view", 0, 0, DomGammaLevels{{DorizarGexLevel{4500.5, {}, DorizarGexLevel::GammaFlip}}, {}},
         flip, 4500.5, 0},
        {"gamma levels switched off", 0, 0, std::nullopt, flip, std::nullopt, 0},
        {"a gamma level above the rows marks the top edge", 0, 0,
         DomGammaLevels{{DorizarGexLevel{4600, {}, DorizarGexLevel::CallWall}}, {}}, wall, std::nullopt, topEdge},
    };
    for (const Case& c : cases) {
        QImage image(kLevelLinesWidth, kLevelLinesHeight, QImage::Format_ARGB32);
        image.fill(Qt::black);
        // A local copy, because the levels hand the painter a pointer that must stay valid until
        // the paint call returns.
        DomGammaLevels gamma = c.gamma.value_or(DomGammaLevels{});
        if (!c.gamma)
            gamma.levels = {DorizarGexLevel{4500.5, {}, DorizarGexLevel::GammaFlip}};
        {
            // The painter ends with this block, so painting is finished before the pixels are
            // read.
            QPainter painter(&image);
            const DomLevelLines::Levels levels{c.vwap, 0, 0, c.poc, c.gamma ? &gamma : nullptr, false};
            DomLevelLines::paint(painter, {grid, layout, kLevelLinesWidth}, levels);
        }
        // lineAt is looked at first, then rowY; with neither set the colour must be missing from
        // the whole image, edges included. A third of the ladder is enough, as part of the row may
        // show something other than the line.
        if (c.lineAt)
            EXPECT_GT(levelLinesPixelsOnRow(image, DomLevelLines::lineY(grid, *c.lineAt), c.colour), span / 3) << c.name;
        else if (c.rowY > 0)
            EXPECT_GT(levelLinesPixelsOnRow(image, c.rowY, c.colour), 20) << c.name;
        else
            EXPECT_EQ(levelLinesPixelsOf(image, c.colour), 0) << c.name;
    }
}

TEST(DomLevelLinesPaintTest, GammaStatusShowsOnlyWhileNoLevelCame)
{
    testing_support::domTestApp();
    const DomRowGrid grid = levelLinesGrid();
    const DomFrameLayout layout = computeDomFrameLayout(kLevelLinesWidth, kLevelLinesHeight, {});
    QImage blank(kLevelLinesWidth, kLevelLinesHeight, QImage::Format_ARGB32);
    blank.fill(Qt::black);
    for (const bool withStatus : {true, false}) {
        // The copy shares its pixels with blank until the painter writes to it; Qt then detaches
        // it, so blank stays black for the comparison.
        QImage image = blank;
        const DomGammaLevels gamma{{}, withStatus ? QStringLiteral("Levels unavailable") : QString()};
        {
            QPainter painter(&image);
            // The pointer is set in both runs and the level list is empty in both, so the status
            // text is the one thing that can change the image.
            DomLevelLines::paint(painter, {grid, layout, kLevelLinesWidth}, {0, 0, 0, 0, &gamma, false});
        }
        EXPECT_EQ(image != blank, withStatus) << withStatus;
    }
}

} // namespace
} // namespace veltrane
