/*
 * Finds horizontal price levels where a symbol has turned repeatedly and shows them as a table and
 * as rails over the closes. compute runs the chain: the ATR sets a merging band, findSwingPivots
 * collects turning points, clusterPivots joins those within the band, and rankLevels keeps the
 * strongest. Painting and the position wording read only the stored levels, closes and spot. When
 * no level survives, a status text takes the place of the table and chart.
 */
#include "panels/statistics/SRDetectorWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include <QDoubleSpinBox>
#include <QPainter>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kAtrPeriod = 14;
constexpr size_t kMaxLevels = 10;

// Averages the first 14 true ranges and then smooths in Wilder's way, where each new range has a
// weight of 1/14: an ATR of 2.0 and a new range of 3.4 give (13·2.0 + 3.4) / 14 = 2.1. It needs at
// least 15 bars, because the seed reads indices 1 to 14 and each range looks at the close before
// it.
double finalAtr(const std::vector<EngineBar>& bars)
{
    const auto trueRange = [&](size_t i) {
        return std::max({bars[i].high - bars[i].low, std::abs(bars[i].high - bars[i - 1].close),
                         std::abs(bars[i].low - bars[i - 1].close)});
    };
    double atr = 0;
    for (size_t i = 1; i <= kAtrPeriod; ++i)
        atr += trueRange(i);
    atr /= kAtrPeriod;
    for (size_t i = kAtrPeriod + 1; i < bars.size(); ++i)
        atr = ((kAtrPeriod - 1) * atr + trueRange(i)) / kAtrPeriod;
    return atr;
}

QColor levelColour(const SrLevel& level)
{
    return analysisColour(level.isSupport ? AnalysisRole::Blue : AnalysisRole::Red);
}

} // namespace

// A pivot must be strictly beyond its older neighbours but may equal the newer ones, so a plateau
// yields one pivot, at its first bar. With pivot 2 and highs 5, 6, 7, 7, 6, 5 only the first 7
// counts. The first and last `pivot` bars lack neighbours on one side and are not tested, so a
// fresh turn shows up only `pivot` bars later. One wide bar can be both a high and a low pivot.
std::vector<SwingPivot> findSwingPivots(const std::vector<EngineBar>& bars, int pivot)
{
    std::vector<SwingPivot> pivots;
    const int n = static_cast<int>(bars.size());
    for (int v = pivot; v < n - pivot; ++v) {
        bool high = true;
        bool low = true;
        for (int i = 1; i <= pivot && (high || low); ++i) {
            high = high && bars[v].high > bars[v - i].high && bars[v].high >= bars[v + i].high;
            low = low && bars[v].low < bars[v - i].low && bars[v].low <= bars[v + i].low;
        }
        if (high)
            pivots.push_back({bars[v].high, v, true});
        if (low)
            pivots.push_back({bars[v].low, v, false});
    }
    return pivots;
}

// Walks the pivots in rising price and joins highs and lows alike. Distance is measured from the
// lowest price of the cluster, not from the previous pivot, so a chain of close prices cannot grow
// wider than the band. With a band of 1, prices 100, 100.6 and 101.1 give a cluster of the first
// two and a new one at 101.1.
std::vector<SrLevel> clusterPivots(std::vector<SwingPivot> pivots, double band, double spot)
{
    std::stable_sort(pivots.begin(), pivots.end(),
                     [](const SwingPivot& a, const SwingPivot& b) { return a.price < b.price; });
    std::vector<SrLevel> clusters;
    for (size_t start = 0; start < pivots.size();) {
        const double anchor = pivots[start].price;
        size_t end = start + 1;
        while (end < pivots.size() && pivots[end].price - anchor <= band)
            ++end;
        SrLevel level;
        // Takes the middle pivot, the lower one of two for an even count, so the level is a price
        // that really traded and one outlier does not pull it.
        level.price = pivots[(start + end - 1) / 2].price;
        level.touches = static_cast<int>(end - start);
        for (size_t i = start; i < end; ++i)
            level.lastBar = std::max(level.lastBar, pivots[i].bar);
        // A level exactly at spot counts as resistance, in line with positionWord, which puts it
        // above.
        level.isSupport = spot > level.price;
        clusters.push_back(level);
        start = end;
    }
    return clusters;
}

