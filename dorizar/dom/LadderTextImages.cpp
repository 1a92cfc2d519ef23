/*
 * Draws the ladder's texts by copying pixels kept from an earlier draw of the same text, look and
 * colour over the same background, and renders them only when no such copy exists. A draw builds a
 * key, finds or measures the rectangle the ink covers, then compares the pixels under that
 * rectangle with the backdrops kept for the image. Ink rectangles are cached apart from the images
 * and without colour, and the ink queries read the same caches. Texts that are too long, or
 * painters with no direct target image, bypass all of this and are drawn plainly.
 */
#include "dom/LadderTextImages.h"

#include "dom/DomPalette.h"
#include "ui/PaintedText.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

namespace veltrane {

namespace {

// Bytes above 0x7f fail whether char is signed or not: they come out either negative or greater
// than 0x7e.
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
    const int width = image.width();
    const int height = image.height();
    // The bounds start inside out, so right still at -1 at the end means no pixel was touched.
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        // Reads four bytes a pixel, so the image must be in a 32-bit format; in the premultiplied
        // one used here a fully transparent pixel is 0.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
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

// Depends on the order of the calls, so equal values in different fields do not cancel out.
void mixHash(std::size_t& h, std::size_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

// Fonts differ by their face and size, never by the painter they draw with.
template <typename Look>
bool sameFont(const Look& a, const Look& b)
{
    return a.typeface == b.typeface && a.size == b.size && a.scaleX == b.scaleX && a.skewX == b.skewX
           && a.fontFlags == b.fontFlags;
}

// Leaves out the scale, the skew and the vertical density. Looks that differ only there share a
// hash, which is allowed; equal looks must hash alike, and they do.
template <typename Look>
std::size_t lookHash(const Look& look)
{
    std::size_t h = look.typeface;
    mixHash(h, std::hash<float>{}(look.size));
    mixHash(h, look.fontFlags);
    mixHash(h, look.hints);
    mixHash(h, std::size_t(look.dotsPerMeterX));
    return h;
}

} // namespace

std::size_t LadderTextImages::KeyHash::operator()(const Key& k) const
{
    std::size_t h = std::hash<std::string_view>{}(std::string_view(k.text.data(), k.length));
    mixHash(h, lookHash(k.look));
    mixHash(h, k.argb);
    return h;
}

std::size_t LadderTextImages::KeyHash::operator()(const GlyphKey& k) const
{
    std::size_t h = lookHash(k.look);
    mixHash(h, k.rawFont);
    mixHash(h, k.glyph);
    // Both fractions are below 64, so the shift keeps them apart: 32 and 16 give 8208.
    mixHash(h, std::size_t(k.fractionX) << 8 | k.fractionY);
    return h;
}

std::size_t LadderTextImages::KeyHash::operator()(const ShapedKey& k) const
{
    std::size_t h = qHash(k.text);
    mixHash(h, lookHash(k.look));
    mixHash(h, k.argb);
    return h;
}

// Without a painter or a target the hints and densities keep their defaults, which suits the font
// and advance caches, where no paint device is involved.
LadderTextImages::Look LadderTextImages::lookOf(const SkFont& font, const QPainter* painter, const QImage* target)
{
    Look look;
    look.typeface = font.typeface ? font.typeface->uniqueId : 0;
    look.size = font.size;
    look.scaleX = font.scaleX;
    look.skewX = font.skewX;
    // Embolden takes bit 0, subpixel bit 1, edging bits 2 and 3, and hinting the bits from 4 up:
    // an emboldened font with edging 2 and nothing else set packs to 9. An edging value above 3
    // would run into the hinting.
    look.fontFlags = std::uint8_t(int(font.embolden) | int(font.subpixel) << 1 | int(font.edging) << 2
                                  | int(font.hinting) << 4);
    if (painter)
        look.hints = std::uint32_t(painter->renderHints().toInt());
    if (target) {
        look.dotsPerMeterX = target->dotsPerMeterX();
        look.dotsPerMeterY = target->dotsPerMeterY();
    }
    return look;
}

// Renders the text on a scratch canvas with the target's density and hints and returns its ink
// relative to the baseline origin. An empty rectangle means no ink; no value means the ink reached
// the canvas edge and its extent is unknown.
template <typename Render>
std::optional<QRect> LadderTextImages::inkedArea(const Look& look, double advance, const QImage& target,
                                                 const Render& render)
{
    // Room for glyphs that reach past their advance, above the ascent or below the descent.
    const int pad = int(std::ceil(look.size)) + 2;
    // For size 12 the pad is 14, the baseline 28 and the height 42; an advance of 30.2 makes the
    // canvas 59 wide.
    const int baseline = 2 * pad;
    const int width = int(std::ceil(std::max(advance, 0.0))) + 2 * pad;
    const int height = 3 * pad;
    // Every new number on the ladder is measured here; the pixels live in one buffer kept
    // for the next, so a first frame of a few hundred texts allocates no images.
    static thread_local std::vector<uchar> pixels;
    // The buffer only grows and the canvas merely wraps it, so the canvas must not outlive this
    // call and render must not come back into inkedArea on the same thread. Old pixels remain in
    // it, hence the clearing below.
    pixels.resize(std::max(pixels.size(), std::size_t(width) * std::size_t(height) * 4));
    QImage canvas(pixels.data(), width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
    canvas.setDotsPerMeterX(target.dotsPerMeterX());
    canvas.setDotsPerMeterY(target.dotsPerMeterY());
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::RenderHints::fromInt(int(look.hints)));
        // Opaque, so even a glyph's faintest pixel shows; coverage, not colour, decides which.
        render(painter, float(pad), float(baseline), 0xffffffffu);
    }
    const QRect covered = coveredRect(canvas);
    if (covered.isEmpty())
        return QRect();
    // Ink up to the canvas edge may have gone on past it.
    if (covered.left() == 0 || covered.top() == 0 || covered.right() == canvas.width() - 1
        || covered.bottom() == canvas.height() - 1)
        return std::nullopt;
    // With a pad of 14 and a baseline of 28, ink starting at canvas pixel (14, 20) is reported at
    // (0, -8).
    return covered.translated(-pad, -baseline);
}

// False tells the caller to draw the text itself; true means the target already holds the right
// pixels, which includes a text with no ink at all.
template <typename Render>
bool LadderTextImages::copyInto(QPainter& painter, QImage& target, Image& image, int x, int y, uint32_t argb,
                                const Render& render)
{
    if (!image.bounded)
        return false;
    if (image.area.isEmpty())
        return true;
    const QRect area = image.area.translated(x, y);
    // Ink partly off the target is left to the painter, which clips it; a kept copy would lack
    // real background there.
    if (!target.rect().contains(area))
        return false;
    // Only the first count slots have been filled; the rest must not be compared.
    const auto end = image.backdrops.begin() + image.count;
    const auto hit = std::find_if(image.backdrops.begin(), end,
                                  [&](const Backdrop& b) { return holdsPixels(target, area, b.background); });
    if (hit == end) {
        // Drawn where it lands, and the pixels it gave kept for the next time.
        Backdrop& slot = image.backdrops[image.next];
        // The slots form a ring: once all are filled, the next miss overwrites the oldest, while
        // count stays at the array's size.
        image.next = std::uint8_t((image.next + 1) % image.backdrops.size());
        image.count = std::uint8_t(std::min<std::size_t>(image.count + 1u, image.backdrops.size()));
        // The background has to be copied before the render and the result after it. The result
        // has the background blended into its soft edges, so it is valid over that background
        // alone.
        slot.background = target.copy(area);
        ++freshDraws_;
        render(painter, float(x), float(y), argb);
        slot.pixels = target.copy(area);
        return true;
    }
    copyPixels(target, area.topLeft(), hit->pixels);
    return true;
}

// Looks for the exact key first, colour included, then for the ink rectangle under the colourless
// key, and measures only if both miss. The reference points into the map, so callers use it before
// they ask for another image.
template <typename KeyT, typename Measure>
LadderTextImages::Image& LadderTextImages::imageFor(RecentMap<KeyT, Image, KeyHash>& images,
                                                    RecentMap<KeyT, std::optional<QRect>, KeyHash>& areas,
                                                    const KeyT& key, const Measure& measure)
{
    if (Image* found = images.find(key))
        return *found;
    KeyT areaKey = key;
    // Ink is measured in one opaque colour, so a text in red and in green shares one rectangle.
    areaKey.argb = 0;
    std::optional<QRect>* area = areas.find(areaKey);
    if (!area)
        area = &areas.insert(areaKey, measure());
    Image image;
    // An unknown extent is cached as well, so such a text is not measured again on each draw;
    // copyInto then refuses it.
    image.bounded = area->has_value();
    image.area = area->value_or(QRect());
    return images.insert(key, std::move(image));
}

// The id is the font's place in the list, found by a linear search.
std::uint32_t LadderTextImages::rawFontId(const QRawFont& font)
{
    const auto known = std::find(rawFonts_.begin(), rawFonts_.end(), font);
    if (known != rawFonts_.end())
        return std::uint32_t(known - rawFonts_.begin());
    // Clearing the list hands the same ids out again to other fonts, so the glyph rectangles keyed
    // by them must go with it.
    if (rawFonts_.size() >= 64) {
        rawFonts_.clear();
        glyphAreas_ = RecentMap<GlyphKey, std::optional<QRect>, KeyHash>(kMaxImages);
    }
    rawFonts_.push_back(font);
    return std::uint32_t(rawFonts_.size() - 1);
}

// Builds a text's ink from its glyphs' cached rectangles, so a new number made of known digits
// needs no rendering. The outer optional is empty when the text can't be composed and must be
// measured whole; the inner one is empty when a glyph's own extent is unknown. The size test is
// written so that a NaN size fails it too.
std::optional<std::optional<QRect>> LadderTextImages::glyphInkArea(const Look& look, const SkFont& font,
                                                                   const char* text, const QImage& target)
{
    // Glyphs past this size may be filled as one path, where inks need not add up.
    if (font.skewX != 0 || !(font.size > 0 && font.size < 48))
        return std::nullopt;
    const SkTextGlyphs glyphs = skTextGlyphs(font, text);
    if (glyphs.runs.isEmpty())
        return std::nullopt;
    QRect ink;
    for (const QGlyphRun& run : glyphs.runs) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // A run with any flag set, such as right-to-left or underlined, is not just the sum of its
        // glyphs.
        if (indexes.size() != positions.size() || run.flags() != QGlyphRun::GlyphRunFlags())
            return std::nullopt;
        const std::uint32_t rawFont = rawFontId(run.rawFont());
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            // The glyph's offset from the baseline origin: whole pixels move its ink, the rest
            // shapes it. Layouts place glyphs on 64ths; anything else is measured whole.
            const double dx = positions[i].x() * 64;
            const double dy = (positions[i].y() - glyphs.ascent) * 64;
            if (dx != std::round(dx) || dy != std::round(dy) || std::abs(dx) > 1e6 || std::abs(dy) > 1e6)
                return std::nullopt;
            const int x64 = int(dx);
            const int y64 = int(dy);
            // The shift rounds down and the mask keeps the rest, also left of the origin: 100
            // gives 1 and 36, while -10 gives -1 and 54, since -64 + 54 is -10.
            const int wholeX = x64 >> 6;
            const int wholeY = y64 >> 6;
            GlyphKey key{look, rawFont, indexes[i], std::uint8_t(x64 & 63), std::uint8_t(y64 & 63)};
            std::optional<QRect>* area = glyphAreas_.find(key);
            if (!area) {
                QGlyphRun one;
                one.setRawFont(run.rawFont());
                one.setGlyphIndexes({indexes[i]});
                // Drawn at its fraction alone, so one measurement serves the glyph at every
                // whole-pixel position.
                one.setPositions({QPointF(key.fractionX / 64.0, key.fractionY / 64.0)});
                const auto render = [&](QPainter& p, float px, float py, uint32_t colour) {
                    p.save();
                    p.setPen(QColor::fromRgba(colour));
                    p.translate(px, py);
                    p.drawGlyphRun(QPointF(0, 0), one);
                    p.restore();
                };
                ++inkProbes_;
                // Twice the font size stands in for the glyph's advance, only to make the canvas
                // wide enough.
                area = &glyphAreas_.insert(key, inkedArea(look, 2 * font.size, target, render));
            }
            // The outer value is set and the inner one empty: the text counts as unbounded, and
            // the caller does not measure it whole.
            if (!area->has_value())
                return std::optional<QRect>();
            // A blank glyph such as a space adds a null rectangle, which leaves the union
            // unchanged.
            ink |= (*area)->translated(wholeX, wholeY);
        }
    }
    return std::optional<QRect>(ink);
}

