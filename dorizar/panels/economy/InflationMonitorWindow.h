// The Inflation panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class InflationMonitorWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit InflationMonitorWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Inflation"), engine, parent)
    {
    }
};

} // namespace veltrane
