// The Put/Call Ratio panel as the shell docks it; what it shows comes with the options and volatility panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class PutCallRatioWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit PutCallRatioWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Put/Call Ratio"), engine, parent)
    {
    }
};

} // namespace veltrane
