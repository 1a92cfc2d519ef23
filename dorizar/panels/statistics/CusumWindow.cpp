/*
 * Tests a symbol's log returns for shifts in their mean and paints two boxes, the closes above and
 * the CUSUM paths below. readParams() copies the spin boxes into members, compute() derives
 * closes_ and run_ from the bars, and painting reads only those stored results. Two index scales
 * meet here: the paths are indexed by return, the change points by close, which is one higher. The
 * last path values, measured against the alarm level, give the verdict word, and the header colour
 * follows from that word.
 */
#include "panels/statistics/CusumWindow.h"

#include "panels/statistics/BarReturns.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QPolygonF>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The floor of 1e-6 on sigma, here and in baselineOf(), keeps the alarm level above zero for a
// flat series, as long as h is positive.
struct Baseline {
    double mean = 0;
    double sigma = 1e-6;
};

// Mean and population deviation (divided by the count, not the count less one) over [first, first
// + count), cut at the end of the returns. An empty range gives mean 0 and sigma 1e-6.
Baseline baselineOf(const std::vector<double>& returns, size_t first, size_t count)
{
    const size_t end = std::min(first + count, returns.size());
    Baseline b;
    const size_t used = end > first ? end - first : 0;
    double sum = 0;
    for (size_t i = first; i < end; ++i)
        sum += returns[i];
    b.mean = used > 0 ? sum / used : 0;
    double squares = 0;
    for (size_t i = first; i < end; ++i)
        squares += (returns[i] - b.mean) * (returns[i] - b.mean);
    b.sigma = std::sqrt(std::max(squares / std::max<size_t>(used, 1), 1e-12));
    return b;
}

} // namespace

// Each path sums how far the returns stray from the baseline mean on its side, less an allowance
// of k sigmas a step, and is held at zero or above. With mean 0, sigma 0.01, k 0.5 and h 5,
// returns of 0.02 lift sPlus by 0.015 a step: 0.045 after three, then 0.06 after four, which
// passes the alarm at 0.05.
CusumRun runCusum(const std::vector<double>& returns, double k, double h, int window)
{
    CusumRun run;
    const int n = static_cast<int>(returns.size());
    run.sPlus.assign(n, 0.0);
    run.sMinus.assign(n, 0.0);
    Baseline base = baselineOf(returns, 0, static_cast<size_t>(std::max(window, 0)));
    double sPlus = 0, sMinus = 0;
    // The first `window` returns only feed the baseline, so their path entries stay 0. With no
    // more returns than that, the loop does not run and no alarm can arise.
    for (int t = std::max(window, 0); t < n; ++t) {
        const double x = returns[t] - base.mean;
        sPlus = std::max(0.0, sPlus + x - k * base.sigma);
        sMinus = std::max(0.0, sMinus - x - k * base.sigma);
        // Stored before the reset below, so the step that raises an alarm keeps its peak in the
        // path, and level() still sees an alarm on the last return.
        run.sPlus[t] = sPlus;
        run.sMinus[t] = sMinus;
        if (sPlus > h * base.sigma || sMinus > h * base.sigma) {
            // Return t ends at close t + 1, so the recorded index is that of a close and can be
            // plotted on the price box directly.
            run.changePoints.push_back(t + 1);
            // A new baseline needs more than `window` returns after t; nearer the end the old one
            // stays in force. With 200 returns and window 60, an alarm at t = 100 takes returns
            // 101 to 160, while one at t = 150 changes nothing. The loop goes on at t + 1, so the
            // returns of a new baseline are also tested against it.
            if (t + 1 + window < n)
                base = baselineOf(returns, static_cast<size_t>(t + 1), static_cast<size_t>(window));
            sPlus = sMinus = 0;
        }
    }
    // Sigma and alarm are those of the last baseline in force; earlier stretches may have been
    // tested against another threshold.
    run.sigma = base.sigma;
    run.alarm = h * base.sigma;
    return run;
}

CusumWindow::CusumWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : BarAnalysisPanel(engine, parent)
{
    kBox_ = addDoubleSpinBox(QStringLiteral("K"), 0, 3, 0.05, 2, k_, 56);
    hBox_ = addDoubleSpinBox(QStringLiteral("H"), 1, 20, 0.5, 2, h_, 56);
    windowBox_ = addSpinBox(QStringLiteral("WIN"), 20, 250, window_, 56);
    finishFrame(symbolBus);
}

void CusumWindow::readParams()
{
    k_ = kBox_->value();
    h_ = hBox_->value();
    window_ = windowBox_->value();
}

