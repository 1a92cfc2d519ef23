// The ladder's row grid: the window's side of it, rows cleared or rebuilt from the book's
// memories; every price-to-row conversion is DomRowGrid's.
#include "dom/DomV2Window.h"

namespace veltrane {

void DomV2Window::resetRows()
{
    grid_.clearRows();
    quote_.reference = 0;
    prints_.hideVwap();
    prints_.markBucketsChanged();
    staticLayerValid_ = false;
}

void DomV2Window::rebuildRowsFromMaps()
{
    if (grid_.rebuildFromBook(bookMemory_))
        update();
}

} // namespace veltrane
