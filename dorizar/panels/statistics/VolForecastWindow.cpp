/*
 * Estimates volatility from bar closes as an exponentially weighted moving average of squared log
 * returns and projects it ahead with the square root of time. The control values are copied by
 * readParams, compute fills `history_` and `forecast_` from them, and the status line and plot
 * only read those results. compute appends, so clearResults has to run before it. The bar spacing
 * found on the way decides the unit shown and the factor for the yearly figure.
 */
#include "panels/statistics/VolForecastWindow.h"

#include "panels/statistics/BarReturns.h"
#include "panels/statistics/PercentileOf.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>

namespace veltrane {

namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr std::int64_t kDailySlack = 4 * 3600;
constexpr double kTradingDays = 252;

} // namespace

// Classifies bars by the median time step, so weekend gaps or a few holes don't change the
// outcome. Steps that are zero or negative are skipped; if none are left, the default spacing is
// returned.
BarSpacing barSpacingOf(const std::vector<EngineBar>& bars)
{
    BarSpacing spacing;
    std::vector<double> steps;
    for (size_t i = 1; i < bars.size(); ++i)
        if (bars[i].time > bars[i - 1].time)
            steps.push_back(static_cast<double>(bars[i].time - bars[i - 1].time));
    if (steps.empty())
        return spacing;
    spacing.medianStepSeconds = static_cast<std::int64_t>(percentileOf(steps, 0.5));
    const std::int64_t step = spacing.medianStepSeconds;
    // Anything from 20 to 28 hours counts as daily, which leaves room for a clock change.
    if (std::abs(step - kDaySeconds) <= kDailySlack)
        return spacing;
    spacing.daily = false;
    if (step > kDaySeconds) {
        // Longer steps are counted in calendar time: weekly bars of 604800 s give about 52.18 a
        // year.
        spacing.barsPerYear = 365.25 * kDaySeconds / static_cast<double>(step);
        return spacing;
    }
    // For intraday bars the count per day is observed, not derived from the step, since a session
    // rarely fills 24 hours. Hourly bars with a median of 7 a day give 252 * 7 = 1764 a year. The
    // median keeps cut-off first and last days from lowering it.
    std::map<std::int64_t, int> perDay;
    for (const EngineBar& bar : bars)
        ++perDay[bar.time / kDaySeconds];
    std::vector<double> counts;
    for (const auto& [day, count] : perDay)
        counts.push_back(count);
    spacing.barsPerYear = kTradingDays * std::max(1.0, percentileOf(counts, 0.5));
    return spacing;
}

VolForecastWindow::VolForecastWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(620, 460))
{
    // λ stays below 1, so each new return always has some weight.
    lambdaBox_ = addDoubleSpinBox(QStringLiteral("λ"), 0.5, 0.999, 0.005, 3, kDefaultLambda, 72);
    horizonBox_ = addSpinBox(QStringLiteral("HORIZON"), 1, 252, kDefaultHorizon, 56);
    // Its own timer: the forecast keeps up with the bars while the dock is tabbed away.
    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(kTickMs);
    connect(tickTimer_, &QTimer::timeout, this, &VolForecastWindow::onTick);
    tickTimer_->start();
    finishFrame(symbolBus, 0);
}

// compute and statusText use these copies, not the boxes, so the λ and horizon in the text are
// those last read here.
void VolForecastWindow::readParams()
{
    lambda_ = lambdaBox_->value();
    horizon_ = horizonBox_->value();
}

void VolForecastWindow::clearResults()
{
    history_.clear();
    forecast_.clear();
}

void VolForecastWindow::compute(const std::vector<EngineBar>& bars)
{
    spacing_ = barSpacingOf(bars);
    const std::vector<double> returns = logReturns(closesOf(bars));
    const size_t n = returns.size();
    // The average needs a starting variance: that of the first 20 returns, or of all when there
    // are fewer. The divisor of at least 1 below avoids dividing by zero when there are none.
    const size_t m = std::min<size_t>(n, 20);
    double mean = 0;
    for (size_t i = 0; i < m; ++i)
        mean += returns[i];
    mean /= std::max<size_t>(m, 1);
    double v = 0;
    for (size_t i = 0; i < m; ++i)
        v += (returns[i] - mean) * (returns[i] - mean);
    v /= std::max<size_t>(m, 1);
    for (const double r : returns) {
        // The return is squared without subtracting the mean. With λ = 0.94, v = 0.0001 and r =
        // 0.02 the new v is 0.000094 + 0.000024 = 0.000118, a σ of about 1.09 %. The seeding
        // returns pass through here as well, so `history_` has one entry per return.
        v = lambda_ * v + (1 - lambda_) * r * r;
        history_.push_back(std::sqrt(v));
    }
    if (history_.empty())
        return;
    // Entry k is the σ of the total move over k + 1 bars, not of a single bar: the first equals
    // the latest σ, the fourth is twice that.
    for (int k = 0; k < horizon_; ++k)
        forecast_.push_back(history_.back() * std::sqrt(k + 1.0));
}

QString VolForecastWindow::statusText() const
{
    if (history_.empty())
        return noResultStatus();
    const double last = history_.back();
    const QString perBar = translate(spacing_.daily ? QStringLiteral("%/d") : QStringLiteral("%/bar"));
    const QString horizon = forecastHorizonText(spacing_.daily, horizon_);
    // All seven texts go in with a single arg call, so a percent sign inside one of them is not
    // taken for a placeholder. A σ of 0.01 with 252 bars a year and a horizon of 5 reads 1.00,
    // 15.9 and 2.24.
    return translate(QStringLiteral("%1 · σ %2%3 · %4%/yr · %5→%6% · λ=%7"))
        .arg(symbol(), QString::number(last * 100, 'f', 2), perBar,
             QString::number(last * std::sqrt(spacing_.barsPerYear) * 100, 'f', 1), horizon,
             QString::number(last * std::sqrt(static_cast<double>(horizon_)) * 100, 'f', 2),
             QString::number(lambda_, 'f', 3));
}

