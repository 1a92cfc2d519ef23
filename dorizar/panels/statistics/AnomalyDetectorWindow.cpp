/*
 * Scores bars by how far their log return and volume stray from the window just before them, then
 * paints the outcome as stats, a score strip, a table and a marked close line. The base panel
 * drives it: a parameter change goes through readParams, and freshly read bars reach compute after
 * clearResults. compute fills closes_ and scan_ from the same bars, so a barIndex in the scan is
 * also an index into closes_. Painting only reads those two members, and an empty closes_ stands
 * for having no result.
 */
#include "panels/statistics/AnomalyDetectorWindow.h"

#include "panels/statistics/BarReturns.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/dense/DenseFormats.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QPolygonF>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

struct MeanSd {
    double mean = 0;
    double sd = 0;
};

// Takes the population deviation (divides by count, not count - 1) in one pass from the sum and
// the sum of squares; count must be above zero. The values 1 and 3 give mean 2 and sd sqrt(5 - 4)
// = 1.
template <class Value>
MeanSd windowMeanSd(int first, int count, Value value)
{
    double sum = 0, squares = 0;
    for (int i = first; i < first + count; ++i) {
        const double v = value(i);
        sum += v;
        squares += v * v;
    }
    MeanSd m;
    m.mean = sum / count;
    // For nearly equal values rounding can push the difference slightly below zero, and sqrt would
    // then return NaN.
    m.sd = std::sqrt(std::max(0.0, squares / count - m.mean * m.mean));
    return m;
}

// A window without spread gives 0 instead of a division by zero, so that measure adds nothing to
// the bar's score.
double zOf(double value, const MeanSd& m)
{
    return m.sd > 1e-9 ? (value - m.mean) / m.sd : 0;
}

AnalysisRole kindRole(std::int32_t kind)
{
    switch (kind) {
    case BarAnomaly::Price:
        return AnalysisRole::Red;
    case BarAnomaly::Volume:
        return AnalysisRole::Magenta;
    default:
        return AnalysisRole::Text;
    }
}

QString kindText(std::int32_t kind)
{
    switch (kind) {
    case BarAnomaly::Price:
        return QStringLiteral("PRICE");
    case BarAnomaly::Volume:
        return QStringLiteral("VOL");
    default:
        return QStringLiteral("BOTH");
    }
}

} // namespace

// The window for bar j covers j - window to j - 1, so a bar never affects the mean it is judged
// by. Bars that are not scored keep 0, which keeps scores as long as bars. With too few bars the
// scores are all zero and scanned stays 0.
AnomalyScan scanAnomalies(const std::vector<EngineBar>& bars, int window, double threshold)
{
    AnomalyScan scan;
    const int n = static_cast<int>(bars.size());
    scan.scores.assign(n, 0.0);
    if (window < 1 || n < window + 2)
        return scan;
    // Bar 0 has no return of its own; it never enters a window.
    std::vector<double> returns = logReturns(closesOf(bars));
    // The leading zero shifts the list so that returns[i] is the move into bar i and shares its
    // index with bars[i].
    returns.insert(returns.begin(), 0.0);
    // Starting at window + 1 makes the first window begin at bar 1, past the placeholder return of
    // bar 0.
    for (int j = window + 1; j < n; ++j) {
        const MeanSd r = windowMeanSd(j - window, window, [&](int i) { return returns[i]; });
        const MeanSd v = windowMeanSd(j - window, window, [&](int i) { return bars[i].volume; });
        const double priceZ = std::abs(zOf(returns[j], r));
        const double volumeZ = std::abs(zOf(bars[j].volume, v));
        // Stored before the threshold test, so the score strip also shows the bars that are not
        // flagged.
        scan.scores[j] = std::max(priceZ, volumeZ);
        const bool price = priceZ >= threshold;
        const bool volume = volumeZ >= threshold;
        if (!price && !volume)
            continue;
        const std::int32_t kind = price && volume ? BarAnomaly::Both : (price ? BarAnomaly::Price : BarAnomaly::Volume);
        scan.anomalies.push_back({j, scan.scores[j], kind, bars[j].close, bars[j].volume});
    }
    // With 500 bars and a window of 30, bars 31 to 499 are scored, which is 469.
    scan.scanned = n - window - 1;
    return scan;
}

// The spin boxes must exist before finishFrame, which checks whether there are parameters when it
// wires the symbol field and then starts the first computation. They open on the members' default
// values, so boxes and members agree without a readParams call.
AnomalyDetectorWindow::AnomalyDetectorWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(680, 460))
{
    // Qt no longer clears the background before a paint, so paintContent has to cover its whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    windowBox_ = addSpinBox(QStringLiteral("WINDOW"), 10, 100, window_, 56);
    thresholdBox_ = addDoubleSpinBox(QStringLiteral("|z| >="), 1, 10, 0.25, 2, threshold_, 64);
    finishFrame(symbolBus);
}

// Runs before the recompute that follows a change, so minimumBars, which depends on window_,
// already uses the new window.
void AnomalyDetectorWindow::readParams()
{
    window_ = windowBox_->value();
    threshold_ = thresholdBox_->value();
}

