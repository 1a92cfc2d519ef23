// The Beta Tracker panel as the shell docks it; what it shows comes with the quant research tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class BetaTrackerWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit BetaTrackerWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Beta Tracker"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
