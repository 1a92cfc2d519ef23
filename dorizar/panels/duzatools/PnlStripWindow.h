// The Session P&L panel as the shell docks it; what it shows comes with the duza tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class PnlStripWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit PnlStripWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Session P&L"), parent)
    {
    }
};

} // namespace veltrane