// Emptying closes_ is what makes hasData() false and switches painting to the empty state.
void AnomalyDetectorWindow::clearResults()
{
    closes_.clear();
    scan_ = {};
}

void AnomalyDetectorWindow::compute(const std::vector<EngineBar>& bars)
{
    closes_ = closesOf(bars);
    scan_ = scanAnomalies(bars, window_, threshold_);
}

// Stacks the sections downwards, each one starting from the y returned by the section above.
// Without data it stops after the header and a message with the bar count.
void AnomalyDetectorWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, analysisColour(AnalysisRole::Window));
    const std::vector<BarAnomaly>& anomalies = scan_.anomalies;
    // The anomalies are in bar order, not sorted by score, so the highest has to be searched for.
    double peak = 0;
    for (const BarAnomaly& a : anomalies)
        peak = std::max(peak, a.peakZ);
    std::vector<dense::StatItem> cells;
    QString status = QStringLiteral("NO DATA");
    QColor statusColour = analysisColour(AnalysisRole::Muted);
    if (hasData()) {
        status = translate(QStringLiteral("%1 · %2 BARS"))
                     .arg(translate(anomalies.empty() ? QStringLiteral("CALM") : QStringLiteral("FLAGGED")),
                          QString::number(closes_.size()));
        statusColour = analysisColour(anomalies.empty() ? AnalysisRole::Magenta : AnalysisRole::Red);
        cells = {{QStringLiteral("ANOMALIES"), QString::number(anomalies.size()),
                  analysisColour(anomalies.empty() ? AnalysisRole::Muted : AnalysisRole::Red)},
                 {translate(QStringLiteral("PEAK |z|")), anomalies.empty() ? QString() : QString::asprintf("%.2f", peak),
                  analysisColour(AnalysisRole::Magenta)},
                 {QStringLiteral("SCANNED"), QString::number(scan_.scanned), QColor()},
                 {QStringLiteral("|z| >="), QString::asprintf("%.2f", threshold_), analysisColour(AnalysisRole::Muted)}};
    }
    const int top = drawHeaderWithStats(painter, rect, QStringLiteral("ANOMALY DETECTOR"), symbol(), cells, status,
                                        statusColour);
    if (!hasData()) {
        drawBodyEmptyState(painter, rect, top,
                           translate(QStringLiteral("NOT ENOUGH BARS (%1/need %2) for %3…"))
                               .arg(QString::number(barsReceived()), QString::number(window_ + 5), symbol()));
        return;
    }
    const int width = rect.width() - 20;
    const int sectionBottom =
        dense::drawSectionHeader(painter, 10, top + 6, width, QStringLiteral("OUTLIER SCORE · PEAK |z| PER BAR"), 15);
    const QRect scoreBox(10, sectionBottom, width, 40);
    fillPlotBox(painter, scoreBox, analysisColour(AnalysisRole::Inset));
    dense::drawSparkline(painter, scoreBox.adjusted(2, 2, -2, -2), scan_.scores, analysisColour(AnalysisRole::Magenta),
                         threshold_, false);
    const int tableTop =
        dense::drawSectionHeader(painter, 10, scoreBox.top() + 48, width, QStringLiteral("FLAGGED ANOMALIES"), 15);
    // Table rows may use 62% of the height between the header and the bottom 17 pixels: with a
    // height of 460 and top at 50, 0.62 * 393 gives 243, so the limit is y = 293.
    const int limit = top + static_cast<int>(0.62 * (rect.height() - top - 17));
    const int freeTop = drawTable(painter, rect, tableTop, limit);
    // The chart takes what the table left over, so a short table means a taller chart; its lower
    // edge stays 21 pixels above the panel's, clear of the legend.
    drawChart(painter, QRect(10, freeTop + 6, width, rect.height() - freeTop - 27));
    dense::drawLegendFooter(painter, rect, QStringLiteral("rolling z-score outliers · computed"),
                            {{QStringLiteral("PRICE"), analysisColour(AnalysisRole::Red)},
                             {QStringLiteral("VOL"), analysisColour(AnalysisRole::Magenta)},
                             {QStringLiteral("BOTH"), analysisColour(AnalysisRole::Text)}});
}

