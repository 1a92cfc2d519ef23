// The Yield Spreads panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class YieldSpreadWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit YieldSpreadWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Yield Spreads"), engine, parent)
    {
    }
};

} // namespace veltrane
