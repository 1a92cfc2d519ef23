// The strips beside the rows on their own, painted on an image: each of the prints strip,
// the multi-window profile and the footprint column is drawn only while switched on, and
// the frame's running stage ends once they are drawn.
#include "dom/DomScrolledStrips.h"

#include "dom/LadderTextImages.h"

#include "DomRowGridFixture.h"
#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Sets up a small scene of rows, layout and prints, paints the strips onto a clear image and looks
// for traces of each. The prints strip is judged by its pixels, the footprint and the multi-window
// profile by what their own objects report after the paint. The caller's stage is passed through
// the paint, so the caller can see afterwards whether it was ended.
constexpr int64_t kStripsNowMs = 1'750'000'000'000;

// The layout is filled by hand instead of computed, so just the fields set in the constructor
// differ from their defaults. A strip that comes to need another field must have it set there.
struct StripsScene {
    DomRowGrid grid = esRowGrid();
    DomFrameLayout layout;
    DomPaintSnapshot snapshot;
    DomPrintMemory prints;
    DomGammaLevels gamma;
    DomFootprintSource footprint;

    StripsScene()
    {
        grid.setRowGeometry(30, 12);
        layout.footprintPanel = 120;
        layout.mtfVaPanel = 60;
        // The strip starts at x 400 and is 14 px wide. The box searched for ink in the first test
        // repeats these numbers and has to change with them.
        layout.tapeStrip = {400, 14};
        footprint.width = layout.footprintPanel;
        DomPrintRules rules;
        rules.keepMtfPrints = true;
        rules.rowStep = 0.25;
        // Six prints step from 4500.00 to 4501.25 with sizes 5 to 10 and alternating sides. They
        // go in newest first, the last one being 5 seconds old.
        for (int i = 0; i < 6; ++i)
            prints.record({4500.0 + 0.25 * i, 5.0 + i, i % 2 == 0, kStripsNowMs - 1000 * i, kStripsNowMs}, rules);
    }

    // Paints with `switches` on a clear image; the image.
    QImage paint(DomScrolledStrips& strips, const DomViewSwitches& switches, std::optional<ProfileScope>& stage)
    {
        QImage image(600, 800, QImage::Format_ARGB32_Premultiplied);
        // The ink search reads alpha, and a new QImage is uninitialised, so without this fill
        // leftover memory could pass for drawing.
        image.fill(Qt::transparent);
        LadderTextImages images;
        QPainter painter(&image);
        strips.paint(painter,
                     {grid, layout, image.width(), switches, snapshot, prints, 4500.0, footprint, 0, gamma, false,
                      kStripsNowMs},
                     images, nullptr, stage);
        return image;
    }
};

bool stripsInkIn(const QImage& image, const QRect& box)
{
    // Both bounds are inclusive because QRect's bottom() and right() lie inside the box. The box
    // has to stay within the image.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

TEST(DomScrolledStripsTest, EachStripIsDrawnOnlyWhileSwitchedOn)
{
    testing_support::domTestApp();
    for (const bool on : {false, true}) {
        // Scene and strips are new in each pass, since paint counts and profile volume stay in the
        // strips object and would carry over.
        StripsScene scene;
        DomScrolledStrips strips;
        DomViewSwitches switches;
        // Kept off in both passes, so that the difference between them comes from the three
        // switches below.
        switches.gex = false;
        switches.tapeStrip = on;
        switches.mtfVa = on;
        switches.footprint = on;
        std::optional<ProfileScope> stage;
        const QImage image = scene.paint(strips, switches, stage);

        EXPECT_EQ(stripsInkIn(image, QRect(400, 30, 14, 700)), on) << "prints strip, on " << on;
        EXPECT_EQ(strips.footprintColumn().columnPaints() > 0, on) << "footprint, on " << on;
        EXPECT_EQ(!strips.mtf().volume()[0].isEmpty(), on) << "multi-window profile, on " << on;
    }
}

TEST(DomScrolledStripsTest, TheRunningStageEndsWithTheStrips)
{
    testing_support::domTestApp();
    StripsScene scene;
    DomScrolledStrips strips;
    // A live scope is built in place. Finding it empty after the paint shows that it was ended
    // inside, not by the test's own cleanup.
    std::optional<ProfileScope> stage(std::in_place, nullptr, ProfileGutter);
    scene.paint(strips, DomViewSwitches{}, stage);
    EXPECT_FALSE(stage.has_value());
}

} // namespace
} // namespace veltrane
