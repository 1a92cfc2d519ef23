// The FFT panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class FftPeriodogramWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit FftPeriodogramWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("FFT"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
