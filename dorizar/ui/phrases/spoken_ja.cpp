#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_ja()
{
    static constexpr PhraseRow kRows[] = {
        {"down", "ja", "下落"},
        {"up", "ja", "上昇"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
