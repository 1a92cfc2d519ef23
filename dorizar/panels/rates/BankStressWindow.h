// The Bank Stress panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class BankStressWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit BankStressWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Bank Stress"), engine, parent)
    {
    }
};

} // namespace veltrane
