#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_ja()
{
    static constexpr PhraseRow kRows[] = {
        {"Clean fill.", "ja", "きれいに約定。"},
        {"Fifteen minutes to the cash open.", "ja", "現物の寄り付きまで15分。"},
        {"down", "ja", "下落"},
        {"up", "ja", "上昇"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
