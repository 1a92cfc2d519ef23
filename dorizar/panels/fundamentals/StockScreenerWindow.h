// The Screener panel as the shell docks it; what it shows comes with the company fundamentals panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class StockScreenerWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit StockScreenerWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Screener"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
