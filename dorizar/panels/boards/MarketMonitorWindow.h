// The Market Monitor panel as the shell docks it; what it shows comes with the market boards.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class MarketMonitorWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit MarketMonitorWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Market Monitor"), engine, parent)
    {
    }
};

} // namespace veltrane
