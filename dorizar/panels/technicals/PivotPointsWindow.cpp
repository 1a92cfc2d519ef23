/*
 * Derives a ladder of price levels from a window of earlier bars and shows it twice, as a ledger
 * of distances and as rails over the closes. readParams fixes the method, compute stores the
 * closes, the spot and the PivotSet, and the status and painting read only those. hasLevels_ tells
 * them whether the stored values mean anything, since 0 is also what a cleared panel holds. The
 * free functions hold the arithmetic and keep no state, so they can be called without a window.
 */
#include "panels/technicals/PivotPointsWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Fewer than two bars give an empty set with zero prices. The levels come out highest first as
// long as the prior close lies between the prior low and high; the ledger relies on that order
// when it runs out of room.
PivotSet pivotLevels(const std::vector<EngineBar>& bars, int method)
{
    PivotSet out;
    const int n = static_cast<int>(bars.size());
    if (n < 2)
        return out;
    // The last bar is left out, so the spot is measured against levels it had no part in. With 100
    // bars the window ends at index 98 and starts at 79.
    const int windowLast = n - 2;
    const HighLow prior = highLowEndingAt(bars, windowLast, 20);
    const double h = prior.high;
    const double l = prior.low;
    const double c = bars[static_cast<size_t>(windowLast)].close;
    const double range = h - l;
    out.priorHigh = h;
    out.priorLow = l;
    out.priorClose = c;
    if (method == PivotPointsWindow::Camarilla) {
        // With high 110, low 100 and close 108, r is 11: H4 is 113.5, H3 110.75 and L4 102.5.
        // These levels spread evenly around the close, not around the middle of the range.
        const double r = 1.1 * range;
        out.pivot = c;
        out.levels = {{QStringLiteral("H4"), c + r / 2}, {QStringLiteral("H3"), c + r / 4},
                      {QStringLiteral("H2"), c + r / 6}, {QStringLiteral("H1"), c + r / 12},
                      {QStringLiteral("C"), c},          {QStringLiteral("L1"), c - r / 12},
                      {QStringLiteral("L2"), c - r / 6}, {QStringLiteral("L3"), c - r / 4},
                      {QStringLiteral("L4"), c - r / 2}};
    } else {
        // The same 110, 100 and 108 give a pivot of 106, R1 112, R2 116, R3 126, S1 102, S2 96 and
        // S3 86.
        const double p = (h + l + c) / 3;
        out.pivot = p;
        out.levels = {{QStringLiteral("R3"), p + 2 * range}, {QStringLiteral("R2"), p + range},
                      {QStringLiteral("R1"), 2 * p - l},     {QStringLiteral("P"), p},
                      {QStringLiteral("S1"), 2 * p - h},     {QStringLiteral("S2"), p - range},
                      {QStringLiteral("S3"), p - 2 * range}};
    }
    return out;
}

// The labels written by pivotLevels serve as keys here, so renaming or translating one there can
// change its colour in both the ledger and the chart.
AnalysisRole pivotLevelRole(const QString& label)
{
    if (label == QLatin1String("P") || label == QLatin1String("C"))
        return AnalysisRole::Magenta;
    if (label.startsWith(QLatin1Char('R')) || label.startsWith(QLatin1Char('H')))
        return AnalysisRole::Red;
    return AnalysisRole::Blue;
}

ColouredWord pivotVerdict(double spot, double pivot)
{
    // The dead band grows with the price: a pivot of 5000 gives 0.05, so a spot of 5000.04 still
    // reads AT PIVOT. Below a pivot of 0.1 in size the fixed 1e-6 takes over, which keeps a pivot
    // at 0 from having no band at all.
    const double tolerance = std::max(std::abs(pivot) * 1e-5, 1e-6);
    if (spot > pivot + tolerance)
        return {QStringLiteral("ABOVE PIVOT"), AnalysisRole::Blue};
    if (spot < pivot - tolerance)
        return {QStringLiteral("BELOW PIVOT"), AnalysisRole::Red};
    return {QStringLiteral("AT PIVOT"), AnalysisRole::Magenta};
}

double pivotDistancePercent(double price, double spot)
{
    return spot > 1e-6 ? (price - spot) / spot * 100 : 0.0;
}

