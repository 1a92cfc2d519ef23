// The economic calendar's table: one row per event. Every refresh replaces the whole
// set, so listeners watch `modelReset`.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>

namespace veltrane {

struct EconEvent {
    QDateTime time;
    QString country;
    QString title;
    int impact = 0;
};

class EconCalendarModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setEvents(const QList<EconEvent>& events)
    {
        beginResetModel();
        events_ = events;
        endResetModel();
    }
    const QList<EconEvent>& events() const { return events_; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(events_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole || index.row() >= int(events_.size()))
            return {};
        const EconEvent& event = events_[index.row()];
        switch (index.column()) {
        case 0:
            return event.time;
        case 1:
            return event.country;
        default:
            return event.title;
        }
    }

private:
    QList<EconEvent> events_;
};

} // namespace veltrane