// Tries the glyphs first and renders the whole text only when they can't be composed.
std::optional<QRect> LadderTextImages::textInkArea(const Look& look, const SkFont& font, const char* text,
                                                   std::size_t length, const QImage& target)
{
    if (const auto composed = glyphInkArea(look, font, text, target))
        return *composed;
    const auto render = [&](QPainter& p, float px, float py, uint32_t colour) {
        drawSkText(&p, text, px, py, font, QColor::fromRgba(colour));
    };
    ++inkProbes_;
    return inkedArea(look, double(measureSkText(font, text, length)), target, render);
}

// Null and empty texts draw nothing. Whenever the cache can't serve the text, the same drawSkText
// call is made directly on the painter.
void LadderTextImages::draw(QPainter& painter, const char* text, int x, int y, const SkFont& font, uint32_t argb)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length == 0)
        return;
    QImage* target = directPaintTarget(painter);
    if (!target || length > kMaxLength || !isPrintableAscii(text, length)) {
        drawSkText(&painter, text, float(x), float(y), font, QColor::fromRgba(argb));
        return;
    }
    const auto render = [&](QPainter& p, float px, float py, uint32_t colour) {
        drawSkText(&p, text, px, py, font, QColor::fromRgba(colour));
    };
    Key key;
    key.look = lookOf(font, &painter, target);
    key.argb = argb;
    // The check above has capped the length at kMaxLength before it is narrowed to a byte and the
    // characters are copied into the key.
    key.length = std::uint8_t(length);
    std::memcpy(key.text.data(), text, length);

    // The measuring lambda runs only when neither the image nor its rectangle is known.
    Image& image = imageFor(images_, areas_, key, [&] { return textInkArea(key.look, font, text, length, *target); });
    if (!copyInto(painter, *target, image, x, y, argb, render))
        drawSkText(&painter, text, float(x), float(y), font, QColor::fromRgba(argb));
}