PivotPointsWindow::PivotPointsWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent)
    : BarAnalysisPanel(engine, parent)
{
    addToolbarWidget(new QLabel(QStringLiteral("METHOD")));
    methodBox = new QComboBox;
    // The order of the items has to follow the Method enum, because readParams compares the index
    // with Camarilla.
    methodBox->addItems({QStringLiteral("Floor"), QStringLiteral("Camarilla")});
    methodBox->setFixedWidth(96);
    addToolbarWidget(methodBox);
    // Connected after the items are added: filling an empty combo box moves its index from -1 to
    // 0, which would otherwise already call onParamsChanged during construction.
    connect(methodBox, &QComboBox::currentIndexChanged, this, &PivotPointsWindow::onParamsChanged);
    finishFrame(bus);
}

void PivotPointsWindow::clearResults()
{
    closes_.clear();
    set = {};
    spot = 0;
    hasLevels_ = false;
}

void PivotPointsWindow::readParams()
{
    // An index other than Camarilla's, including -1 for no selection, falls back to Floor.
    method = methodBox->currentIndex() == Camarilla ? Camarilla : Floor;
}

void PivotPointsWindow::compute(const std::vector<EngineBar>& bars)
{
    closes_ = closesOf(bars);
    // back() needs at least one bar; minimumBars asks for 10, which also covers the two that
    // pivotLevels needs.
    spot = bars.back().close;
    set = pivotLevels(bars, method);
    hasLevels_ = true;
}

// Stays in English in both cases, because shownMethodWord uses it as the text to look up.
QString PivotPointsWindow::methodWord() const
{
    return method == Camarilla ? QStringLiteral("CAMARILLA") : QStringLiteral("FLOOR");
}

QString PivotPointsWindow::shownMethodWord() const
{
    // Camarilla is a name; the floor traders' method reads as the trade calls it in each language.
    return method == Camarilla ? methodWord() : translateKeyed(methodWord(), QStringLiteral("FLOOR (pivot method)"));
}

QString PivotPointsWindow::statusText() const
{
    if (!hasLevels_)
        return QStringLiteral("%1 · %2 · —").arg(symbol(), shownMethodWord());
    const auto number = [](double v) { return QString::number(v, 'f', 2); };
    // The template is translated before the values go in, so a translation may reorder the
    // numbered places but has to keep all eight.
    return translate(QStringLiteral("%1 · %2 · spot %3 · pivot %4 · prior H %5 / L %6 / C %7 · %8"))
        .arg(symbol(), shownMethodWord(), number(spot), number(set.pivot), number(set.priorHigh), number(set.priorLow),
             number(set.priorClose), translate(pivotVerdict(spot, set.pivot).word));
}

void PivotPointsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor statusColour =
        hasLevels_ ? analysisColour(pivotVerdict(spot, set.pivot).role) : analysisColour(AnalysisRole::Muted);
    const int top = drawHeader(painter, rect, QStringLiteral("PIVOT POINTS"), statusText(), statusColour);
    if (!hasLevels_) {
        drawBodyEmptyState(painter, rect, top, awaitingText());
        return;
    }
    const int width = rect.width() - 16;
    // The 25 pixels kept free at the bottom return in the chart height below as part of its 31,
    // the other 6 being the gap under the ledger; change them together.
    const int available = rect.height() - top - 25;
    if (width < 80 || available < 80)
        return;
    const int levelCount = static_cast<int>(set.levels.size());
    // Title 15, column heads 15 and 16 a row: seven floor levels need 142 pixels, nine Camarilla
    // levels 174. The cap at half leaves the chart its share.
    const int ledgerHeight = std::min(available / 2, 15 + 15 + 16 * levelCount);
    dense::drawSectionHeader(painter, 8, top, width, QStringLiteral("PIVOT LEDGER"), 15);

    const int headerRow = top + 15;
    const int priceRight = rect.width() - 108;
    // Only the left edge and width of this rectangle are used; each row supplies its own top and
    // height.
    const QRect distColumn(rect.width() - 100, 0, 88, 0);
    painter.save();
    painter.setFont(uiFont(7.5, true));
    painter.setPen(analysisColour(AnalysisRole::Accent));
    drawText(painter, QRect(12, headerRow, 68, 14), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("LEVEL")));
    drawText(painter, QRect(84, headerRow, priceRight - 84, 14), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("PRICE")));
    drawText(painter, QRect(distColumn.left(), headerRow, distColumn.width(), 14), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("DIST %")));
    painter.setPen(analysisColour(AnalysisRole::Border));
    painter.drawLine(8, headerRow + 14, 8 + width, headerRow + 14);
    for (int i = 0; i < levelCount; ++i) {
        const QRect row(8, headerRow + 15 + 16 * i, width, 16);
        // Rows that would pass the ledger's end are dropped whole. With 300 pixels available the
        // cap is 150, so Camarilla stops after L2; L3 and L4 still appear as rails.
        if (row.bottom() > top + ledgerHeight)
            break;
        const PivotLevel& level = set.levels[static_cast<size_t>(i)];
        dense::paintRowBackground(painter, row, i, 0, 0);
        painter.setFont(uiFont(8, true));
        painter.setPen(analysisColour(pivotLevelRole(level.label)));
        drawText(painter, QRect(12, row.y(), 68, 16), Qt::AlignLeft | Qt::AlignVCenter, level.label);
        painter.setFont(uiFont(8, false));
        painter.setPen(analysisColour(AnalysisRole::Text));
        drawText(painter, QRect(84, row.y(), priceRight - 84, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(level.price, 'f', 2));
        // The sign is that of the level seen from the spot: with the spot at 110, a level at 112
        // shows +1.82% in red and one at 102 shows -7.27% in blue. A level exactly at the spot
        // counts as above.
        const double distance = pivotDistancePercent(level.price, spot);
        painter.setPen(analysisColour(distance >= 0 ? AnalysisRole::Red : AnalysisRole::Blue));
        drawText(painter, QRect(distColumn.left(), row.y(), distColumn.width(), 16), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("%1%2%").arg(distance >= 0 ? QStringLiteral("+") : QString(),
                                                     QString::number(distance, 'f', 2)));
    }
    painter.restore();

    // The early returns from here on fall between the restore above and the next save, so the
    // painter's state stays balanced; they also leave out the legend.
    const QRect chart(8, top + ledgerHeight + 6, width, rect.bottom() - (top + ledgerHeight) - 31);
    if (chart.width() < 60 || chart.height() < 50 || closes_.empty())
        return;
    dense::drawSectionHeader(painter, chart.x(), chart.y(), chart.width(), QStringLiteral("CLOSE + RAILS"),
                             15);
    const QRect plot(chart.x(), chart.y() + 15, chart.width(), chart.height() - 15);
    if (plot.height() < 30)
        return;
    painter.fillRect(plot, analysisColour(AnalysisRole::Inset));
    painter.save();
    painter.setPen(analysisColour(AnalysisRole::Border));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));

    double low = *std::min_element(closes_.begin(), closes_.end());
    double high = *std::max_element(closes_.begin(), closes_.end());
    // The levels join the closes in the range, since the outer rails often lie beyond every close
    // and would otherwise fall off the plot.
    for (const PivotLevel& level : set.levels) {
        low = std::min(low, level.price);
        high = std::max(high, level.price);
    }
    // In a flat market the closes and levels all coincide and low equals high at this point, while
    // y below divides by their difference.
    widenRange(low, high);
    // Taken once before either end moves, so both sides get the same margin: 100 to 200 becomes 96
    // to 204.
    const double pad = 0.04 * (high - low);
    low -= pad;
    high += pad;
    // Screen rows grow downwards, so the price is subtracted from the bottom edge: low lands on
    // plot.bottom() and higher prices above it.
    const auto y = [&](double v) { return plot.bottom() - int(std::floor(plot.height() * (v - low) / (high - low))); };
    painter.setFont(uiFont(7.5, true));
    for (const PivotLevel& level : set.levels) {
        const QColor colour = analysisColour(pivotLevelRole(level.label));
        painter.setPen(QPen(colour, 1, Qt::DashLine));
        const int at = y(level.price);
        painter.drawLine(plot.left(), at, plot.right(), at);
        painter.setPen(colour);
        drawText(painter, QPoint(plot.left() + 4, at - 2),
                         QStringLiteral("%1  %2").arg(level.label, QString::number(level.price, 'f', 2)));
    }
    const int n = static_cast<int>(closes_.size());
    QPolygon path;
    // A single close is placed at the left edge, as the spacing would divide by n - 1 = 0.
    for (int i = 0; i < n; ++i)
        path << QPoint(plot.left() + (n > 1 ? int(std::floor(plot.width() * double(i) / (n - 1))) : 0),
                       y(closes_[static_cast<size_t>(i)]));
    painter.setPen(QPen(analysisColour(AnalysisRole::Muted), 1));
    painter.drawPolyline(path);
    painter.restore();
    dense::drawLegendFooter(painter, rect, QStringLiteral("floor / Camarilla pivots · computed"),
                            {{QStringLiteral("RESIST"), analysisColour(AnalysisRole::Red)},
                             {QStringLiteral("PIVOT"), analysisColour(AnalysisRole::Magenta)},
                             {QStringLiteral("SUPPORT"), analysisColour(AnalysisRole::Blue)}});
}

} // namespace veltrane
