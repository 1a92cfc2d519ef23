/*
 * Sorts bars into four market regimes by trend strength (ADX) and by how high the current ATR
 * ranks among recent values, then paints the result as a coloured tape above a close chart.
 * compute fills closes_ and result_, and painting reads just those two, so they have to describe
 * the same bars. classifyRegimes works on a plain list of bars and keeps no state between calls.
 * The header, tape and legend take their colours from regimeColour, so a code looks the same in
 * each.
 */
#include "panels/statistics/RegimeClassifierWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kPeriod = 14;
constexpr int kPercentileWindow = 60;
constexpr int kConfidenceWindow = 20;

// Measuring from the previous close makes a gap count: after a close of 100, a bar from 103 to 105
// has a true range of 5, not 2.
double trueRange(const EngineBar& bar, const EngineBar& previous)
{
    return std::max({bar.high - bar.low, std::abs(bar.high - previous.close), std::abs(bar.low - previous.close)});
}

} // namespace

// Code 2 takes whatever the other tests leave, including strong trends with an extreme ATR rank:
// an ADX of 30 at percentile 98 gives 2, at percentile 60 it gives 0. An ADX of 10 gives 3 at
// percentile 85 but 2 at exactly 80.
int regimeFor(double adx, double atrPercentile)
{
    if (adx > 25 && atrPercentile >= 40 && atrPercentile <= 95)
        return 0;
    if (adx > 15 && adx <= 25)
        return 1;
    if (adx <= 15 && atrPercentile > 80)
        return 3;
    return 2;
}

// Too few bars return a result with no regimes, which the window shows as missing data. The
// minimum has to stay above 2 * kPeriod, since index 28 is written without a further check.
RegimeClassification classifyRegimes(const std::vector<EngineBar>& bars)
{
    RegimeClassification result;
    const int n = static_cast<int>(bars.size());
    if (n < RegimeClassifierWindow::kMinimumBars)
        return result;
    std::vector<double> tr(n, 0.0), atr(n, 0.0), plusDm(n, 0.0), minusDm(n, 0.0), dx(n, 0.0), adx(n, 0.0);
    // Starts at 1 because each value needs the bar before. Just the larger of the two moves
    // counts: 2 up and 1 down gives plusDm 2 and minusDm 0, and equal moves give 0 for both.
    for (int i = 1; i < n; ++i) {
        tr[i] = trueRange(bars[i], bars[i - 1]);
        const double up = bars[i].high - bars[i - 1].high;
        const double down = bars[i - 1].low - bars[i].low;
        plusDm[i] = up > down && up > 0 ? up : 0;
        minusDm[i] = down > up && down > 0 ? down : 0;
    }
    double sumTr = 0, sPlus = 0, sMinus = 0;
    for (int i = 1; i <= kPeriod; ++i) {
        sumTr += tr[i];
        sPlus += plusDm[i];
        sMinus += minusDm[i];
    }
    atr[kPeriod] = sumTr / kPeriod;
    for (int i = kPeriod + 1; i < n; ++i) {
        // Wilder smoothing: an ATR of 2 and a new true range of 4.8 give (13 * 2 + 4.8) / 14 =
        // 2.2.
        atr[i] = ((kPeriod - 1) * atr[i - 1] + tr[i]) / kPeriod;
        // sPlus and sMinus are smoothed sums, not averages, hence the division by kPeriod below. A
        // sum of 28 and a new move of 3 give 28 - 2 + 3 = 29.
        sPlus = sPlus - sPlus / kPeriod + plusDm[i];
        sMinus = sMinus - sMinus / kPeriod + minusDm[i];
        const double plusDi = atr[i] > 1e-9 ? 100 * (sPlus / kPeriod) / atr[i] : 0;
        const double minusDi = atr[i] > 1e-9 ? 100 * (sMinus / kPeriod) / atr[i] : 0;
        const double sum = plusDi + minusDi;
        // Readings of 30 and 10 give 100 * 20 / 40 = 50. The guards turn a flat market into 0
        // instead of dividing by zero.
        dx[i] = sum > 1e-9 ? 100 * std::abs(plusDi - minusDi) / sum : 0;
    }
    double dxSum = 0;
    // dx starts at index 15, so its first 14 values end at 28, where the first ADX is stored as
    // their mean.
    for (int i = kPeriod + 1; i <= 2 * kPeriod; ++i)
        dxSum += dx[i];
    adx[2 * kPeriod] = dxSum / kPeriod;
    for (int i = 2 * kPeriod + 1; i < n; ++i)
        adx[i] = ((kPeriod - 1) * adx[i - 1] + dx[i]) / kPeriod;

    result.regimes.assign(n, RegimeClassification::kUnclassified);
    for (int k = RegimeClassifierWindow::kFirstClassified; k < n; ++k) {
        int atOrBelow = 0;
        // The window includes bar k itself, so the rank is at least 1 in 60; 48 values at or below
        // give 80. kFirstClassified has to be 59 or more, or k - j would go below index 0.
        for (int j = 0; j < kPercentileWindow; ++j)
            atOrBelow += atr[k] >= atr[k - j];
        const double percentile = 100.0 * atOrBelow / kPercentileWindow;
        const int code = regimeFor(adx[k], percentile);
        result.regimes[k] = code;
        ++result.counts[code];
        // Overwritten on each pass, so the newest bar's readings are what remains.
        result.adx = adx[k];
        result.atr = atr[k];
        result.atrPercentile = percentile;
    }
    for (int c = 0; c < 4; ++c)
        result.total += result.counts[c];
    return result;
}

