// The Central Banks panel as the shell docks it; what it shows comes with the news and calendar panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CentralBankWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CentralBankWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Central Banks"), engine, parent)
    {
    }
};

} // namespace veltrane
