// The Debt Mix panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class DebtCompositionWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit DebtCompositionWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Debt Mix"), engine, parent)
    {
    }
};

} // namespace veltrane
