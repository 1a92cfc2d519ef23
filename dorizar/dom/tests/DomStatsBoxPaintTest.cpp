// The statistics box painted on its own into a frame image: as a box below the rows' top,
// as a strip at the top or above the footer, and not at all when switched off.
#include "dom/DomFrameLayout.h"
#include "dom/DomPalette.h"
#include "dom/DomStatsBox.h"
#include "dom/LadderTextImages.h"

#include "DomTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The frame is wide and tall enough that the top strip, the left box and the strip above the
// footer do not overlap at the pixels read below.
constexpr int kStatsPaintW = 900;
constexpr int kStatsPaintH = 700;
constexpr float kStatsPaintRowsTop = 43;
// Opaque green laid under everything. A pixel that still holds it was not painted, so it serves as
// the test's mark for untouched ground.
constexpr QRgb kStatsPaintUnder = 0xff00ff00u;

DomStatsBoxContent domStatsPaintContent()
{
    DomStatsBoxContent box;
    box.title = QStringLiteral("SESSION");
    box.rows = {{QStringLiteral("P&L"), QStringLiteral("+125.00"), DomPalette::accent},
                {QStringLiteral("Trades"), QStringLiteral("4"), DomPalette::accent}};
    // Both rows belong to the session, so this count equals the number of rows and no edge rows
    // follow them.
    box.sessionRows = 2;
    return box;
}

QImage domStatsPainted(int placement)
{
    // Qt needs an application object before it can lay out and paint text, so this comes ahead of
    // the painter.
    testing_support::domTestApp();
    QImage image(kStatsPaintW, kStatsPaintH, QImage::Format_ARGB32_Premultiplied);
    image.fill(kStatsPaintUnder);
    LadderTextImages images;
    QPainter painter(&image);
    DomStatsBox::paint(painter, domStatsPaintContent(), placement, kStatsPaintRowsTop, kStatsPaintW, kStatsPaintH,
                       images);
    // Painting is ended before the image is handed back, so no painter is still active on it when
    // a test reads or compares it.
    painter.end();
    return image;
}

TEST(DomStatsBoxPaintTest, PlacementZeroPaintsNothing)
{
    // Built with the same size, format and fill as the painted image. QImage equality compares
    // contents, so a single pixel painted at placement 0 fails the test.
    QImage untouched(kStatsPaintW, kStatsPaintH, QImage::Format_ARGB32_Premultiplied);
    untouched.fill(kStatsPaintUnder);
    EXPECT_EQ(domStatsPainted(0), untouched);
}

TEST(DomStatsBoxPaintTest, EachPlacementFillsItsOwnBand)
{
    const QRgb header = QColor::fromRgba(DomPalette::headerBg).rgba();
    // Two pixels into the band that starts at the rows' top: 43 + 2 = 45.
    const int topStripY = int(kStatsPaintRowsTop) + 2;
    // The strip's top is the frame height less the footer and the strip's own height. Two pixels
    // further down is inside the strip and still above the footer.
    const int footStripY = int(kStatsPaintH - kDomFooterHeight - DomStatsBox::kStripHeight) + 2;
    struct Case {
        const char* name;
        int placement;
        bool boxAtLeft;
        bool topStrip;
        bool footStrip;
    };
    const Case cases[] = {
        {"the box at the ladder's left", 1, true, false, false},
        {"the strip at the rows' top", 2, false, true, false},
        {"the strip above the footer", 3, false, false, true},
    };
    for (const Case& c : cases) {
        const QImage image = domStatsPainted(c.placement);
        // The box starts 6 px in; the strips run the frame's width.
        EXPECT_EQ(image.pixel(3, topStripY) == header, c.topStrip) << c.name;
        EXPECT_EQ(image.pixel(kStatsPaintW - 3, footStripY) == header, c.footStrip) << c.name;
        // At x 8 and y 63 the point is inside the box, past its 6 px margin, yet low enough that
        // the top strip must not reach it.
        EXPECT_EQ(image.pixel(8, int(kStatsPaintRowsTop) + 20) == header, c.boxAtLeft) << c.name;
        // Stricter than the checks above: without the top strip this pixel must still be the green
        // fill, so a box that spread to the right edge in some other colour would fail too.
        EXPECT_EQ(image.pixel(kStatsPaintW - 3, topStripY), c.topStrip ? header : kStatsPaintUnder) << c.name;
    }
}

} // namespace
} // namespace veltrane
