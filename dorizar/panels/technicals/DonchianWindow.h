// "DONCHIAN": an entry channel (highest high and lowest low of the last ENTRY bars, with its
// middle) and a narrower exit channel over the closes, and where the last close stands: a
// breakout at the entry channel, a touch of the exit channel, or inside.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/technicals/IndicatorMath.h"

#include <vector>

class QSpinBox;

namespace veltrane {

struct DonchianChannels {
    std::vector<double> upper, lower, mid;   // 0 before index entry
    std::vector<double> exitUpper, exitLower; // 0 before index exit
};
DonchianChannels donchianChannels(const std::vector<EngineBar>& bars, int entry, int exit);
// From the last close and the last value of each channel line; the entry tests win.
ColouredWord donchianVerdict(double close, double upper, double lower, double exitUpper, double exitLower);

class DonchianWindow : public BarAnalysisPanel {
    Q_OBJECT
public:
    DonchianWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent = nullptr);

    const std::vector<double>& closes() const { return close; }
    const DonchianChannels& channels() const { return channel; }
    QString statusText() const;
    // The cell row's texts as the last paint wrote them.
    const QString& upperText() const { return upperCell; }
    const QString& lowerText() const { return lowerCell; }
    const QString& periodsText() const { return periodsCell; }
    const QString& barsText() const { return barsCell; }

protected:
    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return entry + 2; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool hasResults() const { return static_cast<int>(close.size()) >= entry + 2 && !channel.upper.empty(); }
    ColouredWord verdict() const;

    QString upperCell;
    QString lowerCell;
    QString periodsCell;
    QString barsCell;
    QSpinBox* entryBox = nullptr;
    QSpinBox* exitBox = nullptr;
    int entry = 20;
    int exit = 10;
    std::vector<double> close;
    DonchianChannels channel;
};

} // namespace veltrane
