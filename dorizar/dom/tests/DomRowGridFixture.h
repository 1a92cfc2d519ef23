// The row grid the ladder's object tests stand on: ES's quarter tick, anchored at 4500.
#pragma once

#include "dom/DomRowGrid.h"

namespace veltrane {

inline DomRowGrid esRowGrid(int rows = 60, int group = 1)
{
    DomRowGrid grid;
    grid.setVisibleRows(rows);
    grid.setBaseTick(0.25);
    grid.setTickGroup(group);
    grid.setAnchorPrice(4500.0);
    return grid;
}

} // namespace veltrane
