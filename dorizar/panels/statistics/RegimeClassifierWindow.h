// The Regime panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class RegimeClassifierWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit RegimeClassifierWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Regime"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
