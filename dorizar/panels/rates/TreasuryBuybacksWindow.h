// The Buybacks panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TreasuryBuybacksWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit TreasuryBuybacksWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Buybacks"), engine, parent)
    {
    }
};

} // namespace veltrane
