// The OBV panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ObvWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit ObvWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("OBV"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