// The empty run has alarm 0, which verdict() takes as "no result".
void CusumWindow::clearResults()
{
    closes_.clear();
    run_ = {};
}

void CusumWindow::compute(const std::vector<EngineBar>& bars)
{
    closes_ = closesOf(bars);
    run_ = runCusum(logReturns(closes_), k_, h_, window_);
}

// The larger of the two final path values, 0 when there are no paths.
double CusumWindow::level() const
{
    const double plus = run_.sPlus.empty() ? 0 : run_.sPlus.back();
    const double minus = run_.sMinus.empty() ? 0 : run_.sMinus.back();
    return minus > plus ? minus : plus;
}

QString CusumWindow::verdict() const
{
    if (closes_.empty() || run_.alarm <= 0)
        return {};
    // With an alarm of 0.05, a level above 0.035 is a shift and one above 0.015 a drift. The shift
    // branch can call back() unchecked, because empty paths give level 0, which cannot exceed a
    // positive share of the alarm. A tie between the paths reads as up.
    const double l = level();
    if (l > 0.7 * run_.alarm)
        return run_.sPlus.back() >= run_.sMinus.back() ? QStringLiteral("UP-SHIFT") : QStringLiteral("DOWN-SHIFT");
    return l > 0.3 * run_.alarm ? QStringLiteral("DRIFT") : QStringLiteral("STABLE");
}

QColor CusumWindow::verdictColour() const
{
    const QString word = verdict();
    if (word == QLatin1String("UP-SHIFT"))
        return analysisColour(AnalysisRole::Blue);
    if (word == QLatin1String("DOWN-SHIFT"))
        return analysisColour(AnalysisRole::Red);
    if (word == QLatin1String("DRIFT"))
        return analysisColour(AnalysisRole::Magenta);
    return analysisColour(AnalysisRole::Muted);
}

QString CusumWindow::statusText() const
{
    const QString word = verdict();
    if (word.isEmpty())
        return noResultStatus();
    const int bars = static_cast<int>(closes_.size());
    // The age counts the closes after the last change point: with 200 closes and the last one at
    // index 150, it is 49.
    const QString changes = run_.changePoints.empty()
                                ? translate(QStringLiteral("no CP"))
                                : translate(QStringLiteral("CP %1 (%2 ago)"))
                                      .arg(QString::number(run_.changePoints.size()),
                                           QString::number(bars - run_.changePoints.back() - 1));
    // The percentage passes 100 when the last return raised an alarm.
    return translate(QStringLiteral("%1 · %2 · %3% of h · σ̂ %4 · %5"))
        .arg(symbol(), translate(word), QString::number(level() / std::max(1e-9, run_.alarm) * 100, 'f', 0),
             QString::number(run_.sigma, 'f', 4), changes);
}

void CusumWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const int top = drawHeader(painter, rect, QStringLiteral("CUSUM CHANGE POINTS"), statusText(), verdictColour());
    if (closes_.empty() || run_.sPlus.empty()) {
        drawBodyEmptyState(painter, rect, top, awaitingText());
        return;
    }
    const int available = rect.height() - top - 24;
    if (available < 80)
        return;
    const QRect price(8, top, rect.width() - 16, 2 * available / 5);
    // QRect::bottom() is one less than top plus height, hence the + 1. The box starts 8 below the
    // price box and ends 24 above the panel's lower edge, which leaves the footer its strip.
    const QRect cusum(8, price.bottom() + 1 + 8, rect.width() - 16, rect.height() - (price.bottom() + 1) - 32);
    if (price.width() < 60 || cusum.height() < 50)
        return;
    drawPriceBox(painter, price);
    drawCusumBox(painter, cusum);
    dense::drawLegendFooter(painter, rect,
                            cusumFooterText(QString::number(k_, 'f', 2), QString::number(h_, 'f', 2), window_, closes_.size(),
                                            run_.changePoints.size()),
                            {{translate(QStringLiteral("UP")), analysisColour(AnalysisRole::Blue)},
                             {translate(QStringLiteral("DOWN")), analysisColour(AnalysisRole::Red)},
                             {QStringLiteral("h·σ̂"), analysisColour(AnalysisRole::Magenta)}},
                            true);
}

