/*
 * Relays symbol, crosshair position and crosshair time as signals tagged with their link group; a
 * group of zero or below emits nothing.
 */
#include "charts/ChartLinkBus.h"

namespace veltrane {

void ChartLinkBus::publishSymbol(int group, const QString& symbol)
{
    if (group > 0)
        emit symbolChanged(group, symbol);
}

void ChartLinkBus::publishCrosshair(int group, double frac)
{
    if (group > 0)
        emit crosshairChanged(group, frac);
}

void ChartLinkBus::publishCrosshairTime(int group, qlonglong ms)
{
    if (group > 0)
        emit crosshairTimeChanged(group, ms);
}

} // namespace veltrane
