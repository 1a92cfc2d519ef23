// Short cell texts kept as small premultiplied images, one per text, font and colour.
#pragma once

#include "ui/SkiaText.h"

#include <QImage>
#include <QPainter>
#include <QPoint>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace veltrane {

// A layer paint draws hundreds of short numbers, nearly all of them drawn the paint
// before: blending a few ready pixels costs far less than laying glyphs out again. Text
// drawn at whole pixels comes out the same either way. The cache empties itself when it
// is full, so a ladder that scrolls through new prices never grows it without bound.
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
    // The text's pixels, trimmed to the ones it covers, placed relative to the baseline origin.
    struct Image {
        QImage pixels;
        QPoint offset;
    };

    static Image render(const char* text, const SkFont& font, uint32_t argb, QPainter::RenderHints hints);

    std::unordered_map<Key, Image, KeyHash> images_;
};

} // namespace veltrane