RegimeClassifierWindow::RegimeClassifierWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(640, 360))
{
    finishFrame(symbolBus);
}

QString RegimeClassifierWindow::regimeName(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("STRONG TREND");
    case 1:
        return QStringLiteral("WEAK TREND");
    case 2:
        return QStringLiteral("RANGE");
    case 3:
        return QStringLiteral("VOLATILE RANGE");
    default:
        return QStringLiteral("—");
    }
}

QString RegimeClassifierWindow::shownRegimeName(int code)
{
    // A ranging market, not a price span.
    if (code == 2)
        return translateKeyed(regimeName(code), QStringLiteral("RANGE (market regime)"));
    return translate(regimeName(code));
}

QColor RegimeClassifierWindow::regimeColour(int code)
{
    switch (code) {
    case 0:
        return analysisColour(AnalysisRole::Blue);
    case 1:
        return analysisColour(AnalysisRole::Magenta);
    case 2:
        return analysisColour(AnalysisRole::Dim);
    case 3:
        return analysisColour(AnalysisRole::Red);
    default:
        return analysisColour(AnalysisRole::Faint);
    }
}

void RegimeClassifierWindow::clearResults()
{
    closes_.clear();
    result_ = {};
}

// Appends to closes_, so clearResults has to run before a new calculation or old closes would stay
// in front.
void RegimeClassifierWindow::compute(const std::vector<EngineBar>& bars)
{
    for (const EngineBar& bar : bars)
        closes_.push_back(bar.close);
    result_ = classifyRegimes(bars);
}

int RegimeClassifierWindow::currentRegime() const
{
    return result_.regimes.empty() ? RegimeClassification::kUnclassified : result_.regimes.back();
}

// Measures how long the current regime has held without a break, not its share of the window.
// Twelve newest bars alike out of 20 give 60 %, even if older ones match again. With 8 classified
// bars the window shrinks to 8.
QString RegimeClassifierWindow::confidenceText() const
{
    const int current = currentRegime();
    if (current == RegimeClassification::kUnclassified || result_.total < 1)
        return QStringLiteral("—");
    const int window = std::min(result_.total, kConfidenceWindow);
    int run = 0;
    for (auto it = result_.regimes.rbegin(); it != result_.regimes.rend() && run < window && *it == current; ++it)
        ++run;
    return translate(QStringLiteral("conf %1%")).arg(100.0 * run / window, 0, 'f', 0);
}

void RegimeClassifierWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    const int current = currentRegime();
    const bool hasData = !closes_.empty() && !result_.regimes.empty() && result_.total >= 1;
    const bool confident = current != RegimeClassification::kUnclassified && result_.total >= 1;
    std::vector<dense::StatItem> cells;
    if (hasData) {
        const QColor text = analysisColour(AnalysisRole::Text);
        const QColor adxColour = result_.adx > 25   ? analysisColour(AnalysisRole::Blue)
                                 : result_.adx > 15 ? analysisColour(AnalysisRole::Magenta)
                                                    : text;
        cells = {{QStringLiteral("REGIME"), shownRegimeName(current), regimeColour(current)},
                 {QStringLiteral("ADX"), QString::number(result_.adx, 'f', 1), adxColour},
                 {QStringLiteral("ATR"), QString::number(result_.atr, 'f', 3), text},
                 {translate(QStringLiteral("ATR %ILE")), QString::number(result_.atrPercentile, 'f', 0) + QLatin1Char('%'),
                  result_.atrPercentile > 80 ? analysisColour(AnalysisRole::Red) : text}};
    }
    const int top = drawHeaderWithStats(painter, rect, QStringLiteral("MARKET REGIME"), symbol(), cells,
                                        confidenceText(),
                                        confident ? regimeColour(current) : analysisColour(AnalysisRole::Muted));
    if (!hasData) {
        drawBodyEmptyState(painter, rect, top,
                           translate(QStringLiteral("Awaiting bars for %1 — need ≥ %2 to classify…"))
                               .arg(symbol(), QString::number(kMinimumBars)));
        return;
    }
    const int room = rect.height() - top - 30;
    if (room < 80)
        return;
    // The tape takes a quarter of the room up to 28 pixels, so 80 pixels of room give 20.
    const QRect tape(8, top + 6, rect.width() - 16, std::min(room / 4, 28));
    const int tapeBottom = tape.bottom() + 1;
    const QRect chart(8, tapeBottom + 8, tape.width(), rect.height() - 32 - tapeBottom);
    if (chart.width() < 60 || chart.height() < 40)
        return;

    painter.fillRect(tape, kFixedPlotFill);
    const int n = static_cast<int>(result_.regimes.size());
    for (int i = 0; i < n; ++i) {
        // Multiplying before dividing puts the rounding in the edges and leaves no gaps: 3 bars
        // over 100 pixels split at 33 and 66. With more bars than pixels, each still gets one
        // pixel and later bars paint over earlier ones.
        const int x0 = tape.left() + tape.width() * i / n;
        const int x1 = std::max(tape.left() + tape.width() * (i + 1) / n, x0 + 1);
        painter.fillRect(QRect(x0, tape.top(), x1 - x0, tape.height()), regimeColour(result_.regimes[i]));
    }
    painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
    painter.drawRect(QRectF(tape).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(uiFont(8, false));
    painter.setPen(analysisColour(AnalysisRole::Dim));
    drawText(painter, QPoint(tape.left() + 5, tape.top() + 11), translate(QStringLiteral("regime tape (oldest → newest)")));

    drawBoxedCloseLine(painter, chart, closes_, 11);

    dense::drawLegendFooter(painter, rect,
                            translate(QStringLiteral("%1 classified · trend %2  weak %3  range %4  volatile %5"))
                                .arg(QString::number(result_.total), QString::number(result_.counts[0]),
                                     QString::number(result_.counts[1]), QString::number(result_.counts[2]),
                                     QString::number(result_.counts[3])),
                            {{translate(QStringLiteral("TREND")), regimeColour(0)},
                             {translate(QStringLiteral("WEAK")), regimeColour(1)},
                             {translate(QStringLiteral("VOLATILE")), regimeColour(3)}},
                            true);
}

} // namespace veltrane
