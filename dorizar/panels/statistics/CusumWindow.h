// The CUSUM panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CusumWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit CusumWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("CUSUM"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
