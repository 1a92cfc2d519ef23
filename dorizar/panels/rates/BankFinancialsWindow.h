// The Bank Stress panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class BankFinancialsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit BankFinancialsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Bank Stress"), engine, parent)
    {
    }
};

} // namespace veltrane
