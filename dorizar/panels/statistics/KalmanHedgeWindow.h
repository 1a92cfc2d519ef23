// The Kalman panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class KalmanHedgeWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit KalmanHedgeWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Kalman"), engine, parent)
    {
    }
};

} // namespace veltrane
