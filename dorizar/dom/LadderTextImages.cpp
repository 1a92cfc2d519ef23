#include "dom/LadderTextImages.h"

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

// The image the painter writes straight into, when a copy lands where drawing would.
QImage* copyTarget(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || painter.hasClipping() || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.combinedTransform().type() != QTransform::TxNone)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // A shared image would be copied by the first write, away from the painter.
    return image->format() == QImage::Format_ARGB32_Premultiplied && image->isDetached() ? image : nullptr;
}

bool holdsPixels(const QImage& target, const QRect& area, const QImage& pixels)
{
    const uchar* at = target.constBits() + area.top() * target.bytesPerLine() + area.left() * int(sizeof(std::uint32_t));
    const uchar* expected = pixels.constBits();
    const std::size_t rowBytes = std::size_t(area.width()) * sizeof(std::uint32_t);
    for (int row = 0; row < area.height(); ++row) {
        if (std::memcmp(at, expected, rowBytes) != 0)
            return false;
        at += target.bytesPerLine();
        expected += pixels.bytesPerLine();
    }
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
    QImage* target = copyTarget(painter);
    if (!target || length > kMaxLength || !isPrintableAscii(text, length)) {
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
                             | int(font.hinting) << 4
                             | int(painter.testRenderHint(QPainter::TextAntialiasing)) << 6);
    key.length = std::uint8_t(length);
    std::memcpy(key.text.data(), text, length);

    auto found = images_.find(key);
    if (found == images_.end()) {
        if (images_.size() >= kMaxImages)
            images_.clear();
        Image image;
        image.area = inkedArea(text, font, argb, painter.renderHints());
        found = images_.emplace(key, std::move(image)).first;
    }
    Image& image = found->second;
    if (image.area.isEmpty())
        return;
    const QRect area = image.area.translated(x, y);
    if (!target->rect().contains(area)) {
        drawSkText(&painter, text, float(x), float(y), font, QColor::fromRgba(argb));
        return;
    }
    const QImage& pixels = pixelsOver(image, *target, area, text, font, argb, painter.renderHints());
    // One detach check for the whole copy, not one per line.
    uchar* to = target->bits() + area.top() * target->bytesPerLine() + area.left() * int(sizeof(std::uint32_t));
    const uchar* from = pixels.constBits();
    const std::size_t rowBytes = std::size_t(area.width()) * sizeof(std::uint32_t);
    for (int row = 0; row < area.height(); ++row) {
        std::memcpy(to, from, rowBytes);
        to += target->bytesPerLine();
        from += pixels.bytesPerLine();
    }
}

QRect LadderTextImages::inkedArea(const char* text, const SkFont& font, uint32_t argb, QPainter::RenderHints hints)
{
    // Room for glyphs that reach past their advance, above the ascent or below the descent.
    const int pad = int(std::ceil(font.size)) + 2;
    const float advance = measureSkText(font, text, std::strlen(text));
    const int baseline = 2 * pad;
    QImage canvas(int(std::ceil(advance)) + 2 * pad, 3 * pad, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHints(hints);
        // Opaque, so even a glyph's faintest pixel shows.
        drawSkText(&painter, text, float(pad), float(baseline), font, QColor::fromRgba(argb | 0xff000000u));
    }
    const QRect covered = coveredRect(canvas);
    return covered.isEmpty() ? QRect() : covered.translated(-pad, -baseline);
}

const QImage& LadderTextImages::pixelsOver(Image& image, const QImage& target, const QRect& area, const char* text,
                                           const SkFont& font, uint32_t argb, QPainter::RenderHints hints)
{
    const auto end = image.backdrops.begin() + image.count;
    const auto hit = std::find_if(image.backdrops.begin(), end,
                                  [&](const Backdrop& b) { return holdsPixels(target, area, b.background); });
    if (hit != end)
        return hit->pixels;
    Backdrop& slot = image.backdrops[image.next];
    image.next = std::uint8_t((image.next + 1) % image.backdrops.size());
    image.count = std::uint8_t(std::min<std::size_t>(image.count + 1u, image.backdrops.size()));
    slot.background = target.copy(area);
    slot.pixels = slot.background.copy();
    QPainter painter(&slot.pixels);
    painter.setRenderHints(hints);
    drawSkText(&painter, text, float(-image.area.x()), float(-image.area.y()), font, QColor::fromRgba(argb));
    return slot.pixels;
}

} // namespace veltrane
