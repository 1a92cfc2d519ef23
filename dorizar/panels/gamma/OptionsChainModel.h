// The options-chain table: one row per strike of the selected expiry.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace veltrane {

struct OptionsChainRow {
    double strike = 0.0;
    double callBid = 0.0;
    double callAsk = 0.0;
    double putBid = 0.0;
    double putAsk = 0.0;
};

class OptionsChainModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<OptionsChainRow>& rows)
    {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    const QList<OptionsChainRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole || index.row() >= int(rows_.size()))
            return {};
        const OptionsChainRow& row = rows_[index.row()];
        const double values[] = {row.callBid, row.callAsk, row.strike, row.putBid, row.putAsk};
        return values[index.column()];
    }

private:
    QList<OptionsChainRow> rows_;
};

} // namespace veltrane
