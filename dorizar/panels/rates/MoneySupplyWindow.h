// The Money Supply panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class MoneySupplyWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit MoneySupplyWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Money Supply"), engine, parent)
    {
    }
};

} // namespace veltrane
