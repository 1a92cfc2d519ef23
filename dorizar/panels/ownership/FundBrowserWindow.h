// The Fund Browser panel as the shell docks it; what it shows comes with the ownership and analyst panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FundBrowserWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit FundBrowserWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Fund Browser"), engine, parent)
    {
    }
};

} // namespace veltrane
