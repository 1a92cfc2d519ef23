// The Brazil Focus panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class BrazilFocusWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit BrazilFocusWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Brazil Focus"), engine, parent)
    {
    }
};

} // namespace veltrane
