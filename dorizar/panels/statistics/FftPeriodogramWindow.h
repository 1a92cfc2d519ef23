// "FFT PERIODOGRAM": the dominant cycles of one symbol's demeaned log returns, from a direct
// discrete Fourier transform over the newest power-of-two window of bars.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <vector>

class QSpinBox;

namespace veltrane {

struct Periodogram {
    std::vector<double> power; // n/2 entries, index k = cycles per window; empty: no result
    int dominant = 0;          // k1
    int second = 0;            // k2
    int size = 0;              // n, a power of two
    double powerShare = 0.0;   // of the dominant bin, percent
};

// From closes oldest first and the window N; no result (empty power) below 16 returns.
Periodogram periodogramOf(const std::vector<double>& closes, int window);

class FftPeriodogramWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    FftPeriodogramWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const Periodogram& result() const { return spectrum; }
    bool hasResult() const { return spectrum.power.size() >= 4 && spectrum.dominant >= 1; }
    QString verdictText() const;
    QString statusText() const;

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int barCount() const override { return window + 5; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QColor verdictColour() const;

    QSpinBox* windowBox = nullptr;
    int window = 128;
    Periodogram spectrum;
};

} // namespace veltrane
