/*
 * Tests whether the past returns of one symbol help to predict those of another, in both
 * directions, and paints the verdict with its F values. clearResults() takes the lag from the box,
 * then fitPair() turns the aligned closes into returns, runs grangerFTest() each way and compares
 * the results with one critical value. Each test fits two regressions through olsRss(), one on the
 * target's own past and one that adds the other series. finishRun() stores the verdict's text and
 * colour and asks for a repaint, which works from the stored results alone.
 */
#include "panels/statistics/GrangerCausalityWindow.h"

#include "engine/EngineHandle.h"
#include "panels/statistics/BarReturns.h"
#include "panels/quant/AlignedBars.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kFieldWidth = 64;
const PairPanelSpec kGrangerSpec{"SPY", "QQQ", false, false, true, kPairStatusWords, 0};
constexpr double kCriticalTable[] = {3.84, 3.00, 2.61, 2.37, 2.21, 2.10, 2.01, 1.94, 1.89, 1.84};

const QString kToolbarStyle = QStringLiteral(
    "QLabel{font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;}"
    "QLineEdit,QSpinBox{background:#0a0a0c;color:#f0f0f0;border:1px solid #1a1a1e;border-radius:0;"
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;padding:1px 3px;}");
// The RUN button has its own sheet because the toolbar's has rules only for labels, line edits and
// spin boxes.
const QString kRunStyle = QStringLiteral(
    "QPushButton{background:#0a0a0c;color:#a0a5aa;border:1px solid #1a1a1e;border-radius:0;"
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;padding:1px 12px;}"
    "QPushButton:hover{color:#f0f0f0;border-color:#ff6b35;}");

QString arrowPair(const QString& from, const QString& to)
{
    return QStringLiteral("%1→%2").arg(from, to);
}

} // namespace

// Residual sum of squares of a least-squares fit, by way of the normal equations. For rows {1, 0},
// {1, 1} and targets 1, 3 the system is [2 1 | 4], [1 1 | 3]; elimination leaves coefficients 1
// and 2 and a residual of 0. Rows must be equally wide, with a target for each. A result of 0 also
// stands for empty input or a singular system, so callers can't tell these from a perfect fit.
double olsRss(const std::vector<std::vector<double>>& rows, const std::vector<double>& targets)
{
    if (targets.empty() || rows.empty() || rows.front().empty())
        return 0;
    const size_t k = rows.front().size();
    // Each row of m holds a row of XᵀX, with the matching entry of Xᵀy in the extra column k.
    std::vector<std::vector<double>> m(k, std::vector<double>(k + 1, 0.0));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t a = 0; a < k; ++a) {
            for (size_t b = 0; b < k; ++b)
                m[a][b] += rows[r][a] * rows[r][b];
            m[a][k] += rows[r][a] * targets[r];
        }
    for (size_t col = 0; col < k; ++col) {
        // Taking the largest remaining entry as pivot limits rounding error. Only rows are
        // swapped, so column a still belongs to coefficient a.
        size_t pivot = col;
        for (size_t r = col + 1; r < k; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        if (std::abs(m[pivot][col]) < 1e-14)
            return 0;
        std::swap(m[pivot], m[col]);
        // Rows above the pivot are cleared as well as those below, which leaves a diagonal matrix
        // and needs no back substitution. The inner loop can start at col because the pivot row is
        // already zero to the left of it.
        for (size_t r = 0; r < k; ++r) {
            if (r == col)
                continue;
            const double factor = m[r][col] / m[col][col];
            for (size_t c = col; c <= k; ++c)
                m[r][c] -= factor * m[col][c];
        }
    }
    double rss = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        double fitted = 0;
        // With the matrix diagonal, coefficient a is simply m[a][k] / m[a][a].
        for (size_t a = 0; a < k; ++a)
            fitted += rows[r][a] * (m[a][k] / m[a][a]);
        rss += (targets[r] - fitted) * (targets[r] - fitted);
    }
    return rss;
}

