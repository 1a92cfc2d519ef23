/*
 * Estimates how persistent a symbol's log returns are by two methods, rescaled range and detrended
 * fluctuation, each as the slope of a log-log line over a ladder of window sizes. compute() drops
 * the former result, reads the bars and lets estimate() fill both point lists and slopes; valid_
 * is set only when each list has at least two points. paintContent shows figures and chart when
 * valid_ is set, and otherwise the text in status_. One timer recomputes while the panel is
 * visible, the other only repaints. compute() uses lookback_, which readParams() copies from the
 * spin box.
 */
#include "panels/statistics/HurstDfaWindow.h"

#include "panels/statistics/BarReturns.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/dense/DenseFormats.h"

#include <QDateTime>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace veltrane {

// Least-squares slope from running sums. Points (0, 0), (1, 0.5) and (2, 1) give d = 3 * 5 - 3 * 3
// = 6 and (3 * 2.5 - 3 * 1.5) / 6 = 0.5. Too few points or equal x values give 0, which can also
// be a real slope, so callers have to check the point count themselves.
double logLogSlope(const std::vector<QPointF>& points)
{
    const double n = static_cast<double>(points.size());
    if (points.size() < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const QPointF& p : points) {
        sx += p.x();
        sy += p.y();
        sxx += p.x() * p.x();
        sxy += p.x() * p.y();
    }
    const double d = n * sxx - sx * sx;
    return std::abs(d) < 1e-12 ? 0 : (n * sxy - sx * sy) / d;
}

// Range of the running sum of deviations from the window's mean, divided by the window's standard
// deviation. The order of the values matters: 1, 1, -1, -1 gives sums 1, 2, 1, 0 and a result of
// 2, while 1, -1, 1, -1 gives 1. A window outside the list yields 0, which estimate() leaves out.
double rescaledRange(const std::vector<double>& returns, int first, int k)
{
    if (k <= 0 || first < 0 || first + k > static_cast<int>(returns.size()))
        return 0;
    double mean = 0;
    for (int i = 0; i < k; ++i)
        mean += returns[first + i];
    mean /= k;
    double z = 0, high = -1e30, low = 1e30, variance = 0;
    for (int i = 0; i < k; ++i) {
        const double d = returns[first + i] - mean;
        z += d;
        high = std::max(high, z);
        low = std::min(low, z);
        variance += d * d;
    }
    // The floor keeps the divisor at 1e-6 or more, so a window of equal returns gives 0 rather
    // than 0 / 0.
    return (high - low) / std::sqrt(std::max(variance / k, 1e-12));
}

// Root mean square distance of the profile from a straight line fitted separately in each box of k
// values. Integer division drops the rest at the end: 250 values with k = 64 make 3 boxes, and the
// last 58 values are not used.
double dfaFluctuation(const std::vector<double>& profile, int k)
{
    const int boxes = k > 0 ? static_cast<int>(profile.size()) / k : 0;
    if (boxes <= 0)
        return 0;
    double sum = 0;
    for (int b = 0; b < boxes; ++b) {
        double sj = 0, sy = 0, sjj = 0, sjy = 0;
        for (int j = 0; j < k; ++j) {
            const double y = profile[b * k + j];
            sj += j;
            sy += y;
            sjj += double(j) * j;
            sjy += j * y;
        }
        // Depends on k alone: for k = 4 it is 4 * 14 - 6 * 6 = 20. For k = 1 it is 0, so the slope
        // is set to 0 and the line passes through the single value.
        const double d = k * sjj - sj * sj;
        const double slope = std::abs(d) > 1e-12 ? (k * sjy - sy * sj) / d : 0;
        const double intercept = (sy - slope * sj) / k;
        for (int j = 0; j < k; ++j) {
            const double residual = profile[b * k + j] - (slope * j + intercept);
            sum += residual * residual;
        }
    }
    const int count = boxes * k;
    return std::sqrt(sum / (count < 2 ? 1 : count));
}

