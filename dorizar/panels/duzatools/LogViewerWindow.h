// The Log Viewer panel as the shell docks it; what it shows comes with the duza tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class LogViewerWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit LogViewerWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Log Viewer"), parent)
    {
    }
};

} // namespace veltrane
