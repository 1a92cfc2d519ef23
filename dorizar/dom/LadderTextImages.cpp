#include "dom/LadderTextImages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

namespace veltrane {

namespace {

bool isPrintableAscii(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] < 0x20 || text[i] > 0x7e)
            return false;
    return true;
}

// The smallest rectangle holding every pixel the text touched.
QRect coveredRect(const QImage& image)
{
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

std::size_t LadderTextImages::KeyHash::operator()(const Key& k) const
{
    std::size_t h = std::hash<std::string_view>{}(std::string_view(k.text.data(), k.length));
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(k.typeface);
    mix(std::hash<float>{}(k.size));
    mix(k.argb);
    mix(k.flags);
    return h;
}

void LadderTextImages::draw(QPainter& painter, const char* text, int x, int y, const SkFont& font, uint32_t argb)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length == 0)
        return;
    if (length > kMaxLength || !isPrintableAscii(text, length)) {
        drawSkText(&painter, text, float(x), float(y), font, QColor::fromRgba(argb));
        return;
    }
    Key key;
    key.typeface = font.typeface ? font.typeface->uniqueId : 0;
    key.size = font.size;
    key.scaleX = font.scaleX;
    key.skewX = font.skewX;
    key.argb = argb;
    key.flags = std::uint8_t(int(font.embolden) | int(font.subpixel) << 1 | int(font.edging) << 2
                             | int(font.hinting) << 4);
    key.length = std::uint8_t(length);
    std::memcpy(key.text.data(), text, length);

    auto found = images_.find(key);
    if (found == images_.end()) {
        if (images_.size() >= kMaxImages)
            images_.clear();
        found = images_.emplace(key, render(text, font, argb, painter.renderHints())).first;
    }
    const Image& image = found->second;
    if (!image.pixels.isNull())
        painter.drawImage(QPoint(x, y) + image.offset, image.pixels);
}

LadderTextImages::Image LadderTextImages::render(const char* text, const SkFont& font, uint32_t argb,
                                                 QPainter::RenderHints hints)
{
    // Room for glyphs that reach past their advance, above the ascent or below the descent.
    const int pad = int(std::ceil(font.size)) + 2;
    const float advance = measureSkText(font, text, std::strlen(text));
    const int width = int(std::ceil(advance)) + 2 * pad;
    const int baseline = 2 * pad;
    QImage canvas(width, 3 * pad, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHints(hints);
        drawSkText(&painter, text, float(pad), float(baseline), font, QColor::fromRgba(argb));
    }
    const QRect covered = coveredRect(canvas);
    if (covered.isEmpty())
        return {};
    return {canvas.copy(covered), covered.topLeft() - QPoint(pad, baseline)};
}

} // namespace veltrane
