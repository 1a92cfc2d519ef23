#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_zh()
{
    static constexpr PhraseRow kRows[] = {
        {"Clean fill.", "zh", "成交干净。"},
        {"Fifteen minutes to the cash open.", "zh", "距现货开盘还有十五分钟。"},
        {"down", "zh", "下跌"},
        {"up", "zh", "上涨"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
