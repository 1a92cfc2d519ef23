#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_ko()
{
    static constexpr PhraseRow kRows[] = {
        {"down", "ko", "하락"},
        {"up", "ko", "상승"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
