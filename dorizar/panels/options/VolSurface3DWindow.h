// The 3D Vol Surface panel as the shell docks it; what it shows comes with the options and volatility panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class VolSurface3DWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit VolSurface3DWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("3D Vol Surface"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
