// The Fin Stress panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FinancialStressWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit FinancialStressWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Fin Stress"), engine, parent)
    {
    }
};

} // namespace veltrane
