// The Fibonacci panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FibonacciWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit FibonacciWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Fibonacci"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
