// One recorded move of the user that the replay film marks along the top of its chart.
#pragma once

#include <QtGlobal>

namespace veltrane {

struct FilmMark {
    qint64 tMs = 0;
    // 1 order sent or filled, 2 order pulled or flattened, 3 context change, 0 other.
    int kind = 0;

    bool operator==(const FilmMark&) const = default;
};

} // namespace veltrane
