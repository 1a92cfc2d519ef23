/*
 * Finds the strongest cycles in a symbol's log returns and draws the power of each frequency as a
 * bar. compute() passes the closes and the window read by readParams() to periodogramOf(), whose
 * result is kept in `spectrum` for the status line and the painting. hasResult() guards both,
 * since they divide by the dominant index, which is 0 when no bin has any power. A cycle of k
 * turns over n returns is shown as a period of n / k bars.
 */
#include "panels/statistics/FftPeriodogramWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrane {
namespace {

constexpr int kTickMs = 8000;

} // namespace

// Takes the newest n returns, n being the largest power of two that both the window and the closes
// allow. With window 128 and 101 closes there are 100 returns, so n is 64. Fewer than 16 leave the
// power empty.
Periodogram periodogramOf(const std::vector<double>& closes, int window)
{
    Periodogram out;
    const int d = std::min(window, static_cast<int>(closes.size()) - 1);
    if (d < 2)
        return out;
    int n = 2;
    while (n * 2 <= d)
        n *= 2;
    if (n < 16)
        return out;
    std::vector<double> returns(static_cast<size_t>(n));
    // n is at most the number of closes less one, so `first` is at least 1 and the look back at
    // first + j - 1 stays in range.
    const size_t first = closes.size() - static_cast<size_t>(n);
    for (size_t j = 0; j < returns.size(); ++j) {
        const double previous = closes[first + j - 1];
        const double current = closes[first + j];
        // A price at or near zero has no usable logarithm, so its return counts as no move.
        returns[j] = previous > 1e-6 && current > 1e-6 ? std::log(current / previous) : 0.0;
    }
    double mean = 0.0;
    for (const double r : returns)
        mean += r;
    mean /= n;
    for (double& r : returns)
        r -= mean;

    out.power.assign(static_cast<size_t>(n / 2), 0.0);
    double best = 0.0, second = 0.0;
    // With the mean removed, bin 0 carries nothing, so it is skipped and its entry stays 0; the
    // loop also stops short of bin n / 2. The direct sum costs about n² / 2 sine and cosine pairs,
    // some 32,500 at n = 256.
    for (int k = 1; k < n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (int j = 0; j < n; ++j) {
            const double theta = -2.0 * std::numbers::pi * k * j / n;
            re += returns[static_cast<size_t>(j)] * std::cos(theta);
            im += returns[static_cast<size_t>(j)] * std::sin(theta);
        }
        const double p = re * re + im * im;
        out.power[static_cast<size_t>(k)] = p;
        // Keeps the two strongest bins in one pass; a new best pushes the old one down to second.
        // Powers 3, 5, 4 at k = 1, 2, 3 end with dominant 2 and second 3. Strict comparisons let
        // the lower k win a tie, and all-zero powers leave both at 0.
        if (p > best) {
            second = best;
            out.second = out.dominant;
            best = p;
            out.dominant = k;
        } else if (p > second) {
            second = p;
            out.second = k;
        }
    }
    double total = 0.0;
    for (const double p : out.power)
        total += p;
    // The share is taken of the computed bins only. When the total is practically zero it is
    // reported as 0 instead of a ratio of rounding noise.
    out.powerShare = total > 1e-15 ? out.power[static_cast<size_t>(out.dominant)] / total * 100.0 : 0.0;
    out.size = n;
    return out;
}

FftPeriodogramWindow::FftPeriodogramWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(640, 460))
{
    windowBox = addSpinBox(QStringLiteral("N (BARS)"), 16, 256, 128, 60);
    // Steps of 16 also land between powers of two; periodogramOf() rounds those down, so 144
    // analyses the same 128 returns as 128 does when there are bars enough.
    windowBox->setSingleStep(16);
    // The frame's tick runs only while the panel is shown; edits and the bus recompute at once.
    finishFrame(bus, kTickMs);
}

void FftPeriodogramWindow::clearResults()
{
    spectrum = {};
}

void FftPeriodogramWindow::readParams()
{
    window = windowBox->value();
}

// The bars must run oldest first, as periodogramOf() takes its window from the end.
void FftPeriodogramWindow::compute(const std::vector<EngineBar>& bars)
{
    std::vector<double> closes;
    closes.reserve(bars.size());
    for (const EngineBar& bar : bars)
        closes.push_back(bar.close);
    spectrum = periodogramOf(closes, window);
}

// The limits are strict, so a share of exactly 25 is still moderate. verdictColour() repeats both
// numbers; change them together or word and colour will disagree.
QString FftPeriodogramWindow::verdictText() const
{
    if (spectrum.powerShare > 25)
        return QStringLiteral("STRONG CYCLE");
    return spectrum.powerShare > 10 ? QStringLiteral("MODERATE") : QStringLiteral("NEAR-FLAT");
}

QColor FftPeriodogramWindow::verdictColour() const
{
    if (spectrum.powerShare > 25)
        return analysisColour(AnalysisRole::Blue);
    return analysisColour(spectrum.powerShare > 10 ? AnalysisRole::Magenta : AnalysisRole::Muted);
}

