#include "ui/InterfaceCue.h"

namespace veltrane {

namespace {

// GUI thread only, like every caller of the kit's cues.
InterfaceCuePlayer& interfaceCuePlayerSlot()
{
    static InterfaceCuePlayer player;
    return player;
}

} // namespace

void setInterfaceCuePlayer(InterfaceCuePlayer player)
{
    interfaceCuePlayerSlot() = std::move(player);
}

bool playInterfaceCue(const QString& eventKey)
{
    const InterfaceCuePlayer& player = interfaceCuePlayerSlot();
    return player ? player(eventKey) : false;
}

} // namespace veltrane
