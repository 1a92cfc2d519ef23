// The Plan panel as the shell docks it; what it shows comes with the trade planning tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TradePlanWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit TradePlanWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Plan"), parent)
    {
    }
};

} // namespace veltrane
