// What the options panels' render tests count in a picture.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace veltrane::testing_support {

// Pixels of `area` within `tolerance` of `colour` on each channel.
inline int pixelsNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 40)
{
    int count = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) < tolerance && std::abs(c.green() - colour.green()) < tolerance
                     && std::abs(c.blue() - colour.blue()) < tolerance;
        }
    }
    return count;
}

} // namespace veltrane::testing_support
