// Lead and lag of two symbols' daily log returns: an F test of lagged least-squares fits in
// both directions, for the chosen lag and for every lag up to it. Runs on edits and RUN.
#pragma once

#include "panels/statistics/PairAnalysisPanel.h"

#include <QStringList>

#include <vector>

class QSpinBox;

namespace veltrane {

struct GrangerFResult {
    int df2 = 0;
    int df1 = 0;
    double F = 0;
};

// Residual sum of squares of the least-squares fit of `targets` on `rows` (k regressors
// each); 0 without rows or regressors and for a singular system.
double olsRss(const std::vector<std::vector<double>>& rows, const std::vector<double>& targets);
// Does x's past help predict y at lag p.
GrangerFResult grangerFTest(const std::vector<double>& y, const std::vector<double>& x, int p);
// The 5 % critical F for p lags.
double grangerCriticalF(int p);

class GrangerCausalityWindow : public PairAnalysisPanel {
    Q_OBJECT

public:
    static constexpr int kDefaultLag = 5;

    explicit GrangerCausalityWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const QString& symbolX() const { return symbolA(); }
    const QString& symbolY() const { return symbolB(); }
    bool hasResult() const { return fitted(); }
    int lag() const { return p_; }
    int pairs() const { return n_; }
    double critical() const { return crit_; }
    const GrangerFResult& xToY() const { return xToY_; }
    const GrangerFResult& yToX() const { return yToX_; }
    const std::vector<double>& fByLag() const { return fByLag_; }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;
    void clearResults() override;
    std::uint64_t minimumPairDays() const override { return static_cast<std::uint64_t>(2 * p_ + 20); }
    void fitPair(const AlignedBars& days) override;

private:
    void finishRun(const QString& status, const QColor& colour);
    void drawLagPlot(QPainter& painter, const QRect& box) const;
    QColor directionColour(const GrangerFResult& result) const;

    QSpinBox* lagBox_ = nullptr;
    int p_ = kDefaultLag;
    int n_ = 0;
    double crit_ = 0;
    GrangerFResult xToY_;
    GrangerFResult yToX_;
    std::vector<double> fByLag_;
    QColor statusColour_;
};

} // namespace veltrane
