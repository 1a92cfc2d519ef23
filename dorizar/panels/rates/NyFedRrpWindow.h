// The RRP panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class NyFedRrpWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit NyFedRrpWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("RRP"), engine, parent)
    {
    }
};

} // namespace veltrane
