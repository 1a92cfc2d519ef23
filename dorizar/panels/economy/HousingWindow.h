// The Housing panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class HousingWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit HousingWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Housing"), engine, parent)
    {
    }
};

} // namespace veltrane
