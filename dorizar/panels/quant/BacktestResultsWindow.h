// The Backtest Results panel as the shell docks it; what it shows comes with the quant research tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class BacktestResultsWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit BacktestResultsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Backtest Results"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
