// Text for painted views: shared typefaces, per-thread caches of laid-out strings and
// of ASCII advances, the CJK/Korean face swap, and the Arabic rewrite into shaped
// presentation forms in visual order. Every cache is per thread, so nothing locks.
#pragma once

#include "Typefaces.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace veltrane {

enum class SkFontEdging : std::uint8_t { Alias, AntiAlias, SubpixelAntiAlias };
enum class SkFontHinting : std::uint8_t { None, Slight, Normal, Full };

// A typeface at a size with its rendering flags; sizes are in pixels.
struct SkFont {
    TypefaceRef typeface;
    float size = 12.0f;
    float scaleX = 1.0f;
    float skewX = 0.0f;
    bool embolden = false;
    bool subpixel = false;
    SkFontEdging edging = SkFontEdging::AntiAlias;
    SkFontHinting hinting = SkFontHinting::Normal;
};

// The QFont that draws and measures an SkFont (pixel size kept fractional).
QFont toQFont(const SkFont& font);

enum class BidiClass : std::uint8_t { L = 0, R = 1, AL = 2, EN = 3, AN = 4, ES = 5, ET = 6, CS = 7, WS = 8, ON = 9, BN = 10 };

BidiClass bidiClassOf(char32_t codePoint);
// One line, right-to-left paragraph, no explicit embeddings; returns visual order.
std::vector<char32_t> reorderBidiLine(const std::vector<char32_t>& line);
// Arabic shaping into Presentation Forms-B plus visual reordering, line by line.
std::string shapeAndReorderRtl(std::string_view utf8);

// True (and out filled) when the text holds Arabic script and was rewritten.
bool rtlDisplayText(const char* utf8, std::size_t length, std::string& out);
std::string skiaSafeText(const char* utf8);

SkFont fontForText(const SkFont& font, std::string_view utf8);

// Draws with the baseline at y, like any Skia text call.
void drawSkText(QPainter* canvas, const char* utf8, float x, float y, const SkFont& font, const QColor& paint);
float measureSkText(const SkFont& font, const char* utf8, std::size_t length);

// The glyphs drawSkText lays down for a text: drawn at (x, y), each run goes at
// (x, y - ascent) with the painter translated by (x, y). No runs when it draws the text
// another way.
struct SkTextGlyphs {
    QList<QGlyphRun> runs;
    qreal ascent = 0;
};
SkTextGlyphs skTextGlyphs(const SkFont& font, const char* utf8);

// Drops the calling thread's laid-out strings, rewrites and advances.
void clearSkTextCaches();

// Sizes of the calling thread's caches, how many single characters it measured and how many
// texts it laid out.
struct SkTextCacheStats {
    std::size_t blobs = 0;
    std::size_t rewrites = 0;
    std::size_t advanceFonts = 0;
    std::uint64_t characterMeasures = 0;
    std::uint64_t layouts = 0; // texts laid out by the layout engine
    std::uint64_t wholeMeasures = 0; // texts measured whole, not from character advances
};
SkTextCacheStats skTextCacheStats();

} // namespace veltrane
