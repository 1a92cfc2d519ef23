// One of the user's own fills that the replay film lays over its chart.
#pragma once

#include <QtGlobal>

namespace veltrane {

struct FilmFill {
    qint64 tMs = 0;
    double price = 0.0;
    int qty = 0;
    bool isBuy = false;

    bool operator==(const FilmFill&) const = default;
};

} // namespace veltrane
