// The frame of the one-period oscillators drawn under the closes: the PERIOD box, the
// closes and the oscillator of the bars read, the status with the verdict of its last
// value, and the page: the closes above, the oscillator on its fixed scale below with its
// shaded bands, dashed levels, caption and ticks. A member gives its index, verdict, words,
// scale, bands and layout as data.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/technicals/IndicatorMath.h"

#include <QList>
#include <QSize>

#include <vector>

class QSpinBox;

namespace veltrane {

struct OscillatorBand {
    double top;
    double bottom;
    AnalysisRole role;
};

struct PeriodOscillatorSpec {
    const char* title;
    QSize minimumSize;
    int lowestPeriod;  // the PERIOD box runs from here to 100 and starts at 14
    std::vector<double> (*index)(const std::vector<EngineBar>& bars, int period);
    ColouredWord (*verdict)(double value);
    // The symbol, the verdict, the period and the last value, as %1 to %4.
    const char* statusFormat;
    double low;
    double high;
    std::vector<OscillatorBand> bands;
    std::vector<double> dashedLevels;
    QList<double> ticks;
    int tickDecimals;
    const char* caption;  // translated
    // What is kept out of the height the closes take their share of, and the plots' room
    // below their lines.
    int shareSlack;
    int plotBelowPx;
};

class PeriodOscillatorPanel : public BarAnalysisPanel {
    Q_OBJECT
public:
    const std::vector<double>& closes() const { return close_; }
    const std::vector<double>& series() const { return series_; }
    int period() const { return period_; }
    QString statusText() const;

protected:
    PeriodOscillatorPanel(const PeriodOscillatorSpec& spec, EngineHandle* engine, SymbolBus* bus, QWidget* parent);

    void clearResults() override;
    void readParams() override;
    void compute(const std::vector<EngineBar>& bars) override;
    int minimumBars() const override { return period_ + 5; }
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    const PeriodOscillatorSpec& spec_;
    QSpinBox* periodBox_ = nullptr;
    int period_ = 14;
    std::vector<double> close_;
    std::vector<double> series_;
};

} // namespace veltrane
