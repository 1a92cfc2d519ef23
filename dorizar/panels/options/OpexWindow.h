// The OPEX panel as the shell docks it; what it shows comes with the options and volatility panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class OpexWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit OpexWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("OPEX"), engine, parent)
    {
    }
};

} // namespace veltrane
