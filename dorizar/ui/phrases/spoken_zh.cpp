#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_zh()
{
    static constexpr PhraseRow kRows[] = {
        {"down", "zh", "下跌"},
        {"up", "zh", "上涨"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
