// The Time & Sales table: one row per print, newest last. Rows are added as the
// shell hands them over; coalesced flushing comes with the tape panel.
#pragma once

#include <QAbstractListModel>
#include <QString>

#include <deque>

namespace veltrane {

class TimeSalesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum PrintClass { Lift = 0, Hit = 1 };

    struct Print {
        QString symbol;
        double price = 0.0;
        double size = 0.0;
        int printClass = Lift;
    };

    // The tape keeps a bounded history; the oldest rows go first.
    static constexpr int kMaxRows = 5000;

    using QAbstractListModel::QAbstractListModel;

    // "Lift" for a buyer-initiated print, "Hit" for a seller-initiated one.
    static QString printClassText(int printClass)
    {
        return printClass == Lift ? QStringLiteral("Lift") : QStringLiteral("Hit");
    }

    void addPrint(const QString& symbol, double price, double size, int printClass)
    {
        if (int(rows_.size()) == kMaxRows) {
            beginRemoveRows({}, 0, 0);
            rows_.pop_front();
            endRemoveRows();
        }
        const int row = int(rows_.size());
        beginInsertRows({}, row, row);
        rows_.push_back(Print{symbol, price, size, printClass});
        endInsertRows();
    }

    const Print& print(int row) const { return rows_[size_t(row)]; }

    // Every row goes, in one model reset.
    void clear()
    {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole || index.row() >= int(rows_.size()))
            return {};
        const Print& p = rows_[size_t(index.row())];
        return QStringLiteral("%1 %2 x %3 %4").arg(p.symbol).arg(p.price).arg(p.size).arg(printClassText(p.printClass));
    }

private:
    // A deque: dropping the oldest row at the cap costs the same as adding one.
    std::deque<Print> rows_;
};

} // namespace veltrane
