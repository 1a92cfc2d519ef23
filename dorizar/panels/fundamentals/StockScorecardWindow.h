// The Scorecard panel as the shell docks it; what it shows comes with the company fundamentals panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class StockScorecardWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit StockScorecardWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Scorecard"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
