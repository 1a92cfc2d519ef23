// The Donchian panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class DonchianWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit DonchianWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Donchian"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