namespace {

void drawBoxCaption(QPainter& painter, const QRect& box, const QString& text)
{
    painter.setFont(uiFont(8, false));
    painter.setPen(analysisColour(AnalysisRole::Dim));
    drawText(painter, QPoint(box.left() + 5, box.top() + 12), translate(text));
}

// Spreads the closes over the full box width, first on the left edge and last on the right; a
// single bar sits on the left instead of dividing by zero.
double xAt(const QRect& box, int index, int bars)
{
    return box.left() + (bars > 1 ? double(index) / (bars - 1) * box.width() : 0);
}

} // namespace

void CusumWindow::drawPriceBox(QPainter& painter, const QRect& box) const
{
    drawBoxedCloseLine(painter, box, closes_, 12, translate(QStringLiteral("CLOSE · change-point rails")));
    painter.save();
    const int bars = static_cast<int>(closes_.size());
    const QColor red = analysisColour(AnalysisRole::Red);
    painter.setFont(uiFont(8, true));
    for (const std::int32_t cp : run_.changePoints) {
        const double x = xAt(box, cp, bars);
        painter.setPen(QPen(red, 1, Qt::DashLine));
        painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        // Near the right edge the rail is drawn without its label, which would run out of the box.
        // The label shows the index of the close, not a running number.
        if (x + 28 >= box.right())
            continue;
        painter.setPen(red);
        drawText(painter, QPointF(x + 4, box.top() + 12), translate(QStringLiteral("CP %1")).arg(cp));
    }
    painter.restore();
}

void CusumWindow::drawCusumBox(QPainter& painter, const QRect& box) const
{
    painter.save();
    fillPlotBox(painter, box, kFixedPlotFill);
    const int bars = static_cast<int>(closes_.size());
    // Starting from the alarm keeps the threshold line inside the box even when both paths stay
    // low.
    double largest = run_.alarm;
    for (const std::vector<double>* path : {&run_.sPlus, &run_.sMinus})
        for (const double v : *path)
            largest = std::max(largest, v);
    const double range = 1.1 * (largest < 1e-9 ? 1 : largest);
    const double bottom = box.bottom() + 1;
    const auto yFor = [&](double v) { return bottom - box.height() * v / range; };
    const std::pair<const std::vector<double>*, AnalysisRole> paths[] = {{&run_.sPlus, AnalysisRole::Blue},
                                                                         {&run_.sMinus, AnalysisRole::Red}};
    for (const auto& [path, role] : paths) {
        const QColor colour = analysisColour(role);
        QColor fill = colour;
        fill.setAlpha(38);
        const int n = static_cast<int>(path->size());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // One filled trapezoid for each pair of neighbouring values. Value j belongs to close j +
        // 1, so the left corner at xAt(j) takes value j - 1 and the paths line up with the bars
        // above.
        for (int j = 1; j < n; ++j) {
            const double x0 = xAt(box, j, bars), x1 = xAt(box, j + 1, bars);
            painter.drawPolygon(QPolygonF{{QPointF(x0, bottom), QPointF(x0, yFor((*path)[j - 1])),
                                           QPointF(x1, yFor((*path)[j])), QPointF(x1, bottom)}});
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 1.5));
        QPolygonF line;
        for (int j = 0; j < n; ++j)
            line.append(QPointF(xAt(box, j + 1, bars), yFor((*path)[j])));
        painter.drawPolyline(line);
    }
    painter.setPen(QPen(analysisColour(AnalysisRole::Dim), 1));
    painter.drawLine(box.left(), box.bottom(), box.right(), box.bottom());
    if (run_.alarm > 0 && run_.alarm <= range) {
        const QColor magenta = analysisColour(AnalysisRole::Magenta);
        const double y = yFor(run_.alarm);
        painter.setPen(QPen(magenta, 1, Qt::DashLine));
        painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        dense::drawTagPill(painter, QRect(box.left(), static_cast<int>(y) - 7, box.width() - 4, 14), magenta,
                           QStringLiteral("h·σ̂ %1").arg(run_.alarm, 0, 'f', 4));
    }
    drawBoxCaption(painter, box, QStringLiteral("S+ blue · S− red · threshold magenta"));
    painter.restore();
}

QString cusumFooterText(const QString& k, const QString& h, int window, qsizetype bars, qsizetype changePoints)
{
    return translate(QStringLiteral("CUSUM(k=%1, h=%2, win=%3)")).arg(k, h, QString::number(window)) +
           QStringLiteral(" · ") + translateCount(QStringLiteral("%1 bar"), QStringLiteral("%1 bars"), bars) +
           QStringLiteral(" · ") +
           translateCount(QStringLiteral("%1 change point"), QStringLiteral("%1 change points"), changePoints);
}

} // namespace veltrane
