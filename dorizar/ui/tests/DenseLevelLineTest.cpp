// The charts' level-line shortcut against Qt's own stroke of the same line and pen.
#include "ui/dense/DenseLevelLine.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Stripes and a ramp under the line, so every blend meets a different background.
QImage levelLineBackground(QImage::Format format)
{
    // The last row is 47, so the bottom edge case at y 47.8 covers 47.3 to 48.3 and loses 0.3 of
    // its width outside the image, just as the top edge case at 0.2 starts at -0.3.
    QImage image(700, 48, format);
    image.fill(QColor(20, 30, 40));
    QPainter painter(&image);
    for (int x = 0; x < image.width(); x += 7)
        painter.fillRect(QRect(x, 0, 3, image.height()), QColor(x % 256, 90, 255 - x % 256, 160));
    painter.end();
    return image;
}

TEST(DenseLevelLine, GivesTheSamePixelsAsStrokingTheLine)
{
    // An alpha of 102 is 102/255, or 0.4, so the background shows through and a pixel blended
    // twice or with the wrong coverage comes out different.
    const QColor grid(74, 85, 104, 102);
    const struct {
        const char* name;
        // The ends may come in either order: the leftwards case passes 640 here and 3 as the right
        // end.
        double left;
        double right;
        // With a pen one unit wide, y 19.5 fills exactly row 19, y 20 gives half coverage to rows
        // 19 and 20, and y 17.33 spans 16.83 to 17.83, which is 0.17 of row 16 and 0.83 of row 17.
        double y;
        QColor colour;
        QPoint offset;
        bool clipped;
        QImage::Format format;
        // What drawLevelLine must return. Where it is false the stroker draws the line instead, so
        // the two images still have to match.
        bool shortcut;
    } cases[] = {
        {"pixel centre", 3, 640, 19.5, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"between pixel rows", 3, 640, 20, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"a third down a row", 3.25, 611.75, 17.33, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"near the next row", 10.6, 500.1, 30.93, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"just past a centre", 10, 600, 8.5001, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"opaque", 0.5, 699.5, 12.71, QColor(199, 83, 41), {0, 0}, false, QImage::Format_ARGB32_Premultiplied,
         true},
        {"faint", 3, 640, 22.12, QColor(200, 200, 200, 9), {0, 0}, false, QImage::Format_ARGB32_Premultiplied,
         true},
        {"drawn leftwards", 640, 3, 26.4, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"moved painter", 12.1, 500.9, 20.77, grid, {3, -2}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"clipped painter", 12, 640, 20.2, grid, {0, 0}, true, QImage::Format_ARGB32_Premultiplied, true},
        {"opaque image", 3, 640, 15.64, grid, {0, 0}, false, QImage::Format_RGB32, true},
        {"top edge", 3, 640, 0.2, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"bottom edge", 3, 640, 47.8, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"short run", 20.3, 25.5, 12.3, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, true},
        {"too short for a run", 20.3, 22.3, 12.3, grid, {0, 0}, false, QImage::Format_ARGB32_Premultiplied, false},
        {"other image format", 3, 640, 15.64, grid, {0, 0}, false, QImage::Format_ARGB32, false},
    };
    for (const auto& c : cases) {
        const QPen pen(c.colour, 1);
        // Shared by both paint calls below, so their order matters: paint(false) must run while
        // this is still false, or it would skip drawLine and leave the reference image without its
        // line.
        bool shortcut = false;
        const auto paint = [&](bool fast) {
            QImage image = levelLineBackground(c.format);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(c.offset);
            // The rectangle keeps columns 100 to 399, which cuts a line from 12 to 640 at both
            // ends.
            if (c.clipped)
                painter.setClipRect(QRect(100, 0, 300, 48));
            painter.setPen(pen);
            if (fast)
                shortcut = dense::detail::drawLevelLine(painter, c.left, c.right, c.y, pen);
            // After a refusal the line is stroked over whatever the shortcut left behind. The
            // refused cases use the translucent colour, so a partly drawn line would be blended
            // twice and show up in the comparison.
            if (!shortcut)
                painter.drawLine(QPointF(c.left, c.y), QPointF(c.right, c.y));
            // The pen goes to the shortcut as an argument as well as being set on the painter, so
            // the painter's own pen has to survive the call.
            EXPECT_EQ(painter.pen(), pen) << c.name << ": the line's pen is left set";
            painter.end();
            return image;
        };
        const QImage stroked = paint(false);
        const QImage fast = paint(true);
        EXPECT_EQ(shortcut, c.shortcut) << c.name;
        EXPECT_EQ(fast, stroked) << c.name;
    }
}

TEST(DenseLevelLine, LeavesLinesItCannotMatchToTheStroker)
{
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // QImage shares its data until one copy is written to, so this keeps the pixels from before
    // any painting.
    const QImage before = image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each refused call departs from a drawable line in one respect: here the dashes, then the
    // width of 1.3, then antialiasing turned off, then a scaled painter.
    QPen dashed(Qt::white, 1, Qt::DashLine);
    EXPECT_FALSE(dense::detail::drawLevelLine(painter, 3, 180, 10.5, dashed));
    EXPECT_FALSE(dense::detail::drawLevelLine(painter, 3, 180, 10.5, QPen(Qt::white, 1.3)));
    painter.setRenderHint(QPainter::Antialiasing, false);
    EXPECT_FALSE(dense::detail::drawLevelLine(painter, 3, 180, 10.5, QPen(Qt::white, 1)));
    // Turned on again so that the scale is the only thing left to refuse.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(2, 2);
    // Scaled by two, the line would run from 6 to 160 at y 21, well inside the image, so leaving
    // the image is not what causes the refusal.
    EXPECT_FALSE(dense::detail::drawLevelLine(painter, 3, 80, 10.5, QPen(Qt::white, 1)));
    painter.end();
    EXPECT_EQ(image, before);
}

} // namespace
} // namespace veltrane
