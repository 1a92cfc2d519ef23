// Cumulative volume delta: buy minus sell volume per bar, summed, over the price, with a
// divergence test of the last 40 bars.
#pragma once

#include "panels/technicals/CumulativeFlowPanel.h"

#include <QString>

#include <vector>

namespace veltrane {

class CvdWindow : public CumulativeFlowPanel {
    Q_OBJECT

public:
    static constexpr int kBarCount = 200;
    static constexpr int kMinimumBars = 20;
    static constexpr int kDivergenceBars = 60;

    explicit CvdWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return close_; }
    const std::vector<double>& deltas() const { return delta_; }
    const std::vector<double>& cumulative() const { return cvd_; }
    const QString& divergence() const { return divergence_; }
    // Every bar read had both volumes 0: the writer did not record the flow.
    bool noFlowRecorded() const { return noFlow_; }
    // The header's word and its colour; empty without results.
    QString flowWord() const;
    // The header's status: symbol, flow word, cumulative and last delta, bar count.
    QString statusText() const;
    QColor flowColour() const;

protected:
    void clearResults() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int barCount() const override { return kBarCount; }
    int minimumBars() const override { return kMinimumBars; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void drawDeltaHistogram(QPainter& painter, const PlotFrame& frame) const;

    std::vector<double> close_;
    std::vector<double> delta_;
    std::vector<double> cvd_;
    QString divergence_;
    bool noFlow_ = false;
};

// The status line over `bars` bars.
QString cvdStatusText(const QString& symbol, const QString& flow, const QString& cumulative, const QString& last,
                      qsizetype bars);

} // namespace veltrane
