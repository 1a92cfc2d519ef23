// The ρ Network panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CorrelationNetworkWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CorrelationNetworkWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("ρ Network"), engine, parent)
    {
    }
};

} // namespace veltrane
