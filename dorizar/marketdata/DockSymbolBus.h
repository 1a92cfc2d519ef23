// The symbol of one dock's link group, in the shape of the symbol bus, for a panel that
// follows a bus: it takes its group's symbol whenever the group's symbol or the dock's
// group changes, and a symbol the panel sets on it goes to the group. In group 1 it
// follows the terminal's active symbol; in "None" it keeps its own, the active symbol when it
// had none. GUI thread only.
#pragma once

#include "marketdata/SymbolBus.h"

#include <QString>

namespace veltrane {

class LinkGroupManager;

class DockSymbolBus : public SymbolBus {
    Q_OBJECT
public:
    // `manager` outlives it (both are the window's); `dockName` is the dock's object name.
    DockSymbolBus(LinkGroupManager& manager, QString dockName, QObject* parent = nullptr);

    const QString& dockName() const { return dockName_; }

private:
    void takeGroupSymbol(int group);
    void onOwnSymbolChanged(const QString& symbol);

    LinkGroupManager& manager_;
    QString dockName_;
    bool taking_ = false;
};

} // namespace veltrane
