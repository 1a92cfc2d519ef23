// The Session Stats panel as the shell docks it; what it shows comes with the duza tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SessionStatsWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit SessionStatsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Session Stats"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
