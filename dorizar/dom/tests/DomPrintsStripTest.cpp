// The prints strip on its own, painted on an image: a print's tick on its row, longer for
// a larger print up to the strip's width, none for a print beyond the rows.
#include "dom/DomPalette.h"
#include "dom/DomPrintsStrip.h"
#include "dom/DomRowGrid.h"

#include "DomRowGridFixture.h"
#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

namespace veltrane {
namespace {

const DomColumnSpan kPrintsStripColumn{100, DomPrintsStrip::kWidth};

TEST(DomPrintsStripTest, APrintsTickLiesOnItsRowAsLongAsItsSizeAllows)
{
    testing_support::domTestApp();
    DomRowGrid grid = esRowGrid();
    grid.setRowGeometry(30, 12);
    const double centre = grid.rowPrice(grid.visibleRows() / 2);
    struct Case {
        const char* name;
        int rowsBelowCentre;
        int signedSize;
        int length; // pixels of the tick; 0: none drawn
    };
    const Case cases[] = {
        {"a buy of nine on the middle row", 0, 9, 5},
        {"a sell of nine three rows up", -3, -9, 5},
        {"a single lot", 5, 1, 3},
        {"a large print is cut to the strip", 2, 999, 10},
        {"beyond the last row", grid.visibleRows(), 9, 0},
    };
    for (const Case& c : cases) {
        const double price = centre - c.rowsBelowCentre * grid.rowStep();
        QImage image(300, 900, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            DomPrintsStrip::paint(painter, grid, kPrintsStripColumn, {{price, c.signedSize}}, centre);
        }
        const QRgb strip = QColor::fromRgba(DomPalette::stripBg).rgb();
        int ticked = 0;
        for (int row = 0; row < grid.visibleRows(); ++row) {
            const int y = int(grid.rowsTop() + (float(row) + 0.5f) * grid.rowHeight());
            int length = 0;
            for (int x = int(kPrintsStripColumn.x) + 1; x < int(kPrintsStripColumn.right()) - 1; ++x)
                length += image.pixel(x, y) != strip ? 1 : 0;
            if (length == 0)
                continue;
            ++ticked;
            EXPECT_EQ(row, grid.visibleRows() / 2 + c.rowsBelowCentre) << c.name;
            EXPECT_EQ(length, c.length) << c.name;
        }
        EXPECT_EQ(ticked, c.length > 0 ? 1 : 0) << c.name;
    }
}

} // namespace
} // namespace veltrane
