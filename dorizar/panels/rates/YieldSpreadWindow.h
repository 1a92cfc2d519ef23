// Three Treasury curve spreads in basis points (10Y-2Y, 10Y-3M, 30Y-10Y) on one scale, with
// the latest of each as a chip and the inverted region below zero shaded.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <utility>
#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kYieldSpreadsPath[] = "/api/panels/yield-spreads";

// The shared vertical scale of the three series over their finite values.
std::pair<double, double> yieldSpreadScale(const std::vector<double>& a, const std::vector<double>& b,
                                           const std::vector<double>& c);

class YieldSpreadWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 14400000;

    explicit YieldSpreadWindow(EngineHandle* engine, QWidget* parent = nullptr);

    // A point without a number holds NaN there: a gap in the line, never a false 0 bp.
    const std::vector<double>& s10y2y() const { return s10y2y_; }
    const std::vector<double>& s10y3m() const { return s10y3m_; }
    const std::vector<double>& s30y10y() const { return s30y10y_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    bool holdsData() const { return !s10y2y_.empty(); }
    int paintChips(QPainter& painter, int top) const;
    void paintChart(QPainter& painter, const QRect& rect, int chipTop) const;

    std::vector<double> s10y2y_;
    std::vector<double> s10y3m_;
    std::vector<double> s30y10y_;
    QString asOf_;
};

} // namespace veltrane
