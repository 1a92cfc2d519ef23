// The Auto S/R panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SRDetectorWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit SRDetectorWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Auto S/R"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
