// The Compare panel as the shell docks it; what it shows comes with the quant research tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SymbolCompareWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit SymbolCompareWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Compare"), engine, parent)
    {
    }
};

} // namespace veltrane
