#include "panels/statistics/KalmanHedgeWindow.h"

#include "engine/EngineHandle.h"
#include "panels/quant/AlignedBars.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace veltrane {

namespace {

const PairRefusalWords kKalmanRefusalWords{
    "Engine error fetching %1 / %2.",
    "%1 and %2 have no overlapping bars — different session calendars.",
    "%1 / %2 share only %3% of their bars — no hedge ratio to fit.",
    "Not enough bars for %1 / %2 (need 20+).",
    true,
};
const PairPanelSpec kKalmanHedgeSpec{"KO", "PEP", true, true, false, kKalmanRefusalWords,
                                    KalmanHedgeWindow::kMinimumDays};

struct MeanSd {
    double mean = 0;
    double sd = 0;
};

MeanSd populationMeanSd(const std::vector<double>& values)
{
    MeanSd m;
    if (values.empty())
        return m;
    m.mean = std::accumulate(values.begin(), values.end(), 0.0) / values.size();
    double sum = 0;
    for (const double v : values)
        sum += (v - m.mean) * (v - m.mean);
    m.sd = std::sqrt(sum / values.size());
    return m;
}

QDoubleSpinBox* noiseBox(double minimum, double maximum, int decimals, double step, double value, int width,
                         QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(value);
    box->setFixedWidth(width);
    return box;
}

QColor blendTowards(const QColor& from, const QColor& to, double u)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * u, from.greenF() + (to.greenF() - from.greenF()) * u,
                            from.blueF() + (to.blueF() - from.blueF()) * u, 1.0);
}

} // namespace

KalmanHedgeFit filterHedge(const std::vector<double>& closesA, const std::vector<double>& closesB, double r, double q)
{
    KalmanHedgeFit fit;
    double beta = 1, alpha = 0;
    double pbb = 1, pba = 0, pab = 0, paa = 1;
    const size_t n = closesA.size();
    fit.beta.assign(n, 0);
    fit.betaSigma.assign(n, 0);
    fit.innovation.assign(n, 0);
    for (size_t t = 0; t < n; ++t) {
        const double y = std::log(std::max(closesA[t], 1e-6));
        const double x = std::log(std::max(closesB[t], 1e-6));
        pbb += q;
        paa += q;
        const double s = x * x * pbb + x * (pba + pab) + paa + r;
        if (s < 1e-15)
            continue;
        const double e = y - (beta * x + alpha);
        const double kb = (pbb * x + pba) / s;
        const double ka = (pab * x + paa) / s;
        alpha += ka * e;
        beta += kb * e;
        const double nbb = (1 - kb * x) * pbb - kb * pab;
        const double nba = (1 - kb * x) * pba - kb * paa;
        const double nab = (1 - ka) * pab - ka * x * pbb;
        const double naa = (1 - ka) * paa - ka * x * pba;
        pbb = nbb;
        pba = nba;
        pab = nab;
        paa = naa;
        fit.beta[t] = beta;
        fit.betaSigma[t] = std::sqrt(std::max(pbb, 0.0));
        fit.innovation[t] = e;
    }
    fit.alpha = alpha;
    return fit;
}

KalmanHedgeWindow::KalmanHedgeWindow(EngineHandle* engine, QWidget* parent)
    : PairAnalysisPanel(kKalmanHedgeSpec, engine, parent, QSize(640, 480))
{
    status_ = translate(QStringLiteral("Awaiting engine bars…"));
    QWidget* toolbar = toolbarLayout()->parentWidget();
    makeLegFields(kSymbolFieldWidth);
    rBox_ = noiseBox(1e-6, 1, 6, 1e-5, 1e-4, 96, toolbar);
    qBox_ = noiseBox(1e-9, 0.01, 9, 1e-7, 1e-6, 112, toolbar);
    addToolbarWidget(legLabel(QStringLiteral("A (DEP)"), AnalysisRole::Blue));
    addToolbarWidget(fieldA());
    addToolbarWidget(legLabel(QStringLiteral("B (REG)"), AnalysisRole::Magenta));
    addToolbarWidget(fieldB());
    addToolbarWidget(legLabel(QStringLiteral("R (OBS)"), AnalysisRole::Muted));
    addToolbarWidget(rBox_);
    addToolbarWidget(legLabel(QStringLiteral("Q (PROC)"), AnalysisRole::Muted));
    addToolbarWidget(qBox_);
    connect(rBox_, &QDoubleSpinBox::valueChanged, this, &KalmanHedgeWindow::onRun);
    connect(qBox_, &QDoubleSpinBox::valueChanged, this, &KalmanHedgeWindow::onRun);
    finishFrame(nullptr, 0, 420);
}

void KalmanHedgeWindow::clearResults()
{
    fit_ = {};
}

