// The Short Interest panel as the shell docks it; what it shows comes with the sector and FX panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ShortInterestWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit ShortInterestWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Short Interest"), engine, parent)
    {
    }
};

} // namespace veltrane
