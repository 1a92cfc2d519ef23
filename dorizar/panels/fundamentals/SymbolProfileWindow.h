// The Symbol Profile panel as the shell docks it; what it shows comes with the company fundamentals panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SymbolProfileWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit SymbolProfileWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Symbol Profile"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
