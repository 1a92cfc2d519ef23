// The CVD panel as the shell docks it; what it shows comes with the technical indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CvdWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit CvdWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("CVD"), engine, symbolBus, parent)
    {
    }
};

} // namespace veltrane