// Asks whether x helps to predict y, so swapping the arguments tests the other direction. With p =
// 2 and 103 values there are 101 targets and df2 is 96; if the residuals fall from 1.10 to 1.00, F
// is (0.10 / 2) / (1.00 / 96) = 4.8. F keeps its initial value whenever the test can't be made.
GrangerFResult grangerFTest(const std::vector<double>& y, const std::vector<double>& x, int p)
{
    GrangerFResult result;
    result.df1 = p;
    const int n = static_cast<int>(y.size());
    if (p < 1 || n < 2 * p + 5 || static_cast<int>(x.size()) < n)
        return result;
    std::vector<std::vector<double>> restricted, unrestricted;
    std::vector<double> targets;
    for (int t = p; t < n; ++t) {
        std::vector<double> row{1.0};
        for (int j = 1; j <= p; ++j)
            row.push_back(y[t - j]);
        // The row is copied here, before the lags of x join it, so both fits share the same
        // targets and the first model is nested in the second. F rests on that.
        restricted.push_back(row);
        for (int j = 1; j <= p; ++j)
            row.push_back(x[t - j]);
        unrestricted.push_back(std::move(row));
        targets.push_back(y[t]);
    }
    const double rssR = olsRss(restricted, targets);
    const double rssU = olsRss(unrestricted, targets);
    result.df2 = static_cast<int>(targets.size()) - 2 * p - 1;
    // The length check above does not ensure spare degrees of freedom: p = 5 with 15 values gives
    // 10 targets and df2 = -1. The residual check covers a singular fit, which olsRss() returns as
    // 0, and keeps the division sound.
    if (result.df2 < 1 || rssU < 1e-12)
        return result;
    result.F = ((rssR - rssU) / p) / (rssU / result.df2);
    return result;
}

// Looks the threshold up by lag count alone; df2 plays no part. The lag box stops at 10, the last
// entry of the table, so the window itself never reaches the fallbacks.
double grangerCriticalF(int p)
{
    if (p < 1)
        return 3.84;
    if (p > 10)
        return 1.83;
    return kCriticalTable[p - 1];
}

GrangerCausalityWindow::GrangerCausalityWindow(EngineHandle* engine, QWidget* parent)
    : PairAnalysisPanel(kGrangerSpec, engine, parent, QSize(560, 420))
{
    // Qt does not clear the background of an opaque widget, so paintContent() has to cover the
    // whole area itself, also on the paths that return early.
    setAttribute(Qt::WA_OpaquePaintEvent);
    statusColour_ = analysisColour(AnalysisRole::Muted);
    QWidget* toolbar = toolbarLayout()->parentWidget();
    toolbar->setStyleSheet(kToolbarStyle);
    makeLegFields(kFieldWidth);
    lagBox_ = new QSpinBox(toolbar);
    lagBox_->setRange(1, 10);
    lagBox_->setValue(kDefaultLag);
    lagBox_->setFixedWidth(52);
    auto* run = new QPushButton(QStringLiteral("RUN"), toolbar);
    run->setFixedHeight(20);
    run->setStyleSheet(kRunStyle);
    auto* lagLabel = new QLabel(QStringLiteral("LAG p"), toolbar);
    lagLabel->setStyleSheet(QStringLiteral("color:%1;").arg(analysisColour(AnalysisRole::Muted).name()));
    addToolbarWidget(legLabel(QStringLiteral("X"), AnalysisRole::Blue));
    addToolbarWidget(fieldA());
    addToolbarWidget(legLabel(QStringLiteral("Y"), AnalysisRole::Red));
    addToolbarWidget(fieldB());
    addToolbarWidget(lagLabel);
    addToolbarWidget(lagBox_);
    addToolbarWidget(run);
    // Connected after the default lag is set, so building the panel does not start a run through
    // this signal.
    connect(lagBox_, &QSpinBox::valueChanged, this, &GrangerCausalityWindow::onRun);
    connect(run, &QPushButton::clicked, this, &GrangerCausalityWindow::onRun);
    finishFrame(nullptr, 0, 380);
}

void GrangerCausalityWindow::finishRun(const QString& status, const QColor& colour)
{
    status_ = status;
    statusColour_ = colour;
    markContentDirty();
}

// fitPair() appends to fByLag_, so without this clear the bars of successive runs would pile up.
// The lag is read from the box here, and the fit and the painted "p" both use that stored value.
void GrangerCausalityWindow::clearResults()
{
    fByLag_.clear();
    p_ = lagBox_->value();
    // A refused pair shows its words in muted.
    statusColour_ = analysisColour(AnalysisRole::Muted);
}

