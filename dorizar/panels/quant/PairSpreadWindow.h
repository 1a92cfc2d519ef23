// The Spread panel as the shell docks it; what it shows comes with the quant research tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class PairSpreadWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit PairSpreadWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Spread"), engine, parent)
    {
    }
};

} // namespace veltrane
