/*
 * Sums buy minus sell volume bar by bar and shows the running total over the closes, with a
 * histogram of the single bars below. compute() fills three series of equal length and a
 * divergence sentence, or only sets a flag when the bars carry no flow. flowWord() reduces those
 * results to one untranslated word, which drives both the header colour and the status line.
 * Painting reads the stored results and takes an empty close list as having nothing to show.
 */
#include "panels/technicals/CvdWindow.h"

#include "ui/Translate.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// These sentences are also searched by flowWord(), so the capitals BEARISH and BULLISH must stay
// in the first two and out of the third.
const QString kBearish = QStringLiteral("BEARISH divergence — price HH, CVD LH");
const QString kBullish = QStringLiteral("BULLISH divergence — price LL, CVD HL");
const QString kNoDivergence = QStringLiteral("No divergence");

} // namespace

CvdWindow::CvdWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : CumulativeFlowPanel(engine, parent, QSize(640, 460), AnalysisRole::Surface)
{
    finishFrame(symbolBus);
}

void CvdWindow::clearResults()
{
    close_.clear();
    delta_.clear();
    cvd_.clear();
    divergence_.clear();
    noFlow_ = false;
}

// Appends to the series, so clearResults() has to run before each call or the old bars would stay
// in front. Deltas of 30, -50 and 10 give totals of 30, -20 and -10.
void CvdWindow::compute(const std::vector<EngineBar>& bars)
{
    // The registry names the buy and sell volumes aux1 and aux2.
    noFlow_ = std::all_of(bars.begin(), bars.end(), [](const EngineBar& bar) { return bar.aux1 == 0 && bar.aux2 == 0; });
    // Leaves the series unfilled, so the panel shows its message about missing volume and not a
    // flat line at zero. all_of is also true for an empty bar list.
    if (noFlow_)
        return;
    double sum = 0;
    for (const EngineBar& bar : bars) {
        close_.push_back(bar.close);
        delta_.push_back(bar.aux1 - bar.aux2);
        sum += delta_.back();
        cvd_.push_back(sum);
    }
    switch (flowDivergence(close_, cvd_)) {
    // The sentence stays empty here, and flowWord() then goes by the sign of the total alone.
    case FlowDivergence::TooFewBars:
        break;
    case FlowDivergence::Bearish:
        divergence_ = kBearish;
        break;
    case FlowDivergence::Bullish:
        divergence_ = kBullish;
        break;
    case FlowDivergence::InLine:
        divergence_ = kNoDivergence;
        break;
    }
}

// A divergence takes precedence over the sign of the total: a bearish one reads BEARISH DIV even
// when the total is positive.
QString CvdWindow::flowWord() const
{
    if (cvd_.empty())
        return {};
    if (divergence_.contains(QLatin1String("BEARISH")))
        return QStringLiteral("BEARISH DIV");
    if (divergence_.contains(QLatin1String("BULLISH")))
        return QStringLiteral("BULLISH DIV");
    if (cvd_.back() > 0)
        return QStringLiteral("BUY FLOW");
    if (cvd_.back() < 0)
        return QStringLiteral("SELL FLOW");
    return QStringLiteral("FLAT");
}

// Compares the untranslated words, so a word changed in flowWord() has to change here too or it
// falls through to the muted colour.
QColor CvdWindow::flowColour() const
{
    const QString word = flowWord();
    if (word == QLatin1String("BEARISH DIV") || word == QLatin1String("SELL FLOW"))
        return analysisColour(AnalysisRole::Red);
    if (word == QLatin1String("BULLISH DIV") || word == QLatin1String("BUY FLOW"))
        return analysisColour(AnalysisRole::Blue);
    if (word == QLatin1String("FLAT"))
        return analysisColour(AnalysisRole::Magenta);
    return analysisColour(AnalysisRole::Muted);
}

