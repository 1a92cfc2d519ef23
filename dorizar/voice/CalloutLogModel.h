// The call-out log as a four-column table, newest line in row 0. Holds nothing itself:
// every call reads the log.
#pragma once

#include <QAbstractTableModel>

namespace veltrane {

class CalloutLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The log position shown at a row, or -1 outside the log.
    static int entryIndexForRow(int row);
    // Empty for no price; 4 decimals below 10, 2 from 10 on.
    static QString priceText(double price);

    void reload()
    {
        beginResetModel();
        endResetModel();
    }
};

} // namespace veltrane
