// The Financials Sheet panel as the shell docks it; what it shows comes with the company fundamentals panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FinancialsSheetWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit FinancialsSheetWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Financials Sheet"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
