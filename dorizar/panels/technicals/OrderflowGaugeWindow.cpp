/*
 * Collects live trades into short buy and sell buckets and paints their balance as a gauge, a row
 * of figures and a price line. ingestTrade adds to the open bucket, onTick moves that bucket into
 * the history, and orderflowReadout derives the figures from the history alone, so a trade affects
 * them only after the next tick. live_ turns true at the first accepted trade and holds back both
 * bucket recording and the full display until then. Changing the symbol resets all of this, so
 * flows of two symbols never mix.
 */
#include "panels/technicals/OrderflowGaugeWindow.h"

#include "marketdata/Symbols.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/dense/DenseKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPolygon>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Shared by the toolbar widget and the painting code, which shifts its content down by this much
// so the toolbar does not cover it.
constexpr int kToolbarHeight = 28;
constexpr int kAbsorptionBuckets = 40;  // ten seconds
constexpr char kToolbarStyle[] =
    "QLabel{color:#a0a5aa;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;}"
    "QSpinBox{background:#0a0a0c;color:#f0f0f0;border:1px solid #1a1a1e;border-radius:0;font-family:'Tahoma',"
    "'Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;padding:1px 3px;}";

QColor signedColour(double value)
{
    if (value > 0)
        return analysisColour(AnalysisRole::Blue);
    if (value < 0)
        return analysisColour(AnalysisRole::Red);
    return analysisColour(AnalysisRole::Soft);
}

} // namespace

// Works only on closed buckets and changes nothing, so it can run on every paint. An empty history
// gives a share of 0.5 and zero deltas, which reads as BALANCED if the first trade has arrived but
// no tick has followed.
OrderflowReadout orderflowReadout(const std::deque<OrderflowBucket>& history, int windowSeconds, bool live)
{
    OrderflowReadout out;
    const size_t n = history.size();
    // Four buckets make a second, so a 30 s window asks for 120 of them. Capping at the history
    // size keeps n - inWindow from wrapping below zero, and a negative window counts as zero.
    const size_t inWindow = std::min(static_cast<size_t>(std::max(windowSeconds, 0)) * 4, n);
    double buy = 0;
    double sell = 0;
    for (size_t i = n - inWindow; i < n; ++i) {
        buy += history[i].buy;
        sell += history[i].sell;
    }
    // Buys of 60 against sells of 40 give a share of 0.6, an imbalance of +20 and a window delta
    // of +20. The imbalance runs from -100 (all sells) to +100 (all buys).
    out.buyShare = buy + sell > 0 ? buy / (buy + sell) : 0.5;
    out.imbalance = (out.buyShare - 0.5) * 200;
    out.windowDelta = buy - sell;
    // This sum ignores the chosen window and covers the whole kept history; buckets dropped by
    // onTick's size cap no longer count.
    for (const OrderflowBucket& bucket : history)
        out.cumulativeDelta += bucket.buy - bucket.sell;
    if (!live) {
        out.verdict = QStringLiteral("awaiting flow");
        out.verdictRole = AnalysisRole::Muted;
    } else if (out.buyShare > 0.55) {
        out.verdict = QStringLiteral("BUY-LED");
        out.verdictRole = AnalysisRole::Blue;
    } else if (out.buyShare < 0.45) {
        out.verdict = QStringLiteral("SELL-LED");
        out.verdictRole = AnalysisRole::Red;
    } else {
        out.verdict = QStringLiteral("BALANCED");
        out.verdictRole = AnalysisRole::Magenta;
    }
    const size_t m = std::min<size_t>(n, kAbsorptionBuckets);
    // Absorption means one-sided volume that hardly moves the price, and it is not judged on fewer
    // than 10 buckets.
    if (m >= 10) {
        double dominant = 0;
        double other = 0;
        for (size_t i = n - m; i < n; ++i) {
            // The larger side is picked bucket by bucket, so the dominant total can mix buys from
            // one bucket with sells from another.
            dominant += std::max(history[i].buy, history[i].sell);
            other += std::min(history[i].buy, history[i].sell);
        }
        const double p0 = history[n - m].lastPrice;
        const double p1 = history[n - 1].lastPrice;
        // Dominant 190 against other 100 gives 1.9 and passes the first test; at a starting price
        // of 100 the move must also stay under 0.08. The two floors prevent division by zero when
        // one side is empty or no price is known.
        out.absorption = dominant / std::max(other, 1.0) > 1.8 && std::abs(p1 - p0) / std::max(p0, 1e-6) < 0.0008;
    }
    return out;
}

