#pragma once

// Level records the level modes build their cases from.

#include "journal/LevelObject.h"

#include <QString>

#include <cstdint>

namespace veltrane {

// A plain level on "ES" carrying `id`.
inline LevelObject levelWithId(int64_t id)
{
    LevelObject level;
    level.id = id;
    level.symbol = QStringLiteral("ES");
    return level;
}

// A plain "ES" level carrying `id`, at `price`.
inline LevelObject esLevelAt(int64_t id, double price)
{
    LevelObject level = levelWithId(id);
    level.price1 = price;
    return level;
}

} // namespace veltrane
