// The Risk panel as the shell docks it; what it shows comes with the duza tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class RiskDashboardWindow : public PendingPositionsPanel {
    Q_OBJECT
public:
    explicit RiskDashboardWindow(PositionsModel* positionsModel, QWidget* parent = nullptr)
        : PendingPositionsPanel(QStringLiteral("Risk"), positionsModel, parent)
    {
    }
};

} // namespace veltrane
