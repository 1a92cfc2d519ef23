// The shared typefaces every painted view draws its text with. Each slot is resolved
// once per process (thread-safe) and then shared.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace veltrane {

struct Typeface {
    std::uint32_t uniqueId = 0;
    QString family;
    int weight = 400; // CSS-style: 400 regular, 700 bold
};

using TypefaceRef = std::shared_ptr<const Typeface>;

// Regular chart text: the chart sans face unless VELTRANE_MONO_FONT is "b612",
// then B612 Mono, then the UI face.
TypefaceRef monoTypeface();
TypefaceRef monoTypefaceBold();
// The chart sans face when there is one, whatever VELTRANE_MONO_FONT says.
TypefaceRef monoTypefaceFor(bool bold);
TypefaceRef uiTypeface();

// The slots themselves; an empty slot is a null reference.
TypefaceRef chartSansTypeface(bool bold);
TypefaceRef b612Typeface(bool bold);
TypefaceRef cjkTypeface(bool korean, bool bold);

// A typeface made from the bytes of a font file or resource; null when the file cannot
// be opened, is empty, or holds no usable font.
TypefaceRef loadTypefaceFromResource(const QString& resourcePath);

} // namespace veltrane
