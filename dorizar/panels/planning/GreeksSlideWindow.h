// The Greeks Slide panel as the shell docks it; what it shows comes with the trade planning tools.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class GreeksSlideWindow : public PendingPositionsPanel {
    Q_OBJECT
public:
    explicit GreeksSlideWindow(PositionsModel* positionsModel, QWidget* parent = nullptr)
        : PendingPositionsPanel(QStringLiteral("Greeks Slide"), positionsModel, parent)
    {
    }
};

} // namespace veltrane
