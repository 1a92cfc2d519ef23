// The Vol Surface panel as the shell docks it; what it shows comes with the options and volatility panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class VolSurfaceWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit VolSurfaceWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Vol Surface"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
