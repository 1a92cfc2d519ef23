// One line of the Redav Uravizara side panel: a section title, or a label with its value.
#pragma once

#include <cstdint>
#include <string>

namespace veltrane::studies {

struct PanelRow {
    std::string text;  // UTF-8: the title or the row label
    std::string value; // UTF-8, empty for a title
    uint32_t color = 0; // ARGB: title or value colour
    bool isHeader = false;
};

} // namespace veltrane::studies
