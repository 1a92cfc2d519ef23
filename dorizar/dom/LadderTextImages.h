// Short cell texts kept as small images, one per text, font, colour and background.
#pragma once

#include "ui/SkiaText.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrane {

// A layer paint draws hundreds of short numbers, nearly all of them over the same pixels
// as the paint before: copying the finished pixels costs far less than laying glyphs out
// and blending them again. A text is copied only onto exactly the pixels it was drawn
// over, so the result is what drawSkText gives; over anything new it is drawn afresh and
// kept. Once full, the cache keeps what was used since it last filled and drops the rest:
// a ladder scrolling through new prices never grows it without bound, and a frame does not
// find every text it draws gone at once.
//
// Texts that Qt shapes (DomPalette's drawText in a QFont) are kept the same way, and their
// advances with them: shaping a short number costs more than blending it.
// A map of at most `limit` entries: once its newer half is full, the older half is dropped
// and the newer takes its place; an entry found in the older half moves to the newer.
template <typename K, typename V, typename Hash>
class RecentMap {
public:
    explicit RecentMap(std::size_t limit) : half_(std::max<std::size_t>(limit / 2, 1)) {}
    V* find(const K& key)
    {
        if (auto it = newer_.find(key); it != newer_.end())
            return &it->second;
        auto node = older_.extract(key);
        if (node.empty())
            return nullptr;
        // The node itself moves over: a lookup that promotes allocates nothing.
        makeRoom();
        return &newer_.insert(std::move(node)).position->second;
    }
    V& insert(const K& key, V value)
    {
        makeRoom();
        return newer_.insert_or_assign(key, std::move(value)).first->second;
    }
    std::size_t size() const { return newer_.size() + older_.size(); }

private:
    void makeRoom()
    {
        if (newer_.size() >= half_) {
            older_ = std::move(newer_);
            newer_.clear();
        }
    }

    std::size_t half_;
    std::unordered_map<K, V, Hash> newer_;
    std::unordered_map<K, V, Hash> older_;
};

class LadderTextImages {
public:
    static constexpr std::size_t kMaxImages = 2048;
    static constexpr std::size_t kMaxLength = 23;
    static constexpr qsizetype kMaxShapedLength = 63;

