// The Global Macro panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class IntlMacroWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit IntlMacroWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Global Macro"), engine, parent)
    {
    }
};

} // namespace veltrane