OrderflowGaugeWindow::OrderflowGaugeWindow(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(520, 360);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, analysisColour(AnalysisRole::Window));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(kToolbarHeight);
    toolbar->setStyleSheet(QString::fromLatin1(kToolbarStyle));
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(8, 2, 8, 2);
    bar->setSpacing(6);
    bar->addWidget(new QLabel(QStringLiteral("WINDOW"), toolbar));
    windowBox_ = new QSpinBox(toolbar);
    windowBox_->setRange(5, 300);
    windowBox_->setSuffix(QStringLiteral(" s"));
    windowBox_->setValue(window_);
    windowBox_->setFixedWidth(80);
    bar->addWidget(windowBox_);
    bar->addStretch(1);
    layout->addWidget(toolbar, 0);
    // The empty stretching widget takes up the space below the toolbar and so keeps the toolbar at
    // the top; the gauge itself is painted by this window.
    layout->addWidget(new QWidget(this), 1);
    // A new window length needs only a repaint, since the readout is worked out afresh from the
    // stored buckets.
    connect(windowBox_, &QSpinBox::valueChanged, this, [this](int seconds) {
        window_ = seconds;
        update();
    });

    // Runs visible or not, so the history keeps its time axis while the dock is tabbed away.
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &OrderflowGaugeWindow::onTick);
    timer_->start();
}

void OrderflowGaugeWindow::setSymbol(const QString& symbol)
{
    // Setting the same symbol again must not wipe the history collected so far.
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    history_.clear();
    openBuy_ = 0;
    openSell_ = 0;
    lastPrice_ = 0;
    live_ = false;
    update();
}

void OrderflowGaugeWindow::ingestTrade(const QString& symbol, double price, double size, bool isBuy)
{
    // Written as !(size > 0) the test refuses zero and negative sizes. Prices and sizes that are
    // not finite must be kept out because a single NaN would stay in the sums for as long as its
    // bucket is kept.
    if (!std::isfinite(price) || !std::isfinite(size) || !(size > 0) || !symbolsMatch(symbol_, symbol))
        return;
    (isBuy ? openBuy_ : openSell_) += size;
    // A trade priced at zero or below still adds its volume, but the last known price stays in
    // place for the chart.
    if (price > 0)
        lastPrice_ = price;
    live_ = true;
}

void OrderflowGaugeWindow::onTick()
{
    // Once live, a bucket is stored on every tick even without trades: zero volume and the price
    // carried forward. That keeps bucket positions equal to elapsed time, which the window length
    // and the chart's x axis rely on.
    if (live_) {
        history_.push_back({openBuy_, openSell_, lastPrice_});
        openBuy_ = 0;
        openSell_ = 0;
        if (history_.size() > static_cast<size_t>(kMaxBuckets))
            history_.pop_front();
    }
    update();
}

