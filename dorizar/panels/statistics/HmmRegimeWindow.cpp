/*
 * Fits a hidden Markov model with two Gaussian states to a symbol's log returns, then decodes a
 * calm or a stressed state for each return. The timer and recompute() both lead to fitModel(),
 * whose read ends in compute(); that stores the closes and the result of fitHmm, and paintContent
 * draws from those two members. fitHmm keeps no state between calls: it takes start values, runs a
 * fixed number of estimation rounds and decodes once. Every round ends with state 0 as the one
 * with the smaller spread, and the labels, colours and path entries rely on that order.
 */
#include "panels/statistics/HmmRegimeWindow.h"

#include "panels/statistics/BarReturns.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace veltrane {

namespace {

// Floor for divisors and logarithms. Its logarithm is about -690.8, so a zero probability becomes
// a very poor score instead of minus infinity.
constexpr double kTiny = 1e-300;

// Height of the normal curve, not a probability, so it can exceed 1: with sigma 0.01 it is about
// 39.9 at the mean. Beyond about 39 spreads from the mean it underflows to 0.
double density(double x, double mu, double sigma)
{
    const double s = std::max(sigma, 1e-9);
    const double z = (x - mu) / s;
    return std::exp(-z * z / 2) / (s * std::sqrt(2 * std::numbers::pi));
}

double safeLog(double value)
{
    return std::log(std::max(value, kTiny));
}

// The median split of the absolute returns gives the start means and spreads.
void startValues(const std::vector<double>& r, HmmFit& fit)
{
    std::vector<double> magnitudes(r.size());
    std::transform(r.begin(), r.end(), magnitudes.begin(), [](double x) { return std::abs(x); });
    std::sort(magnitudes.begin(), magnitudes.end());
    // For an even count this is the upper middle value. Returns 0.01, -0.03, 0.02 and -0.04 give
    // 0.03, so the first and third start state 0 with mean 0.015 and the others state 1 with mean
    // -0.035. The list must not be empty.
    const double median = magnitudes[magnitudes.size() / 2];
    std::array<double, 2> sum{}, count{};
    for (const double x : r) {
        // Values equal to the median go to state 1. If all returns have the same size, state 0
        // gets none and starts with mean 0 and a spread of 1e-6.
        const int k = std::abs(x) < median ? 0 : 1;
        sum[k] += x;
        count[k] += 1;
    }
    std::array<double, 2> mu{}, var{};
    for (int k = 0; k < 2; ++k)
        mu[k] = count[k] > 0 ? sum[k] / count[k] : 0.0;
    for (const double x : r) {
        const int k = std::abs(x) < median ? 0 : 1;
        var[k] += (x - mu[k]) * (x - mu[k]);
    }
    fit.mu0 = mu[0];
    fit.mu1 = mu[1];
    fit.sigma0 = std::sqrt(std::max(var[0] / std::max(count[0], 1.0), 1e-12));
    fit.sigma1 = std::sqrt(std::max(var[1] / std::max(count[1], 1.0), 1e-12));
    // Each row sums to 1 and favours staying: a run lasts 1 / 0.05 = 20 returns on average in
    // state 0 and 10 in state 1.
    fit.a00 = 0.95;
    fit.a01 = 0.05;
    fit.a10 = 0.1;
    fit.a11 = 0.9;
}

} // namespace

