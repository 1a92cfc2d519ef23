// The Granger panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class GrangerCausalityWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit GrangerCausalityWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Granger"), engine, parent)
    {
    }
};

} // namespace veltrane