// Both limits belong to the middle verdict, so exactly 0.45 and exactly 0.55 read as a random
// walk. verdictRole repeats these limits for the colour, and the two must change together.
QString HurstDfaWindow::verdictFor(double hAverage)
{
    if (hAverage < 0.45)
        return QStringLiteral("MEAN-REVERT");
    if (hAverage <= 0.55)
        return QStringLiteral("RANDOM WALK");
    return QStringLiteral("TRENDING");
}

namespace {

AnalysisRole verdictRole(double hAverage)
{
    if (hAverage < 0.45)
        return AnalysisRole::Blue;
    return hAverage <= 0.55 ? AnalysisRole::Accent : AnalysisRole::Red;
}

} // namespace

HurstDfaWindow::HurstDfaWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(560, 440))
{
    useControlsRow(QStringLiteral("Symbol"), 80);
    lookbackBox_ = addSpinBox(QStringLiteral("Lookback"), 100, 1000, kDefaultLookback, 80);
    lookbackBox_->setSingleStep(50);
    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(kTickMs);
    connect(tickTimer_, &QTimer::timeout, this, &HurstDfaWindow::onTick);
    tickTimer_->start();
    // The header's age moves on every second.
    repaintTimer_ = new QTimer(this);
    repaintTimer_->setInterval(kRepaintMs);
    connect(repaintTimer_, &QTimer::timeout, this, &HurstDfaWindow::markContentDirty);
    repaintTimer_->start();
    finishFrame(symbolBus, 0);
}

void HurstDfaWindow::readParams()
{
    lookback_ = lookbackBox_->value();
}

void HurstDfaWindow::onTick()
{
    if (isVisible())
        compute();
}

void HurstDfaWindow::compute()
{
    // Reset before the first early return, so that each failure leaves the panel invalid with its
    // own status. estimate() appends to both lists, and old points would otherwise enter the new
    // regression.
    rsPoints_.clear();
    dfaPoints_.clear();
    valid_ = false;
    if (!engine()) {
        status_ = translate(QStringLiteral("No engine."));
        markContentDirty();
        return;
    }
    std::vector<EngineBar> bars;
    // This also runs from a timer's slot, and Qt does not support exceptions that leave a slot, so
    // a failed read ends as a status text.
    try {
        bars = readRecentBars(symbol(), lookback_);
    } catch (...) {
        status_ = translate(QStringLiteral("Bar fetch failed."));
        markContentDirty();
        return;
    }
    barsUsed_ = static_cast<int>(bars.size());
    lastBarMs_ = bars.empty() ? 0 : bars.back().time * 1000;
    if (barsUsed_ < kMinimumBars) {
        // The 60 is part of the translated text and does not follow kMinimumBars.
        status_ = translate(QStringLiteral("%1: not enough bars (got %2, need 60+)...")).arg(symbol(), QString::number(barsUsed_));
        markContentDirty();
        return;
    }
    estimate(closesOf(bars));
    // A slope needs two points. On success status_ keeps any earlier text, which paintContent
    // ignores while valid_ is set.
    valid_ = rsPoints_.size() >= 2 && dfaPoints_.size() >= 2;
    if (!valid_)
        status_ = translate(QStringLiteral("%1: too few lag windows...")).arg(symbol());
    markContentDirty();
}

