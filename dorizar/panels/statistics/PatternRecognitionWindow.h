// The Patterns panel as the shell docks it; what it shows comes with the statistics panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class PatternRecognitionWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit PatternRecognitionWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Patterns"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
