// The Industrial panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class IndustrialProductionWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit IndustrialProductionWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Industrial"), engine, parent)
    {
    }
};

} // namespace veltrane
