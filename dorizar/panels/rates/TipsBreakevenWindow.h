// The TIPS Breakeven panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TipsBreakevenWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit TipsBreakevenWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("TIPS Breakeven"), engine, parent)
    {
    }
};

} // namespace veltrane
