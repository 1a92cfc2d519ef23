// The Risk of Ruin panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class RiskOfRuinWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit RiskOfRuinWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Risk of Ruin"), parent)
    {
    }
};

} // namespace veltrane
