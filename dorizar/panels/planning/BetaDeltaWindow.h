// The β·Δ panel as the shell docks it; what it shows comes with the trade planning tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class BetaDeltaWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    // The positions model is null while the shell has no Positions window.
    explicit BetaDeltaWindow(EngineHandle* engine, PositionsModel* positionsModel, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("β·Δ"), engine, parent), positionsModel_(positionsModel)
    {
    }

    PositionsModel* positionsModel() const { return positionsModel_; }

private:
    PositionsModel* positionsModel_;
};

} // namespace veltrane