    // drawSkText with the baseline at (x, y).
    void draw(QPainter& painter, const char* text, int x, int y, const SkFont& font, uint32_t argb);
    // The pixels draw() would touch for the text, relative to its baseline origin, in any
    // colour; none when they are not known beforehand (no raster target, a text draw()
    // does not keep, ink that could not be bounded).
    std::optional<QRect> inkArea(QPainter& painter, const char* text, const SkFont& font);
    // drawText(painter, text, x, y, toQFont(font), argb), the painter's font and pen set as it
    // sets them.
    void drawShaped(QPainter& painter, const QString& text, double x, double y, const SkFont& font, uint32_t argb);
    // The pixels drawShaped would touch for the text, relative to its rounded baseline origin,
    // in any colour; none when they are not known beforehand.
    std::optional<QRect> shapedInkArea(QPainter& painter, const QString& text, const SkFont& font);
    // QFontMetricsF(toQFont(font)).horizontalAdvance(text).
    double shapedAdvance(const QString& text, const SkFont& font);
    std::size_t size() const { return images_.size() + shapedImages_.size(); }
    // Texts drawn afresh and kept, rather than copied.
    std::uint64_t freshDraws() const { return freshDraws_; }
    // Draws made only to see where ink falls: a text's, or one glyph's for texts made of glyphs
    // already seen.
    std::uint64_t inkProbes() const { return inkProbes_; }

private:
    // What a text's pixels depend on besides its colour and what lies under it.
    struct Look {
        std::uint32_t typeface = 0;
        float size = 0;
        float scaleX = 0;
        float skewX = 0;
        std::uint8_t fontFlags = 0;
        std::uint32_t hints = 0;
        int dotsPerMeterX = 0;
        int dotsPerMeterY = 0;
        bool operator==(const Look&) const = default;
    };
    struct Key {
        Look look;
        std::uint32_t argb = 0;
        std::uint8_t length = 0;
        std::array<char, kMaxLength> text{};
        bool operator==(const Key&) const = default;
    };
    struct ShapedKey {
        Look look;
        std::uint32_t argb = 0;
        QString text;
        bool operator==(const ShapedKey&) const = default;
    };
    // One glyph of a laid-out run at an offset within a pixel, in 64ths as the layout gives it.
    struct GlyphKey {
        Look look;
        std::uint32_t rawFont = 0;
        std::uint32_t glyph = 0;
        std::uint8_t fractionX = 0;
        std::uint8_t fractionY = 0;
        bool operator==(const GlyphKey&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
        std::size_t operator()(const ShapedKey& k) const;
        std::size_t operator()(const GlyphKey& k) const;
    };
    // What lay under the text, and the same pixels with the text drawn on them.
    struct Backdrop {
        QImage background;
        QImage pixels;
    };
    // The pixels the text touches, relative to its baseline origin, as drawn over the
    // last few backgrounds it met. A text whose ink could not be bounded is always drawn.
    struct Image {
        QRect area;
        bool bounded = true;
        std::array<Backdrop, 4> backdrops;
        std::uint8_t count = 0;
        std::uint8_t next = 0;
    };
    // The painter and target may be null where only the font matters.
    static Look lookOf(const SkFont& font, const QPainter* painter, const QImage* target);
    // The pixels `render` touches around its baseline origin; none when they could not be
    // bounded.
    template <typename Render>
    static std::optional<QRect> inkedArea(const Look& look, double advance, const QImage& target, const Render& render);
    // Copies the text's pixels over what lies under it when they were kept for that, else
    // draws it with the painter and keeps what it gave; false when it must be drawn the
    // plain way.
    template <typename Render>
    bool copyInto(QPainter& painter, QImage& target, Image& image, int x, int y, uint32_t argb,
                  const Render& render);
    // The kept image of a text, its ink area measured the first time the text is met.
    template <typename KeyT, typename Measure>
    static Image& imageFor(RecentMap<KeyT, Image, KeyHash>& images, RecentMap<KeyT, std::optional<QRect>, KeyHash>& areas,
                           const KeyT& key, const Measure& measure);
    const QFont& qfontFor(const SkFont& font);
    // The ink of a drawSkText text as the union of its glyphs' inks, each glyph measured once
    // at each offset within a pixel; none when the text is not drawn as plain glyph runs.
    std::optional<std::optional<QRect>> glyphInkArea(const Look& look, const SkFont& font, const char* text,
                                                     const QImage& target);
    std::optional<QRect> textInkArea(const Look& look, const SkFont& font, const char* text, std::size_t length,
                                     const QImage& target);
    std::uint32_t rawFontId(const QRawFont& font);

    RecentMap<Key, Image, KeyHash> images_{kMaxImages};
    // Ink areas do not depend on the colour: keyed with argb 0.
    RecentMap<Key, std::optional<QRect>, KeyHash> areas_{kMaxImages};
    RecentMap<ShapedKey, Image, KeyHash> shapedImages_{kMaxImages};
    RecentMap<ShapedKey, std::optional<QRect>, KeyHash> shapedAreas_{kMaxImages};
    RecentMap<ShapedKey, double, KeyHash> shapedAdvances_{kMaxImages};
    std::vector<std::pair<Look, QFont>> qfonts_;
    RecentMap<GlyphKey, std::optional<QRect>, KeyHash> glyphAreas_{kMaxImages};
    std::vector<QRawFont> rawFonts_;
    std::uint64_t freshDraws_ = 0;
    std::uint64_t inkProbes_ = 0;
};

} // namespace veltrane
