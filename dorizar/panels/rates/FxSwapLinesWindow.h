// The USD Swaps panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FxSwapLinesWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit FxSwapLinesWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("USD Swaps"), engine, parent)
    {
    }
};

} // namespace veltrane
