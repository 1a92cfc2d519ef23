// The Pivots panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class PivotPointsWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit PivotPointsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Pivots"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
