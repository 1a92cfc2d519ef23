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

// Shared by the chips and the playbook canvas's accents; each has its own rule for an
// index outside the table.
inline constexpr std::array<std::array<int, 3>, kJournalChipCount> kJournalChipRgb{{{34, 197, 94},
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

inline QColor journalChipRgbColor(int32_t index)
{
    const auto& rgb = kJournalChipRgb[std::size_t(index)];
    return QColor(rgb[0], rgb[1], rgb[2]);
}

inline QColor journalChipColor(int32_t index)
{
    return journalChipRgbColor(isJournalChipIndex(index) ? index : kJournalChipFallback);
}

} // namespace veltrane
