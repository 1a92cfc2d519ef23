// The Leading Ind panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class OecdCliWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit OecdCliWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Leading Ind"), engine, parent)
    {
    }
};

} // namespace veltrane
