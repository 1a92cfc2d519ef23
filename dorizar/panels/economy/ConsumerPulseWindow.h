// The Consumer panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ConsumerPulseWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit ConsumerPulseWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Consumer"), engine, parent)
    {
    }
};

} // namespace veltrane