void HurstDfaWindow::estimate(const std::vector<double>& closes)
{
    const std::vector<double> returns = logReturns(closes);
    const int n = static_cast<int>(returns.size());
    returnsSampled_ = n;
    smallestLag_ = 0;
    largestLag_ = 0;
    for (const int k : kLagLadder) {
        // Requires at least four full blocks per window size: k = 25 needs 100 returns and is
        // skipped with 99. The second loop below applies the same limit.
        if (n < 4 * k)
            continue;
        // Records the sizes tried, even when a size then yields no point.
        if (smallestLag_ == 0 || smallestLag_ > k)
            smallestLag_ = k;
        largestLag_ = std::max(largestLag_, k);
        double sum = 0;
        int counted = 0;
        for (int block = 0; block < n / k; ++block) {
            const double rs = rescaledRange(returns, block * k, k);
            // Flat blocks give 0 and would pull the average down, so they count neither in the sum
            // nor in the divisor.
            if (std::isfinite(rs) && rs > 1e-9) {
                sum += rs;
                ++counted;
            }
        }
        // The blocks are averaged first and the logarithm is taken of that average. Without a
        // counted block there is no point, which avoids a division by 0.
        if (counted > 0)
            rsPoints_.emplace_back(std::log(k), std::log(sum / counted));
    }
    hRs_ = logLogSlope(rsPoints_);
    const double mean = std::accumulate(returns.begin(), returns.end(), 0.0) / std::max(n, 1);
    // Running sum of the deviations from the overall mean: returns 1, 3, 2 have mean 2 and give
    // -1, 0, 0. The fluctuation is measured on this sum, not on the returns.
    std::vector<double> profile(n);
    double running = 0;
    for (int i = 0; i < n; ++i)
        profile[i] = running += returns[i] - mean;
    for (const int k : kLagLadder) {
        if (n < 4 * k)
            continue;
        const double f = dfaFluctuation(profile, k);
        // A fluctuation of practically 0 has no usable logarithm, so this list can be shorter than
        // the one for the rescaled range.
        if (f > 1e-9)
            dfaPoints_.emplace_back(std::log(k), std::log(f));
    }
    hDfa_ = logLogSlope(dfaPoints_);
}

void HurstDfaWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, analysisColour(AnalysisRole::Window));
    // Computed before valid_ is tested, so it may come from an earlier run; the figures that use
    // it are built only when valid_ is set.
    const double hAverage = (hRs_ + hDfa_) / 2;
    const QColor verdictColour = analysisColour(verdictRole(hAverage));
    std::vector<dense::StatItem> cells;
    dense::ColoredText status{QStringLiteral("NO DATA"), analysisColour(AnalysisRole::Muted)};
    if (valid_) {
        status = dense::panelStatusPill(lastBarMs_, true, {}, QDateTime::currentMSecsSinceEpoch());
        cells = {{QStringLiteral("H"), QString::number(hAverage, 'f', 3), verdictColour},
                 {QString(), translate(verdictFor(hAverage)), verdictColour},
                 {QStringLiteral("R/S"), QString::number(hRs_, 'f', 3), QColor()},
                 {QStringLiteral("DFA"), QString::number(hDfa_, 'f', 3), QColor()}};
    }
    const int headerBottom = drawHeaderWithStats(painter, rect, QStringLiteral("HURST / DFA"), symbol(), cells,
                                                 status.text, status.color);
    const int top = std::max(headerBottom, 43) + 30;
    const int width = rect.width();
    if (!valid_) {
        const QString text = status_.isEmpty() ? translate(QStringLiteral("Awaiting bars for %1...")).arg(symbol())
                                               : status_;
        // Every status is already in the language shown, its figures filled in.
        dense::drawTranslatedEmptyState(painter, QRect(16, top, width - 32, rect.height() - top), text);
        return;
    }
    int y = dense::drawSectionHeader(painter, 10, top, width - 20, QStringLiteral("ESTIMATION"), 15);
    const QColor text = analysisColour(AnalysisRole::Text);
    // The window count is that of the rescaled-range points; the fluctuation list may differ.
    const std::pair<QString, QString> rows[] = {
        {translate(QStringLiteral("Bars used")), QString::number(barsUsed_)},
        {translate(QStringLiteral("Returns sampled")), QString::number(returnsSampled_)},
        {translate(QStringLiteral("Lag windows")), QString::number(rsPoints_.size())},
        {translate(QStringLiteral("Lag size range")),
         smallestLag_ == 0 ? QStringLiteral("-") : QStringLiteral("%1 - %2").arg(QString::number(smallestLag_),
                                                                                 QString::number(largestLag_))},
    };
    for (int i = 0; i < 4; ++i) {
        const QRect row(10, y + 16 * i, width - 20, 16);
        dense::paintRowBackground(painter, row, i, 0, 0);
        dense::drawLabelValueRow(painter, row, rows[i].first, rows[i].second, text);
    }
    // 64 is the height of the four rows of 16 above; another row needs a change here and in the
    // loop's limit.
    const int g = dense::drawSectionHeader(painter, 10, y + 64 + 4, width - 20, QStringLiteral("LOG-LOG REGRESSION"), 15);
    const QRect box(10, g, width - 20, rect.height() - g - 21);
    // drawLogLog divides by the size of each list, so neither may be empty.
    if (box.width() >= 60 && box.height() >= 60 && !rsPoints_.empty() && !dfaPoints_.empty())
        drawLogLog(painter, box);
    dense::drawLegendFooter(painter, rect, QStringLiteral("Hurst persistence - R/S + detrended-fluctuation, computed"),
                            {{QStringLiteral("revert"), analysisColour(AnalysisRole::Blue)},
                             {QStringLiteral("random"), analysisColour(AnalysisRole::Accent)},
                             {QStringLiteral("trend"), analysisColour(AnalysisRole::Red)}});
}

