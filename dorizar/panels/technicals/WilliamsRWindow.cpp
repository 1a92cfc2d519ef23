#include "panels/technicals/WilliamsRWindow.h"

#include "ui/Translate.h"

#include <QPainter>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace veltrane {

std::vector<double> williamsPercentR(const std::vector<EngineBar>& bars, int period)
{
    const int n = static_cast<int>(bars.size());
    std::vector<double> out(bars.size(), 0.0);
    for (int i = std::max(period, 1); i < n; ++i) {
        double highest = bars[static_cast<size_t>(i)].high;
        double lowest = bars[static_cast<size_t>(i)].low;
        for (int j = i - period + 1; j < i; ++j) {
            highest = std::max(highest, bars[static_cast<size_t>(j)].high);
            lowest = std::min(lowest, bars[static_cast<size_t>(j)].low);
        }
        const double range = highest - lowest;
        out[static_cast<size_t>(i)] = range > 1e-9 ? (highest - bars[static_cast<size_t>(i)].close) * -100.0 / range : -50.0;
    }
    return out;
}

ColouredWord williamsVerdict(double r)
{
    if (r > -20)
        return {QStringLiteral("OVERBOUGHT"), AnalysisRole::Red};
    if (r < -80)
        return {QStringLiteral("OVERSOLD"), AnalysisRole::Blue};
    return {QStringLiteral("MID-ZONE"), AnalysisRole::Magenta};
}

WilliamsRWindow::WilliamsRWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(640, 440))
{
    periodBox = addSpinBox(QStringLiteral("PERIOD"), 3, 100, 14);
    finishFrame(bus);
}

void WilliamsRWindow::clearResults()
{
    close.clear();
    percentR.clear();
}

void WilliamsRWindow::readParams()
{
    period = periodBox->value();
}

void WilliamsRWindow::compute(const std::vector<EngineBar>& bars)
{
    for (const EngineBar& bar : bars)
        close.push_back(bar.close);
    percentR = williamsPercentR(bars, period);
}

QString WilliamsRWindow::statusText() const
{
    if (percentR.empty())
        return noResultStatus();
    const double r = percentR.back();
    return QStringLiteral("%1 · %R(%2) · %3 · %4")
        .arg(symbol(), QString::number(period), williamsVerdict(r).word, QString::number(r, 'f', 1));
}

void WilliamsRWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor statusColour = percentR.empty() ? analysisColour(AnalysisRole::Muted)
                                                 : analysisColour(williamsVerdict(percentR.back()).role);
    const int bodyTop = drawHeader(painter, rect, QStringLiteral("WILLIAMS %R"), statusText(), statusColour);
    if (close.empty()) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    const int available = rect.height() - bodyTop - 20;
    if (available < 80)
        return;
    const QRect upper(8, bodyTop, rect.width() - 16, available * 2 / 5);
    const QRect lower(8, upper.bottom() + 1 + 8, rect.width() - 16, rect.height() - upper.bottom() - 16);
    if (upper.width() < 60 || lower.height() < 50)
        return;
    const PlotFrame prices = plotFrameFor(upper, {&close}, 10);
    const PlotFrame oscillator = plotFrameFor(lower, -100.0, 0.0, 10);
    if (prices.rect.width() < 50)
        return;

    const QList<double> ticks = beginPlot(painter, prices);
    drawSeries(painter, prices, close, analysisColour(AnalysisRole::Muted), 1.0);
    drawCaption(painter, prices, QStringLiteral("CLOSE"));
    endPlot(painter, prices, ticks, 2);

    painter.fillRect(oscillator.rect, kFixedPlotFill);
    const auto band = [&](double top, double bottom, AnalysisRole role) {
        QColor colour = analysisColour(role);
        colour.setAlpha(30);
        painter.fillRect(QRectF(QPointF(oscillator.rect.left(), oscillator.yFor(top)),
                                QPointF(oscillator.rect.right(), oscillator.yFor(bottom))),
                         colour);
    };
    band(0, -20, AnalysisRole::Red);
    band(-80, -100, AnalysisRole::Blue);
    painter.setPen(QPen(analysisColour(AnalysisRole::Dim), 1, Qt::DashLine));
    for (const double level : {-20.0, -50.0, -80.0})
        painter.drawLine(QPointF(oscillator.rect.left(), oscillator.yFor(level)),
                         QPointF(oscillator.rect.right(), oscillator.yFor(level)));
    // The values before the first full window are not drawn.
    std::vector<double> shown = percentR;
    std::fill(shown.begin(), shown.begin() + std::min<std::ptrdiff_t>(period, static_cast<std::ptrdiff_t>(shown.size())),
              std::numeric_limits<double>::quiet_NaN());
    drawSeries(painter, oscillator, shown, analysisColour(AnalysisRole::Text), 1.5);
    drawCaption(painter, oscillator, translate(QStringLiteral("%R white · OB/OS zones -20/-80 red/blue")));
    endPlot(painter, oscillator, {0.0, -20.0, -50.0, -80.0, -100.0}, 0);
}

} // namespace veltrane
