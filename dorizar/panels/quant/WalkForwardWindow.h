// The Walk-Forward panel as the shell docks it; what it shows comes with the quant research tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class WalkForwardWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit WalkForwardWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Walk-Forward"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
