// The economic calendar's table: one row per release, in feed order. Every refresh
// replaces the whole set inside a model reset, so listeners watch `modelReset`.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace veltrane {

struct EconEvent {
    QDateTime time; // in "America/New_York"
    QString country;
    QString name;
    int importance = 0; // 1 low, 2 medium, 3 high
    QStringList symbols;
    QString note; // tooltip
};

// What the Time column sorts by: the release instant (ms), so days sort in time order.
inline constexpr int kEconSortRole = Qt::UserRole + 1;

class EconCalendarModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every row inside one model reset, also with an empty set.
    void setEvents(std::vector<EconEvent> events);
    const std::vector<EconEvent>& events() const { return events_; }

    // The current instant (ms since the epoch) that "today", "tomorrow" and "past" are
    // judged against; the wall clock unless a test sets one.
    void setClock(std::function<int64_t()> nowMs);
    QDateTime now() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString timeText(const EconEvent& event, const QDate& today) const;

    std::vector<EconEvent> events_;
    std::function<int64_t()> nowMs_;
};

// Whole days from `today` to the event's date, both in the display zone.
int64_t econDaysFromToday(const QDateTime& eventTime, const QDateTime& now);

} // namespace veltrane