// Needs two series of equal length with at least one close, as n_ is the length of the first less
// one and indexes both.
void GrangerCausalityWindow::fitPair(const AlignedBars& days)
{
    const QColor muted = analysisColour(AnalysisRole::Muted);
    const std::vector<double>& x = days.closesA;
    const std::vector<double>& y = days.closesB;
    n_ = static_cast<int>(x.size()) - 1;
    std::vector<double> rx(n_, 0.0), ry(n_, 0.0);
    for (int j = 0; j < n_; ++j) {
        // One bad price among the four sets the returns of both symbols to 0 for that step.
        // Dropping the step from one series alone would shift its lags against the other.
        if (x[j] > 1e-6 && x[j + 1] > 1e-6 && y[j] > 1e-6 && y[j + 1] > 1e-6) {
            rx[j] = std::log(x[j + 1] / x[j]);
            ry[j] = std::log(y[j + 1] / y[j]);
        }
    }
    // The series to be predicted comes first, so X → Y passes the returns of Y before those of X.
    xToY_ = grangerFTest(ry, rx, p_);
    yToX_ = grangerFTest(rx, ry, p_);
    crit_ = grangerCriticalF(p_);
    // Each lag from 1 to p_ is fitted anew, and the stronger direction is kept, so a bar does not
    // tell which symbol leads. A lag with too few returns adds whatever F an untested result
    // holds, which keeps entry i at lag i + 1.
    for (int lag = 1; lag <= p_; ++lag)
        fByLag_.push_back(std::max(grangerFTest(ry, rx, lag).F, grangerFTest(rx, ry, lag).F));
    // Strictly above the threshold counts as leading. With p 2 the threshold is 3.00, so F values
    // of 4.8 for X → Y and 1.2 for Y → X name X as the leader; both above it read as
    // bidirectional.
    const bool xLeads = xToY_.F > crit_;
    const bool yLeads = yToX_.F > crit_;
    fitted_ = true;
    if (xLeads && yLeads)
        return finishRun(translate(QStringLiteral("BIDIRECTIONAL")), analysisColour(AnalysisRole::Magenta));
    if (xLeads)
        return finishRun(QStringLiteral("%1 → %2").arg(symbolA(), symbolB()), analysisColour(AnalysisRole::Blue));
    if (yLeads)
        return finishRun(QStringLiteral("%1 → %2").arg(symbolB(), symbolA()), analysisColour(AnalysisRole::Blue));
    finishRun(translate(QStringLiteral("NONE")), muted);
}

QColor GrangerCausalityWindow::directionColour(const GrangerFResult& result) const
{
    return analysisColour(result.F > crit_ ? AnalysisRole::Blue : AnalysisRole::Red);
}

void GrangerCausalityWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const QColor muted = analysisColour(AnalysisRole::Muted);
    const QColor dim = analysisColour(AnalysisRole::Dim);
    const bool shown = fitted_ && !fByLag_.empty();
    std::vector<dense::StatItem> cells;
    if (shown) {
        // max_element returns the first of equal values, so a tie goes to the shorter lag; the 1 +
        // below turns the position into a lag.
        const auto best = std::max_element(fByLag_.begin(), fByLag_.end());
        cells = {{QStringLiteral("%1 F").arg(arrowPair(symbolA(), symbolB())), QString::number(xToY_.F, 'f', 3),
                  directionColour(xToY_)},
                 {QStringLiteral("%1 F").arg(arrowPair(symbolB(), symbolA())), QString::number(yToX_.F, 'f', 3),
                  directionColour(yToX_)},
                 {QStringLiteral("CRIT"), QString::number(crit_, 'f', 2), QColor()},
                 {QStringLiteral("BEST LAG"), QString::number(1 + (best - fByLag_.begin())), QColor()}};
    }
    // Before a fit, status_ may hold the reason why there is none; it then appears both here and
    // in the empty body.
    const QString status = fitted_ ? QStringLiteral("%1 · p %2 · n %3").arg(status_, QString::number(p_),
                                                                               QString::number(n_))
                                      : (status_.isEmpty() ? QStringLiteral("NO DATA") : status_);
    const int top = drawHeaderWithStats(painter, rect, QStringLiteral("GRANGER CAUSALITY"),
                                        QStringLiteral("%1 / %2").arg(symbolA(), symbolB()), cells, status,
                                        fitted_ ? statusColour_ : muted);
    const int width = rect.width();
    const int height = rect.height();
    if (!shown) {
        const QString text = status_.isEmpty()
                                 ? translate(QStringLiteral("Awaiting bars for %1 / %2…")).arg(symbolA(), symbolB())
                                 : QStringLiteral("%1 — %2 / %3").arg(status_, symbolA(), symbolB());
        dense::drawTranslatedEmptyState(painter, QRect(16, top, width - 32, height - 17 - top), text);
        return;
    }
    const QRect verdictBox(10, top + 4, width - 20, 30);
    painter.save();
    fillPlotBox(painter, verdictBox, analysisColour(AnalysisRole::Inset));
    painter.setFont(panelFont(7, 400));
    painter.setPen(dim);
    drawText(painter, QPoint(verdictBox.left() + 6, verdictBox.top() + 11), translate(QStringLiteral("LEAD-LAG VERDICT")));
    painter.setFont(panelFont(13, 700));
    painter.setPen(statusColour_);
    drawText(painter, QRect(verdictBox.left() + 6, verdictBox.top() + 10, verdictBox.width() - 12, 18),
                     Qt::AlignLeft | Qt::AlignVCenter, status_);
    painter.restore();
    // The results are held by reference to the members, which outlive this local array.
    const struct {
        QString from, to;
        const GrangerFResult& result;
    } directions[] = {{symbolA(), symbolB(), xToY_}, {symbolB(), symbolA(), yToX_}};
    for (int i = 0; i < 2; ++i) {
        const QRect row(10, top + 40 + 16 * i, width - 20, 16);
        dense::paintRowBackground(painter, row, i, 0, 0);
        dense::drawLabelValueRow(painter, row, QStringLiteral("%1  df").arg(arrowPair(directions[i].from, directions[i].to)),
                                 QStringLiteral("(%1, %2)").arg(QString::number(directions[i].result.df1),
                                                                QString::number(directions[i].result.df2)),
                                 directionColour(directions[i].result));
    }
    const int sectionBottom = dense::drawTranslatedSectionHeader(
        painter, 10, top + 78, width - 20,
        translate(QStringLiteral("F-STAT BY LAG  (max direction · crit %1)")).arg(crit_, 0, 'f', 2), 15);
    // Starts 2 below the section header and ends 21 above the panel's lower edge, clear of the
    // footer. A box too small for the plot is left out while the footer is still drawn.
    const QRect box(10, sectionBottom + 2, width - 20, height - sectionBottom - 23);
    if (box.width() >= 60 && box.height() >= 40)
        drawLagPlot(painter, box);
    dense::drawLegendFooter(painter, rect, QStringLiteral("F past crit ⇒ that series LEADS; both ⇒ feedback"),
                            {{QStringLiteral("lead"), analysisColour(AnalysisRole::Blue)},
                             {QStringLiteral("crit"), analysisColour(AnalysisRole::Magenta)},
                             {QStringLiteral("none"), muted}});
}

