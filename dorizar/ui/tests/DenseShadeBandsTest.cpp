// The charts' shaded-band shortcut against Qt's own fill of the same rectangles as one path.
#include "ui/dense/DenseShadeBands.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Stripes under the bands, so every blend meets a different background.
QImage shadeBandsBackground()
{
    // The case that goes past the image has bands from -20.5 to 460.8 and rows from -5 to 70, so
    // it overruns this canvas on all four sides.
    QImage image(420, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(15, 23, 42));
    QPainter painter(&image);
    for (int x = 0; x < image.width(); x += 5)
        painter.fillRect(QRect(x, 0, 2, image.height()), QColor((x * 3) % 256, 120, 255 - x % 256, 150));
    painter.end();
    return image;
}

TEST(DenseShadeBands, GivesTheSamePixelsAsFillingTheBandsAsOnePath)
{
    using Bands = std::vector<std::pair<double, double>>;
    const QColor shade(154, 164, 178, 26);
    const struct {
        const char* name;
        // Each pair holds a band's left and right x. A band from 12.3 to 80.7 covers 0.7 of column
        // 12, all of columns 13 to 79 and 0.7 of column 80.
        Bands bands;
        double top;
        double bottom;
        QColor colour;
        QPoint offset;
        QRectF clip;
    } cases[] = {
        {"fractional edges", {{12.3, 80.7}}, 4, 52, shade, {0, 0}, {}},
        {"whole-pixel edges", {{20, 90}}, 4, 52, shade, {0, 0}, {}},
        {"several bands", {{3.05, 40.95}, {61.5, 62.9}, {100.01, 230.49}, {300.75, 301.25}}, 2, 58, shade, {0, 0}, {}},
        {"inside one column", {{50.2, 50.9}}, 4, 52, shade, {0, 0}, {}},
        {"across one boundary", {{50.6, 51.4}}, 4, 52, shade, {0, 0}, {}},
        {"opaque colour", {{12.3, 80.7}, {150.9, 399.1}}, 0, 60, QColor(200, 60, 30), {0, 0}, {}},
        {"moved painter", {{12.3, 80.7}, {150.9, 300.2}}, 4, 50, shade, {5, -3}, {}},
        {"clipped at fractions", {{12.3, 80.7}, {150.9, 300.2}}, 4, 52, shade, {0, 0}, {10.4, 4, 250.6, 48}},
        {"fractional rows", {{12.3, 80.7}, {150.9, 300.2}}, 4.4, 51.7, shade, {0, 0}, {}},
        {"past the image", {{-20.5, 30.5}, {390.2, 460.8}}, -5, 70, shade, {0, 0}, {}},
        {"empty band", {{40, 40}, {60.5, 90.5}}, 4, 52, shade, {0, 0}, {}},
        {"bands sharing a column", {{10.2, 40.5}, {40.7, 90.5}}, 4, 52, shade, {0, 0}, {}},
        {"bands out of order", {{100.2, 140.5}, {10.7, 90.5}}, 4, 52, shade, {0, 0}, {}},
        {"quarter columns", {{7.25, 9.75}, {20.5, 33.25}, {44.75, 60.5}}, 1, 59, QColor(90, 200, 120, 140), {0, 0}, {}},
    };
    for (const auto& c : cases) {
        QImage expected = shadeBandsBackground();
        // Copied before either painter starts, so both fills begin from identical pixels.
        QImage actual = expected;
        const auto prepare = [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            // The move comes before the clip, so the clip rectangle is measured in the moved
            // coordinates. Both painters go through the same steps in the same order.
            painter.translate(c.offset);
            // A default QRectF is null and stands for no clip at all.
            if (!c.clip.isNull())
                painter.setClipRect(c.clip);
        };
        {
            QPainter painter(&expected);
            prepare(painter);
            QPainterPath path;
            // An empty band such as 40 to 40 is left out of the path, while the shortcut receives
            // it in its list and has to draw nothing for it.
            for (const auto& [x1, x2] : c.bands)
                if (x2 > x1)
                    path.addRect(QRectF(x1, c.top, x2 - x1, c.bottom - c.top));
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.colour);
            // One path means one blend per pixel. Bands ending at 40.5 and starting at 40.7 both
            // touch column 40, so its coverage is 0.5 + 0.3 = 0.8, blended once; blending 0.5 and
            // then 0.3 would give another colour.
            painter.drawPath(path);
        }
        {
            QPainter painter(&actual);
            prepare(painter);
            dense::detail::fillShadeBands(painter, c.bands, c.top, c.bottom, c.colour);
        }
        // Guards the next check, which would also pass if neither fill had drawn anything.
        EXPECT_NE(expected, shadeBandsBackground()) << c.name;
        EXPECT_EQ(actual, expected) << c.name;
    }
}

} // namespace
} // namespace veltrane
