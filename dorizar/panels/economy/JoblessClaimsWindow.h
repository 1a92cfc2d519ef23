// The Claims panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class JoblessClaimsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit JoblessClaimsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Claims"), engine, parent)
    {
    }
};

} // namespace veltrane
