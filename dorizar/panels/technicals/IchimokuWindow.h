// "ICHIMOKU CLOUD": the conversion and base lines, the two leading spans drawn 26 bars
// ahead with the cloud between them, the lagging line and the close, and where the last
// close stands against the cloud.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/technicals/IndicatorMath.h"

#include <vector>

namespace veltrane {

// n + 26 slots each (NaN where a slot holds no value); slot i < n is bar i.
struct IchimokuLines {
    std::vector<double> tenkan, kijun, spanA, spanB, chikou;
};
IchimokuLines ichimokuLines(const std::vector<EngineBar>& bars);
ColouredWord ichimokuVerdict(double close, double tenkan, double kijun, double spanA, double spanB);

class IchimokuWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    static constexpr int kConversion = 9;
    static constexpr int kBase = 26;
    static constexpr int kSpanB = 52;
    static constexpr int kDisplacement = 26;

    IchimokuWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return close; }
    const IchimokuLines& lines() const { return ichimoku; }
    QString statusText() const;

protected:
    void clearResults() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return 80; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    ColouredWord verdict() const;

    std::vector<double> close;
    IchimokuLines ichimoku;
};

} // namespace veltrane
