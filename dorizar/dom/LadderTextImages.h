// Short cell texts kept as small images, one per text, font, colour and background.
#pragma once

#include "ui/SkiaText.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace veltrane {

// A layer paint draws hundreds of short numbers, nearly all of them over the same pixels
// as the paint before: copying the finished pixels costs far less than laying glyphs out
// and blending them again. A text is copied only onto exactly the pixels it was drawn
// over, so the result is what drawSkText gives; over anything new it is drawn afresh and
// kept. The cache empties itself when it is full, so a ladder scrolling through new
// prices never grows it without bound.
class LadderTextImages {
public:
    static constexpr std::size_t kMaxImages = 2048;
    static constexpr std::size_t kMaxLength = 23;

    // drawSkText with the baseline at (x, y).
    void draw(QPainter& painter, const char* text, int x, int y, const SkFont& font, uint32_t argb);
    std::size_t size() const { return images_.size(); }

private:
    struct Key {
        std::uint32_t typeface = 0;
        float size = 0;
        float scaleX = 0;
        float skewX = 0;
        std::uint32_t argb = 0;
        std::uint8_t flags = 0;
        std::uint8_t length = 0;
        std::array<char, kMaxLength> text{};
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    // What lay under the text, and the same pixels with the text drawn on them.
    struct Backdrop {
        QImage background;
        QImage pixels;
    };
    // The pixels the text touches, relative to its baseline origin, as drawn over the
    // last few backgrounds it met.
    struct Image {
        QRect area;
        std::array<Backdrop, 4> backdrops;
        std::uint8_t count = 0;
        std::uint8_t next = 0;
    };

    static QRect inkedArea(const char* text, const SkFont& font, uint32_t argb, QPainter::RenderHints hints);
    static const QImage& pixelsOver(Image& image, const QImage& target, const QRect& area, const char* text,
                                    const SkFont& font, uint32_t argb, QPainter::RenderHints hints);

    std::unordered_map<Key, Image, KeyHash> images_;
};

} // namespace veltrane
