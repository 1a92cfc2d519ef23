// "ON-BALANCE VOLUME": volume summed with the sign of each close's move, drawn over the
// price, and the last 40 bars tested for a divergence between the two.
#pragma once

#include "panels/technicals/CumulativeFlowPanel.h"

#include <vector>

namespace veltrane {

// Running sum from 0 at the first bar: + volume on an up close, − on a down close.
std::vector<double> onBalanceVolume(const std::vector<EngineBar>& bars);
// Over the last two 20-bar windows; empty below 60 values.
QString obvDivergence(const std::vector<double>& close, const std::vector<double>& obv);

class ObvWindow : public CumulativeFlowPanel {
    Q_OBJECT
public:
    ObvWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return close; }
    const std::vector<double>& obvSeries() const { return obv; }
    const QString& divergenceText() const { return divergence; }
    QString statusText() const;
    QColor statusColour() const;

protected:
    void clearResults() override;
    void compute(const std::vector<EngineBar>& bars) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool hasStatus() const { return close.size() >= 21 && !obv.empty(); }
    double change20() const { return obv.back() - obv[obv.size() - 21]; }

    std::vector<double> close;
    std::vector<double> obv;
    QString divergence;
};

} // namespace veltrane
