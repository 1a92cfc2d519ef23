/*
 * Finds swing highs and lows in a symbol's recent bars, pairs similar ones into double tops and
 * bottoms, and paints both as a table and a chart. Field edits, bus symbols and a refresh timer
 * lead to analyseSwings, which rebuilds closes, swings and patterns and asks for a repaint.
 * Painting reads those stored results, so the three lists have to come from the same read. A
 * second, faster timer animates the highlight on newly seen pivots. The analysis uses that timer
 * and the clock, so the constructor sets both up before its first call.
 */
#include "panels/statistics/PatternRecognitionWindow.h"

#include "marketdata/BarCache.h"
#include "marketdata/SymbolBus.h"
#include "panels/statistics/AnalysisColours.h"
#include "panels/statistics/BarAnalysisPanel.h"
#include "panels/statistics/SRDetectorWindow.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The footer legend in paintEvent names these same roles by hand, so a colour changed here has to
// change there too. SwingLL takes the default branch, as would a value outside the enum.
AnalysisRole kindRole(int kind)
{
    switch (kind) {
    case SwingHH:
        return AnalysisRole::Blue;
    case SwingHL:
        return AnalysisRole::Magenta;
    case SwingLH:
        return AnalysisRole::Accent;
    default:
        return AnalysisRole::Red;
    }
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color:#a0a5aa;"));
    return label;
}

} // namespace

QString swingLabel(int kind)
{
    switch (kind) {
    case SwingHH:
        return QStringLiteral("HH");
    case SwingHL:
        return QStringLiteral("HL");
    case SwingLH:
        return QStringLiteral("LH");
    case SwingLL:
        return QStringLiteral("LL");
    default:
        return QStringLiteral("?");
    }
}

// Pivots first get a preset label, HH for a high and LL for a low, which the first pivot of a side
// keeps because it has nothing to compare with. Later ones are measured against the previous pivot
// of their own side: highs at 10, 12 and 11 become HH, HH and LH. An equal price counts as not
// higher, so it gives LH or LL.
std::vector<SwingPoint> findSwings(const std::vector<EngineBar>& bars, int p)
{
    std::vector<SwingPoint> swings;
    for (const SwingPivot& pivot : findSwingPivots(bars, p))
        swings.push_back({pivot.bar, pivot.price, pivot.isHigh, pivot.isHigh ? SwingHH : SwingLL});
    // -1 marks a side that has no earlier pivot yet; the test for a value above 0 therefore counts
    // on prices being positive.
    double lastHigh = -1, lastLow = -1;
    for (SwingPoint& s : swings) {
        // Bound by reference so that the assignment at the end of the pass updates the tracker of
        // the right side.
        double& last = s.isHigh ? lastHigh : lastLow;
        if (last > 0)
            s.kind = s.isHigh ? (s.price > last ? SwingHH : SwingLH) : (s.price > last ? SwingHL : SwingLL);
        last = s.price;
    }
    return swings;
}

// Takes each swing as the second point and walks back through earlier swings of its side, nearest
// first, so one swing can end several patterns. Both limits are inclusive.
std::vector<DoublePattern> findDoublePatterns(const std::vector<SwingPoint>& swings, int window,
                                              double proximityPercent)
{
    std::vector<DoublePattern> patterns;
    for (size_t s = 1; s < swings.size(); ++s) {
        for (size_t e = s; e-- > 0;) {
            if (swings[e].isHigh != swings[s].isHigh)
                continue;
            // Swings arrive in bar order, so once one partner is too far back the earlier ones are
            // too, and the walk can end. Unsorted input would lose matches here.
            if (swings[s].bar - swings[e].bar > window)
                break;
            // The gap is relative to the earlier price: 100 followed by 100.8 gives 0.8 %, inside
            // the default limit of 1 %. The floor of 1e-6 keeps a zero price from dividing by
            // zero.
            const double gap = std::abs(swings[e].price - swings[s].price) / std::max(swings[e].price, 1e-6) * 100;
            if (gap <= proximityPercent)
                patterns.push_back({swings[e].bar, swings[s].bar, swings[e].price, swings[s].price, swings[s].isHigh});
        }
    }
    // A stable sort keeps patterns that end on the same bar in the order they were found.
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const DoublePattern& a, const DoublePattern& b) { return a.secondBar < b.secondBar; });
    return patterns;
}

