// The Vol Cone panel as the shell docks it; what it shows comes with the options and volatility panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class VolConeWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit VolConeWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Vol Cone"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
