// The contract card of the linked symbol: tick value and size, class, exchange, point value
// and currency, all from the shared symbol lookups, so it shows what P&L and order maths use.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QString>

namespace veltrane {

// What the card shows for one symbol.
struct ContractSpec {
    QString symbol;
    QString instrumentClass; // "Futures", "Crypto" or "Equity"
    QString exchange;        // "—" for crypto and equities
    QString currency;
    QString currencySign;
    double tickSize = 0;
    double pointValue = 0;
    bool tabled = true; // false for a future that only the lookups' fallbacks cover

    double tickValue() const { return tickSize * pointValue; }
};

ContractSpec contractSpecFor(const QString& symbol);
// 8 decimals with trailing zeros and a trailing point removed: "0.25", "1", "0.03125".
QString tickSizeText(double tickSize);

class ContractSpecsWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit ContractSpecsWindow(QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }

public slots:
    // Trimmed and upper-cased; the same symbol again repaints nothing.
    void setSymbol(const QString& symbol);

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString symbol_;
};

} // namespace veltrane
