// The CDS Flow panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CdsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CdsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("CDS Flow"), engine, parent)
    {
    }
};

} // namespace veltrane
