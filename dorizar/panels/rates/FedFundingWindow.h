// The Funding & Repo panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FedFundingWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit FedFundingWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Funding & Repo"), engine, parent)
    {
    }
};

} // namespace veltrane
