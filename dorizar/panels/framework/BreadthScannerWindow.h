// The market breadth panel as the shell docks it: made with the symbol bus it will
// follow, nothing to scan yet.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class SymbolBus;

class BreadthScannerWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit BreadthScannerWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Market Breadth"), parent), symbolBus_(symbolBus)
    {
    }

    SymbolBus* symbolBus() const { return symbolBus_; }

private:
    SymbolBus* symbolBus_ = nullptr;
};

} // namespace veltrane
