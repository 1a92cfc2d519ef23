// Correlated markets as the shell docks it: the complex of markets that move with the
// bus symbol, their last prints, and a signal whenever the complex changes so that
// their bars are polled. Its board comes with the market boards.
#pragma once

#include "marketdata/SymbolBus.h"
#include "ui/PendingPanel.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace veltrane {

class CorrelatedMarketsWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit CorrelatedMarketsWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                                     QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Correlated Markets"), engine, symbolBus, parent)
    {
    }

    // The bus symbol the complex is built around; empty without a bus.
    QString symbol() const { return symbolBus() ? symbolBus()->symbol() : QString(); }
    const QStringList& complexSymbols() const { return complex_; }
    void setComplex(const QStringList& symbols)
    {
        if (symbols == complex_)
            return;
        complex_ = symbols;
        emit complexChanged(complex_);
    }
    double lastPrice(const QString& symbol) const { return lastPrices_.value(symbol, 0.0); }

public slots:
    // An unreadable or non-positive price is no quote.
    void onTrade(const QString& symbol, double price)
    {
        if (symbol.isEmpty() || !std::isfinite(price) || price <= 0.0)
            return;
        lastPrices_.insert(symbol, price);
    }

signals:
    void complexChanged(const QStringList& symbols);

private:
    QStringList complex_;
    QHash<QString, double> lastPrices_;
};

} // namespace veltrane
