/*
 * Adds up volume signed by the direction of each close, compares that sum with the price for
 * divergence and paints both in one plot. compute fills the closes, the running sum and the
 * divergence wording in that order, as each later result depends on the earlier ones. The wording
 * is kept untranslated and serves both as text for the status line and as the key to its colour.
 */
#include "panels/technicals/ObvWindow.h"

#include "ui/Translate.h"

#include <QLineEdit>
#include <QPainter>

namespace veltrane {

// An unchanged close adds nothing but still gets an entry, which keeps the result index-aligned
// with the bars. Closes 10, 11, 11, 9 with volumes 5, 3, 4, 2 give 0, 3, 3, 1.
std::vector<double> onBalanceVolume(const std::vector<EngineBar>& bars)
{
    std::vector<double> obv;
    obv.reserve(bars.size());
    double sum = 0.0;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (i > 0 && bars[i].close > bars[i - 1].close)
            sum += bars[i].volume;
        else if (i > 0 && bars[i].close < bars[i - 1].close)
            sum -= bars[i].volume;
        obv.push_back(sum);
    }
    return obv;
}

QString obvDivergence(const std::vector<double>& close, const std::vector<double>& obv)
{
    switch (flowDivergence(close, obv)) {
    case FlowDivergence::TooFewBars:
        break;
    case FlowDivergence::Bearish:
        return QStringLiteral("BEARISH — price HH, OBV LH (distribution)");
    case FlowDivergence::Bullish:
        return QStringLiteral("BULLISH — price LL, OBV HL (accumulation)");
    case FlowDivergence::InLine:
        return QStringLiteral("In-line");
    }
    return {};
}

ObvWindow::ObvWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent) : CumulativeFlowPanel(engine, parent)
{
    finishFrame(bus);
    // The symbol alone: no parameters to take.
    disconnect(symbolField(), &QLineEdit::editingFinished, this, &BarAnalysisPanel::onParamsChanged);
    connect(symbolField(), &QLineEdit::editingFinished, this, &BarAnalysisPanel::onSymbolEdited);
}

void ObvWindow::clearResults()
{
    close.clear();
    obv.clear();
    divergence.clear();
}

void ObvWindow::compute(const std::vector<EngineBar>& bars)
{
    // Closes are appended, not replaced, so close must be empty on entry or it would no longer
    // match the freshly built obv.
    for (const EngineBar& bar : bars)
        close.push_back(bar.close);
    obv = onBalanceVolume(bars);
    divergence = obvDivergence(close, obv);
}

QString ObvWindow::statusText() const
{
    if (!hasStatus())
        return noResultStatus();
    return QStringLiteral("%1 · OBV %2 · Δ20 %3 · %4")
        .arg(symbol(), QString::number(obv.back(), 'f', 0), QString::number(change20(), 'f', 0),
             divergence.isEmpty() ? QStringLiteral("—") : translate(divergence));
}

QColor ObvWindow::statusColour() const
{
    if (!hasStatus())
        return analysisColour(AnalysisRole::Muted);
    // The search works on the stored English wording; translating it before storage would break
    // these tests in other languages.
    if (divergence.contains(QLatin1String("BEARISH")))
        return analysisColour(AnalysisRole::Red);
    if (divergence.contains(QLatin1String("BULLISH")))
        return analysisColour(AnalysisRole::Blue);
    // Too few bars for a divergence test leave the text empty, and the sign of the 20-bar change
    // then picks the colour, with zero counted as rising. hasStatus has already ensured the 21
    // values that change20 reads.
    if (divergence.isEmpty())
        return analysisColour(change20() >= 0 ? AnalysisRole::Blue : AnalysisRole::Red);
    return analysisColour(AnalysisRole::Magenta);
}

void ObvWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const int bodyTop =
        drawHeader(painter, rect, QStringLiteral("ON-BALANCE VOLUME"), statusText(), statusColour());
    if (close.empty()) {
        drawBodyEmptyState(painter, rect, bodyTop, awaitingText());
        return;
    }
    const QRect box(8, bodyTop, rect.width() - 16, rect.height() - bodyTop - 8);
    if (box.width() < 60 || box.height() < 60)
        return;
    const PlotFrame price = plotFrameFor(box, {&close}, 10);
    if (price.rect.width() < 50 || price.rect.height() < 50)
        return;
    const QList<double> ticks = beginPlot(painter, price, true);
    drawFlowOverCloses(painter, price, close, obv);
    drawCaption(painter, price, translate(QStringLiteral("CLOSE muted (left) · OBV white (right)")));
    endPlot(painter, price, ticks, 2);
}

} // namespace veltrane
