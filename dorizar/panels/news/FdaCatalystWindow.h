// The FDA Catalysts panel as the shell docks it; what it shows comes with the news and calendar panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FdaCatalystWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit FdaCatalystWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("FDA Catalysts"), engine, parent)
    {
    }
};

} // namespace veltrane
