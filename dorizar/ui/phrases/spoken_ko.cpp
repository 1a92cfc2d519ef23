#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_ko()
{
    static constexpr PhraseRow kRows[] = {
        {"Clean fill.", "ko", "깔끔한 체결."},
        {"Fifteen minutes to the cash open.", "ko", "현물 개장 15분 전."},
        {"down", "ko", "하락"},
        {"up", "ko", "상승"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
