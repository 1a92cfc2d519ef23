// The Perp Funding panel as the shell docks it; what it shows comes with the public-feed panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CryptoFundingWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CryptoFundingWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Perp Funding"), engine, parent)
    {
    }
};

} // namespace veltrane
