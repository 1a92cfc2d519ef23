// The Overview panel as the shell docks it; what it shows comes with the market overview panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class OverviewWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit OverviewWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Overview"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
