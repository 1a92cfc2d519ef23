// The Sec Master panel as the shell docks it; what it shows comes with the company fundamentals panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SecurityMasterWindow : public PendingLinkedEnginePanel {
    Q_OBJECT
public:
    explicit SecurityMasterWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingLinkedEnginePanel(QStringLiteral("Sec Master"), engine, parent)
    {
    }
};

} // namespace veltrane