void GrangerCausalityWindow::drawLagPlot(QPainter& painter, const QRect& box) const
{
    painter.save();
    fillPlotBox(painter, box, kFixedPlotFill);
    // Starting from the critical value keeps its dashed line in the box even when all the bars are
    // lower.
    double top = crit_;
    for (const double f : fByLag_)
        top = std::max(top, f);
    if (top < 1e-6)
        top = 1;
    const int bottom = box.bottom() + 1;
    // Leaves 2 pixels free at both ends. In a box 104 high with top 6, a value of 3 lies 52 above
    // the lower edge, and its bar is 50 high.
    const auto yFor = [&](double v) { return bottom - static_cast<int>((box.height() - 4) * (v / top)) - 2; };
    painter.setPen(QPen(analysisColour(AnalysisRole::Magenta), 1, Qt::DashLine));
    painter.drawLine(box.left() + 1, yFor(crit_), box.right() - 1, yFor(crit_));
    const int m = static_cast<int>(fByLag_.size());
    // Whole-pixel slots can leave a few pixels over on the right: three lags in a width of 200 get
    // 66 each. The first branch also avoids dividing by zero when there are no lags.
    const int slot = m < 2 ? box.width() : box.width() / m;
    const int barWidth = std::max(slot - 6, 2);
    const QColor dim = analysisColour(AnalysisRole::Dim);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m; ++i) {
        QColor colour = fByLag_[i] > crit_ ? analysisColour(AnalysisRole::Blue) : dim;
        colour.setAlpha(220);
        const int y = yFor(fByLag_[i]);
        painter.fillRect(QRect(box.left() + i * slot + slot / 2 - barWidth / 2, y, barWidth, bottom - y - 2), colour);
    }
    painter.setFont(panelFont(7, 400));
    painter.setPen(dim);
    for (int i = 0; i < m; ++i)
        drawText(painter, QRect(box.left() + i * slot, bottom - 12, slot, 11), Qt::AlignCenter, QString::number(i + 1));
    painter.setFont(panelFont(8, 400));
    drawText(painter, QPoint(box.left() + 6, box.top() + 13),
                     translate(QStringLiteral("F by lag · crit magenta · clears = blue")));
    painter.restore();
}

} // namespace veltrane
