#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> menuRows_pt()
{
    return {};
}

} // namespace veltrane::phrase_files
