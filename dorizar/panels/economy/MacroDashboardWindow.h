// The Macro panel as the shell docks it; what it shows comes with the economic indicator panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class MacroDashboardWindow : public PendingSymbolPanel {
    Q_OBJECT
public:
    explicit MacroDashboardWindow(SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingSymbolPanel(QStringLiteral("Macro"), symbolBus, parent)
    {
    }
};

} // namespace veltrane
