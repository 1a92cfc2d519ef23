// The AVWAP panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class AnchoredVwapWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit AnchoredVwapWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("AVWAP"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
