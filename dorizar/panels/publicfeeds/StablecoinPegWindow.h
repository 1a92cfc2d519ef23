// The Stablecoin Peg panel as the shell docks it; what it shows comes with the public-feed panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class StablecoinPegWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit StablecoinPegWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Stablecoin Peg"), engine, parent)
    {
    }
};

} // namespace veltrane
