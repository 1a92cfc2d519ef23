// The Biz Pulse panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class BusinessPulseWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit BusinessPulseWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Biz Pulse"), engine, parent)
    {
    }
};

} // namespace veltrane