// Returns the first y below what was drawn, which is where the chart section begins. The limit
// applies to the rows only; the headings and the calm message are drawn regardless.
int AnomalyDetectorWindow::drawTable(QPainter& painter, const QRect& rect, int y, int limit) const
{
    const int width = rect.width() - 20;
    painter.save();
    painter.setFont(uiFont(7.5, true));
    painter.setPen(analysisColour(AnalysisRole::Accent));
    const struct {
        QString text;
        int x, w;
        Qt::Alignment align;
    } headings[] = {{QStringLiteral("BAR"), 14, 92, Qt::AlignLeft},
                    {translate(QStringLiteral("KIND")), 110, 52, Qt::AlignLeft},
                    {QStringLiteral("|z|"), 166, 80, Qt::AlignRight},
                    {QStringLiteral("PRICE"), 250, 80, Qt::AlignRight},
                    {translate(QStringLiteral("VOLUME")), 334, width - 328, Qt::AlignRight}};
    for (const auto& h : headings)
        drawText(painter, QRect(h.x, y, h.w, 13), h.align | Qt::AlignVCenter, h.text);
    painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
    painter.drawLine(10, y + 14, width + 10, y + 14);
    int rowTop = y + 16;
    const std::vector<BarAnomaly>& anomalies = scan_.anomalies;
    const int bars = static_cast<int>(closes_.size());
    if (anomalies.empty()) {
        painter.setFont(uiFont(8.5, true));
        painter.setPen(analysisColour(AnalysisRole::Magenta));
        drawText(painter, QRect(14, rowTop, width - 8, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("MARKET CALM · no bars breach |z| >= %1.")).arg(threshold_, 0, 'f', 2));
        painter.restore();
        return rowTop + 16;
    }
    const QColor text = analysisColour(AnalysisRole::Text);
    const QColor muted = analysisColour(AnalysisRole::Muted);
    int row = 0;
    // Walking backwards puts the newest anomaly on top, so the oldest ones drop out when space
    // ends. A row is drawn only if it fits whole: from rowTop 116 with a limit of 150, rows start
    // at 116 and 132, and 148 is returned.
    for (auto it = anomalies.rbegin(); it != anomalies.rend() && rowTop + 16 <= limit; ++it, ++row, rowTop += 16) {
        const BarAnomaly& a = *it;
        dense::paintRowBackground(painter, QRect(10, rowTop, width, 16), row, 0, 0);
        painter.setFont(panelFont(8, 400));
        painter.setPen(muted);
        // The age counts back from the last bar: index 480 of 500 bars is 19 ago, and the newest
        // bar is 0 ago.
        drawText(painter, QRect(14, rowTop, 92, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("%1 (%2 ago)")).arg(QString::number(a.barIndex),
                                                                      QString::number(bars - a.barIndex - 1)));
        painter.setFont(panelFont(8, 700));
        painter.setPen(analysisColour(kindRole(a.kind)));
        drawText(painter, QRect(110, rowTop, 52, 16), Qt::AlignLeft | Qt::AlignVCenter, translate(kindText(a.kind)));
        // peakZ is an absolute value, so the heat runs from 0.5 at zero to 1 at six and above; a
        // score of 3 gives 0.75.
        dense::fillHeatCell(painter, QRect(166, rowTop, 82, 16), std::clamp(a.peakZ / 6, -1.0, 1.0) * 0.5 + 0.5);
        painter.setPen(text);
        drawText(painter, QRect(166, rowTop, 78, 16), Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.2f", a.peakZ));
        painter.setFont(panelFont(8, 400));
        drawText(painter, QRect(250, rowTop, 80, 16), Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.2f", a.close));
        painter.setPen(muted);
        drawText(painter, QRect(334, rowTop, width - 328, 16), Qt::AlignRight | Qt::AlignVCenter,
                         dense::formatCount(a.volume));
    }
    painter.restore();
    return rowTop;
}

// Draws nothing when the area is too small. At least two bars are needed because xFor divides by
// bars - 1.
void AnomalyDetectorWindow::drawChart(QPainter& painter, const QRect& area) const
{
    const int bars = static_cast<int>(closes_.size());
    if (area.width() < 60 || area.height() < 60 || bars < 2)
        return;
    const int plotTop =
        dense::drawSectionHeader(painter, area.left(), area.top(), area.width(), QStringLiteral("CLOSE + ANOMALY MARKERS"), 15);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 when turning it into a
    // height.
    const QRect plot(area.left(), plotTop, area.width(), area.bottom() + 1 - plotTop);
    if (plot.height() < 40)
        return;
    painter.save();
    fillPlotBox(painter, plot, analysisColour(AnalysisRole::Inset));
    const ValueRange range = paddedCloseRange(closes_, 0.04);
    const auto xFor = [&](int i) { return plot.left() + plot.width() * double(i) / (bars - 1); };
    // Screen y grows downwards, so the low end of the range lands on the lower edge and the high
    // end on the top. paddedCloseRange never returns equal ends for a list with closes, so the
    // division holds.
    const auto yFor = [&](double v) {
        return plot.bottom() + 1 - plot.height() * (v - range.low) / (range.high - range.low);
    };
    QPolygonF line;
    for (int i = 0; i < bars; ++i)
        line.append(QPointF(xFor(i), yFor(closes_[i])));
    painter.setPen(QPen(analysisColour(AnalysisRole::Muted), 1));
    painter.drawPolyline(line);
    painter.setPen(Qt::NoPen);
    // Marks the whole list, including anomalies the table had no room for. a.close comes from the
    // same bar as closes_[a.barIndex], so the marker sits on the line.
    for (const BarAnomaly& a : scan_.anomalies) {
        painter.setBrush(analysisColour(kindRole(a.kind)));
        painter.drawEllipse(QPointF(xFor(a.barIndex), yFor(a.close)), 4, 4);
    }
    painter.restore();
}

} // namespace veltrane
