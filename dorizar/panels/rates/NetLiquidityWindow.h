// The Net Liquidity panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class NetLiquidityWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit NetLiquidityWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Net Liquidity"), engine, parent)
    {
    }
};

} // namespace veltrane