QString CvdWindow::statusText() const
{
    if (close_.empty())
        return noResultStatus();
    const QString word = flowWord();
    return cvdStatusText(symbol(),
                         word == QLatin1String("FLAT") ? translateKeyed(word, QStringLiteral("FLAT (no net flow)"))
                                                       : translate(word),
                         QString::number(cvd_.back(), 'f', 0), QString::number(delta_.back(), 'f', 0), close_.size());
}

void CvdWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const int top = drawHeader(painter, rect, QStringLiteral("CVD"), statusText(), flowColour());
    if (close_.empty()) {
        drawBodyEmptyState(painter, rect, top,
                           noFlow_ ? translate(QStringLiteral("No buy/sell volume in these bars")) : awaitingText());
        return;
    }
    const StackedBoxes boxes = stackedBoxes(rect, top, 2, 3);
    if (!boxes.fits)
        return;
    const PlotFrame price = plotFrameFor(boxes.upper, {&close_});
    if (plotTooNarrow(price))
        return;
    const QList<double> grid = beginPlot(painter, price);
    // The frame was scaled from the closes alone; the flow gets its own range inside the call, so
    // the price axis does not apply to it.
    drawFlowOverCloses(painter, price, close_, cvd_);
    drawCaption(painter, price, translate(QStringLiteral("cum Δ white · close grey")));
    endPlot(painter, price, grid, 2);

    // The range 0 to 1 is nominal: the histogram works out its heights from the box itself.
    const PlotFrame lower = plotFrameFor(boxes.lower, 0, 1);
    painter.fillRect(lower.rect, kFixedPlotFill);
    drawDeltaHistogram(painter, lower);
    drawCaption(painter, lower, translate(QStringLiteral("per-bar delta · buy blue / sell red")));
    drawPlotBackground(painter, lower.rect);
}

void CvdWindow::drawDeltaHistogram(QPainter& painter, const PlotFrame& frame) const
{
    // Starting at 1 keeps the division below valid when all deltas are 0.
    double largest = 1;
    for (const double d : delta_)
        largest = std::max(largest, std::abs(d));
    const QRectF& plot = frame.rect;
    const double zero = plot.top() + plot.height() / 2;
    painter.save();
    QPen dashed(analysisColour(AnalysisRole::Dim), 1, Qt::DashLine);
    painter.setPen(dashed);
    painter.drawLine(QPointF(plot.left(), zero), QPointF(plot.right(), zero));
    const int n = static_cast<int>(delta_.size());
    // A width of 600 with 200 bars gives 600 / 200 - 1 = 2 pixels and a gap of one. There must be
    // at least one bar, which the empty check in paintContent() ensures.
    const int barWidth = std::max(static_cast<int>(std::floor(plot.width())) / n - 1, 1);
    QColor up = analysisColour(AnalysisRole::Blue);
    QColor down = analysisColour(AnalysisRole::Red);
    up.setAlpha(200);
    down.setAlpha(200);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        // Scaled to half the box and cut to whole pixels: a delta of -100 against a largest of 400
        // in a box 100 high gives -12.5, drawn as 12 pixels below the zero line.
        const double height = std::trunc(delta_[i] / largest * plot.height() / 2);
        const double x = xFor(frame, i, n);
        if (delta_[i] >= 0)
            painter.fillRect(QRectF(x, zero - height, barWidth, height), up);
        else
            painter.fillRect(QRectF(x, zero, barWidth, -height), down);
    }
    painter.restore();
}

QString cvdStatusText(const QString& symbol, const QString& flow, const QString& cumulative, const QString& last,
                      qsizetype bars)
{
    return translateCountFilled(QStringLiteral("%1 · %2 · cum Δ %3 · last %4 · %5 bar"),
                                QStringLiteral("%1 · %2 · cum Δ %3 · last %4 · %5 bars"), bars,
                                {symbol, flow, cumulative, last, QString::number(bars)});
}

} // namespace veltrane
