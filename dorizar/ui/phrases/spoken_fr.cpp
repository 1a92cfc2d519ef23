/*
 * Supplies no spoken French rows: the returned span is empty.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> spokenRows_fr()
{
    return {};
}

} // namespace veltrane::phrase_files
