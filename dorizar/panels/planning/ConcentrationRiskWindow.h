// The Concentration panel as the shell docks it; what it shows comes with the trade planning tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ConcentrationRiskWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit ConcentrationRiskWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Concentration"), parent)
    {
    }
};

} // namespace veltrane
