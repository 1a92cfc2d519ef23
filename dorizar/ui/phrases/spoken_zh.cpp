#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_zh()
{
    return {};
}

} // namespace veltrane::phrase_files
