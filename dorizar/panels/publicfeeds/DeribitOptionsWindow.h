// The Deribit Options panel as the shell docks it; what it shows comes with the public-feed panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class DeribitOptionsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit DeribitOptionsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Deribit Options"), engine, parent)
    {
    }
};

} // namespace veltrane
