// The GDP Nowcast panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class GdpNowcastWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit GdpNowcastWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("GDP Nowcast"), engine, parent)
    {
    }
};

} // namespace veltrane
