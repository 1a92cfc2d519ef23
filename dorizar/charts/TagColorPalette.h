// The twelve colours of drawings (and of journal tags), and how a drawing's colour
// index picks one.
#pragma once

#include <array>
#include <cstdint>

namespace veltrane {

inline constexpr std::array<uint32_t, 12> TagColorPalette{
    0xFF22C55Eu, 0xFFEF4444u, 0xFFEAB308u, 0xFF94A3B8u, 0xFF38BDF8u, 0xFF818CF8u,
    0xFFEC4899u, 0xFFFB923Cu, 0xFF2DD4BFu, 0xFFA3E635u, 0xFF06B6D4u, 0xFFF472B6u,
};

// Indices 2..11 pick their palette entry; every other index (the first two included)
// means the fallback.
constexpr uint32_t levelPaletteColor(int32_t colorIndex, uint32_t fallback)
{
    return colorIndex >= 2 && colorIndex < int32_t(TagColorPalette.size()) ? TagColorPalette[std::size_t(colorIndex)]
                                                                            : fallback;
}

} // namespace veltrane
