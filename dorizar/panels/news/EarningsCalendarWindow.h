// Upcoming company earnings, ordered by days to the report, with a filter bar, the count of
// the next seven days and a countdown to the next report; a left press on a row makes its
// symbol the workspace symbol.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QString>

#include <cstdint>
#include <vector>

class QComboBox;
class QTimer;

namespace veltrane {

class SymbolBus;

struct EarningsRow {
    QString symbol;
    std::int64_t reportInstantMs = 0;  // local midnight of the report day; 0 when the date did not parse
    int daysToReport = 0;
    bool daysKnown = true;  // false when neither the reply nor the date gave the days
    QString timingLabel;
    bool beforeOpen = false;
    bool afterClose = false;
    double epsEstimate = 0;
    double revenueEstimate = 0;
    double marketCap = 0;
    bool megaCap = false;
};

// One entry of the reply; empty symbol when the entry is to be dropped. `today` gives the
// days to the report when the reply leaves them out.
EarningsRow parseEarningsEntry(const class QJsonObject& entry, const class QDate& today);
bool earningsRowPasses(const EarningsRow& row, int filterIndex);
// "%1 · %2d %3h" for the first row reporting after now, else empty.
QString earningsNextText(const std::vector<EarningsRow>& rows, std::int64_t nowMs);
// The DATE cell: "reported", "TODAY", "—" for an unknown day, else the localized day.
QString earningsDateText(const EarningsRow& row);

class EarningsCalendarWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kTickIntervalMs = 1000;
    static constexpr int kRefetchIntervalMs = 60000;
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 380;
    static constexpr int kFilterBarHeight = 28;
    static constexpr int kRowHeight = 18;

    explicit EarningsCalendarWindow(SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~EarningsCalendarWindow() override;

    SymbolBus* symbolBus() const { return symbolBus_; }
    const std::vector<EarningsRow>& rows() const { return rows_; }
    const std::vector<int>& visibleRows() const { return visibleRows_; }
    int drawnRowCount() const { return drawnRows_; }
    int firstRowTop() const { return firstRowTop_; }
    const QString& statusText() const { return frame_.status; }
    const QString& nextText() const { return nextText_; }
    QComboBox* filterBox() const { return filterBox_; }
    QTimer* tickTimer() const { return tickTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void onTick();
    void onFilterChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void buildFilterBar();

    SymbolBus* symbolBus_;
    QTimer* tickTimer_ = nullptr;
    QComboBox* filterBox_ = nullptr;
    QString nextText_;
    std::vector<EarningsRow> rows_;
    int firstRowTop_ = 0;
    int rowHeight_ = 0;
    std::vector<int> visibleRows_;
    int drawnRows_ = 0;  // the visible rows the last paint drew; presses pick only among these
};

} // namespace veltrane
