// The order-flow gauge as the shell reaches it: the symbol it follows, the sizes
// bought and sold at the market, the last price and whether it needs repainting.
#pragma once

#include "marketdata/Symbols.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace veltrane {

class OrderflowGaugeWindow : public QWidget {
    Q_OBJECT
public:
    explicit OrderflowGaugeWindow(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* placeholder = new QLabel(QStringLiteral("OF GAUGE"), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }

    const QString& symbol() const { return symbol_; }

    double buyTotal = 0.0;
    double sellTotal = 0.0;
    double lastPrice = 0.0;  // 0: none yet
    bool dirty = false;

public slots:
    // A new instrument starts from an empty gauge; the same one keeps its totals.
    void setSymbol(const QString& symbol)
    {
        if (symbol == symbol_)
            return;
        symbol_ = symbol;
        buyTotal = 0.0;
        sellTotal = 0.0;
        lastPrice = 0.0;
        dirty = true;
    }

    // Prints of other instruments, of size 0 or less, or with an unreadable price or
    // size are ignored; a print without a price still counts its size.
    void ingestTrade(const QString& symbol, double price, double size, bool isBuy)
    {
        if (!std::isfinite(price) || !std::isfinite(size) || !(size > 0) || !symbolsMatch(symbol_, symbol))
            return;
        (isBuy ? buyTotal : sellTotal) += size;
        if (price > 0)
            lastPrice = price;
        dirty = true;
    }

private:
    QString symbol_;
};

} // namespace veltrane
