// The %R panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class WilliamsRWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit WilliamsRWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("%R"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
