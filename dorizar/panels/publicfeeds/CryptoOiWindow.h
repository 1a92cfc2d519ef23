// The Crypto OI panel as the shell docks it; what it shows comes with the public-feed panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class CryptoOiWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    explicit CryptoOiWindow(EngineHandle* engine, QWidget* parent = nullptr)
        : PendingEnginePanel(QStringLiteral("Crypto OI"), engine, parent)
    {
    }
};

} // namespace veltrane
