// The Activists panel as the shell docks it; what it shows comes with the ownership and analyst panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ActivistStakesWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit ActivistStakesWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Activists"), engine, parent)
    {
    }
};

} // namespace veltrane
