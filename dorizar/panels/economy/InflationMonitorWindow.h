#pragma once

// The inflation monitor: up to five price measures against the inflation target, as a
// strip of latest readings, a chart of the last 36 months aligned on the newest print and
// value chips that drop from the target line, revealed in stages.

#include "panels/economy/MacroTableFrame.h"

#include <vector>

namespace veltrane {

struct InflationSeriesRow {
    QString id;
    QString label;
    double penWidth = 1.0;
    int lineAlpha = 255;
    std::vector<double> yoy;
};

// The chart's value range and its grid: lo + k * step for k below ticks.
struct InflationScale {
    double lo = 0;
    double hi = 1;
    double step = 1;
    int ticks = 0;
};

class InflationMonitorWindow : public MacroTableFrame {
    Q_OBJECT
public:
    static constexpr int kWindowMonths = 36;
    static constexpr int kMaxGridLines = 50;
    // Beyond this a year-over-year rate is not a reading.
    static constexpr double kUnreadableRate = 1e6;
    static constexpr double kDefaultTarget = 2.0;

    explicit InflationMonitorWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~InflationMonitorWindow() override;

    const std::vector<InflationSeriesRow>& rows() const { return rows_; }
    double target() const { return target_; }
    double revealProgress() const { return revealProgress_; }
    double revealDurationMs() const { return revealDurationMs_; }
    bool revealedOnce() const { return revealedOnce_; }
    const QTimer* revealTimer() const { return revealTimer_; }

    static InflationScale inflationScale(const std::vector<InflationSeriesRow>& rows, double target);

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readAnswer(const QJsonObject& answer) override;
    bool holdsRows() const override { return !rows_.empty(); }
    void onRowsShown(bool firstAnswer) override;

private:
    void replayReveal();
    void onRevealTick();

    std::vector<InflationSeriesRow> rows_;
    double target_ = kDefaultTarget;
    QTimer* revealTimer_ = nullptr;
    qint64 revealStartMs_ = 0;
    double revealProgress_ = 1.0;
    double revealDurationMs_ = 1500.0;
    bool revealedOnce_ = false;
};

} // namespace veltrane
