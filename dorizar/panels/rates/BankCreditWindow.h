// The Bank Credit panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class BankCreditWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit BankCreditWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Bank Credit"), engine, parent)
    {
    }
};

} // namespace veltrane
