#include "panels/technicals/ObvWindow.h"

#include "ui/Translate.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace veltrane {
namespace {

constexpr int kDivergenceWindow = 20;
constexpr int kDivergenceBars = 60;

struct WindowRange {
    double low;
    double high;
};

WindowRange rangeOf(const std::vector<double>& values, size_t from, size_t to)
{
    const auto [low, high] = std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(from),
                                                 values.begin() + static_cast<std::ptrdiff_t>(to));
    return {*low, *high};
}

} // namespace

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
    const size_t n = close.size();
    if (n < kDivergenceBars || obv.size() != n)
        return {};
    const size_t last = n - kDivergenceWindow;
    const size_t previous = n - 2 * kDivergenceWindow;
    const WindowRange priceNow = rangeOf(close, last, n), pricePrev = rangeOf(close, previous, last);
    const WindowRange obvNow = rangeOf(obv, last, n), obvPrev = rangeOf(obv, previous, last);
    if (priceNow.high > pricePrev.high && obvNow.high < obvPrev.high)
        return QStringLiteral("BEARISH — price HH, OBV LH (distribution)");
    if (priceNow.low < pricePrev.low && obvNow.low > obvPrev.low)
        return QStringLiteral("BULLISH — price LL, OBV HL (accumulation)");
    return QStringLiteral("In-line");
}

ObvWindow::ObvWindow(EngineHandle* engine, SymbolBus* bus, QWidget* parent) : BarAnalysisPanel(engine, parent)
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
             divergence.isEmpty() ? QStringLiteral("—") : divergence);
}

QColor ObvWindow::statusColour() const
{
    if (!hasStatus())
        return analysisColour(AnalysisRole::Muted);
    if (divergence.contains(QLatin1String("BEARISH")))
        return analysisColour(AnalysisRole::Red);
    if (divergence.contains(QLatin1String("BULLISH")))
        return analysisColour(AnalysisRole::Blue);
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
    if (close.size() >= 2)
        drawSeries(painter, price, close, analysisColour(AnalysisRole::Muted), 1.0);
    PlotFrame volume = price;
    const auto [low, high] = std::minmax_element(obv.begin(), obv.end());
    volume.min = *low;
    volume.max = *high;
    if (volume.max - volume.min < 1e-6) {
        volume.min -= 1;
        volume.max += 1;
    }
    drawSeries(painter, volume, obv, analysisColour(AnalysisRole::Text), 1.5);
    drawCaption(painter, price, translate(QStringLiteral("CLOSE muted (left) · OBV white (right)")));
    endPlot(painter, price, ticks, 2);
}

} // namespace veltrane