// The order of the steps matters: the first sort puts the most touched levels in front, with the
// more recent first on a tie, so that the cut keeps the best ones. Only then are they sorted by
// falling price for display.
std::vector<SrLevel> rankLevels(std::vector<SrLevel> clusters)
{
    // A single touch is just one pivot and not a level that was tested again.
    std::erase_if(clusters, [](const SrLevel& level) { return level.touches < 2; });
    std::stable_sort(clusters.begin(), clusters.end(), [](const SrLevel& a, const SrLevel& b) {
        return a.touches != b.touches ? a.touches > b.touches : a.lastBar > b.lastBar;
    });
    if (clusters.size() > kMaxLevels)
        clusters.resize(kMaxLevels);
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const SrLevel& a, const SrLevel& b) { return a.price > b.price; });
    return clusters;
}

SRDetectorWindow::SRDetectorWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : BarAnalysisPanel(engine, parent, QSize(560, 460))
{
    // The boxes start from the member defaults, so those are the only place to change a start
    // value.
    pivotBox_ = addSpinBox(QStringLiteral("PIVOT"), 2, 20, pivot_, 48);
    bandBox_ = addDoubleSpinBox(QStringLiteral("BAND×ATR"), 0.10, 3.00, 1.00, 2, bandFactor_, 56);
    lookbackBox_ = addSpinBox(QStringLiteral("LOOKBACK"), 50, 1000, lookback_, 64);
    lookbackBox_->setSingleStep(50);
    finishFrame(symbolBus);
}

void SRDetectorWindow::readParams()
{
    pivot_ = pivotBox_->value();
    bandFactor_ = bandBox_->value();
    lookback_ = lookbackBox_->value();
}

void SRDetectorWindow::clearResults()
{
    levels_.clear();
    closes_.clear();
    spot_ = atr_ = band_ = 0;
    status_.clear();
}

// Appends to closes_ and sets status_ only on failure, so clearResults must have run before;
// otherwise old closes or an old message would remain.
void SRDetectorWindow::compute(const std::vector<EngineBar>& bars)
{
    for (const EngineBar& bar : bars)
        closes_.push_back(bar.close);
    atr_ = finalAtr(bars);
    // The floor keeps the band above zero when the prices did not move and the ATR is 0.
    band_ = std::max(atr_ * bandFactor_, 0.0001);
    spot_ = bars.back().close;
    const std::vector<SwingPivot> pivots = findSwingPivots(bars, pivot_);
    if (pivots.empty()) {
        status_ = QStringLiteral("NO PIVOTS DETECTED");
        return;
    }
    // Passing the same spot that is stored keeps each level's side consistent with positionWord
    // and the header.
    levels_ = rankLevels(clusterPivots(pivots, band_, spot_));
    if (levels_.empty())
        status_ = QStringLiteral("NO MULTI-TOUCH LEVELS");
}

// Compares the distances to the nearest level on either side of spot. With spot 100 and levels at
// 103 and 99 they are 3 and 1, so the answer is "ABOVE SUPPORT". A side without levels keeps 1e30
// and loses to the other; equal distances, or no levels at all, give "MID-RANGE".
QString SRDetectorWindow::positionWord() const
{
    double above = 1e30;
    double below = 1e30;
    for (const SrLevel& level : levels_) {
        if (level.price >= spot_)
            above = std::min(above, level.price - spot_);
        else
            below = std::min(below, spot_ - level.price);
    }
    if (above > below)
        return QStringLiteral("ABOVE SUPPORT");
    if (above < below)
        return QStringLiteral("INTO RESISTANCE");
    return QStringLiteral("MID-RANGE");
}

// Compares the untranslated words, so positionWord must go on returning them as they are;
// translation happens when the header is built.
QColor SRDetectorWindow::positionColour() const
{
    const QString word = positionWord();
    if (word == QLatin1String("ABOVE SUPPORT"))
        return analysisColour(AnalysisRole::Blue);
    if (word == QLatin1String("INTO RESISTANCE"))
        return analysisColour(AnalysisRole::Red);
    return analysisColour(AnalysisRole::Magenta);
}

