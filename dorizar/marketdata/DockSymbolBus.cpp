#include "marketdata/DockSymbolBus.h"

#include "marketdata/LinkGroupManager.h"

#include <utility>

namespace veltrane {

DockSymbolBus::DockSymbolBus(LinkGroupManager& manager, QString dockName, QObject* parent)
    : SymbolBus(parent), manager_(manager), dockName_(std::move(dockName))
{
    connect(&manager_, &LinkGroupManager::groupSymbolChanged, this, [this](int group, const QString&) {
        if (group == manager_.groupOf(dockName_))
            takeGroupSymbol(group);
    });
    connect(&manager_, &LinkGroupManager::dockGroupChanged, this, [this](const QString& name, int group) {
        if (name == dockName_)
            takeGroupSymbol(group);
    });
    connect(this, &SymbolBus::symbolChanged, this, &DockSymbolBus::onOwnSymbolChanged);
    takeGroupSymbol(manager_.groupOf(dockName_));
}

void DockSymbolBus::takeGroupSymbol(int group)
{
    // A dock in "None" keeps what it shows; one that never showed anything starts on the
    // active symbol.
    if (group <= 0 && !symbol().isEmpty())
        return;
    const bool active = group <= 0 || group == LinkGroupManager::kGlobalGroup;
    const QString taken = active && manager_.symbolBus() ? manager_.symbolBus()->symbol() : manager_.groupSymbol(group);
    if (taken.isEmpty())
        return;
    taking_ = true;
    setSymbol(taken);
    taking_ = false;
}

void DockSymbolBus::onOwnSymbolChanged(const QString& symbol)
{
    // A symbol the panel picked moves its group; one taken from the group is already there.
    const int group = manager_.groupOf(dockName_);
    if (!taking_ && group > 0)
        manager_.publish(group, symbol);
}

} // namespace veltrane