// Gives the rectangle draw would touch, relative to the text's origin. Empty means nothing is
// drawn; no value means the extent is unknown, and the caller can't assume it is small.
std::optional<QRect> LadderTextImages::inkArea(QPainter& painter, const char* text, const SkFont& font)
{
    const std::size_t length = text ? std::strlen(text) : 0;
    if (length == 0)
        return QRect();
    const QImage* target = directPaintTarget(painter);
    if (!target || length > kMaxLength || !isPrintableAscii(text, length))
        return std::nullopt;
    Key key;
    key.look = lookOf(font, &painter, target);
    key.length = std::uint8_t(length);
    std::memcpy(key.text.data(), text, length);
    if (const std::optional<QRect>* area = areas_.find(key))
        return *area;
    return areas_.insert(key, textInkArea(key.look, font, text, length, *target));
}

// Converts each distinct font once. The reference points into qfonts_, which a later call may
// clear or grow, so it should not be kept past the next call.
const QFont& LadderTextImages::qfontFor(const SkFont& font)
{
    const Look look = lookOf(font, nullptr, nullptr);
    for (const auto& [known, qfont] : qfonts_)
        if (sameFont(known, look))
            return qfont;
    if (qfonts_.size() >= 64)
        qfonts_.clear();
    qfonts_.emplace_back(look, toQFont(font));
    return qfonts_.back().second;
}

