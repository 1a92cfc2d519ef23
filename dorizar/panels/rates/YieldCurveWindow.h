// The Yield Curve panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class YieldCurveWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit YieldCurveWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Yield Curve"), engine, parent)
    {
    }
};

} // namespace veltrane
