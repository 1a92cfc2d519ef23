// The Vol Forecast panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class VolForecastWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit VolForecastWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Vol Forecast"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