PatternRecognitionWindow::PatternRecognitionWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : QWidget(parent), engine_(engine), now_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setMinimumSize(640, 460);
    // Tells Qt that paintEvent covers the whole widget, which its opening fillRect does; without
    // that fill, old pixels could stay on screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, analysisColour(AnalysisRole::Window));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    // The top margin puts the input row above the table heading, which drawTable paints at a fixed
    // y of 77. Moving one means moving the other, since the layout knows nothing of the painted
    // parts.
    layout->setContentsMargins(10, 43, 10, 10);
    layout->setSpacing(6);
    auto* row = new QHBoxLayout;
    symbolField_ = new QLineEdit(symbol_, this);
    symbolField_->setMaxLength(BarAnalysisPanel::kSymbolMaxLength);
    symbolField_->setFixedWidth(70);
    pivotBox_ = new QSpinBox(this);
    pivotBox_->setRange(2, 20);
    pivotBox_->setValue(pivotLength_);
    pivotBox_->setFixedWidth(60);
    proximityBox_ = new QDoubleSpinBox(this);
    proximityBox_->setDecimals(2);
    proximityBox_->setRange(0.1, 10);
    proximityBox_->setValue(proximityPercent_);
    proximityBox_->setFixedWidth(70);
    windowBox_ = new QSpinBox(this);
    windowBox_->setRange(5, 200);
    windowBox_->setValue(window_);
    windowBox_->setFixedWidth(70);
    row->addWidget(rowLabel(QStringLiteral("Symbol"), this));
    row->addWidget(symbolField_);
    row->addWidget(rowLabel(QStringLiteral("Pivot len"), this));
    row->addWidget(pivotBox_);
    row->addWidget(rowLabel(QStringLiteral("Prox %"), this));
    row->addWidget(proximityBox_);
    row->addWidget(rowLabel(QStringLiteral("Window"), this));
    row->addWidget(windowBox_);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);

    // Connected after the boxes hold their starting values, so that filling them does not run
    // onParamsChanged in the middle of construction.
    connect(symbolField_, &QLineEdit::editingFinished, this, &PatternRecognitionWindow::onParamsChanged);
    connect(pivotBox_, &QSpinBox::valueChanged, this, &PatternRecognitionWindow::onParamsChanged);
    connect(proximityBox_, &QDoubleSpinBox::valueChanged, this, &PatternRecognitionWindow::onParamsChanged);
    connect(windowBox_, &QSpinBox::valueChanged, this, &PatternRecognitionWindow::onParamsChanged);
    if (symbolBus) {
        connect(symbolBus, &SymbolBus::symbolChanged, this, &PatternRecognitionWindow::onBusSymbol);
        // It opens on the symbol its bus (its link group) already shows.
        if (!symbolBus->symbol().isEmpty()) {
            symbol_ = symbolBus->symbol();
            symbolField_->setText(symbol_);
        }
    }

    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, &PatternRecognitionWindow::onRefreshBeat);
    refreshTimer_->start();
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kFlashMs);
    connect(flashTimer_, &QTimer::timeout, this, &PatternRecognitionWindow::onFlashBeat);
    analyseSwings();
}

// Takes over all four inputs whichever one changed, then analyses again. The symbol is trimmed and
// upper-cased, and a blank field falls back to the default symbol. Writing it back with setText
// does not raise editingFinished, so the slot does not call itself.
void PatternRecognitionWindow::onParamsChanged()
{
    const QString typed = symbolField_->text().trimmed().toUpper();
    const QString before = symbol_;
    symbol_ = typed.isEmpty() ? kDefaultSymbol : typed;
    symbolField_->setText(symbol_);
    if (symbol_ != before)
        emit symbolEdited(symbol_);
    pivotLength_ = pivotBox_->value();
    proximityPercent_ = proximityBox_->value();
    window_ = windowBox_->value();
    analyseSwings();
}

// Leaves symbolEdited unsent, so a symbol that came from the bus is not reported as a user's edit.
// An empty symbol keeps the current one.
void PatternRecognitionWindow::onBusSymbol(const QString& symbol)
{
    if (symbol.isEmpty())
        return;
    symbol_ = symbol;
    symbolField_->setText(symbol);
    analyseSwings();
}

