// The Agg Greeks panel as the shell docks it; what it shows comes with the options and volatility panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class AggregateGreeksWindow : public PendingPositionsPanel {
    Q_OBJECT
public:
    explicit AggregateGreeksWindow(PositionsModel* positionsModel, QWidget* parent = nullptr)
        : PendingPositionsPanel(QStringLiteral("Agg Greeks"), positionsModel, parent)
    {
    }
};

} // namespace veltrane
