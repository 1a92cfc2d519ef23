// The Oil Demand panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class ProductSuppliedWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit ProductSuppliedWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Oil Demand"), engine, parent)
    {
    }
};

} // namespace veltrane
