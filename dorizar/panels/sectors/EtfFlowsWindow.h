// The ETF Flows panel as the shell docks it; what it shows comes with the sector and FX panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class EtfFlowsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit EtfFlowsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("ETF Flows"), engine, parent)
    {
    }
};

} // namespace veltrane
