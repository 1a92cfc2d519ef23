// The economic calendar dock: the scheduled US releases of the coming days in the display
// zone, fetched from the backend at start and hourly, filtered by a time window (Today,
// Week, All) and a lowest importance (Imp: All, Med+, High). GUI thread only.
#pragma once

#include "panels/framework/EconCalendarModel.h"
#include "panels/framework/PolledPanel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QModelIndex>
#include <QString>
#include <QTime>

#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace veltrane {

class EconFilterProxy;
class SymbolBus;

inline constexpr char kEconCalendarPath[] = "/api/panels/econ-calendar";
inline constexpr int kEconCalendarRefreshMs = 3'600'000;
// Filter values of the time window: days ahead of today; this or more shows everything.
inline constexpr int kEconAllDays = 999;

// New York release time of a release, from its name (case-sensitive, first match wins).
QTime releaseTimeFor(const QString& name);

// The events of a calendar reply's "events" array; elements without a name or a
// yyyy-MM-dd date are skipped.
std::vector<EconEvent> econEventsFromJson(const QJsonObject& reply);

class EconCalendarWindow : public PolledPanel {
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
    int daysAhead() const { return daysAhead_; }
    int minImportance() const { return minImportance_; }

public slots:
    void onTimeFilterChanged();
    void onImportanceFilterChanged();
    void onRowDoubleClicked(const QModelIndex& index);

protected:
    // The table and its overlay draw themselves.
    void paintContent(QPainter& /*painter*/, const QRect& /*rect*/) override {}

private:
    bool readAnswer(const QJsonObject& reply) override;
    // An answer or a failure leaves the overlay's text to what the panel holds.
    void afterAnswer() override { applyFilters(); }
    void afterFailure(const QString& /*reason*/) override { applyFilters(); }
    QPushButton* addFilterButton(FilterButton which, const QString& text);

    EconCalendarModel* model_ = nullptr;
    EconFilterProxy* proxy_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* overlay_ = nullptr;
    QPushButton* buttons_[6] = {};
    SymbolBus* bus_ = nullptr;
    int daysAhead_ = 7;
    int minImportance_ = 1;
};

} // namespace veltrane
