// One line of a painted window's hover readout: a label, its value and the value's colour.
#pragma once

#include <cstdint>
#include <string>

namespace veltrane {

struct ReadoutRow {
    std::string label; // UTF-8
    std::string value; // UTF-8
    uint32_t color = 0; // ARGB of the value
};

} // namespace veltrane
