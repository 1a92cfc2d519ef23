// The watchlist's rows as the shell's live ticks reach them. Until the watchlist
// itself is built a row is its symbol, its last price and the start of its flash.
#pragma once

#include "marketdata/DepthBook.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

class WatchlistModel {
public:
    struct Row {
        QString symbol;
        double last = 0.0;
        int64_t flashStartMs = 0;  // 0: no flash yet
    };

    // Replaces the rows; a symbol listed twice keeps its first row.
    void setSymbols(const QStringList& symbols)
    {
        rows_.clear();
        index_.clear();
        for (const QString& symbol : symbols) {
            if (index_.contains(symbol))
                continue;
            index_.insert(symbol, int(rows_.size()));
            rows_.append(Row{symbol});
        }
    }

    int rowCount() const { return int(rows_.size()); }
    const Row& row(int row) const { return rows_.at(row); }

    // Exact and case-sensitive; -1 when the symbol has no row.
    int rowForSymbol(const QString& symbol) const { return index_.value(symbol, -1); }

    void setLastPrice(int row, double price)
    {
        if (row < 0 || row >= rowCount())
            return;
        Row& target = rows_[row];
        target.last = price;
        target.flashStartMs = depthClockMs();
    }

private:
    QList<Row> rows_;
    QHash<QString, int> index_;
};

} // namespace veltrane
