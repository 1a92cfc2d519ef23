/*
 * Supplies no shared Portuguese rows: the returned span is empty.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> sharedRows_pt()
{
    return {};
}

} // namespace veltrane::phrase_files
