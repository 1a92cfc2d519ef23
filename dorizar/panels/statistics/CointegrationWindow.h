// The Cointegration panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CointegrationWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CointegrationWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Cointegration"), engine, parent)
    {
    }
};

} // namespace veltrane
