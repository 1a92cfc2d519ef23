// The Prediction Markets panel as the shell docks it; what it shows comes with the news and calendar panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class PredictionMarketsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit PredictionMarketsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Prediction Markets"), engine, parent)
    {
    }
};

} // namespace veltrane
