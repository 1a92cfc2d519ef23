// The Time-of-Day panel as the shell docks it; what it shows comes with the duza tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TodHeatmapWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit TodHeatmapWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Time-of-Day"), parent)
    {
    }
};

} // namespace veltrane
