// The Analyst Ratings panel as the shell docks it; what it shows comes with the ownership and analyst panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class AnalystRatingsWindow : public PendingLinkedEnginePanel {
    Q_OBJECT
public:
    explicit AnalystRatingsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingLinkedEnginePanel(QStringLiteral("Analyst Ratings"), engine, parent)
    {
    }
};

} // namespace veltrane
