// A journal tag found by its name, for callers that know tags only by what the user sees.
#pragma once

#include "journal/TradeStore.h"

#include <QString>

#include <cstdint>

namespace veltrane {

// The id of the first tag named exactly `name`; -1 when the journal has none.
inline int32_t tagIdByName(const TradeStore& store, const QString& name)
{
    for (const JournalTag& tag : store.tags()) {
        if (tag.name == name)
            return tag.id;
    }
    return -1;
}

} // namespace veltrane
