// The Grid Price Map panel as the shell docks it; what it shows comes with the public-feed panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class GridLmpWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit GridLmpWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Grid Price Map"), engine, parent)
    {
    }
};

} // namespace veltrane
