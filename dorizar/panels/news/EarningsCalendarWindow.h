// The Earnings panel as the shell docks it; what it shows comes with the news and calendar panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class EarningsCalendarWindow : public PendingSymbolPanel {
    Q_OBJECT
public:
    explicit EarningsCalendarWindow(SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingSymbolPanel(QStringLiteral("Earnings"), symbolBus, parent)
    {
    }
};

} // namespace veltrane
