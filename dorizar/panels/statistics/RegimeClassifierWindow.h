// Labels every recent bar of a symbol strong trend, weak trend, range or volatile range
// from Wilder's ADX and the percentile of the ATR, with a confidence and a regime tape.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <array>
#include <vector>

namespace veltrane {

struct RegimeClassification {
    static constexpr int kUnclassified = 4;
    std::vector<int> regimes; // one code per bar; kUnclassified before the first classified bar
    std::array<int, 5> counts{};
    int total = 0;
    double adx = 0;
    double atr = 0;
    double atrPercentile = 0;
};

// The code of one bar: 0 strong trend, 1 weak trend, 2 range, 3 volatile range.
int regimeFor(double adx, double atrPercentile);
// Classifies from the 89th bar on; at least 79 bars make the series.
RegimeClassification classifyRegimes(const std::vector<EngineBar>& bars);

class RegimeClassifierWindow : public BarAnalysisPanel {
    Q_OBJECT

public:
    static constexpr int kMinimumBars = 79;
    static constexpr int kFirstClassified = 88;

    explicit RegimeClassifierWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    static QString regimeName(int code);
    // The regime as the language shown names it.
    static QString shownRegimeName(int code);
    static QColor regimeColour(int code);

    const RegimeClassification& classification() const { return result_; }
    const std::vector<double>& closes() const { return closes_; }
    // "conf %1%" of the newest regime's run within the newest 20 bars; "—" without one.
    QString confidenceText() const;

protected:
    void clearResults() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return kMinimumBars; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    int currentRegime() const;

    std::vector<double> closes_;
    RegimeClassification result_;
};

} // namespace veltrane
