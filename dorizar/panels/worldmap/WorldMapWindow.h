// The world map as the shell docks it: made with the symbol bus it will follow, nothing
// drawn yet.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SymbolBus;

class WorldMapWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit WorldMapWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("World Map"), parent), symbolBus_(symbolBus)
    {
    }

    SymbolBus* symbolBus() const { return symbolBus_; }

private:
    SymbolBus* symbolBus_ = nullptr;
};

} // namespace veltrane
