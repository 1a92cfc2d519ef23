#pragma once

// Shared by the render tests that look for a colour in antialiased drawing.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace veltrane::testing_support {

// Antialiased ink over a near-black background is a scaled copy of its colour.
inline bool isScaledInk(const QColor& pixel, QRgb ink)
{
    const QColor target = QColor::fromRgb(ink);
    const int targetMax = std::max({target.red(), target.green(), target.blue()});
    const int pixelMax = std::max({pixel.red(), pixel.green(), pixel.blue()});
    if (pixelMax < 0.35 * targetMax)
        return false;
    const double k = static_cast<double>(pixelMax) / targetMax;
    return std::abs(pixel.red() - k * target.red()) <= 30 && std::abs(pixel.green() - k * target.green()) <= 30 &&
           std::abs(pixel.blue() - k * target.blue()) <= 30;
}

} // namespace veltrane::testing_support
