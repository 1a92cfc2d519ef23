// The Squeeze panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SqueezeWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit SqueezeWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Squeeze"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
