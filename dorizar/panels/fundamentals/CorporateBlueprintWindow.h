// The Corporate Blueprint panel as the shell docks it; what it shows comes with the company fundamentals panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CorporateBlueprintWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit CorporateBlueprintWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Corporate Blueprint"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
