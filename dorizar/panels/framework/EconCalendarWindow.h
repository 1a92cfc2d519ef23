// The economic calendar dock: the scheduled US releases of the coming days in the display
// zone, fetched from the backend at start and hourly, filtered by a time window (Today,
// Week, All) and a lowest importance (Imp: All, Med+, High). GUI thread only.
#pragma once

#include "panels/framework/EconCalendarModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QModelIndex>
#include <QString>
#include <QTime>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace veltrane {

class EconFilterProxy;
class PanelDataFetcher;
class SymbolBus;

inline constexpr char kEconCalendarPath[] = "/api/panels/econ-calendar";
inline constexpr int kEconCalendarTimeoutMs = 9000;
inline constexpr int kEconCalendarRefreshMs = 3'600'000;
// Filter values of the time window: days ahead of today; this or more shows everything.
inline constexpr int kEconAllDays = 999;

// New York release time of a release, from its name (case-sensitive, first match wins).
QTime releaseTimeFor(const QString& name);

// The events of a calendar reply's "events" array; elements without a name or a
// yyyy-MM-dd date are skipped.
std::vector<EconEvent> econEventsFromJson(const QJsonObject& reply);

class EconCalendarWindow : public QWidget {
    Q_OBJECT
public:
    enum FilterButton { TodayButton, WeekButton, AllButton, AnyImportanceButton, MediumUpButton, HighButton };

    explicit EconCalendarWindow(SymbolBus* bus = nullptr, QWidget* parent = nullptr);

    // Copies the filter state into the proxy and updates the overlay; the shell calls it
    // after a change of display zone.
    void applyFilters();

    EconCalendarModel* model() const { return model_; }
    const std::vector<EconEvent>& events() const { return model_->events(); }
    QTableView* table() const { return table_; }
    QLabel* overlay() const { return overlay_; }
    QPushButton* button(FilterButton which) const { return buttons_[which]; }
    QTimer* refreshTimer() const { return timer_; }
    int daysAhead() const { return daysAhead_; }
    int minImportance() const { return minImportance_; }

public slots:
    void onTimeFilterChanged();
    void onImportanceFilterChanged();
    void onRowDoubleClicked(const QModelIndex& index);
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    QPushButton* addFilterButton(FilterButton which, const QString& text);

    EconCalendarModel* model_ = nullptr;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* timer_ = nullptr;
    EconFilterProxy* proxy_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* overlay_ = nullptr;
    QPushButton* buttons_[6] = {};
    SymbolBus* bus_ = nullptr;
    int daysAhead_ = 7;
    int minImportance_ = 1;
};

} // namespace veltrane
