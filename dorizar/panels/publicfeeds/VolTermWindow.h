// The Vol Term panel as the shell docks it; what it shows comes with the public-feed panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class VolTermWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit VolTermWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Vol Term"), engine, parent)
    {
    }
};

} // namespace veltrane
