// The Engle-Granger test of two symbols over their shared days: hedge ratio of log A on
// log B, the ADF statistic of the spread with its verdict, half-life and z-score.
#pragma once

#include "panels/statistics/PairAnalysisPanel.h"

#include <QStringList>

#include <vector>

class QPushButton;

namespace veltrane {

struct CointegrationFit {
    std::vector<double> spread;
    double alpha = 0;
    double beta = 0;
    double adfT = 0;
    double gamma = 0;
    double halfLife = 0; // +inf without mean reversion
};

// Over the days' closes, oldest first; at least 32 days give the ADF regression its rows.
CointegrationFit fitCointegration(const std::vector<double>& closesA, const std::vector<double>& closesB);

class CointegrationWindow : public PairAnalysisPanel {
    Q_OBJECT

public:
    static constexpr int kMinimumDays = 60;

    explicit CointegrationWindow(EngineHandle* engine, QWidget* parent = nullptr);

    bool valid() const { return fitted(); }
    const CointegrationFit& fit() const { return fit_; }
    const QString& significance() const { return significance_; }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;
    void clearResults() override;
    void fitPair(const AlignedBars& days) override;

private:
    QPushButton* runButton_ = nullptr;
    CointegrationFit fit_;
    QString significance_;
    QColor verdictColour_;
};

} // namespace veltrane
