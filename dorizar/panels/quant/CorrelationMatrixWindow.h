// The Correlation panel as the shell docks it; what it shows comes with the quant research tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CorrelationMatrixWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit CorrelationMatrixWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Correlation"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
