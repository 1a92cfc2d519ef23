// The quote tile as the shell writes it: the symbol and its series key (as the
// engine's bars registry keys series), the best bid and ask of the last depth book
// (0 while none has come) and that book's time (epoch ms, 0 when none). The tile's
// painting comes with the overview panels.
#pragma once

#include "ui/Fnv1a64.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>

namespace veltrane {

class EngineHandle;

class SymbolQuoteWindow : public QWidget {
    Q_OBJECT
public:
    explicit SymbolQuoteWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Quote"), this));
        seriesKey = fnv1a64(symbol);
    }

    // A new symbol starts without a quote.
    void setSymbol(const QString& newSymbol)
    {
        symbol = newSymbol;
        seriesKey = fnv1a64(newSymbol);
        bestBid = 0.0;
        bestAsk = 0.0;
        quoteMs = 0;
        update();
    }

    QString symbol = QStringLiteral("ES");
    uint64_t seriesKey = 0;
    double bestBid = 0.0;
    double bestAsk = 0.0;
    int64_t quoteMs = 0;

private:
    EngineHandle* engine_ = nullptr;
};

} // namespace veltrane
