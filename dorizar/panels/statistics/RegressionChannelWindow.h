// The Reg Channel panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class RegressionChannelWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit RegressionChannelWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Reg Channel"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
