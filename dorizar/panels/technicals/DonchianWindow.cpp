/*
 * Builds an entry channel and an exit channel from the highs and lows of two window lengths, and
 * names where the latest close stands against them. readParams() stores the two lengths, and
 * compute() fills the closes and channels from one set of bars. The lengths are used again
 * afterwards, as the index where each line starts, so they must remain the ones compute() worked
 * with. Painting draws the header, the channel chart and a row of four figures at the bottom.
 */
#include "panels/technicals/DonchianWindow.h"

#include "ui/Translate.h"

#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

// The lines are 0 until their window length is reached: with entry 20 and exit 10, the entry lines
// start at index 20 and the exit lines at index 10. Readers of the series have to skip the entries
// before that.
DonchianChannels donchianChannels(const std::vector<EngineBar>& bars, int entry, int exit)
{
    const int n = static_cast<int>(bars.size());
    DonchianChannels out;
    for (std::vector<double>* series : {&out.upper, &out.lower, &out.mid, &out.exitUpper, &out.exitLower})
        series->assign(bars.size(), 0.0);
    for (int i = std::max(entry, 1); i < n; ++i) {
        const HighLow window = highLowEndingAt(bars, i, entry);
        out.upper[static_cast<size_t>(i)] = window.high;
        out.lower[static_cast<size_t>(i)] = window.low;
        out.mid[static_cast<size_t>(i)] = (window.high + window.low) / 2;
    }
    for (int i = std::max(exit, 1); i < n; ++i) {
        const HighLow window = highLowEndingAt(bars, i, exit);
        out.exitUpper[static_cast<size_t>(i)] = window.high;
        out.exitLower[static_cast<size_t>(i)] = window.low;
    }
    return out;
}

// The order decides overlapping cases, with the entry channel ahead of the exit one. With entry
// lines at 110 and 90 and exit lines at 106 and 95, a close of 110 reads LONG BREAKOUT, 107 TRAIL
// CEILING, 100 INSIDE and 94 TRAIL FLOOR. If the channel has no height, a close on it reads LONG
// BREAKOUT.
ColouredWord donchianVerdict(double c, double upper, double lower, double exitUpper, double exitLower)
{
    // The window ends at the latest bar and takes in its high, so a breakout means closing at the
    // line, not beyond it. The small tolerance absorbs rounding.
    if (c >= upper - 1e-9)
        return {QStringLiteral("LONG BREAKOUT"), AnalysisRole::Blue};
    if (c <= lower + 1e-9)
        return {QStringLiteral("SHORT BREAKOUT"), AnalysisRole::Red};
    if (c >= exitUpper - 1e-9)
        return {QStringLiteral("TRAIL CEILING"), AnalysisRole::Magenta};
    if (c <= exitLower + 1e-9)
        return {QStringLiteral("TRAIL FLOOR"), AnalysisRole::Magenta};
    return {QStringLiteral("INSIDE"), AnalysisRole::Magenta};
}

DonchianWindow::DonchianWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent)
{
    entryBox = addSpinBox(QStringLiteral("ENTRY"), 5, 100, 20);
    exitBox = addSpinBox(QStringLiteral("EXIT"), 2, 60, 10);
    finishFrame(bus);
}

void DonchianWindow::clearResults()
{
    close.clear();
    channel = {};
}

void DonchianWindow::readParams()
{
    entry = entryBox->value();
    exit = exitBox->value();
}

void DonchianWindow::compute(const std::vector<EngineBar>& bars)
{
    close = closesOf(bars);
    channel = donchianChannels(bars, entry, exit);
}

// Reads the last entry of each series, so there must be at least one bar; both callers ask
// hasResults() first.
ColouredWord DonchianWindow::verdict() const
{
    // Too few bars for one exit window leave its lines at 0: no trail word from those.
    const bool exitComputed = static_cast<int>(close.size()) > exit;
    // Comparisons with NaN are false, so both trail tests fail and the verdict falls through to
    // INSIDE.
    const double none = std::numeric_limits<double>::quiet_NaN();
    return donchianVerdict(close.back(), channel.upper.back(), channel.lower.back(),
                           exitComputed ? channel.exitUpper.back() : none, exitComputed ? channel.exitLower.back() : none);
}

QString DonchianWindow::statusText() const
{
    if (!hasResults())
        return noResultStatus();
    return QStringLiteral("%1 · %2").arg(symbol(), translate(verdict().word));
}

void DonchianWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const bool results = hasResults();
    const QColor statusColour = results ? analysisColour(verdict().role) : analysisColour(AnalysisRole::Muted);
    const int bodyTop = drawHeader(painter, rect, QStringLiteral("DONCHIAN"), statusText(), statusColour);
    if (close.empty()) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    if (results) {
        upperCell = QString::number(channel.upper.back(), 'f', 2);
        lowerCell = QString::number(channel.lower.back(), 'f', 2);
        periodsCell = QStringLiteral("%1 / %2").arg(QString::number(entry), QString::number(exit));
        barsCell = QString::number(close.size());
    }
    // Ends 29 pixels above the bottom, which leaves a gap of 4 above the row of figures that
    // starts at 25.
    const QRect box(8, bodyTop, rect.width() - 16, rect.height() - bodyTop - 29);
    if (box.width() < 60 || box.height() < 60)
        return;

    const int n = static_cast<int>(close.size());
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    // Channel entries before this index are 0 and would pull the scale down to zero. Earlier
    // closes are drawn below but have no part in the scale.
    for (int i = entry; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        low = std::min({low, channel.lower[k], close[k]});
        high = std::max({high, channel.upper[k], close[k]});
    }
    widenRange(low, high);
    const double pad = (high - low) * 0.04;
    const PlotFrame plot = plotFrameFor(box, low - pad, high + pad, 10);
    if (plot.rect.width() < 50 || plot.rect.height() < 50)
        return;
    const QList<double> ticks = beginPlot(painter, plot, true);

    const auto point = [&](int i, double v) { return QPointF(xFor(plot, i, n), plot.yFor(v)); };
    // Follows the upper line to the right and the lower line back to the left, so the closed path
    // encloses the channel.
    QPainterPath band;
    band.moveTo(point(entry, channel.upper[static_cast<size_t>(entry)]));
    for (int i = entry + 1; i < n; ++i)
        band.lineTo(point(i, channel.upper[static_cast<size_t>(i)]));
    for (int i = n - 1; i >= entry; --i)
        band.lineTo(point(i, channel.lower[static_cast<size_t>(i)]));
    band.closeSubpath();
    QColor bandFill = analysisColour(AnalysisRole::Muted);
    bandFill.setAlpha(22);
    painter.fillPath(band, bandFill);

    // Saves and restores the painter so that one line's pen does not carry over to the next
    // drawing step.
    const auto line = [&](const std::vector<double>& values, int from, const QPen& pen) {
        painter.save();
        painter.setPen(pen);
        QPolygonF run;
        for (int i = from; i < n; ++i)
            run.append(point(i, values[static_cast<size_t>(i)]));
        painter.drawPolyline(run);
        painter.restore();
    };
    const QPen edge(analysisColour(AnalysisRole::Text), 1.5);
    line(channel.upper, entry, edge);
    line(channel.lower, entry, edge);
    line(channel.mid, entry, QPen(analysisColour(AnalysisRole::Magenta), 1, Qt::DashLine));
    const QPen exitPen(analysisColour(AnalysisRole::Dim), 1, Qt::DotLine);
    // With 40 bars and exit 50 the start is held at index 39, which leaves a single point and so
    // no visible line.
    line(channel.exitUpper, std::min(exit, n - 1), exitPen);
    line(channel.exitLower, std::min(exit, n - 1), exitPen);
    line(close, 0, QPen(analysisColour(AnalysisRole::Muted), 1));
    endPlot(painter, plot, ticks, 2);
    drawCaption(painter, plot, translate(QStringLiteral("entry channel white · mid magenta · exit dotted")));

    const QRect cells(8, rect.height() - 25, rect.width() - 16, 17);
    // Integer division can leave up to 3 pixels over, and the last cell takes them: a width of 627
    // gives three cells of 156 and one of 159.
    const int quarter = cells.width() / 4;
    const QColor text = analysisColour(AnalysisRole::Text);
    const QColor muted = analysisColour(AnalysisRole::Muted);
    dense::drawLabelValueRow(painter, QRect(cells.x(), cells.y(), quarter, cells.height()), QStringLiteral("UP"),
                             upperCell, text);
    dense::drawLabelValueRow(painter, QRect(cells.x() + quarter, cells.y(), quarter, cells.height()),
                             QStringLiteral("LO"), lowerCell, text);
    dense::drawLabelValueRow(painter, QRect(cells.x() + 2 * quarter, cells.y(), quarter, cells.height()),
                             QStringLiteral("ENTRY/EXIT"), periodsCell, muted);
    dense::drawLabelValueRow(painter,
                             QRect(cells.x() + 3 * quarter, cells.y(), cells.width() - 3 * quarter, cells.height()),
                             QStringLiteral("BARS"), barsCell, muted);
}

} // namespace veltrane
