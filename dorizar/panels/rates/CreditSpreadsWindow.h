// The Credit Spreads panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CreditSpreadsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CreditSpreadsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Credit Spreads"), engine, parent)
    {
    }
};

} // namespace veltrane
