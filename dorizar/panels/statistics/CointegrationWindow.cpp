/*
 * Regresses the log closes of A on those of B, tests the residual for a unit root and paints the
 * outcome as header figures, two rows and a plot of the residual. fitCointegration is a free
 * function without state; fitPair runs it on the aligned days and stores the fit with the wording
 * and colour that verdictFor picks from the t statistic. paintContent works from these stored
 * results and derives mean, deviation and z again at every paint. After clearResults the spread is
 * empty, and the paint shows a notice in place of the figures.
 */
#include "panels/statistics/CointegrationWindow.h"

#include "engine/EngineHandle.h"
#include "panels/quant/AlignedBars.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>
#include <limits>
#include <numeric>

namespace veltrane {

namespace {

const QString kToolbarStyle = QStringLiteral(
    "QLabel{font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;}QLineEdit{background:#0a0a0c;"
    "color:#f0f0f0;border:1px solid #1a1a1e;border-radius:0;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-"
    "serif;font-size:8pt;padding:1px 3px;}");
const QString kRunStyle = QStringLiteral(
    "QPushButton{background:#0a0a0c;color:#a0a5aa;border:1px solid #1a1a1e;border-radius:0;font-family:'Tahoma',"
    "'Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;padding:1px 12px;}QPushButton:hover{color:#f0f0f0;border-"
    "color:#ff6b35;}");

const PairPanelSpec kCointegrationSpec{"KO", "PEP", false, true, false, kPairStatusWords,
                                      CointegrationWindow::kMinimumDays};

struct Verdict {
    const char* significance;
    const char* status;
    AnalysisRole colour;
};

Verdict verdictFor(double t)
{
    if (t < -3.9)
        return {"p < 1%  (highly significant)", "COINTEGRATED", AnalysisRole::Blue};
    if (t < -3.34)
        return {"p < 5%", "COINTEGRATED", AnalysisRole::Blue};
    if (t < -3.04)
        return {"p < 10%  (weak)", "WEAKLY COINTEGRATED", AnalysisRole::Magenta};
    return {"p >= 10%", "NOT COINTEGRATED", AnalysisRole::Red};
}

} // namespace

// Both vectors must have the same length, as the loop counts closesA and reads closesB at the same
// t. The first pass fits the line and its residual, the second regresses the residual's change. An
// early return keeps alpha, beta and spread, with gamma and adfT at 0 and the half-life infinite.
CointegrationFit fitCointegration(const std::vector<double>& closesA, const std::vector<double>& closesB)
{
    CointegrationFit fit;
    const size_t n = closesA.size();
    std::vector<double> y(n), x(n);
    for (size_t t = 0; t < n; ++t) {
        // One non-positive close sets both logs of that day to 0, so no -inf or NaN gets into the
        // sums, where it would spoil the whole fit.
        const bool positive = closesA[t] > 0 && closesB[t] > 0;
        y[t] = positive ? std::log(closesA[t]) : 0;
        x[t] = positive ? std::log(closesB[t]) : 0;
    }
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (size_t t = 0; t < n; ++t) {
        sx += x[t];
        sy += y[t];
        sxy += x[t] * y[t];
        sxx += x[t] * x[t];
    }
    const double dn = static_cast<double>(n);
    const double denominator = dn * sxx - sx * sx;
    // Least squares from the sums: x = 1, 2, 3 and y = 3, 5, 7 give (3·34 - 6·15) / (3·14 - 6·6) =
    // 2, then alpha = (15 - 2·6) / 3 = 1. If B is flat the denominator is about 0; beta then stays
    // 0 and alpha is the mean of log A.
    fit.beta = std::abs(denominator) > 1e-12 ? (dn * sxy - sx * sy) / denominator : 0;
    fit.alpha = n > 0 ? (sy - fit.beta * sx) / dn : 0;
    fit.spread.resize(n);
    for (size_t t = 0; t < n; ++t)
        fit.spread[t] = y[t] - fit.alpha - fit.beta * x[t];

    // Δe_t = c + γ·e_{t−1} + δ·Δe_{t−1}, rows t = 2 … n−1.
    const std::vector<double>& e = fit.spread;
    double m = 0, s1 = 0, s2 = 0, s11 = 0, s12 = 0, s22 = 0, sd = 0, s1d = 0, s2d = 0, sdd = 0;
    // Starts at 2 because lagDiff reaches back to e[t - 2]; 60 days therefore give 58 rows.
    for (size_t t = 2; t < n; ++t) {
        const double d = e[t] - e[t - 1];
        const double lag = e[t - 1];
        const double lagDiff = e[t - 1] - e[t - 2];
        m += 1;
        s1 += lag;
        s2 += lagDiff;
        s11 += lag * lag;
        s12 += lag * lagDiff;
        s22 += lagDiff * lagDiff;
        sd += d;
        s1d += lag * d;
        s2d += lagDiff * d;
        sdd += d * d;
    }
    // Set ahead of the early returns, so a fit without an ADF result reads as no mean reversion
    // and not as a half-life of 0 bars.
    fit.halfLife = std::numeric_limits<double>::infinity();
    if (m < 30)
        return fit;
    // Normal matrix [[m, s1, s2], [s1, s11, s12], [s2, s12, s22]], solved by its adjugate.
    const double a00 = s11 * s22 - s12 * s12;
    const double a01 = -(s1 * s22 - s12 * s2);
    const double a02 = s1 * s12 - s11 * s2;
    const double a11 = m * s22 - s2 * s2;
    const double a12 = -(m * s12 - s1 * s2);
    const double a22 = m * s11 - s1 * s1;
    // The matrix is symmetric, so six cofactors fill its whole adjugate, and the inverse is that
    // adjugate divided by det.
    const double det = m * a00 + s1 * a01 + s2 * a02;
    // A constant spread makes both lag columns zero and det with them; dividing by it would turn
    // the coefficients into NaN or infinity.
    if (std::abs(det) <= 1e-18)
        return fit;
    const double c = (a00 * sd + a01 * s1d + a02 * s2d) / det;
    const double gamma = (a01 * sd + a11 * s1d + a12 * s2d) / det;
    const double delta = (a02 * sd + a12 * s1d + a22 * s2d) / det;
    // The residual sum of squares without a second pass over the rows: the sum of d² less each
    // coefficient times its right-hand side, which holds because the coefficients solve the normal
    // equations.
    const double rss = sdd - (c * sd + gamma * s1d + delta * s2d);
    // dn - 5 is the n - 2 rows less the three coefficients. The floor keeps the variance positive
    // when rounding takes rss to zero or just below.
    const double sigma2 = std::max(rss / std::max(dn - 5, 1.0), 1e-12);
    // a11 / det is the diagonal entry of the inverse that belongs to gamma, which makes this
    // gamma's standard error.
    const double se = std::sqrt(sigma2 * a11 / det);
    fit.gamma = gamma;
    fit.adfT = se > 1e-12 ? gamma / se : 0;
    // Only a negative gamma pulls the spread back to its mean. With gamma = -0.05 the half-life is
    // 0.693 / 0.05, about 13.9 bars.
    if (gamma < -1e-6)
        fit.halfLife = std::log(2.0) / std::abs(gamma);
    return fit;
}

CointegrationWindow::CointegrationWindow(EngineHandle* engine, QWidget* parent)
    : PairAnalysisPanel(kCointegrationSpec, engine, parent, QSize(560, 420))
{
    QWidget* toolbar = toolbarLayout()->parentWidget();
    toolbar->setStyleSheet(kToolbarStyle);
    makeLegFields(64);
    runButton_ = new QPushButton(QStringLiteral("RUN"), toolbar);
    runButton_->setFixedHeight(20);
    runButton_->setStyleSheet(kRunStyle);
    addToolbarWidget(legLabel(QStringLiteral("A"), AnalysisRole::Blue));
    addToolbarWidget(fieldA());
    addToolbarWidget(legLabel(QStringLiteral("B"), AnalysisRole::Red));
    addToolbarWidget(fieldB());
    addToolbarWidget(runButton_);
    connect(runButton_, &QPushButton::clicked, this, &CointegrationWindow::onRun);
    // Has to be last, since it ends the toolbar building and runs the first recompute. The null
    // bus and the interval of 0 mean that neither a symbol change elsewhere nor a timer starts a
    // refit.
    finishFrame(nullptr, 0, 380);
}

void CointegrationWindow::clearResults()
{
    fit_ = {};
    // paintContent takes an empty status as nothing to report yet: NO DATA in the header and the
    // awaiting text in the body.
    status_.clear();
    significance_.clear();
    verdictColour_ = analysisColour(AnalysisRole::Muted);
}

void CointegrationWindow::fitPair(const AlignedBars& days)
{
    fit_ = fitCointegration(days.closesA, days.closesB);
    const Verdict verdict = verdictFor(fit_.adfT);
    significance_ = QString::fromUtf8(verdict.significance);
    status_ = translateUtf8(verdict.status);
    verdictColour_ = analysisColour(verdict.colour);
    fitted_ = true;
}

void CointegrationWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    // The spread has to be non-empty as well: the division by its size, e.back() and the minimum
    // and maximum further down all need at least one value.
    const bool stats = fitted_ && !fit_.spread.empty();
    double mean = 0, sd = 0, z = 0;
    if (stats) {
        const std::vector<double>& e = fit_.spread;
        mean = std::accumulate(e.begin(), e.end(), 0.0) / e.size();
        for (const double v : e)
            sd += (v - mean) * (v - mean);
        sd = std::sqrt(sd / e.size());
        // Places the newest residual in deviations from the mean, with sd taken over n and not n -
        // 1. Residuals -1, 0, 1 give sd = 0.816 and z = 1.22. A flat spread gives 0 instead of a
        // division by zero.
        z = sd > 1e-12 ? (e.back() - mean) / sd : 0;
    }
    const QColor blue = analysisColour(AnalysisRole::Blue);
    const QColor red = analysisColour(AnalysisRole::Red);
    const QColor muted = analysisColour(AnalysisRole::Muted);
    // A positive z means A stands above the level that B implies, a negative one below it; inside
    // ±0.5 neither side is coloured.
    const QColor zColour = z >= 0.5 ? blue : z <= -0.5 ? red : muted;
    std::vector<dense::StatItem> cells;
    if (stats)
        cells = {{QStringLiteral("HEDGE β"), QString::number(fit_.beta, 'f', 4), QColor()},
                 {QStringLiteral("ADF t-STAT"), QString::number(fit_.adfT, 'f', 3), verdictColour_},
                 {QStringLiteral("HALF-LIFE"),
                  std::isfinite(fit_.halfLife) ? translate(QStringLiteral("%1 bars")).arg(fit_.halfLife, 0, 'f', 1)
                                               : QString(),
                  QColor()},
                 {QStringLiteral("SPREAD Z"), QString::number(z, 'f', 2), zColour}};
    const int top = drawHeaderWithStats(painter, rect, QStringLiteral("COINTEGRATION"),
                                        QStringLiteral("%1 / %2").arg(symbolA(), symbolB()), cells,
                                        status_.isEmpty() ? QStringLiteral("NO DATA") : status_,
                                        fitted_ ? verdictColour_ : muted);
    if (!stats) {
        const QString notice = status_.isEmpty()
                                   ? translate(QStringLiteral("Awaiting bars for %1 / %2…")).arg(symbolA(), symbolB())
                                   : QStringLiteral("%1 — %2 / %3").arg(status_, symbolA(), symbolB());
        dense::drawTranslatedEmptyState(painter, QRect(16, top, rect.width() - 32, rect.height() - top - 17), notice);
        return;
    }
    const int width = rect.width() - 20;
    const QRect row0(10, top + 4, width, 16);
    const QRect row1(10, top + 20, width, 16);
    dense::paintRowBackground(painter, row0, 0, 0, 0);
    dense::drawLabelValueRow(painter, row0, QStringLiteral("α (INTERCEPT)"), QString::number(fit_.alpha, 'f', 4),
                             analysisColour(AnalysisRole::Text));
    dense::paintRowBackground(painter, row1, 1, 0, 0);
    dense::drawLabelValueRow(painter, row1, QStringLiteral("SIGNIFICANCE"),
                             significance_.isEmpty() ? QStringLiteral("—") : significance_, verdictColour_);
    // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1 before the gap of
    // 6.
    const int sectionTop = row1.bottom() + 1 + 6;
    const int plotTop =
        dense::drawTranslatedSectionHeader(
            painter, 10, sectionTop, width,
            translate(QStringLiteral("SPREAD  e_t = log %1 − α − β·log %2")).arg(symbolA(), symbolB()), 15) +
        2;
    const QRect plot(10, plotTop, width, rect.height() - 21 - plotTop);
    // In a small panel only the plot is dropped; the rows above and the footer are still painted.
    if (plot.width() >= 60 && plot.height() >= 50) {
        painter.save();
        painter.fillRect(plot, kFixedPlotFill);
        painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
        painter.drawRect(QRectF(plot).adjusted(0.5, 0.5, -0.5, -0.5));
        const std::vector<double>& e = fit_.spread;
        // The range takes in mean ± sd as well as the data, so the band cannot leave the box.
        double lo = std::min(*std::min_element(e.begin(), e.end()), mean - sd);
        double hi = std::max(*std::max_element(e.begin(), e.end()), mean + sd);
        if (hi - lo < 1e-6)
            hi = lo + 1;
        // Flips the axis, as y grows downwards: in a plot with top 200 and height 100, lo lands on
        // 300 and hi on 200.
        const auto yFor = [&](double v) { return plot.bottom() + 1 - plot.height() * (v - lo) / (hi - lo); };
        const auto xFor = [&](size_t i) {
            return plot.left() + plot.width() * static_cast<double>(i) / std::max<double>(e.size() - 1, 1);
        };
        QColor dim = analysisColour(AnalysisRole::Dim);
        QColor band = dim;
        band.setAlpha(36);
        const double bandTop = yFor(mean + sd);
        // At least 1 px high, so the band stays visible when the deviation is close to zero.
        painter.fillRect(QRectF(plot.left(), bandTop, plot.width(), std::max(yFor(mean - sd) - bandTop, 1.0)), band);
        painter.setPen(QPen(dim, 1, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), bandTop), QPointF(plot.right(), bandTop));
        painter.drawLine(QPointF(plot.left(), yFor(mean - sd)), QPointF(plot.right(), yFor(mean - sd)));
        painter.setPen(QPen(analysisColour(AnalysisRole::Magenta), 1, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), yFor(mean)), QPointF(plot.right(), yFor(mean)));
        QPolygonF line;
        for (size_t i = 0; i < e.size(); ++i)
            line.append(QPointF(xFor(i), yFor(e[i])));
        painter.setPen(QPen(analysisColour(AnalysisRole::Text), 1.5));
        painter.drawPolyline(line);
        painter.setPen(Qt::NoPen);
        painter.setBrush(z >= 0.5 ? blue : z <= -0.5 ? red : analysisColour(AnalysisRole::Text));
        painter.drawEllipse(line.back(), 2.6, 2.6);
        painter.setFont(panelFont(8, 400));
        painter.setPen(dim);
        drawText(painter, QPointF(plot.left() + 6, plot.top() + 13),
                         translate(QStringLiteral("residual · mean magenta · ±1σ band")));
        painter.restore();
    }
    dense::drawLegendFooter(painter, rect, QStringLiteral("|ADF| past crit ⇒ cointegrated; trade z back to the mean"),
                            {{QStringLiteral("mean"), analysisColour(AnalysisRole::Magenta)},
                             {QStringLiteral("z+"), blue},
                             {QStringLiteral("z-"), red}});
}

} // namespace veltrane