// Same path as draw, for QString texts that need not be ASCII; the key holds the text itself.
void LadderTextImages::drawShaped(QPainter& painter, const QString& text, double x, double y, const SkFont& font,
                                  uint32_t argb)
{
    const QFont& qfont = qfontFor(font);
    QImage* target = directPaintTarget(painter);
    if (!target || text.isEmpty() || text.size() > kMaxShapedLength) {
        drawText(painter, text, x, y, qfont, argb);
        return;
    }
    // What drawText leaves behind, whether the text is copied or drawn.
    painter.setFont(qfont);
    painter.setPen(QColor::fromRgba(argb));
    // Images are kept for whole pixels only, so the position is rounded before either path: 10.4
    // becomes 10.
    const double px = std::round(x);
    const double py = std::round(y);
    const auto render = [&](QPainter& p, float atX, float atY, uint32_t colour) {
        drawText(p, text, atX, atY, qfont, colour);
    };
    ShapedKey key;
    key.look = lookOf(font, &painter, target);
    key.argb = argb;
    key.text = text;

    Image& image = imageFor(shapedImages_, shapedAreas_, key, [&] {
        ++inkProbes_;
        return inkedArea(key.look, QFontMetricsF(qfont, target).horizontalAdvance(text), *target, render);
    });
    // Far off the image the position would not fit an int; nothing there is copied anyway.
    const bool onPixels = std::abs(px) < 1e6 && std::abs(py) < 1e6;
    // The range test stands first so that the casts to int never see a value out of range. The
    // fallback uses the font and pen set above.
    if (!onPixels || !copyInto(painter, *target, image, int(px), int(py), argb, render))
        drawText(painter, QPointF(px, py), text);
}

