// The Slippage panel as the shell docks it; what it shows comes with the duza tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SlippageAnalyzerWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit SlippageAnalyzerWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Slippage"), parent)
    {
    }
};

} // namespace veltrane
