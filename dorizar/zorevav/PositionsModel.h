// The open positions as the shell's marks reach them. Until the positions table
// itself is built a row is its symbol, quantity, average, mark and open P&L.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <utility>

namespace veltrane {

struct PositionRow {
    QString symbol;
    int32_t quantity = 0;  // positive long, negative short
    double averagePrice = 0.0;
    double mark = 0.0;  // 0: never marked
    double pointValue = 1.0;
    double openPnl = 0.0;
    bool hasPnl = true;
};

class PositionsModel {
public:
    void resetRows(QList<PositionRow> rows)
    {
        rows_ = std::move(rows);
        for (PositionRow& row : rows_)
            recomputePnl(row);
    }

    int rowCount() const { return int(rows_.size()); }
    const PositionRow& row(int row) const { return rows_.at(row); }

    // The first row whose symbol equals the argument exactly; -1 when none.
    int rowForSymbol(const QString& symbol) const
    {
        for (int row = 0; row < rowCount(); ++row) {
            if (rows_.at(row).symbol == symbol)
                return row;
        }
        return -1;
    }

    void markRow(int row, double price)
    {
        if (row < 0 || row >= rowCount())
            return;
        PositionRow& target = rows_[row];
        target.mark = price;
        recomputePnl(target);
    }

    double totalOpenPnl() const
    {
        double total = 0.0;
        for (const PositionRow& row : rows_) {
            if (row.hasPnl)
                total += row.openPnl;
        }
        return total;
    }

private:
    static void recomputePnl(PositionRow& row)
    {
        row.hasPnl = row.mark > 0;
        row.openPnl = row.hasPnl ? row.quantity * (row.mark - row.averagePrice) * row.pointValue : 0.0;
    }

    QList<PositionRow> rows_;
};

} // namespace veltrane
