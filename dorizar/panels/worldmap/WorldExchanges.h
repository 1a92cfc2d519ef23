// The stock exchanges the map knows: where they are and when they trade (local minutes
// after midnight; a second session of -1 means none; day mask bit 0 Monday .. bit 6 Sunday).
#pragma once

#include <span>

namespace veltrane {

struct WorldExchange {
    const char* name;
    const char* city;
    const char* timeZone;
    double lat;
    double lon;
    int open1;
    int close1;
    int open2;
    int close2;
    int dayMask;
};

std::span<const WorldExchange> worldExchanges();

} // namespace veltrane
