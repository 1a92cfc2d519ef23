// Checks on offscreen renders of the painted panels: the whole widget drawn into an
// image without a window background, and whether a text stands at a place in a colour,
// judged against the same text drawn alone on the panel's background.
#pragma once

#include "ui/SkiaText.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>

namespace veltrane::testing_support {

// The widget as its paint leaves it, over `underlay` where it leaves pixels transparent.
inline QImage renderPanel(QWidget& widget, const QColor& underlay = Qt::transparent)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(underlay);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

struct PaintedTextMatch {
    int glyphPixels = 0;  // pixels the text changes on its own
    int mismatched = 0;   // of those, pixels the render holds differently

    bool found() const { return glyphPixels > 0 && mismatched == 0; }
};

// Draws the text alone on `background` as the panels do and compares the render at every
// pixel the text touches; whatever else the render holds elsewhere is not looked at.
inline PaintedTextMatch matchPaintedText(const QImage& shot, const QString& text, float x, float baseline,
                                         const SkFont& font, const QColor& colour, const QColor& background)
{
    QImage reference(shot.size(), QImage::Format_ARGB32_Premultiplied);
    reference.fill(background);
    {
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QByteArray utf8 = text.toUtf8();
        drawSkText(&painter, utf8.constData(), x, baseline, font, colour);
    }
    const QRgb plain = background.rgba();
    const QRgb plainPremultiplied = qPremultiply(plain);
    PaintedTextMatch match;
    for (int y = 0; y < reference.height(); ++y) {
        for (int px = 0; px < reference.width(); ++px) {
            const QRgb expected = reference.pixel(px, y);
            if (expected == plain || qPremultiply(expected) == plainPremultiplied)
                continue;
            ++match.glyphPixels;
            if (shot.pixel(px, y) != expected)
                ++match.mismatched;
        }
    }
    return match;
}

inline float paintedTextWidth(const SkFont& font, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
}

// Pixels inside the rectangle that differ from `background`.
inline int pixelsOtherThan(const QImage& shot, const QRect& area, const QColor& background)
{
    int count = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (shot.pixel(x, y) != background.rgba())
                ++count;
    return count;
}

inline SkFont monoFontAt(float size, bool bold = false, bool embolden = false)
{
    SkFont font;
    font.typeface = bold ? monoTypefaceBold() : monoTypeface();
    font.size = size;
    font.embolden = embolden;
    return font;
}

} // namespace veltrane::testing_support
