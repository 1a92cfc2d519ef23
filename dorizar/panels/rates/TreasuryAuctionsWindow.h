// The Auctions panel as the shell docks it; what it shows comes with the rates and credit panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class TreasuryAuctionsWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit TreasuryAuctionsWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Auctions"), engine, parent)
    {
    }
};

} // namespace veltrane
