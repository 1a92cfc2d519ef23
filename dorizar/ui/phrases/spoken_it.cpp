#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_it()
{
    return {};
}

} // namespace veltrane::phrase_files
