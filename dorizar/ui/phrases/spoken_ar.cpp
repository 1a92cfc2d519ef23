#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_ar()
{
    static constexpr PhraseRow kRows[] = {
        {"Clean fill.", "ar", "تنفيذ نظيف."},
        {"Fifteen minutes to the cash open.", "ar", "خمس عشرة دقيقة على افتتاح السوق النقدية."},
        {"down", "ar", "هبوطاً"},
        {"up", "ar", "صعوداً"},
    };
    return kRows;
}

} // namespace veltrane::phrase_files
