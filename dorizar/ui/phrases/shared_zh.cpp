/*
 * Supplies no shared Chinese rows: the returned span is empty.
 */
#include "ui/PhraseRows.h"

namespace veltrane::phrase_files {

std::span<const PhraseRow> sharedRows_zh()
{
    return {};
}

} // namespace veltrane::phrase_files