// A hidden window returns before counting, so beats_ resumes where it stood once the window is
// shown again. With a beat of 1000 ms and five beats per analysis, a visible window reads bars
// about every 5 seconds; the repaints in between keep the header's age current.
void PatternRecognitionWindow::onRefreshBeat()
{
    if (!isVisible())
        return;
    if (++beats_ < kBeatsPerAnalysis) {
        update();
        return;
    }
    beats_ = 0;
    analyseSwings();
}

// Deadlines stay in flashes_ after they pass, so the clock decides whether a flash is running, not
// the size of the hash.
bool PatternRecognitionWindow::flashing() const
{
    const std::int64_t now = now_();
    return std::any_of(flashes_.cbegin(), flashes_.cend(), [now](std::int64_t deadline) { return deadline > now; });
}

// Requests the repaint before testing for the end, so the beat that finds the last deadline passed
// still paints the rows without their highlight. A flash of 120 ms spans about four beats of 33
// ms.
void PatternRecognitionWindow::onFlashBeat()
{
    update();
    if (!flashing())
        flashTimer_->stop();
}

// Old results are cleared first, so each early return leaves hasData() false and the next paint
// shows the empty state instead of another symbol's swings.
void PatternRecognitionWindow::analyseSwings()
{
    closes_.clear();
    swings_.clear();
    patterns_.clear();
    stale_ = false;
    if (!engine_) {
        update();
        return;
    }
    std::vector<EngineBar> bars;
    // A read that throws ends as a window without data; the exception must not escape into the
    // timer or signal that called this slot.
    try {
        bars = BarCache::instance().recentBars(engine_, kBarCount, fnv1a64(symbol_), &stale_);
    } catch (...) {
        update();
        return;
    }
    // The minimum grows with the pivot length: the default of 5 needs 25 bars, and the largest
    // value the box allows, 20, needs 85, still well below the 250 requested.
    if (static_cast<int>(bars.size()) < 4 * pivotLength_ + 5) {
        update();
        return;
    }
    for (const EngineBar& bar : bars)
        closes_.push_back(bar.close);
    swings_ = findSwings(bars, pivotLength_);
    patterns_ = findDoublePatterns(swings_, window_, proximityPercent_);
    const std::int64_t now = now_();
    QSet<int> current;
    // A pivot flashes when its bar number was absent from the last completed analysis. On the
    // first run previousBars_ is empty, so the initial pivots do not light up together. The early
    // returns above leave previousBars_ alone, so a failed read does not reset the comparison.
    for (const SwingPoint& s : swings_) {
        current.insert(s.bar);
        if (!previousBars_.isEmpty() && !previousBars_.contains(s.bar))
            flashes_.insert(s.bar, now + kFlashLengthMs);
    }
    previousBars_ = current;
    if (!flashes_.isEmpty() && !flashTimer_->isActive())
        flashTimer_->start();
    analysedAt_ = now;
    update();
}

// One side must lead by at least three swings: 7 up against 4 down is an uptrend, 6 against 4 is
// still ranging. The preset labels of the first high and the first low count once on each side and
// so cancel out.
QString PatternRecognitionWindow::structure() const
{
    int up = 0, down = 0;
    for (const SwingPoint& s : swings_)
        (s.kind == SwingHH || s.kind == SwingHL ? up : down) += 1;
    if (up > down + 2)
        return QStringLiteral("UPTREND");
    if (down > up + 2)
        return QStringLiteral("DOWNTREND");
    return QStringLiteral("RANGING");
}

void PatternRecognitionWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect(), analysisColour(AnalysisRole::Window));
    const int w = width();
    const int h = height();
    dense::ColoredText status{QStringLiteral("NO DATA"), analysisColour(AnalysisRole::Muted)};
    std::vector<dense::StatItem> cells;
    if (hasData()) {
        status = dense::panelStatusPill(analysedAt_, true, {}, now_());
        int counts[4] = {0, 0, 0, 0};
        for (const SwingPoint& s : swings_)
            if (s.kind >= 0 && s.kind < 4)
                ++counts[s.kind];
        const QString word = structure();
        // The colour is chosen from the untranslated word; comparing the translated text would
        // fail in other languages.
        const AnalysisRole wordRole = word == QLatin1String("UPTREND")     ? AnalysisRole::Blue
                                      : word == QLatin1String("DOWNTREND") ? AnalysisRole::Red
                                                                           : AnalysisRole::Accent;
        cells.push_back({QStringLiteral("STRUCTURE"), translate(word), analysisColour(wordRole)});
        for (int kind = SwingHH; kind <= SwingLL; ++kind)
            cells.push_back({swingLabel(kind), QString::number(counts[kind]),
                             analysisColour(counts[kind] >= 1 ? kindRole(kind) : AnalysisRole::Muted)});
        cells.push_back({QStringLiteral("PIVOTS"), QString::number(swings_.size()), analysisColour(AnalysisRole::Text)});
    }
    const int top = dense::drawPanelHeaderWithStats(
        painter, w, QStringLiteral("PATTERN RECOGNITION"), symbol_, cells,
        BarAnalysisPanel::withStaleMark(stale_, status.text), stale_ ? analysisColour(AnalysisRole::Amber) : status.color);
    if (!hasData()) {
        dense::drawTranslatedEmptyState(painter, QRect(16, top, w - 32, h - top),
                                        translate(QStringLiteral("Awaiting bars for %1...")).arg(symbol_));
        return;
    }
    // The table reports where it ended and the chart starts 4 pixels below. Its height leaves 21
    // pixels free at the bottom of the widget for the footer.
    const int tableBottom = drawTable(painter, top);
    drawChart(painter, QRect(10, tableBottom + 4, w - 20, h - tableBottom - 25));
    dense::drawLegendFooter(painter, rect(), QStringLiteral("swing structure + double tops/bottoms - computed"),
                            {{QStringLiteral("HH"), analysisColour(AnalysisRole::Blue)},
                             {QStringLiteral("HL"), analysisColour(AnalysisRole::Magenta)},
                             {QStringLiteral("LH"), analysisColour(AnalysisRole::Accent)},
                             {QStringLiteral("LL"), analysisColour(AnalysisRole::Red)}});
}

