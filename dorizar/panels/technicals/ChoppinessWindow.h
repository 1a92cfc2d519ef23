// The Chop panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ChoppinessWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit ChoppinessWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Chop"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