QString FftPeriodogramWindow::statusText() const
{
    if (!hasResult())
        return noResultStatus();
    // With 64 returns and the dominant bin at 4, the period is 16.0 bars.
    const double period = static_cast<double>(spectrum.size) / spectrum.dominant;
    return translate(QStringLiteral("%1 · %2 · %3 bars (k=%4) · %5% power · N=%6"))
        .arg(symbol(), translate(verdictText()), QString::number(period, 'f', 1), QString::number(spectrum.dominant),
             QString::number(spectrum.powerShare, 'f', 1), QString::number(spectrum.size));
}

void FftPeriodogramWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const bool shown = hasResult();
    const int bodyTop = drawHeader(painter, rect, QStringLiteral("FFT PERIODOGRAM"), statusText(),
                                   shown ? verdictColour() : analysisColour(AnalysisRole::Muted));
    if (!shown) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    const QRect plot(8, bodyTop + 6, rect.width() - 16, rect.height() - 30 - (bodyTop + 6));
    if (plot.width() < 60 || plot.height() < 50)
        return;
    const QColor magenta = analysisColour(AnalysisRole::Magenta);
    const QColor blue = analysisColour(AnalysisRole::Blue);
    const QColor dim = analysisColour(AnalysisRole::Dim);
    painter.fillRect(plot, kFixedPlotFill);
    painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    const int half = spectrum.size / 2;
    // Bars are scaled to the strongest bin, so the dominant one fills the plot height. The
    // fallback of 1 avoids dividing by a vanishing power.
    double scale = *std::max_element(spectrum.power.begin(), spectrum.power.end());
    if (scale < 1e-15)
        scale = 1.0;
    const double barWidth = std::max(static_cast<double>(plot.width()) / half - 1, 1.0);
    // Maps k = 0 to the left edge and the last bin, half - 1, to the right edge.
    const auto xOf = [&](int k) { return plot.left() + static_cast<double>(plot.width()) * k / (half - 1); };
    QColor plain = dim;
    plain.setAlpha(190);
    double dominantTop = plot.bottom();
    for (int k = 1; k < half; ++k) {
        const double height = plot.height() * spectrum.power[static_cast<size_t>(k)] / scale;
        const QRectF bar(xOf(k), plot.bottom() - height, barWidth, height);
        painter.fillRect(bar, k == spectrum.dominant ? magenta : k == spectrum.second ? blue : plain);
        if (k == spectrum.dominant)
            dominantTop = bar.top();
    }
    const double lineX = xOf(spectrum.dominant);
    painter.setPen(QPen(magenta, 1, Qt::DashLine));
    painter.drawLine(QPointF(lineX, plot.top()), QPointF(lineX, plot.bottom()));

    const double period = static_cast<double>(spectrum.size) / spectrum.dominant;
    const QString label = translate(QStringLiteral("%1 bars")).arg(QString::number(period, 'f', 1));
    painter.setFont(uiFont(8, true));
    const int labelWidth = QFontMetrics(painter.font()).horizontalAdvance(label);
    painter.setPen(magenta);
    // The label is centred on the dashed line but held inside the plot at the sides. As the
    // dominant bar normally reaches the top, the lower limit of 12 below the plot's top usually
    // sets the height.
    drawText(painter, QPointF(std::max(plot.left() + 2.0, std::min(plot.right() - labelWidth - 2.0, lineX - labelWidth / 2.0)),
                             std::max(plot.top() + 12.0, dominantTop - 4)),
                     label);

    painter.setFont(uiFont(8, false));
    painter.setPen(dim);
    drawText(painter, QPointF(plot.left() + 5, plot.top() + 13),
                     translate(QStringLiteral("|X(k)|² vs frequency (k = cycles per N)")));
    // A second index of 0 means no runner-up was found, and would be a division by zero in the
    // period.
    if (spectrum.second > 0) {
        painter.setPen(blue);
        drawText(painter, QPointF(plot.left() + 5, plot.top() + 26),
                         translate(QStringLiteral("2nd: %1 bars (k=%2)"))
                             .arg(QString::number(static_cast<double>(spectrum.size) / spectrum.second, 'f', 1),
                                  QString::number(spectrum.second)));
    }
    painter.setPen(dim);
    drawText(painter, QPointF(plot.left(), plot.bottom() + 14), translate(QStringLiteral("low freq")));
    const QString nyquist = translate(QStringLiteral("Nyquist"));
    drawText(painter, QPointF(plot.right() - QFontMetrics(painter.font()).horizontalAdvance(nyquist), plot.bottom() + 14),
                     nyquist);
    dense::drawLegendFooter(painter, QRect(8, rect.height() - 20, rect.width() - 16, 18),
                            QStringLiteral("Magenta=dominant cycle · Blue=secondary · naive DFT on demeaned log-returns"),
                            {{QStringLiteral("PEAK"), magenta}, {QStringLiteral("2ND"), blue}});
}

} // namespace veltrane
