// The Ideas panel as the shell docks it; what it shows comes with the briefings.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TradeIdeaWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit TradeIdeaWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Ideas"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
