// The alerts table: the rules, newest first, and the log of fires reported by other
// panels. Rule evaluation comes with the alerts panel; the signals are its outputs.
// GUI thread only.
#pragma once

#include "alerts/AlertEntry.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace veltrane {

class AlertsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct ExternalFire {
        QString symbol;
        QString what;
        int64_t whenMs = 0;
    };

    static constexpr int kColumns = 8;
    static constexpr int kMaxExternalFires = 200;

    using QAbstractTableModel::QAbstractTableModel;

    void addAlert(const AlertEntry& entry)
    {
        beginInsertRows({}, 0, 0);
        rows_.prepend(completed(entry));
        endInsertRows();
    }

    // Replaces every rule, as a reload of the saved entries does.
    void setEntries(const QList<AlertEntry>& entries)
    {
        beginResetModel();
        rows_.clear();
        for (const AlertEntry& entry : entries)
            rows_.append(completed(entry));
        endResetModel();
    }

    const QList<AlertEntry>& entries() const { return rows_; }

    // The row of the alert with `id`; -1 when there is none.
    int rowOfId(const QString& id) const
    {
        for (int row = 0; row < rows_.size(); ++row) {
            if (rows_[row].id == id)
                return row;
        }
        return -1;
    }
    // Rows are edited in place by their owners, who signal the change with `rowChanged`.
    AlertEntry* entryAt(int row) { return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr; }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, kColumns - 1), {Qt::DisplayRole}); }
    void setArmed(int row, bool armed)
    {
        AlertEntry* entry = entryAt(row);
        if (!entry)
            return;
        entry->armed = armed;
        rowChanged(row);
    }
    // -- chart handlers --
    // Removes one rule; a row out of range removes nothing.
    void removeAlert(int row)
    {
        if (row < 0 || row >= rows_.size())
            return;
        beginRemoveRows({}, row, row);
        rows_.removeAt(row);
        endRemoveRows();
    }
    // (end of chart handlers)

    int armedUnfiredCount() const
    {
        int count = 0;
        for (const AlertEntry& entry : rows_)
            count += entry.armed && !entry.fired ? 1 : 0;
        return count;
    }

    // A fire another panel reported; a blank `what` is not one.
    void noteExternalFire(const QString& symbol, const QString& what)
    {
        if (what.trimmed().isEmpty())
            return;
        externalFires_.append(ExternalFire{symbol, what, QDateTime::currentMSecsSinceEpoch()});
        while (externalFires_.size() > kMaxExternalFires)
            externalFires_.removeFirst();
        emit externalAlertFired(symbol, what);
    }
    const QList<ExternalFire>& externalFires() const { return externalFires_; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole || index.row() >= int(rows_.size()))
            return {};
        const AlertEntry& entry = rows_[index.row()];
        switch (index.column()) {
        case 0:
            return entry.symbol;
        case 1:
            return alertOpSymbol(entry.op);
        case 2:
            return entry.threshold;
        case 3:
            return entry.armed;
        case 4:
            return entry.fired;
        case 5:
            return entry.firedPrice;
        case 6:
            return entry.note;
        default:
            return entry.timeframe;
        }
    }

signals:
    void alertFired(const veltrane::AlertEntry& entry, double price);
    void externalAlertFired(const QString& symbol, const QString& what);

private:
    // Every rule has an id and a creation time.
    static AlertEntry completed(const AlertEntry& entry)
    {
        AlertEntry row = entry;
        if (row.id.isEmpty())
            row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!row.created.isValid())
            row.created = QDateTime::currentDateTimeUtc();
        return row;
    }

    QList<AlertEntry> rows_;
    QList<ExternalFire> externalFires_;
};

} // namespace veltrane
