// The Delinquency panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class LoanDelinquencyWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit LoanDelinquencyWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Delinquency"), engine, parent)
    {
    }
};

} // namespace veltrane
