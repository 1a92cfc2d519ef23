// The Anomaly panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class AnomalyDetectorWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit AnomalyDetectorWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Anomaly"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
