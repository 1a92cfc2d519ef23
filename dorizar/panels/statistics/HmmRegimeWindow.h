// The HMM Regime panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class HmmRegimeWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit HmmRegimeWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("HMM Regime"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
