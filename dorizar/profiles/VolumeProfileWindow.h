// The Volume Profile panel as the shell docks it; what it shows comes with the profile windows.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class VolumeProfileWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit VolumeProfileWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Volume Profile"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
