// Reading the chart's overlays back from a render: blended colours, colours near a point
// and texts drawn exactly as the chart draws them.
#pragma once

#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace veltrane::testing_support {

// `argb` painted over the opaque `background`.
inline QColor blendOver(uint32_t background, uint32_t argb)
{
    const double a = double(argb >> 24) / 255.0;
    const auto channel = [a](uint32_t over, uint32_t under, int shift) {
        return int(std::lround(double((over >> shift) & 0xFF) * a + double((under >> shift) & 0xFF) * (1 - a)));
    };
    return QColor(channel(argb, background, 16), channel(argb, background, 8), channel(argb, background, 0));
}

inline bool colourNear(const QColor& got, const QColor& want, int tolerance)
{
    return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance
        && std::abs(got.blue() - want.blue()) <= tolerance;
}

// Pixels of the logical rectangle within `tolerance` of `want`.
inline int countColour(const QImage& image, const QColor& want, float x0, float y0, float x1, float y1,
                       int tolerance = 3)
{
    int count = 0;
    for (int y = std::max(0, int(std::floor(y0))); y < std::min(image.height(), int(std::ceil(y1))); ++y) {
        for (int x = std::max(0, int(std::floor(x0))); x < std::min(image.width(), int(std::ceil(x1))); ++x)
            count += colourNear(image.pixelColor(x, y), want, tolerance);
    }
    return count;
}

// Pixels of the logical rectangle that are not `colour`.
inline int countOtherColour(const QImage& image, const QColor& colour, float x0, float y0, float x1, float y1)
{
    int count = 0;
    for (int y = std::max(0, int(std::floor(y0))); y < std::min(image.height(), int(std::ceil(y1))); ++y) {
        for (int x = std::max(0, int(std::floor(x0))); x < std::min(image.width(), int(std::ceil(x1))); ++x)
            count += !colourNear(image.pixelColor(x, y), colour, 0);
    }
    return count;
}

// Whether `shot` holds `text` as the chart draws it at (x, baseline) in the chart
// typeface, on the plain background found just left of the text.
inline bool showsOverlayText(const QImage& shot, const QString& text, float x, float baseline, float size,
                             uint32_t argb)
{
    const int sampleX = std::max(0, int(std::floor(x)) - 2);
    const int sampleY = std::clamp(int(std::floor(baseline)) - 3, 0, shot.height() - 1);
    const QRgb background = shot.pixel(sampleX, sampleY);
    QImage reference(shot.size(), shot.format());
    reference.fill(background);
    {
        QPainter painter(&reference);
        SkFont font;
        font.typeface = monoTypeface();
        font.size = size;
        const QByteArray utf8 = text.toUtf8();
        drawSkText(&painter, utf8.constData(), x, baseline, font, QColor::fromRgba(argb));
    }
    int glyphPixels = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int px = 0; px < shot.width(); ++px) {
            if (reference.pixel(px, y) == background)
                continue;
            ++glyphPixels;
            if (!colourNear(shot.pixelColor(px, y), reference.pixelColor(px, y), 1))
                return false;
        }
    }
    return glyphPixels > 0;
}

inline float overlayTextWidth(const QString& text, float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    const QByteArray utf8 = text.toUtf8();
    return measureSkText(font, utf8.constData(), size_t(utf8.size()));
}

} // namespace veltrane::testing_support
