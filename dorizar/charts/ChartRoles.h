// Where the owner placed the chart: the replay film's embedded chart (no timeframe chips,
// tools or menus about other windows), the grid's active cell (an accent frame) and the main
// chart, the only one whose menu offers click trading.
#pragma once

namespace veltrane {

struct ChartRoles {
    bool film = false;
    bool gridActive = false;
    bool trading = false;
};

} // namespace veltrane
