// The painted facts of the trade loaded in the journal's detail pane: nine label and value
// rows coloured by meaning, or "select a trade". It never reads the store: the window
// hands it a copy.
#pragma once

#include "journal/JournalRecords.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace veltrane {

struct TradeFactRow {
    QString label;
    QString value;
    QColor color;
};

// A price in the symbol's notation: 32nds for the bond futures, else the tick's decimals.
QString tradeFactsPrice(double price, const QString& symbol);

class TradeFactsCard : public QWidget {
public:
    explicit TradeFactsCard(QWidget* parent = nullptr);

    void setTrade(const std::optional<JournalTrade>& shown);
    // The nine rows of the trade held, in paint order.
    QList<TradeFactRow> factRows() const;

    JournalTrade trade;
    bool hasTrade = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrane
