// The Monte Carlo panel as the shell docks it; what it shows comes with the quant research tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class MonteCarloWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit MonteCarloWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Monte Carlo"), parent)
    {
    }
};

} // namespace veltrane