void SRDetectorWindow::paintContent(QPainter& painter, const QRect& rect)
{
    fillSurface(painter, rect);
    // The frame's count against the minimum, kept as this panel's status.
    const QString shownStatus = status_.isEmpty() && barsReceived() > 0 && closes_.empty() ? notEnoughBarsText() : status_;
    const bool hasLevels = !levels_.empty();
    const QString header =
        hasLevels ? translate(QStringLiteral("%1 · spot %2 · ATR %3 · band ±%4 · %5 lvl · %6"))
                        .arg(symbol(), QString::number(spot_, 'f', 2), QString::number(atr_, 'f', 3),
                             QString::number(band_, 'f', 3), QString::number(levels_.size()), translate(positionWord()))
                  : QStringLiteral("%1 · %2").arg(symbol(), shownStatus.isEmpty() ? QStringLiteral("—") : shownStatus);
    const int top = drawHeader(painter, rect, QStringLiteral("AUTO S/R"), header,
                               hasLevels ? positionColour() : analysisColour(AnalysisRole::Muted));
    if (!hasLevels) {
        drawBodyEmptyState(painter, rect, top,
                           shownStatus.isEmpty() ? awaitingText()
                                                 : QStringLiteral("%1 — %2").arg(symbol(), shownStatus.toLower()));
        return;
    }
    const int width = rect.width() - 16;
    // drawLevelTable works out the same height for its own share, so the two expressions must
    // change together.
    const int space = rect.height() - top - 25;
    if (width < 80 || space < 80)
        return;
    // The table returns the height it took, and the rails are placed under it.
    const int tableHeight = drawLevelTable(painter, rect, top);
    drawRails(painter, rect, top + tableHeight + 6);
}

int SRDetectorWindow::drawLevelTable(QPainter& painter, const QRect& rect, int top) const
{
    const int W = rect.width();
    const int space = rect.height() - top - 25;
    // The table takes at most 48 % of the space, so the chart keeps the rest. With a space of 300
    // and ten levels the limit is min(144, 190) = 144.
    const int tableHeight = std::min(static_cast<int>(space * 0.48), 30 + 16 * static_cast<int>(levels_.size()));
    const int headerTop = dense::drawSectionHeader(painter, 8, top, W - 16, QStringLiteral("DETECTED LEVELS"), 15);
    painter.save();
    painter.setFont(uiFont(7.5, true));
    painter.setPen(analysisColour(AnalysisRole::Accent));
    const int vc = Qt::AlignVCenter;
    drawText(painter, QRect(12, headerTop, 52, 14), Qt::AlignLeft | vc, translate(QStringLiteral("TYPE")));
    drawText(painter, QRect(68, headerTop, W - 248, 14), Qt::AlignRight | vc, translate(QStringLiteral("PRICE")));
    drawText(painter, QRect(W - 172, headerTop, 64, 14), Qt::AlignRight | vc, translate(QStringLiteral("TOUCHES")));
    drawText(painter, QRect(W - 100, headerTop, 88, 14), Qt::AlignRight | vc, translate(QStringLiteral("BARS AGO")));
    painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
    painter.drawLine(QPointF(8, headerTop + 14 + 0.5), QPointF(W - 8, headerTop + 14 + 0.5));
    int y = headerTop + 15;
    const int barCount = static_cast<int>(closes_.size());
    // Stops before a row would cross the table's end. The levels are in falling price, so the
    // lowest ones are left out of the table, while drawRails still draws them.
    for (size_t i = 0; i < levels_.size() && y + 16 <= top + tableHeight; ++i, y += 16) {
        const SrLevel& level = levels_[i];
        dense::paintRowBackground(painter, QRect(8, y, W - 16, 16), static_cast<int>(i), 0, 0);
        painter.setFont(uiFont(8, true));
        painter.setPen(levelColour(level));
        drawText(painter, QRect(12, y, 52, 16), Qt::AlignLeft | vc,
                         translate(level.isSupport ? QStringLiteral("SUPPORT") : QStringLiteral("RESIST")));
        painter.setFont(uiFont(8, false));
        painter.setPen(analysisColour(AnalysisRole::Text));
        drawText(painter, QRect(68, y, W - 248, 16), Qt::AlignRight | vc, QString::number(level.price, 'f', 2));
        painter.setPen(analysisColour(AnalysisRole::Muted));
        drawText(painter, QRect(W - 172, y, 64, 16), Qt::AlignRight | vc, QString::number(level.touches));
        painter.setPen(analysisColour(AnalysisRole::Dim));
        // closes_ holds one entry per bar, so its size dates the level's last touch: bar 180 of
        // 200 was 19 bars ago, and the newest bar is 0.
        drawText(painter, QRect(W - 100, y, 88, 16), Qt::AlignRight | vc, QString::number(barCount - 1 - level.lastBar));
    }
    painter.restore();
    return tableHeight;
}

