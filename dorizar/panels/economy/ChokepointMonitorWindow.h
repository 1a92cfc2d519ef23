// The Chokepoints panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ChokepointMonitorWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit ChokepointMonitorWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Chokepoints"), engine, parent)
    {
    }
};

} // namespace veltrane
