// The Premarket panel as the shell docks it; what it shows comes with the market boards.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class PreMarketScannerWindow : public PendingSymbolPanel {
    Q_OBJECT
public:
    explicit PreMarketScannerWindow(SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingSymbolPanel(QStringLiteral("Premarket"), symbolBus, parent)
    {
    }
};

} // namespace veltrane
