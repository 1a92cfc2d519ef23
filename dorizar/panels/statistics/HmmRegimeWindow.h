// Fits a two-state Gaussian hidden Markov model to a symbol's log returns every 8 s
// while shown, decodes the regime of every return and shows calm against stressed.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <vector>

class QTimer;

namespace veltrane {

// The fitted model: state 0 the smaller spread (CALM), state 1 the larger (STRESSED).
struct HmmFit {
    static constexpr int kIterations = 30;
    double mu0 = 0, mu1 = 0;
    double sigma0 = 0.01, sigma1 = 0.03;
    double a00 = 0.95, a01 = 0.05, a10 = 0.1, a11 = 0.9;
    double p0 = 0.5, p1 = 0.5;
    // The decoded state of each return, plus the last one repeated: returns + 1 entries.
    std::vector<int> path;
    int returns = 0;
};

// Baum-Welch (30 iterations) and Viterbi over the log returns of `closes`; at least two closes.
HmmFit fitHmm(const std::vector<double>& closes);

class HmmRegimeWindow : public BarAnalysisPanel {
    Q_OBJECT

public:
    static constexpr int kRefitMs = 8000;
    static constexpr int kMinimumBars = 40;

    explicit HmmRegimeWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    const HmmFit& fit() const { return fit_; }
    const std::vector<double>& closes() const { return closes_; }

public slots:
    // Refits only while shown.
    void onTick() override;
    void fitModel();

protected:
    void recompute() override { fitModel(); }
    void clearResults() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return kMinimumBars; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QTimer* refitTimer_ = nullptr;
    std::vector<double> closes_;
    HmmFit fit_;
};

// The footer: the fit's iterations and the bars and returns it read.
QString hmmFooterText(int iterations, qsizetype bars, qsizetype returns);

} // namespace veltrane
