// The Ichimoku panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class IchimokuWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit IchimokuWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Ichimoku"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