HmmFit fitHmm(const std::vector<double>& closes)
{
    HmmFit fit;
    if (closes.size() < 2)
        return fit;
    const std::vector<double> r = logReturns(closes);
    const size_t T = r.size();
    startValues(r, fit);
    std::array<double, 2> pi{0.5, 0.5};

    std::vector<std::array<double, 2>> alpha(T), beta(T), gamma(T), dens(T);
    std::vector<double> scale(T);
    for (int iteration = 0; iteration < HmmFit::kIterations; ++iteration) {
        const double a[2][2] = {{fit.a00, fit.a01}, {fit.a10, fit.a11}};
        for (size_t t = 0; t < T; ++t)
            dens[t] = {density(r[t], fit.mu0, fit.sigma0), density(r[t], fit.mu1, fit.sigma1)};
        for (int k = 0; k < 2; ++k)
            alpha[0][k] = pi[k] * dens[0][k];
        // Forward pass: alpha[t] weighs the states by the returns up to t. Rescaling at each step
        // keeps the products within double range on a long series, and scale[t] is kept for the
        // backward pass.
        for (size_t t = 0; t < T; ++t) {
            if (t > 0)
                for (int j = 0; j < 2; ++j)
                    alpha[t][j] = dens[t][j] * (alpha[t - 1][0] * a[0][j] + alpha[t - 1][1] * a[1][j]);
            scale[t] = std::max(alpha[t][0] + alpha[t][1], kTiny);
            alpha[t][0] /= scale[t];
            alpha[t][1] /= scale[t];
        }
        beta[T - 1] = {1.0, 1.0};
        // The test comes before the decrement, so the unsigned index runs from T - 2 down to 0,
        // and not at all for a single return.
        for (size_t t = T - 1; t-- > 0;)
            for (int i = 0; i < 2; ++i)
                beta[t][i] = (dens[t + 1][0] * a[i][0] * beta[t + 1][0] + dens[t + 1][1] * a[i][1] * beta[t + 1][1]) /
                             scale[t + 1];
        // Joins both passes, so gamma[t][k] is the share of return t that belongs to state k,
        // judged by the whole series.
        for (size_t t = 0; t < T; ++t) {
            const double g0 = alpha[t][0] * beta[t][0];
            const double g1 = alpha[t][1] * beta[t][1];
            const double norm = std::max(g0 + g1, kTiny);
            gamma[t] = {g0 / norm, g1 / norm};
        }
        double xiSum[2][2] = {{0, 0}, {0, 0}};
        double gammaHead[2] = {0, 0};
        // Stops before the last return, which has no successor. gammaHead leaves it out too, so
        // that it matches the transitions counted in xiSum and the new rows sum to 1.
        for (size_t t = 0; t + 1 < T; ++t) {
            double xi[2][2];
            double norm = 0;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    xi[i][j] = alpha[t][i] * a[i][j] * dens[t + 1][j] * beta[t + 1][j];
                    norm += xi[i][j];
                }
            norm = std::max(norm, kTiny);
            for (int i = 0; i < 2; ++i) {
                gammaHead[i] += gamma[t][i];
                for (int j = 0; j < 2; ++j)
                    xiSum[i][j] += xi[i][j] / norm;
            }
        }
        // The parameters change from here on, so everything that needs the old ones must be
        // computed above.
        pi = gamma[0];
        fit.a00 = xiSum[0][0] / std::max(gammaHead[0], kTiny);
        fit.a01 = xiSum[0][1] / std::max(gammaHead[0], kTiny);
        fit.a10 = xiSum[1][0] / std::max(gammaHead[1], kTiny);
        fit.a11 = xiSum[1][1] / std::max(gammaHead[1], kTiny);
        std::array<double, 2> mu{}, sigma{};
        for (int k = 0; k < 2; ++k) {
            double weight = 0, weighted = 0;
            for (size_t t = 0; t < T; ++t) {
                weight += gamma[t][k];
                weighted += gamma[t][k] * r[t];
            }
            // A state with next to no weight gets mean 0 and a spread of 1e-6 instead of a
            // division by nearly 0.
            double var = 1e-12;
            mu[k] = 0;
            if (weight > kTiny) {
                mu[k] = weighted / weight;
                double spread = 0;
                for (size_t t = 0; t < T; ++t)
                    spread += gamma[t][k] * (r[t] - mu[k]) * (r[t] - mu[k]);
                var = spread / weight;
            }
            sigma[k] = std::sqrt(std::max(var, 1e-12));
        }
        fit.mu0 = mu[0];
        fit.mu1 = mu[1];
        fit.sigma0 = sigma[0];
        fit.sigma1 = sigma[1];
        // Exchanging the states turns a00 into a11 and a01 into a10. All five swaps belong
        // together; leaving one out would mix the two states in the next round and in the
        // decoding.
        if (fit.sigma0 > fit.sigma1) {
            std::swap(fit.mu0, fit.mu1);
            std::swap(fit.sigma0, fit.sigma1);
            std::swap(fit.a00, fit.a11);
            std::swap(fit.a01, fit.a10);
            std::swap(pi[0], pi[1]);
        }
    }

    // Viterbi in log space; ties keep state 0 as the source, and the last state is 0 only when strictly better.
    const double logA[2][2] = {{safeLog(fit.a00), safeLog(fit.a01)}, {safeLog(fit.a10), safeLog(fit.a11)}};
    // delta[t][j] is the best log score of a state sequence that ends in j at t, and from[t][j] is
    // the state before it in that sequence.
    std::vector<std::array<double, 2>> delta(T);
    std::vector<std::array<int, 2>> from(T, {0, 0});
    delta[0] = {safeLog(density(r[0], fit.mu0, fit.sigma0)) + safeLog(pi[0]),
                safeLog(density(r[0], fit.mu1, fit.sigma1)) + safeLog(pi[1])};
    for (size_t t = 1; t < T; ++t) {
        const double logEmit[2] = {safeLog(density(r[t], fit.mu0, fit.sigma0)),
                                   safeLog(density(r[t], fit.mu1, fit.sigma1))};
        for (int j = 0; j < 2; ++j) {
            double best = -1e300;
            int source = 0;
            for (int i = 0; i < 2; ++i) {
                const double candidate = logA[i][j] + delta[t - 1][i];
                if (candidate > best) {
                    best = candidate;
                    source = i;
                }
            }
            delta[t][j] = logEmit[j] + best;
            from[t][j] = source;
        }
    }
    fit.path.assign(T + 1, 0);
    const int last = delta[T - 1][0] > delta[T - 1][1] ? 0 : 1;
    fit.path[T] = last;
    fit.path[T - 1] = last;
    // With three returns ending in state 1, entries 3 and 2 are 1, entry 1 is from[2][1], and
    // entry 0 is read from from[1] at the state just found.
    for (size_t t = T - 1; t >= 1; --t)
        fit.path[t - 1] = from[t][fit.path[t]];

    // Long-run shares, from the balance p0 * a01 = p1 * a10: 0.05 and 0.1 give p0 = 0.1 / 0.15,
    // about 0.667. With hardly any switching the ratio is undefined and 0.5 is used.
    fit.p0 = fit.a01 + fit.a10 > 1e-9 ? fit.a10 / (fit.a01 + fit.a10) : 0.5;
    fit.p1 = 1 - fit.p0;
    fit.returns = static_cast<int>(T);
    return fit;
}

