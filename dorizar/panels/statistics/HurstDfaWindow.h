// The Hurst/DFA panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class HurstDfaWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit HurstDfaWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Hurst/DFA"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
