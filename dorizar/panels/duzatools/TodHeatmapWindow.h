// Closed P&L by weekday and hour of close: a 7 × 24 heat map with a total per day and per
// hour, rebuilt from the journal whenever it changes.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <functional>

namespace veltrane {

struct JournalTrade;

struct TodCell {
    double sum = 0;
    int count = 0;
};

// The map of a list of trades; trades without a close time are left out.
struct TodHeatmap {
    std::array<std::array<TodCell, 24>, 7> cells{}; // Monday first
    std::array<double, 7> dayTotals{};
    std::array<double, 24> hourTotals{};
    double scale = 1; // the largest |cell sum|, never below 1

    bool hasTrades() const;
    void add(const JournalTrade& trade);
};

// A cell's or a total's closed P&L in whole dollars: "+12", "-5", and "0" for anything that
// rounds to nothing, never "-0".
QString todCellText(double sum);

class TodHeatmapWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit TodHeatmapWindow(QWidget* parent = nullptr);

    const TodHeatmap& heatmap() const { return map_; }
    // Tests fix the clock that places the "now" marks and ages the status.
    void setClock(std::function<QDateTime()> now);
    // Where the last paint put a cell; empty when no grid was drawn.
    QRect cellRect(int day, int hour) const;

public slots:
    void recompute();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void drawGrid(QPainter& painter, const QRect& rect, int sectionBottom);

    TodHeatmap map_;
    std::int64_t lastRecomputeMs_ = 0;
    int ticks_ = 0;
    // Grid of the last paint: top band bottom, cell width, row height (0 without a grid).
    int gridL_ = 0;
    int gridCw_ = 0;
    int gridRh_ = 0;
    std::function<QDateTime()> now_;
};

} // namespace veltrane
