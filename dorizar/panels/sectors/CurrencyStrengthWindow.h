// The FX Strength panel as the shell docks it; what it shows comes with the sector and FX panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CurrencyStrengthWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CurrencyStrengthWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("FX Strength"), engine, parent)
    {
    }
};

} // namespace veltrane