void SRDetectorWindow::drawRails(QPainter& painter, const QRect& rect, int chartTop) const
{
    const QRect chart(8, chartTop, rect.width() - 16, rect.bottom() - chartTop + 6 - 31);
    if (chart.width() < 60 || chart.height() < 50 || closes_.empty())
        return;
    const int plotTop = dense::drawSectionHeader(painter, chart.x(), chart.y(), chart.width(),
                                                 QStringLiteral("CLOSE + RAILS"), 15);
    const QRect plot(chart.x(), plotTop, chart.width(), chart.bottom() + 1 - plotTop);
    if (plot.height() < 30)
        return;
    painter.save();
    painter.fillRect(plot, analysisColour(AnalysisRole::Inset));
    painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
    painter.drawRect(QRectF(plot).adjusted(0.5, 0.5, -0.5, -0.5));
    double low = *std::min_element(closes_.begin(), closes_.end());
    double high = *std::max_element(closes_.begin(), closes_.end());
    // Levels come from highs and lows, which can lie outside the range of the closes, so the scale
    // is widened to keep each rail inside the plot.
    for (const SrLevel& level : levels_) {
        low = std::min(low, level.price);
        high = std::max(high, level.price);
    }
    // A range of zero would divide by zero in yFor.
    if (high - low < 1e-6)
        high = low + 1;
    const double pad = (high - low) * 0.04;
    low -= pad;
    high += pad;
    // Screen y grows downwards, so the scaled value is subtracted from the bottom. Closes and
    // levels from 100 to 110 are padded to 99.6 and 110.4, which keeps the extremes off the
    // border.
    const auto yFor = [&](double v) {
        return plot.bottom() + 1 - static_cast<int>(plot.height() * (v - low) / (high - low));
    };
    painter.setFont(uiFont(7.5, true));
    for (const SrLevel& level : levels_) {
        const int y = yFor(level.price);
        painter.setPen(QPen(levelColour(level), 1, Qt::DashLine));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(levelColour(level));
        drawText(painter, QPoint(plot.left() + 4, y - 2), QStringLiteral("%1 %2")
                                                             .arg(level.isSupport ? QStringLiteral("S") : QStringLiteral("R"),
                                                                  QString::number(level.price, 'f', 2)));
    }
    const int n = static_cast<int>(closes_.size());
    // A polyline needs two points, and the x step divides by n − 1.
    if (n >= 2) {
        QPolygon line;
        for (int i = 0; i < n; ++i)
            line.append(QPoint(plot.left() + plot.width() * i / (n - 1), yFor(closes_[i])));
        painter.setPen(QPen(analysisColour(AnalysisRole::Muted), 1));
        painter.drawPolyline(line);
    }
    painter.restore();
    dense::drawLegendFooter(painter, rect, QStringLiteral("pivot-cluster S/R · computed"),
                            {{QStringLiteral("SUPPORT"), analysisColour(AnalysisRole::Blue)},
                             {QStringLiteral("RESIST"), analysisColour(AnalysisRole::Red)}});
}

} // namespace veltrane
