// The Payoff panel as the shell docks it; what it shows comes with the options and volatility panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class OptionsPayoffWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit OptionsPayoffWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Payoff"), parent)
    {
    }
};

} // namespace veltrane