void OrderflowGaugeWindow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(rect(), analysisColour(AnalysisRole::Surface));

    const OrderflowReadout r = readout();
    // Stays empty until the first trade, so the header then shows the waiting verdict without any
    // figures.
    std::vector<dense::StatItem> cells;
    if (live_) {
        const QColor shareColour = r.buyShare > 0.55   ? analysisColour(AnalysisRole::Blue)
                                   : r.buyShare < 0.45 ? analysisColour(AnalysisRole::Red)
                                                       : analysisColour(AnalysisRole::Soft);
        cells = {
            {translate(QStringLiteral("DELTA (win)")), QString::asprintf("%+.0f", r.windowDelta),
             signedColour(r.windowDelta)},
            {translate(QStringLiteral("CVD (cum)")), QString::asprintf("%+.0f", r.cumulativeDelta),
             signedColour(r.cumulativeDelta)},
            {QStringLiteral("IMBALANCE"), QString::asprintf("%+.1f%%", r.imbalance), shareColour},
            r.absorption ? dense::StatItem{QStringLiteral("STATE"), translate(QStringLiteral("ABSORPTION")),
                                           analysisColour(AnalysisRole::Accent)}
                         : dense::StatItem{QStringLiteral("STATE"), translate(QStringLiteral("ACTIVE")),
                                           analysisColour(AnalysisRole::Muted)},
        };
    }
    painter.save();
    // The header is drawn from y = 0 of a shifted painter; after the restore, the toolbar height
    // has to be added by hand, as top does below.
    painter.translate(0, kToolbarHeight);
    const int h = dense::drawPanelHeaderWithStats(painter, width(), QStringLiteral("ORDER FLOW GAUGE"), symbol_, cells,
                                                  translate(r.verdict), analysisColour(r.verdictRole));
    painter.restore();
    const int top = kToolbarHeight + h;
    if (!live_) {
        dense::drawTranslatedEmptyState(painter, QRect(0, top, width(), height() - top),
                                        translate(QStringLiteral("Waiting for live T&S on %1…")).arg(symbol_));
        return;
    }

    dense::drawSectionHeader(painter, 8, top + 4, width() - 16, QStringLiteral("BUY / SELL PRESSURE"), 15);
    const QRect pressure(8, top + 4 + 15 + 4, width() - 16, 30);
    // The bar takes a signed fraction, so an imbalance of +20 becomes 0.2.
    dense::fillSignedBar(painter, pressure, std::clamp(r.imbalance / 100, -1.0, 1.0));
    painter.save();
    painter.setFont(uiFont(8, false));
    painter.setPen(analysisColour(AnalysisRole::Red));
    drawText(painter, QRect(pressure.left() + 6, pressure.top(), 60, pressure.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("SELL")));
    painter.setPen(analysisColour(AnalysisRole::Blue));
    // QRect::right() is left + width - 1, hence the + 1 before taking off the 6-pixel inset and
    // the 60-pixel label width.
    drawText(painter, QRect(pressure.right() + 1 - 6 - 60, pressure.top(), 60, pressure.height()),
                     Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("BUY")));
    painter.restore();

    const int barBottom = pressure.top() + pressure.height();
    const QRect chart(8, barBottom + 8, width() - 16, height() - 32 - barBottom);
    const size_t n = history_.size();
    // Two points are the least that make a line, and the x formula divides by n - 1, which would
    // be zero for a single bucket.
    if (chart.height() < 40 || n < 2)
        return;
    painter.fillRect(chart, kFixedPlotFill);
    painter.save();
    painter.setPen(analysisColour(AnalysisRole::Border));
    painter.drawRect(chart.adjusted(0, 0, -1, -1));
    double low = history_.front().lastPrice;
    double high = low;
    for (const OrderflowBucket& bucket : history_) {
        low = std::min(low, bucket.lastPrice);
        high = std::max(high, bucket.lastPrice);
    }
    // A flat price would make the divisor below zero; a range of 1 draws it as a straight line
    // along the bottom instead.
    if (high - low < 1e-6)
        high = low + 1;
    QPolygon path;
    // The whole kept history is spread over the chart width whatever window is chosen: with 101
    // buckets, bucket 50 sits in the middle.
    for (size_t i = 0; i < n; ++i)
        path << QPoint(int(chart.left() + chart.width() * double(i) / double(n - 1)),
                       int(chart.bottom() - chart.height() * (history_[i].lastPrice - low) / (high - low)));
    painter.setPen(QPen(analysisColour(AnalysisRole::Muted), 1.5));
    painter.drawPolyline(path);
    painter.setFont(uiFont(8, false));
    painter.setPen(analysisColour(AnalysisRole::Dim));
    drawText(painter, QPoint(chart.left() + 5, chart.top() + 13), translate(QStringLiteral("PRICE")));
    painter.restore();
    dense::drawLegendFooter(painter, rect(),
                            translate(QStringLiteral("aggressor flow — REAL T&S, %1s window")).arg(window_),
                            {{translate(QStringLiteral("buy")), analysisColour(AnalysisRole::Blue)},
                             {translate(QStringLiteral("sell")), analysisColour(AnalysisRole::Red)}},
                            true);
}

} // namespace veltrane