int PatternRecognitionWindow::drawTable(QPainter& painter, int top) const
{
    const int w = width();
    const int h = height();
    const int tableWidth = w - 20;
    const int band = dense::drawSectionHeader(painter, 10, 77, tableWidth, QStringLiteral("RECENT SWING PIVOTS"), 15);
    painter.save();
    painter.setFont(uiFont(7.5, true));
    painter.setPen(analysisColour(AnalysisRole::Accent));
    const struct {
        const char* text;
        int x, width;
        Qt::Alignment align;
    } columns[] = {{"TAG", 14, 52, Qt::AlignLeft},
                   {"SIDE", 70, 52, Qt::AlignLeft},
                   {"BAR", 126, 52, Qt::AlignRight},
                   {"PRICE", 182, 76, Qt::AlignRight},
                   {"RANGE POSITION", 262, w - 276, Qt::AlignLeft}};
    for (const auto& c : columns)
        drawText(painter, QRect(c.x, band, c.width, 13), c.align | Qt::AlignVCenter,
                         translate(QString::fromLatin1(c.text)));
    painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
    painter.drawLine(10, band + 14, w - 10, band + 14);
    const BarAnalysisPanel::ValueRange range = BarAnalysisPanel::paddedCloseRange(closes_, 0);
    // Rows may reach down to 46 % of the space between the header and a 17-pixel strip at the
    // bottom, which keeps the rest for the chart. With top at 100 and a height of 460 the limit is
    // 100 + 157 = 257.
    const int limit = top + static_cast<int>(std::floor(0.46 * (h - 17 - top)));
    const std::int64_t now = now_();
    int y = band + 16;
    int row = 0;
    // Walks backwards so the newest pivots come first and the oldest are the ones dropped when
    // room runs out.
    for (auto it = swings_.rbegin(); it != swings_.rend() && y + 16 <= limit; ++it, ++row, y += 16) {
        const SwingPoint& s = *it;
        const QColor colour = analysisColour(kindRole(s.kind));
        // A bar without an entry yields deadline 0, which lies in the past for the clock and so
        // means no flash.
        dense::paintFlashRow(painter, QRect(10, y, tableWidth, 16), row, flashes_.value(s.bar, 0), s.isHigh ? 1 : -1,
                             now);
        painter.setFont(uiFont(8, true));
        painter.setPen(colour);
        drawText(painter, QRect(14, y, 52, 16), Qt::AlignLeft | Qt::AlignVCenter, swingLabel(s.kind));
        painter.setFont(uiFont(8, false));
        painter.setPen(analysisColour(s.isHigh ? AnalysisRole::Blue : AnalysisRole::Red));
        drawText(painter, QRect(70, y, 52, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(s.isHigh ? QStringLiteral("HIGH") : QStringLiteral("LOW")));
        painter.setPen(analysisColour(AnalysisRole::Muted));
        drawText(painter, QRect(126, y, 52, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(s.bar));
        painter.setPen(analysisColour(AnalysisRole::Text));
        drawText(painter, QRect(182, y, 76, 16), Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.2f", s.price));
        dense::drawRangeBar(painter, QRect(262, y + 2, w - 280, 12), range.low, range.high, s.price, 0, colour);
    }
    if (row == 0) {
        painter.setFont(uiFont(8.5, false));
        painter.setPen(analysisColour(AnalysisRole::Muted));
        drawText(painter, QRect(14, y, tableWidth - 4, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("No pivots in the lookback window.")));
        y += 16;
    }
    painter.restore();
    return y;
}

// Draws from back to front: pattern bands, close line, then pivot dots and labels, so that the
// bands do not cover the line. Areas too small to be readable are left blank.
void PatternRecognitionWindow::drawChart(QPainter& painter, const QRect& area) const
{
    if (area.width() < 60 || area.height() < 60)
        return;
    const int plotTop = dense::drawSectionHeader(painter, area.left(), area.top(), area.width(),
                                                 QStringLiteral("CLOSE + SWING MAP"), 15);
    const QRect plot(area.left(), plotTop, area.width(), area.bottom() + 1 - plotTop);
    if (plot.height() < 40)
        return;
    painter.save();
    BarAnalysisPanel::fillPlotBox(painter, plot, analysisColour(AnalysisRole::Inset));
    const auto [lo, hi] = BarAnalysisPanel::paddedCloseRange(closes_, 0.05);
    const int n = static_cast<int>(closes_.size());
    const int bottom = plot.bottom() + 1;
    // Spreads the bars over the full width, the first at the left edge and the last at the right;
    // the lower bound of 1 avoids a division by zero for a single close. Swing bar numbers share
    // this scale, so closes_ has to keep one entry per bar read.
    const auto xFor = [&](int k) { return plot.left() + static_cast<int>(plot.width() * double(k) / std::max(n - 1, 1)); };
    // Screen y grows downwards, so the value is subtracted from the bottom. In a plot 200 pixels
    // high with a range of 100 to 110, a price of 105 lies 100 pixels above the bottom. The
    // division needs hi to differ from lo.
    const auto yFor = [&](double v) { return bottom - static_cast<int>(plot.height() * (v - lo) / (hi - lo)); };
    painter.setFont(uiFont(7, true));
    for (const DoublePattern& p : patterns_) {
        QColor colour = analysisColour(p.isTop ? AnalysisRole::Red : AnalysisRole::Blue);
        const int x1 = xFor(p.firstBar);
        const int x2 = xFor(p.secondBar);
        QColor band = colour;
        band.setAlpha(40);
        painter.fillRect(QRect(x1, plot.top(), std::max(x2 - x1, 2), plot.height()), band);
        // The dashed line sits at the mean of the two prices, for example 100.4 for 100 and 100.8.
        const int y = yFor((p.firstPrice + p.secondPrice) / 2);
        painter.setPen(QPen(colour, 1, Qt::DashLine));
        painter.drawLine(x1, y, x2, y);
        painter.setPen(colour);
        drawText(painter, QPoint((x1 + x2) / 2 - 26, y - 5),
                         translate(p.isTop ? QStringLiteral("DOUBLE TOP") : QStringLiteral("DOUBLE BOTTOM")));
    }
    QPolygonF line;
    for (int i = 0; i < n; ++i)
        line.append(QPointF(xFor(i), yFor(closes_[i])));
    painter.setPen(QPen(analysisColour(AnalysisRole::Accent), 1.4));
    painter.drawPolyline(line);
    painter.setFont(uiFont(7.5, true));
    for (const SwingPoint& s : swings_) {
        const QColor colour = analysisColour(kindRole(s.kind));
        const QPoint centre(xFor(s.bar), yFor(s.price));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, 3, 3);
        painter.setPen(colour);
        // Labels of highs go above the dot and labels of lows below it, away from the close line.
        drawText(painter, QPoint(centre.x() + 4, centre.y() + (s.isHigh ? -4 : 12)), swingLabel(s.kind));
    }
    painter.restore();
}

} // namespace veltrane