// Compares the latest σ with the median of its own history: with a median of 1 %, above 1.1 % is
// red, below 0.9 % is blue, and between them is magenta.
QColor VolForecastWindow::statusColour() const
{
    if (history_.empty())
        return analysisColour(AnalysisRole::Muted);
    const double last = history_.back();
    const double median = percentileOf(history_, 0.5);
    if (last > 1.1 * median)
        return analysisColour(AnalysisRole::Red);
    if (last < 0.9 * median)
        return analysisColour(AnalysisRole::Blue);
    return analysisColour(AnalysisRole::Magenta);
}

void VolForecastWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const int top = drawHeader(painter, rect, QStringLiteral("VOL FORECAST"), statusText(), statusColour());
    // drawPlot dereferences the smallest and largest entry of `history_`, so it must not be
    // reached with an empty one.
    if (history_.empty()) {
        drawBodyEmptyState(painter, rect, top, translate(QStringLiteral("Awaiting ≥ 30 bars for %1…")).arg(symbol()));
        return;
    }
    const QRect box(8, top, rect.width() - 16, rect.height() - top - 8);
    if (box.width() < 60 || box.height() < 60)
        return;
    drawPlot(painter, box);
}

void VolForecastWindow::drawPlot(QPainter& painter, const QRect& box) const
{
    painter.save();
    fillPlotBox(painter, box, kFixedPlotFill);
    const int split = box.left() + static_cast<int>(0.6 * box.width());
    const int historyWidth = split - box.left();
    // QRect::right() is the last pixel inside, hence the + 1; `bottom` below does the same.
    const int forecastWidth = box.right() + 1 - split;
    double low = *std::min_element(history_.begin(), history_.end());
    // The forecast only rises, so its last entry is its maximum.
    double high = std::max(*std::max_element(history_.begin(), history_.end()), forecast_.empty() ? 0 : forecast_.back());
    // A flat history with a one-step forecast has no range; this keeps `yFor` from dividing by
    // zero.
    if (high - low < 1e-6)
        high = low + 1;
    const double pad = (high - low) * 0.05;
    // A σ can't be negative, so the padding stops at 0.
    const double rangeLow = std::max(low - pad, 0.0);
    const double rangeHigh = high + pad;
    const int bottom = box.bottom() + 1;
    const auto yFor = [&](double v) {
        return bottom - static_cast<int>((v - rangeLow) / (rangeHigh - rangeLow) * box.height());
    };
    const QColor dim = analysisColour(AnalysisRole::Dim);
    painter.setFont(uiFont(8, false));
    const std::pair<double, const char*> levels[] = {{0.25, "CALM p25 %1%"},
                                                     {0.75, "STRESSED p75 %1%"},
                                                     {0.95, "CRISIS p95 %1%"}};
    for (const auto& [q, label] : levels) {
        const double p = percentileOf(history_, q);
        if (p < rangeLow || p > rangeHigh)
            continue;
        const int y = yFor(p);
        painter.setPen(QPen(dim, 1, Qt::DotLine));
        painter.drawLine(box.left(), y, box.right(), y);
        painter.setPen(dim);
        drawText(painter, QPoint(box.left() + 4, y - 2), translate(QString::fromUtf8(label)).arg(p * 100, 0, 'f', 2));
    }
    const int c = static_cast<int>(history_.size());
    painter.setPen(QPen(analysisColour(AnalysisRole::Text), 1.5));
    // With a single entry the divisor would be 0, but the loop below starts at 1 and then never
    // calls this.
    const auto historyX = [&](int i) { return box.left() + static_cast<int>(historyWidth * (double(i) / (c - 1))); };
    for (int i = 1; i < c; ++i)
        painter.drawLine(QPointF(historyX(i - 1), yFor(history_[i - 1])), QPointF(historyX(i), yFor(history_[i])));
    if (!forecast_.empty()) {
        const int f = static_cast<int>(forecast_.size());
        const double d = std::max(f - 1, 1);
        painter.setPen(QPen(analysisColour(AnalysisRole::Magenta), 1.5, Qt::DashLine));
        // Forecast entry 0 equals the last history entry and sits on `split`, where the history
        // ends, so the two curves meet. A horizon of 1 draws no segment, only the caption.
        const auto forecastX = [&](int i) { return split + static_cast<int>(forecastWidth * (i / d)); };
        for (int i = 1; i < f; ++i)
            painter.drawLine(QPointF(forecastX(i - 1), yFor(forecast_[i - 1])),
                             QPointF(forecastX(i), yFor(forecast_[i])));
        painter.setPen(dim);
        drawText(painter, QPoint(split + 4, box.top() + 13), translate(QStringLiteral("FORECAST √t")));
    }
    painter.setPen(QPen(dim, 1, Qt::DashLine));
    painter.drawLine(split, box.top(), split, box.bottom());
    painter.setPen(dim);
    drawText(painter, QPoint(box.left() + 4, box.top() + 13),
                     translate(QStringLiteral("EWMA σ · white history · magenta forecast")));
    painter.restore();
}

// Daily bars give the short form, such as "5d"; other spacings count bars, with a singular for 1.
QString forecastHorizonText(bool daily, int horizon)
{
    if (daily)
        return translateKeyed(QStringLiteral("%1d"), QStringLiteral("%1d (days ahead)")).arg(horizon);
    return translateCount(QStringLiteral("%1 bar"), QStringLiteral("%1 bars"), horizon);
}

} // namespace veltrane
