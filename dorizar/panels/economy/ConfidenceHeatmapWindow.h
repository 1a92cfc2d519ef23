// The Confidence panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ConfidenceHeatmapWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit ConfidenceHeatmapWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Confidence"), engine, parent)
    {
    }
};

} // namespace veltrane
