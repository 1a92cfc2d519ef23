// The Sector Rotation panel as the shell docks it; what it shows comes with the sector and FX panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SectorRotationWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit SectorRotationWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Sector Rotation"), engine, parent)
    {
    }
};

} // namespace veltrane
