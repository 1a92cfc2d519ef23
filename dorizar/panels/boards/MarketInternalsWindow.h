// The Internals panel as the shell docks it; what it shows comes with the market boards.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class MarketInternalsWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit MarketInternalsWindow(QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Internals"), parent)
    {
    }
};

} // namespace veltrane
