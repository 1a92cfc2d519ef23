// Where the owner placed the chart: the replay film's embedded chart (no timeframe chips,
// tools or menus about other windows) and the grid's active cell (an accent frame).
#pragma once

namespace veltrane {

struct ChartRoles {
    bool film = false;
    bool gridActive = false;
};

} // namespace veltrane
