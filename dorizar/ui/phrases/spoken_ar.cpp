#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_ar()
{
    static constexpr PhraseRow kRows[] = {
        {"down", "ar", "هبوطاً"},
        {"up", "ar", "صعوداً"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
