// The FX Matrix panel as the shell docks it; what it shows comes with the sector and FX panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FxMatrixWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit FxMatrixWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("FX Matrix"), engine, parent)
    {
    }
};

} // namespace veltrane