void KalmanHedgeWindow::fitPair(const AlignedBars& days)
{
    fit_ = filterHedge(days.closesA, days.closesB, rBox_->value(), qBox_->value());
    const double beta = fit_.beta.back();
    const double sigma = fit_.betaSigma.back();
    tStat_ = sigma > 1e-9 ? beta / sigma : 0;
    const double drift = populationMeanSd(fit_.beta).sd;
    if (drift < 0.02) {
        verdict_ = QStringLiteral("STABLE β · static OLS sufficient");
        verdictColour_ = analysisColour(AnalysisRole::Blue);
    } else if (drift < 0.1) {
        verdict_ = QStringLiteral("MILD DRIFT");
        verdictColour_ = analysisColour(AnalysisRole::Magenta);
    } else {
        verdict_ = QStringLiteral("β DRIFT · re-hedge often");
        verdictColour_ = analysisColour(AnalysisRole::Red);
    }
    const MeanSd innovation = populationMeanSd(fit_.innovation);
    z_ = innovation.sd > 1e-12 ? (fit_.innovation.back() - innovation.mean) / innovation.sd : 0;
    fitted_ = !fit_.beta.empty();
}

void KalmanHedgeWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect, analysisColour(AnalysisRole::Window));
    const QColor muted = analysisColour(AnalysisRole::Muted);
    const QColor zColour = blendTowards(analysisColour(AnalysisRole::Text),
                                        analysisColour(z_ <= 0 ? AnalysisRole::Blue : AnalysisRole::Red),
                                        std::min(std::abs(z_) / 3, 1.0));
    std::vector<dense::StatItem> cells;
    if (fitted_)
        cells = {{QStringLiteral("HEDGE β"), QString::number(fit_.beta.back(), 'f', 4), QColor()},
                 {QStringLiteral("SPREAD Z"), QString::number(z_, 'f', 2), zColour},
                 {QStringLiteral("t-STAT"), QString::number(tStat_, 'f', 2), QColor()}};
    const int top = drawHeaderWithStats(
        painter, rect, QStringLiteral("KALMAN HEDGE"), QStringLiteral("%1 / %2").arg(symbolA(), symbolB()), cells,
        fitted_ ? verdictOverBarsText(translate(verdict_), fit_.beta.size()) : QStringLiteral("NO DATA"),
        fitted_ ? verdictColour_ : muted);
    const int width = rect.width() - 20;
    if (!fitted_) {
        dense::drawTranslatedEmptyState(painter, QRect(10, top, width, rect.height() - 17 - top), status_);
        return;
    }
    const QRect left(10, top + 6, width / 2 - 3, 16);
    const QRect right(width / 2 + 13, top + 6, width / 2 - 3, 16);
    dense::paintRowBackground(painter, left, 0, 0, 0);
    dense::drawLabelValueRow(painter, left, QStringLiteral("α̂  INTERCEPT"), QString::number(fit_.alpha, 'f', 5), muted);
    dense::paintRowBackground(painter, right, 1, 0, 0);
    dense::drawLabelValueRow(painter, right, QStringLiteral("σ(β̂)  STD"), QString::number(fit_.betaSigma.back(), 'f', 4),
                             muted);
    const int areaTop = top + 24;
    const int areaHeight = rect.height() - 21 - areaTop;
    const QColor magenta = analysisColour(AnalysisRole::Magenta);
    if (areaHeight < 100) {
        dense::drawLegendFooter(painter, rect, QStringLiteral("β(t) ±2σ · filtered spread mean ±1σ"),
                                {{QStringLiteral("β"), magenta},
                                 {QStringLiteral("+z"), analysisColour(AnalysisRole::Red)},
                                 {QStringLiteral("-z"), analysisColour(AnalysisRole::Blue)}});
        return;
    }
    const int betaTop = dense::drawSectionHeader(painter, 10, areaTop, width, QStringLiteral("TIME-VARYING β  (±2σ)"), 15) + 2;
    const QRect betaPlot(10, betaTop, width, areaHeight / 2 - 14);
    drawBetaChart(painter, betaPlot);
    const int spreadTop =
        dense::drawSectionHeader(painter, 10, betaPlot.bottom() + 1 + 6, width,
                                 QStringLiteral("FILTERED SPREAD  (mean ±1σ)"), 15) + 2;
    const QRect spreadPlot(10, spreadTop, width, rect.height() - 21 - spreadTop);
    if (spreadPlot.height() >= 40)
        drawSpreadChart(painter, spreadPlot);
    dense::drawLegendFooter(painter, rect, QStringLiteral("β(t) Kalman state ±2σ · filtered spread vs its mean ±1σ"),
                            {{QStringLiteral("β"), magenta},
                             {QStringLiteral("spread<mean"), analysisColour(AnalysisRole::Blue)},
                             {QStringLiteral("spread>mean"), analysisColour(AnalysisRole::Red)}});
}