// Shares shapedAreas_ with drawShaped, so asking for the ink before drawing makes the draw's own
// measurement unnecessary while the entry is kept.
std::optional<QRect> LadderTextImages::shapedInkArea(QPainter& painter, const QString& text, const SkFont& font)
{
    if (text.isEmpty())
        return QRect();
    const QImage* target = directPaintTarget(painter);
    if (!target || text.size() > kMaxShapedLength)
        return std::nullopt;
    const QFont& qfont = qfontFor(font);
    ShapedKey key;
    key.look = lookOf(font, &painter, target);
    key.text = text;
    if (const std::optional<QRect>* area = shapedAreas_.find(key))
        return *area;
    const auto render = [&](QPainter& p, float atX, float atY, uint32_t colour) {
        drawText(p, text, atX, atY, qfont, colour);
    };
    const double advance = QFontMetricsF(qfont, target).horizontalAdvance(text);
    ++inkProbes_;
    return shapedAreas_.insert(key, inkedArea(key.look, advance, *target, render));
}

// Measured without a paint device, unlike the advances above that size a canvas for the target.
// Neither the key nor the result depends on a painter.
double LadderTextImages::shapedAdvance(const QString& text, const SkFont& font)
{
    ShapedKey key;
    key.look = lookOf(font, nullptr, nullptr);
    key.text = text;
    if (const double* found = shapedAdvances_.find(key))
        return *found;
    const double advance = QFontMetricsF(qfontFor(font)).horizontalAdvance(text);
    shapedAdvances_.insert(key, advance);
    return advance;
}

} // namespace veltrane
