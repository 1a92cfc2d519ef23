// The Greeks panel as the shell docks it; what it shows comes with the gamma panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class OptionsGreeksWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit OptionsGreeksWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Greeks"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
