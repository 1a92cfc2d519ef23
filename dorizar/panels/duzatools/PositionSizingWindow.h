// The position sizer as the shell reaches it: the share count it sends to the ticket.
#pragma once

#include "marketdata/SymbolBus.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class PositionSizingWindow : public QWidget {
    Q_OBJECT
public:
    explicit PositionSizingWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), symbolBus_(symbolBus)
    {
        auto* layout = new QVBoxLayout(this);
        auto* placeholder = new QLabel(QStringLiteral("SIZING"), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }

    SymbolBus* symbolBus() const { return symbolBus_; }

signals:
    void sendToOrderEntry(const QString& symbol, int shares, double entry, double stop);

private:
    SymbolBus* symbolBus_ = nullptr;
};

} // namespace veltrane
