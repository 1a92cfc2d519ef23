// The twelve chip colours that tag and playbook colour indexes point into, shared by the
// journal's figures and its window's tag chips.
#pragma once

#include <QColor>

#include <array>
#include <cstdint>

namespace veltrane {

inline constexpr int32_t kJournalChipCount = 12;
// The entry an index outside the palette means.
inline constexpr int32_t kJournalChipFallback = 3;

inline bool isJournalChipIndex(int32_t index)
{
    return index >= 0 && index < kJournalChipCount;
}

inline QColor journalChipColor(int32_t index)
{
    static constexpr std::array<std::array<int, 3>, kJournalChipCount> kChips{{{34, 197, 94},
                                                                               {239, 68, 68},
                                                                               {234, 179, 8},
                                                                               {148, 163, 184},
                                                                               {56, 189, 248},
                                                                               {129, 140, 248},
                                                                               {236, 72, 153},
                                                                               {251, 146, 60},
                                                                               {45, 212, 191},
                                                                               {163, 230, 53},
                                                                               {6, 182, 212},
                                                                               {244, 114, 182}}};
    const auto& rgb = kChips[std::size_t(isJournalChipIndex(index) ? index : kJournalChipFallback)];
    return QColor(rgb[0], rgb[1], rgb[2]);
}

} // namespace veltrane
