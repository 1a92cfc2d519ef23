// The full-width time-series chart of the dense panels: smoothed line, y grid, rolling average
// and band, recession shading, deviation and change strips, forecast cone, extremes, legend,
// last-value pills, overlays and a hover readout. It leaves out what the rectangle has no room
// for, down to a plain sparkline. GUI thread only.
#pragma once

#include <QColor>
#include <QDate>
#include <QString>

#include <functional>
#include <limits>
#include <vector>

class QPainter;
class QRect;

namespace veltrane::dense {

struct DenseChartSeries {
    std::vector<double> values;
    QColor color;
    QString name;
};

// Any overlay turns off the area fill, average, band, forecast, strips and extreme marks.
struct ProChartOpts {
    QColor lineColor{59, 130, 246};
    std::function<QString(double)> formatter;  // empty: two decimals
    double refValue = std::numeric_limits<double>::quiet_NaN();
    double targetValue = std::numeric_limits<double>::quiet_NaN();
    std::vector<QString> xLabels;
    std::vector<QDate> dates;  // one per point; enables recession shading
    int yTicks = 4;
    bool fillArea = true;
    bool lastValueTag = true;
    bool markExtremes = true;
    int hoverIndex = -1;
    bool showAverage = true;
    bool showBand = true;
    int averageWindow = 0;  // 0 or less: automatic
    QString label;
    bool forecast = false;
    int forecastHorizon = 0;  // 0 or less: automatic
    bool subPanels = true;
    std::vector<DenseChartSeries> overlays;
};

inline constexpr const char* kChartDeviationCaption = "vs AVG";
inline constexpr const char* kChartChangeCaption = "ΔMoM";
inline constexpr const char* kChartForecastCaption = "FORECAST";
inline constexpr const char* kChartAverageLegend = "MA";
inline constexpr const char* kChartBandLegend = "±1σ";
inline constexpr const char* kChartForecastLegend = "±σ forecast";

// Set by each proChart call that draws the chart: true when it shaded at least one recession,
// so the panel can explain the shading in its footer.
extern bool proChartShadedRecession;

// A panel that keeps the chart as a picture draws the hover readout alone over it; the two
// layers together give the same pixels as the whole.
enum class ProChartLayer { Whole, Chart, Readout };

// Non-finite values are left out (with their x label and date), never drawn as a spike.
void proChart(QPainter& painter, const QRect& rect, const std::vector<double>& values, const ProChartOpts& opts,
              ProChartLayer layer = ProChartLayer::Whole);

} // namespace veltrane::dense
