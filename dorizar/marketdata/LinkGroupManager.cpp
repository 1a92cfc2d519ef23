/*
 * Holds what each link group last published and which group each dock belongs to, and signals the
 * changes. A publish equal to the stored value stops there, and a new one is stored before its
 * signal goes out, so a receiver that reads back sees the new value and one that publishes it
 * again starts no loop. Group 1's symbol takes a detour: it goes to the symbol bus and is stored
 * when the bus reports it.
 */
#include "marketdata/LinkGroupManager.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"

namespace veltrane {

LinkGroupManager::LinkGroupManager(SymbolBus* symbolBus, QObject* parent) : QObject(parent), symbolBus_(symbolBus)
{
    if (symbolBus_)
        connect(symbolBus_, &SymbolBus::symbolChanged, this, &LinkGroupManager::onBusSymbolChanged);
}

int LinkGroupManager::groupOf(const QString& objectName) const
{
    // Unlinking a dock takes a stored 0, since a dock without an entry follows the global group.
    return dockGroups_.value(objectName, kGlobalGroup);
}

bool LinkGroupManager::syncTf(const QString& objectName) const
{
    return dockSyncTf_.value(objectName, false);
}

QString LinkGroupManager::groupSymbol(int group) const
{
    return groupSymbols_.value(group);
}

qint64 LinkGroupManager::groupCrosshair(int group) const
{
    return groupCrosshairs_.value(group, kNoCrosshair);
}

QString LinkGroupManager::groupInterval(int group) const
{
    return groupIntervals_.value(group);
}

void LinkGroupManager::onBusSymbolChanged(const QString& symbol)
{
    groupSymbols_.insert(kGlobalGroup, symbol);
    emit groupSymbolChanged(kGlobalGroup, symbol);
}

void LinkGroupManager::publish(int group, const QString& symbol)
{
    if (group <= 0 || symbol.isEmpty())
        return;
    const QString canonical = canonicalSymbol(symbol);
    if (canonical.isEmpty())
        return;
    // Group 1 is the bus itself; its change comes back through onBusSymbolChanged.
    if (group == kGlobalGroup) {
        // Nothing is stored here, so without a bus a symbol published to group 1 is dropped.
        if (symbolBus_)
            symbolBus_->setSymbol(canonical);
        return;
    }
    // Compared in canonical form, so another spelling of the held symbol signals nothing.
    if (canonical == groupSymbols_.value(group))
        return;
    groupSymbols_.insert(group, canonical);
    emit groupSymbolChanged(group, canonical);
}

void LinkGroupManager::publishCrosshair(int group, qint64 ms)
{
    if (group <= 0 || ms == groupCrosshair(group))
        return;
    groupCrosshairs_.insert(group, ms);
    emit crosshairChanged(group, ms);
}

void LinkGroupManager::clearCrosshair(int group)
{
    // The marker is also what an unset group reads as, so clearing a group without a crosshair
    // emits nothing.
    publishCrosshair(group, kNoCrosshair);
}

void LinkGroupManager::publishInterval(int group, const QString& interval)
{
    if (group < 1 || interval.isEmpty() || interval == groupIntervals_.value(group))
        return;
    groupIntervals_.insert(group, interval);
    emit intervalChanged(group, interval);
}

void LinkGroupManager::setSyncTf(const QString& objectName, bool on)
{
    // An unknown dock reads as off, so switching it off neither stores nor signals.
    if (on == syncTf(objectName))
        return;
    dockSyncTf_.insert(objectName, on);
    emit dockSyncTfChanged(objectName, on);
}

void LinkGroupManager::assign(const QString& objectName, int group)
{
    if (group < 0 || group > kMaxGroup)
        return;
    // Emitted even when unchanged, so that a re-applied group reaches the dock again.
    dockGroups_.insert(objectName, group);
    emit dockGroupChanged(objectName, group);
}

} // namespace veltrane