void HurstDfaWindow::drawLogLog(QPainter& painter, const QRect& box) const
{
    painter.save();
    fillPlotBox(painter, box, analysisColour(AnalysisRole::Inset));
    double xLow = 1e9, xHigh = -1e9, yLow = 1e9, yHigh = -1e9;
    for (const std::vector<QPointF>* list : {&rsPoints_, &dfaPoints_})
        for (const QPointF& p : *list) {
            xLow = std::min(xLow, p.x());
            xHigh = std::max(xHigh, p.x());
            yLow = std::min(yLow, p.y());
            yHigh = std::max(yHigh, p.y());
        }
    // Points on one vertical or horizontal line would make the span 0 and the mapping below divide
    // by it; a span of 1 puts them at the low edge.
    if (xHigh - xLow < 1e-6)
        xHigh = xLow + 1;
    if (yHigh - yLow < 1e-6)
        yHigh = yLow + 1;
    const int bottom = box.bottom() + 1;
    const auto xFor = [&](double v) { return box.left() + static_cast<int>((v - xLow) / (xHigh - xLow) * box.width()); };
    // Screen y grows downwards, so the offset is taken from the bottom: with values from 1 to 3
    // and a height of 200, 1.5 lies 50 above it.
    const auto yFor = [&](double v) { return bottom - static_cast<int>((v - yLow) / (yHigh - yLow) * box.height()); };
    const QColor magenta = analysisColour(AnalysisRole::Magenta);
    const QColor lime = analysisColour(AnalysisRole::Lime);
    const std::pair<const std::vector<QPointF>*, QColor> series[] = {{&rsPoints_, magenta}, {&dfaPoints_, lime}};
    painter.setPen(Qt::NoPen);
    for (const auto& [points, colour] : series) {
        painter.setBrush(colour);
        for (const QPointF& p : *points)
            painter.drawEllipse(QPointF(xFor(p.x()), yFor(p.y())), 3, 3);
    }
    painter.setBrush(Qt::NoBrush);
    for (const auto& [points, colour] : series) {
        const double slope = logLogSlope(*points);
        double mx = 0, my = 0;
        for (const QPointF& p : *points) {
            mx += p.x();
            my += p.y();
        }
        mx /= points->size();
        my /= points->size();
        // A least-squares line passes through the mean point, so the slope and the two means fix
        // it. The slope comes from the same function and points as the figure in the header.
        const double intercept = my - slope * mx;
        painter.setPen(QPen(colour, 1.5, Qt::DashLine));
        painter.drawLine(QPointF(xFor(xLow), yFor(slope * xLow + intercept)),
                         QPointF(xFor(xHigh), yFor(slope * xHigh + intercept)));
    }
    QFont font = painter.font();
    font.setWeight(QFont::Normal);
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(analysisColour(AnalysisRole::Muted));
    drawText(painter, QPoint(box.left() + 5, box.top() + 14), translate(QStringLiteral("log(k) vs log(R/S), log(F(k))")));
    painter.setPen(magenta);
    drawText(painter, QRect(box.right() - 96, box.top() + 3, 44, 13), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("R/S"));
    painter.setPen(lime);
    drawText(painter, QRect(box.right() - 48, box.top() + 3, 44, 13), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("DFA"));
    painter.restore();
}

} // namespace veltrane
