// The Regulatory panel as the shell docks it; what it shows comes with the news and calendar panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class RegulatoryWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit RegulatoryWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Regulatory"), engine, parent)
    {
    }
};

} // namespace veltrane
