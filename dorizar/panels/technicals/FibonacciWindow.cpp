/*
 * Finds the highest high and lowest low in the newest bars, takes the direction of the move
 * between them and paints seven price levels of that move with the closes on top. The spin box
 * value reaches lookback through readParams, compute stores the closes and the swing from one set
 * of bars, and painting works from those stored results. An empty closes_ stands for "no result"
 * in both the status text and the painter. Both compute and the painter use lookback, so the swing
 * and the drawn span agree only while it stays unchanged between them.
 */
#include "panels/technicals/FibonacciWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QPainter>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {

// The scan starts at the first bar when fewer than lookback bars exist. With no bars the loop
// never runs, so high and low keep their ±1e30 starting values and the levels mean nothing;
// callers must supply bars.
FibonacciSwing fibonacciSwing(const std::vector<EngineBar>& bars, int lookback)
{
    FibonacciSwing out;
    const int n = static_cast<int>(bars.size());
    const int start = std::max(0, n - lookback);
    out.highIndex = out.lowIndex = start;
    for (int i = start; i < n; ++i) {
        const EngineBar& bar = bars[static_cast<size_t>(i)];
        if (bar.high > out.high) {
            out.high = bar.high;
            out.highIndex = i;
        }
        if (bar.low < out.low) {
            out.low = bar.low;
            out.lowIndex = i;
        }
    }
    // Whichever extreme came later is where the move ended. If one bar holds both extremes the
    // indexes are equal and the swing counts as a downtrend.
    out.uptrend = out.lowIndex < out.highIndex;
    const double range = out.high - out.low;
    for (size_t k = 0; k < kFibonacciRatios.size(); ++k) {
        const double r = kFibonacciRatios[k];
        // Levels are measured back from the end of the move, so ratio 0 is the latest extreme and
        // ratio 1 the earlier one. With low 100 and high 110, ratio 0.382 gives 106.18 in an
        // uptrend and 103.82 in a downtrend.
        out.levels[k] = {r, out.uptrend ? out.high - r * range : out.low + r * range};
    }
    return out;
}

FibonacciWindow::FibonacciWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent)
{
    lookbackBox = addSpinBox(QStringLiteral("LOOKBACK"), 20, 240, 100);
    lookbackBox->setSingleStep(10);
    finishFrame(bus);
}

void FibonacciWindow::clearResults()
{
    closes_.clear();
    swing_ = {};
}

void FibonacciWindow::readParams()
{
    lookback = lookbackBox->value();
}

void FibonacciWindow::compute(const std::vector<EngineBar>& bars)
{
    closes_ = closesOf(bars);
    swing_ = fibonacciSwing(bars, lookback);
}

QString FibonacciWindow::statusText() const
{
    if (closes_.empty())
        return noResultStatus();
    // The swing is told in time order: from the low to the high in an uptrend, from the high to
    // the low otherwise.
    const double from = swing_.uptrend ? swing_.low : swing_.high;
    const double to = swing_.uptrend ? swing_.high : swing_.low;
    return translate(QStringLiteral("%1 · %2 · swing %3 → %4 · range %5"))
        .arg(symbol(), swing_.uptrend ? translate(QStringLiteral("UPTREND")) : translate(QStringLiteral("DOWNTREND")),
             QString::number(from, 'f', 2), QString::number(to, 'f', 2),
             QString::number(swing_.high - swing_.low, 'f', 2));
}

void FibonacciWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const AnalysisRole trend = swing_.uptrend ? AnalysisRole::Blue : AnalysisRole::Red;
    const QColor statusColour = closes_.empty() ? analysisColour(AnalysisRole::Muted) : analysisColour(trend);
    const int top = drawHeader(painter, rect, QStringLiteral("FIBONACCI"), statusText(), statusColour);
    const QRect box(8, top, rect.width() - 16, rect.height() - top - 8);
    if (closes_.empty() || box.width() < 60 || box.height() < 60) {
        drawBodyEmptyState(painter, rect, top, awaitingText());
        return;
    }
    painter.fillRect(box, kFixedPlotFill);
    painter.save();
    painter.setPen(analysisColour(AnalysisRole::Border));
    painter.drawRect(box.adjusted(0, 0, -1, -1));

    const int n = static_cast<int>(closes_.size());
    const int first = std::max(0, n - lookback);
    // The scale starts from the swing's extremes, so the level lines and both markers fit, then
    // takes in the closes and a 4% margin at each end.
    double low = swing_.low;
    double high = swing_.high;
    for (int i = first; i < n; ++i) {
        low = std::min(low, closes_[static_cast<size_t>(i)]);
        high = std::max(high, closes_[static_cast<size_t>(i)]);
    }
    widenRange(low, high);
    const double pad = 0.04 * (high - low);
    low -= pad;
    high += pad;
    const auto y = [&](double v) { return box.bottom() - int(std::floor(box.height() * (v - low) / (high - low))); };
    // Bars are placed relative to the start of the lookback window. With 250 bars and a lookback
    // of 100, bar 150 lands on the left edge and bar 249 at 99/99 of the width.
    const auto x = [&](int i) {
        return box.left() + int(std::floor(box.width() * double(i - (n - lookback)) / std::max(lookback - 1, 1)));
    };

    const double last = closes_.back();
    painter.setFont(uiFont(8, true));
    for (const auto& [ratio, price] : swing_.levels) {
        const bool golden = std::abs(ratio - 0.5) < 1e-6 || std::abs(ratio - 0.618) < 1e-6;
        const bool edge = std::abs(ratio) < 1e-6 || std::abs(ratio - 1) < 1e-6;
        const QColor line = analysisColour(golden ? AnalysisRole::Magenta : edge ? trend : AnalysisRole::Dim);
        const int at = y(price);
        painter.setPen(QPen(line, 1, Qt::DashLine));
        painter.drawLine(box.left(), at, box.right(), at);
        const double distance = last - price;
        painter.setPen(golden ? analysisColour(AnalysisRole::Text) : line);
        drawText(painter, QPoint(box.left() + 4, at - 2),
                         QStringLiteral("%1% — %2  (%3%4)")
                             .arg(QString::number(ratio * 100, 'f', 1), QString::number(price, 'f', 2),
                                  distance >= 0 ? QStringLiteral("+") : QString(), QString::number(distance, 'f', 2)));
    }
    painter.setPen(QPen(analysisColour(AnalysisRole::Muted), 1.5));
    // Each step joins a bar to the one before it, so drawing begins at the window's second bar;
    // the check below keeps i - 1 from going under zero when the history is short.
    for (int i = n - lookback + 1; i < n; ++i) {
        if (i < 1)
            continue;
        painter.drawLine(QPoint(x(i - 1), y(closes_[static_cast<size_t>(i - 1)])),
                         QPoint(x(i), y(closes_[static_cast<size_t>(i)])));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(analysisColour(AnalysisRole::Blue));
    painter.drawEllipse(QPointF(x(swing_.lowIndex), y(swing_.low)), 5, 5);
    painter.setBrush(analysisColour(AnalysisRole::Red));
    painter.drawEllipse(QPointF(x(swing_.highIndex), y(swing_.high)), 5, 5);
    painter.setFont(uiFont(8, false));
    painter.setPen(analysisColour(AnalysisRole::Dim));
    drawText(painter, QPoint(box.left() + 4, box.bottom() - 4),
                     translate(QStringLiteral("fib retracements · blue low · red high · magenta 50/61.8")));
    painter.restore();
}

} // namespace veltrane
