// Packed ARGB colours (alpha in the top byte), as the painted panels keep them.
#pragma once

#include <QColor>

#include <algorithm>
#include <cstdint>

namespace veltrane {

// The colour's red, green and blue with `alpha` (clamped to 0..255) as its alpha byte.
constexpr uint32_t withAlpha(uint32_t argb, int alpha)
{
    return (uint32_t(std::clamp(alpha, 0, 255)) << 24) | (argb & 0x00FFFFFFu);
}

inline QColor argbColor(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

} // namespace veltrane
