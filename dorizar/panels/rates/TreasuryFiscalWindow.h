// The Fiscal Pulse panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TreasuryFiscalWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit TreasuryFiscalWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Fiscal Pulse"), engine, parent)
    {
    }
};

} // namespace veltrane
