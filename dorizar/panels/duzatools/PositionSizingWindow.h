// The position sizer as the shell reaches it: the share count it sends to the ticket. Its
// inputs are not built yet, so it sends nothing and its dock says so.
#pragma once

#include "marketdata/SymbolBus.h"
#include "ui/PendingPanel.h"

#include <QString>

namespace veltrane {

class PositionSizingWindow : public PendingSymbolPanel {
    Q_OBJECT
public:
    explicit PositionSizingWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr)
        : PendingSymbolPanel(QStringLiteral("Sizing"), symbolBus, parent)
    {
    }

signals:
    void sendToOrderEntry(const QString& symbol, int shares, double entry, double stop);
};

} // namespace veltrane