HmmRegimeWindow::HmmRegimeWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : BarAnalysisPanel(engine, parent)
{
    // An own timer rather than the frame's tick: a shown panel waits for the next timeout.
    refitTimer_ = new QTimer(this);
    refitTimer_->setInterval(kRefitMs);
    connect(refitTimer_, &QTimer::timeout, this, &HmmRegimeWindow::onTick);
    refitTimer_->start();
    finishFrame(symbolBus, 0);
}

void HmmRegimeWindow::onTick()
{
    if (isVisible())
        fitModel();
}

void HmmRegimeWindow::fitModel()
{
    readAndCompute();
}

// An empty path is enough for paintContent to show the empty state; the old means and spreads stay
// until compute() replaces the whole fit.
void HmmRegimeWindow::clearResults()
{
    closes_.clear();
    fit_.path.clear();
    fit_.returns = 0;
}

void HmmRegimeWindow::compute(const std::vector<EngineBar>& bars)
{
    // Appends, so closes_ must be empty on entry, or closes of an earlier read would be fitted as
    // part of this series.
    for (const EngineBar& bar : bars)
        closes_.push_back(bar.close);
    fit_ = fitHmm(closes_);
}

void HmmRegimeWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor calm = analysisColour(AnalysisRole::Blue);
    const QColor stressed = analysisColour(AnalysisRole::Red);
    const bool fitted = fit_.returns >= 1 && fit_.path.size() >= 2;
    const bool isStressed = fitted && fit_.path.back() == 1;
    QString status = noResultStatus();
    QColor statusColour = analysisColour(AnalysisRole::Muted);
    if (fitted) {
        status = translate(QStringLiteral("%1 · %2 · steady %3% · persist %4 · %5 ret"))
                     .arg(symbol(), translate(isStressed ? QStringLiteral("STRESSED") : QStringLiteral("CALM")),
                          QString::number((isStressed ? fit_.p1 : fit_.p0) * 100, 'f', 1),
                          QString::number(isStressed ? fit_.a11 : fit_.a00, 'f', 3), QString::number(fit_.returns));
        statusColour = isStressed ? stressed : calm;
    }
    const int top = drawHeader(painter, rect, QStringLiteral("HMM REGIME"), status, statusColour);
    if (closes_.empty() || fit_.path.size() < 2) {
        drawBodyEmptyState(painter, rect, top, awaitingText());
        return;
    }

    const QRect rows(8, top + 2, rect.width() - 16, 32);
    const QRect row0(rows.x(), rows.y(), rows.width(), 16);
    const QRect row1(rows.x(), rows.y() + 16, rows.width(), 16);
    const auto stateRow = [&](const QRect& row, int index, const QString& label, double mu, double sigma,
                              double share, double stay, const QColor& colour) {
        dense::paintRowBackground(painter, row, index, 0, 0);
        dense::drawLabelValueRow(painter, row, label,
                                 translate(QStringLiteral("μ %1  σ %2  ·  steady %3%  ·  stay %4"))
                                     .arg(QString::number(mu, 'f', 5), QString::number(sigma, 'f', 5),
                                          QString::number(share * 100, 'f', 1), QString::number(stay, 'f', 3)),
                                 colour);
    };
    stateRow(row0, 0, QStringLiteral("CALM · state 0"), fit_.mu0, fit_.sigma0, fit_.p0, fit_.a00, calm);
    stateRow(row1, 1, QStringLiteral("STRESSED · state 1"), fit_.mu1, fit_.sigma1, fit_.p1, fit_.a11, stressed);

    const int rowsBottom = rows.bottom() + 1;
    // The strip and its gap take 32 of this height, so at the limit of 80 the chart still gets 48.
    // With less room the strip, chart and footer are all left out.
    if (rect.bottom() - rowsBottom - 32 < 80)
        return;
    const QRect strip(8, rowsBottom + 8, rect.width() - 16, 24);
    const int stripBottom = strip.bottom() + 1;
    const QRect chart(8, stripBottom + 8, strip.width(), rect.bottom() - stripBottom - 32);
    if (chart.width() < 60 || chart.height() < 40)
        return;

    // Counts returns, not path entries, so the repeated last state is not drawn.
    const int cells = fit_.returns;
    for (int i = 0; i < cells; ++i) {
        // Both edges use the same integer formula, so cells meet without gaps: width 100 and 3
        // returns give edges 0, 33, 66 and 100. With 200 returns, cells 0 and 1 share the first
        // pixel and the later one paints on top.
        const int x0 = strip.left() + strip.width() * i / cells;
        const int x1 = std::max(strip.left() + strip.width() * (i + 1) / cells, x0 + 1);
        QColor colour = fit_.path[i] == 0 ? calm : stressed;
        colour.setAlpha(210);
        painter.fillRect(QRect(x0, strip.top(), x1 - x0, strip.height()), colour);
    }
    painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
    painter.drawRect(QRectF(strip).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(uiFont(8, true));
    painter.setPen(analysisColour(AnalysisRole::Dim));
    drawText(painter, QPoint(strip.left() + 5, strip.top() + strip.height() / 2 + 4),
                     translate(QStringLiteral("VITERBI REGIME STRIP")));

    drawBoxedCloseLine(painter, chart, closes_, 12);

    dense::drawLegendFooter(painter, rect,
                            hmmFooterText(HmmFit::kIterations, closes_.size(), fit_.returns),
                            {{translate(QStringLiteral("CALM")), calm}, {translate(QStringLiteral("STRESSED")), stressed}},
                            true);
}

QString hmmFooterText(int iterations, qsizetype bars, qsizetype returns)
{
    return translate(QStringLiteral("2-state Gaussian HMM · EM %1 iters + Viterbi")).arg(iterations) + QStringLiteral(" · ") +
           translateCount(QStringLiteral("%1 bar"), QStringLiteral("%1 bars"), bars) + QStringLiteral(" · ") +
           translateCount(QStringLiteral("%1 return"), QStringLiteral("%1 returns"), returns);
}

} // namespace veltrane