namespace {

// Both charts: inset fill, a border, a range widened 5 % at both ends and the shared x positions.
struct HedgePlot {
    QRect plot;
    double lo;
    double hi;
    size_t n;
    double x(size_t t) const { return plot.left() + plot.width() * static_cast<double>(t) / std::max<double>(n - 1, 1); }
    double y(double v) const { return plot.bottom() + 1 - plot.height() * (v - lo) / (hi - lo); }
};

HedgePlot beginHedgePlot(QPainter& painter, const QRect& plot, double lo, double hi, double narrow, size_t n)
{
    painter.fillRect(plot, analysisColour(AnalysisRole::Inset));
    painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
    painter.drawRect(QRectF(plot).adjusted(0.5, 0.5, -0.5, -0.5));
    if (hi - lo < narrow)
        hi = lo + 1;
    const double pad = (hi - lo) * 0.05;
    return {plot, lo - pad, hi + pad, n};
}

void drawHedgeCaption(QPainter& painter, const QRect& plot, const QString& text)
{
    painter.setFont(panelFont(8, 400));
    painter.setPen(analysisColour(AnalysisRole::Dim));
    drawText(painter, QPointF(plot.left() + 5, plot.top() + 13), translate(text));
}

} // namespace

void KalmanHedgeWindow::drawBetaChart(QPainter& painter, const QRect& plot) const
{
    const size_t n = fit_.beta.size();
    double lo = 1e9, hi = -1e9;
    for (size_t t = 0; t < n; ++t) {
        lo = std::min(lo, fit_.beta[t] - 2 * fit_.betaSigma[t]);
        hi = std::max(hi, fit_.beta[t] + 2 * fit_.betaSigma[t]);
    }
    painter.save();
    const HedgePlot p = beginHedgePlot(painter, plot, lo, hi, 1e-6, n);
    QPainterPath band;
    for (size_t t = 0; t < n; ++t) {
        const QPointF point(p.x(t), p.y(fit_.beta[t] + 2 * fit_.betaSigma[t]));
        t == 0 ? band.moveTo(point) : band.lineTo(point);
    }
    for (size_t t = n; t-- > 0;)
        band.lineTo(p.x(t), p.y(fit_.beta[t] - 2 * fit_.betaSigma[t]));
    band.closeSubpath();
    QColor magenta = analysisColour(AnalysisRole::Magenta);
    QColor fill = magenta;
    fill.setAlpha(40);
    painter.fillPath(band, fill);
    if (p.lo <= 1 && 1 <= p.hi) {
        painter.setPen(QPen(analysisColour(AnalysisRole::Faint), 1, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), p.y(1)), QPointF(plot.right(), p.y(1)));
    }
    QPolygonF line;
    for (size_t t = 0; t < n; ++t)
        line.append(QPointF(p.x(t), p.y(fit_.beta[t])));
    painter.setPen(QPen(magenta, 1.8));
    painter.drawPolyline(line);
    drawHedgeCaption(painter, plot, QStringLiteral("β(t) magenta · ±2σ band · β=1 rail"));
    painter.restore();
}

void KalmanHedgeWindow::drawSpreadChart(QPainter& painter, const QRect& plot) const
{
    const std::vector<double>& e = fit_.innovation;
    const MeanSd m = populationMeanSd(e);
    double lo = 1e9, hi = -1e9;
    for (const double v : e) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    lo = std::min(lo, m.mean - m.sd);
    hi = std::max(hi, m.mean + m.sd);
    painter.save();
    const HedgePlot p = beginHedgePlot(painter, plot, lo, hi, 1e-9, e.size());
    QColor faint = analysisColour(AnalysisRole::Faint);
    QColor band = faint;
    band.setAlpha(70);
    const double bandTop = p.y(m.mean + m.sd);
    painter.fillRect(QRectF(plot.left() + 1, bandTop, plot.width() - 2, p.y(m.mean - m.sd) - bandTop), band);
    painter.setPen(QPen(faint, 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), p.y(m.mean)), QPointF(plot.right(), p.y(m.mean)));
    QPolygonF line;
    for (size_t t = 0; t < e.size(); ++t)
        line.append(QPointF(p.x(t), p.y(e[t])));
    painter.setPen(QPen(analysisColour(AnalysisRole::Text), 1.4));
    painter.drawPolyline(line);
    painter.setPen(Qt::NoPen);
    painter.setBrush(analysisColour(e.back() <= m.mean ? AnalysisRole::Blue : AnalysisRole::Red));
    painter.drawEllipse(line.back(), 2.6, 2.6);
    drawHedgeCaption(painter, plot, QStringLiteral("spread innovation · mean rail · ±1σ band"));
    painter.restore();
}

QString verdictOverBarsText(const QString& verdict, qsizetype bars)
{
    return translateCountFilled(QStringLiteral("%1 · %2 bar"), QStringLiteral("%1 · %2 bars"), bars,
                                {verdict, QString::number(bars)});
}

} // namespace veltrane
