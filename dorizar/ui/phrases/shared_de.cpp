#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> sharedRows_de()
{
    return {};
}

} // namespace veltrane::phrase_files
