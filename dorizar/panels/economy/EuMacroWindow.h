// The EU Macro panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class EuMacroWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit EuMacroWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("EU Macro"), engine, parent)
    {
    }
};

} // namespace veltrane
