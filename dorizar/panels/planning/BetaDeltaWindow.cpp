/*
 * Turns the model's open positions into beta-weighted dollar deltas against SPY and paints them as
 * a ledger. A recompute reads the SPY closes once, aligns each position's closes with them by day,
 * measures a beta from the log returns and adds the weighted delta to a running net. Model changes
 * and an 8-second timer both lead to that recompute, but only a model change moves the time that
 * the status pill is based on. Painting reads the stored rows, net and SPY close and changes none
 * of them, so everything it shows comes from the same recompute.
 */
#include "panels/planning/BetaDeltaWindow.h"
#include "ui/dense/DenseFormats.h"

#include "engine/EngineHandle.h"
#include "panels/quant/AlignedBars.h"
#include "ui/PaintedText.h"
#include "ui/PanelRefresh.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "zorevav/PositionsModel.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kBenchmark[] = "SPY";
// Below this variance the benchmark counts as flat, which keeps the division in betaOfAligned from
// blowing up.
constexpr double kVarianceFloor = 1e-12;
constexpr double kPriceFloor = 1e-6;
// Counts returns, not closes: five returns need six aligned closes.
constexpr int kMinReturns = 5;
// Tells the two units apart by size: 1,700,000,000,000 is above it and becomes 1,700,000,000,
// while a time already in seconds lies far below it and stays as it is.
constexpr int64_t kMillisecondTimes = 1'000'000'000'000;
// The mark of a row whose beta was not measured, in its cell and in the header.
constexpr char kAssumedBeta[] = "β n/a (1.0 assumed)";

// Bars may carry milliseconds; the day alignment reads seconds.
std::vector<TimedClose> closesInSeconds(std::vector<TimedClose> closes)
{
    for (TimedClose& close : closes) {
        if (close.time > kMillisecondTimes)
            close.time /= 1000;
    }
    return closes;
}

// A symbol without closes gives an empty vector, so callers have one case to handle whether the
// engine had no answer or an empty one.
std::vector<TimedClose> closesOf(const EngineHandle& engine, const QString& symbol)
{
    return closesInSeconds(recentTimedCloses(engine, symbol).value_or(std::vector<TimedClose>{}));
}

// A price at or below the floor yields a return of 0 instead of an infinite or undefined
// logarithm. The day still counts as a return, so the series keeps its length and the pairing of
// the two symbols is not shifted.
double logReturn(double from, double to)
{
    return from > kPriceFloor && to > kPriceFloor ? std::log(to / from) : 0.0;
}

// The narrow band around zero keeps rounding residue from being coloured as a gain or a loss. NaN
// fails both tests and is muted as well.
QColor amountColor(double amount)
{
    const UiPalette& p = uiPalette();
    if (amount < -1e-9)
        return p.negative;
    if (amount > 1e-9)
        return p.positive;
    return p.textMuted;
}

} // namespace

QString BetaDeltaWindow::dollarText(double amount)
{
    return u'$' + dense::moneyText(amount, {0, false, false, false});
}

// Covariance of the two return series divided by the variance of A's. A must therefore be the
// benchmark and B the position: if B's log returns are twice A's on each day, the result is 2.
std::optional<double> betaOfAligned(const AlignedBars& aligned)
{
    const std::size_t m = aligned.times.size();
    // The size is unsigned, so subtracting 1 from an empty series would wrap round to a huge
    // count.
    const std::size_t k = m > 0 ? m - 1 : 0;
    if (k < std::size_t(kMinReturns))
        return std::nullopt;
    std::vector<double> rb(k);
    std::vector<double> rs(k);
    for (std::size_t i = 0; i < k; ++i) {
        rb[i] = logReturn(aligned.closesA[i], aligned.closesA[i + 1]);
        rs[i] = logReturn(aligned.closesB[i], aligned.closesB[i + 1]);
    }
    double mb = 0.0;
    double ms = 0.0;
    for (std::size_t i = 0; i < k; ++i) {
        mb += rb[i];
        ms += rs[i];
    }
    // The means are needed before the second pass, which sums deviations from them.
    mb /= double(k);
    ms /= double(k);
    double var = 0.0;
    double cov = 0.0;
    for (std::size_t i = 0; i < k; ++i) {
        var += (rb[i] - mb) * (rb[i] - mb);
        cov += (rs[i] - ms) * (rb[i] - mb);
    }
    // Dividing both sums by k cancels out in the ratio, but it makes the variance a per-return
    // figure, so the floor means the same for 5 returns as for 89.
    var /= double(k);
    cov /= double(k);
    // Written as a negated comparison so that a NaN variance is turned away too.
    if (!(var > kVarianceFloor))
        return std::nullopt;
    return cov / var;
}

// The result has the sign of the net: 45,000 at a close of 450 gives 100, and -45,000 gives -100.
// The finiteness test comes before the rounding because llround has no defined result for NaN or
// infinity.
int64_t benchmarkShares(double net, double close)
{
    if (!(close > kPriceFloor) || !std::isfinite(net))
        return 0;
    return int64_t(std::llround(net / close));
}

// The hedge runs against the book, so a positive count, meaning a net long book, asks for a SHORT
// and a negative one for a LONG. The sign is carried by the word alone, and the number is printed
// without it.
QString neutralizeText(int64_t shares, double close)
{
    return translate(shares < 0 ? QStringLiteral("LONG %1 SPY @ $%2 to neutralize")
                                : QStringLiteral("SHORT %1 SPY @ $%2 to neutralize"))
        .arg(QString::number(std::llabs(shares)), QString::number(close, 'f', 2));
}

BetaDeltaWindow::BetaDeltaWindow(EngineHandle* engine, PositionsModel* positionsModel, QWidget* parent)
    : QWidget(parent), engine_(engine), positionsModel_(positionsModel),
      nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setMinimumSize(640, 440);
    // Qt does not erase the background of such a widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connectModelChanges(positionsModel_, this, [this] { onModelChanged(); });
    // Fills the rows before the first paint. It calls recompute directly, so lastChangeMs stays 0
    // until the model reports a change.
    recompute();
    startVisibleTimer(this, 8000, [this] { recompute(); });
}

void BetaDeltaWindow::onModelChanged()
{
    // Stamped here and not in recompute, since the timer's runs must not make an unchanged model
    // look fresh.
    lastChangeMs = nowMs_();
    recompute();
}

// Without SPY closes no beta can be measured, and then every row is counted.
int BetaDeltaWindow::assumedBetaCount() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const BetaDeltaRow& row) { return !row.betaMeasured; }));
}

void BetaDeltaWindow::recompute()
{
    // Cleared before the early return, so losing the positions or the engine leaves an empty panel
    // and not the last book.
    rows.clear();
    netBetaDollars = 0.0;
    benchmarkClose = 0.0;
    if (!positionsModel_ || positionsModel_->rowCount() == 0 || !engine_) {
        update();
        return;
    }
    // Read once, outside the loop, so all positions are measured against the same SPY series.
    const std::vector<TimedClose> benchmark = closesOf(*engine_, QLatin1String(kBenchmark));
    benchmarkClose = benchmark.empty() ? 0.0 : benchmark.back().close;
    for (const PositionSnapshotRow& position : positionsModel_->snapshot()) {
        // Closed positions stay out of the ledger and out of the counts in the header.
        if (position.quantity == 0)
            continue;
        BetaDeltaRow row;
        if (!benchmark.empty()) {
            // The benchmark goes in first and so becomes series A, the one betaOfAligned divides
            // by. Swapping the arguments would give SPY's beta on the stock.
            const AlignedBars aligned =
                alignedCloses(alignBarsByDay(benchmark, closesOf(*engine_, position.symbol)), kBetaDays);
            // Without a value the row keeps its defaults, a beta of 1.0 marked as not measured,
            // and its dollar delta enters the net unscaled.
            if (const std::optional<double> beta = betaOfAligned(aligned)) {
                row.beta = *beta;
                row.betaMeasured = true;
            }
        }
        row.label = position.isOption
                        ? QStringLiteral("%1 %2").arg(position.symbol,
                                                      position.optionKind == 1 ? QStringLiteral("C") : QStringLiteral("P"))
                        : position.symbol;
        row.qty = position.quantity;
        row.dollarDelta = position.pointValue * position.delta * position.underlyingPrice;
        // One NaN or infinity would spread through the sum and spoil the net for the entire book.
        if (!std::isfinite(row.dollarDelta))
            row.dollarDelta = 0.0;
        row.betaDollars = row.dollarDelta * row.beta;
        netBetaDollars += row.betaDollars;
        rows.push_back(row);
    }
    update();
}

void BetaDeltaWindow::paintEvent(QPaintEvent*)
{
    const UiPalette& p = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), p.appBackground);
    const int w = width() - 20;

    const dense::ColoredText status = rows.empty()
                                          ? dense::ColoredText{translate(QStringLiteral("NO LIVE FEED")), p.textMuted}
                                          : panelStatusPill(lastChangeMs, true, QString(), nowMs_());
    double gross = 0.0;
    // Starts just above zero because the bars divide by it, and a book with no delta would
    // otherwise divide by 0.
    double top = 1e-9;
    for (const BetaDeltaRow& row : rows) {
        gross += std::abs(row.betaDollars);
        top = std::max(top, std::abs(row.betaDollars));
    }
    // What a 1% move in SPY is worth to the book: a net of 45,000 gives 450.
    const double perPercent = netBetaDollars * 0.01;
    std::vector<dense::StatItem> stats;
    if (!rows.empty()) {
        stats.push_back({translate(QStringLiteral("NET $DELTA-SPY")), dollarText(netBetaDollars),
                         amountColor(netBetaDollars)});
        stats.push_back({QStringLiteral("GROSS"), dollarText(gross), QColor()});
        stats.push_back({translate(QStringLiteral("PER 1% SPY")), dollarText(perPercent), amountColor(perPercent)});
    }
    // Rows on an assumed beta are named in the header, so the net is not read as measured.
    const int assumed = assumedBetaCount();
    const QString subtitle =
        assumed > 0 ? assumedRowsText(assumed, rows.size(), translateUtf8(kAssumedBeta))
                    : QString();
    const int y0 = dense::drawPanelHeaderWithStats(painter, width(), QStringLiteral("Beta-Weighted Delta"), subtitle,
                                                   stats, status.text, status.color);
    if (rows.empty()) {
        dense::drawEmptyState(painter, QRect(16, y0, width() - 32, height() - y0),
                              QStringLiteral("No live feed — awaiting positions…"));
        return;
    }

    const QRect neutralRow(10, y0 + 4, w, 17);
    // recompute leaves the close at 0 when SPY has no bars, and without a price no share count can
    // be given.
    if (benchmarkClose > kPriceFloor)
        dense::drawLabelValueRow(painter, neutralRow, QStringLiteral("Neutralize"),
                                 neutralizeText(benchmarkShares(netBetaDollars, benchmarkClose), benchmarkClose),
                                 p.magenta);
    else
        dense::drawLabelValueRow(painter, neutralRow, QStringLiteral("Neutralize"),
                                 translate(QStringLiteral("SPY reference unavailable")), p.textMuted);

    const int y1 = dense::drawSectionHeader(painter, 10, y0 + 25, w, QStringLiteral("BOOK LEDGER"), 15);
    // The symbol column has a fixed width and the four number columns share the rest: at a width
    // of 640, w is 620 and c is 127.
    const int c = (w - 110) / 4;
    painter.save();
    painter.setFont(dense::painterFont(painter, 8, 700));
    painter.setPen(p.accent);
    drawText(painter, QRect(12, y1, 106, 17), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("SYMBOL")));
    const char* const headers[] = {"QTY", "BETA", "$DELTA", "$D-SPY"};
    for (int k = 0; k < 4; ++k)
        drawText(painter, QRect(120 + k * c, y1, c - 4, 17), Qt::AlignRight | Qt::AlignVCenter,
                         translate(QLatin1String(headers[k])));

    // The 40 pixels held back cover the 17-pixel heading row and the 17-pixel line that counts the
    // rows left out.
    const int fit = std::max(0, (height() - y1 - 40) / 17);
    const int shown = std::min(int(rows.size()), fit);
    for (int i = 0; i < shown; ++i) {
        const BetaDeltaRow& row = rows[std::size_t(i)];
        const int y = y1 + 17 + 17 * i;
        dense::paintRowBackground(painter, QRect(10, y, w, 17), i, 0.0, 0);
        painter.setFont(dense::painterFont(painter, 8.5, 700));
        painter.setPen(p.textPrimary);
        drawText(painter, QRect(12, y, 104, 17), Qt::AlignLeft | Qt::AlignVCenter, row.label);
        painter.setFont(dense::painterFont(painter, 8.5, 400));
        painter.setPen(p.textMuted);
        drawText(painter, QRect(120, y, c, 17).adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(row.qty));
        const QRect betaCell(120 + c, y, c, 17);
        // Maps beta to a range of 0 to 1 with the neutral middle at beta 1: 2.5 and above gives 1,
        // 1.75 gives 0.75, and -0.5 and below gives 0.
        dense::fillHeatCell(painter, betaCell, std::clamp((row.beta - 1.0) / 1.5, -1.0, 1.0) * 0.5 + 0.5);
        painter.setPen(row.betaMeasured ? p.textPrimary : p.textMuted);
        drawText(painter, betaCell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                         row.betaMeasured ? QString::number(row.beta, 'f', 2) : translateUtf8(kAssumedBeta));
        painter.setPen(amountColor(row.dollarDelta));
        drawText(painter, QRect(120 + 2 * c, y, c, 17).adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                         dollarText(row.dollarDelta));
        const QRect weighted(120 + 3 * c, y, c, 17);
        // Scaled to the largest absolute value in the whole book, including rows that do not fit,
        // so the ratio stays between -1 and 1.
        dense::fillSignedBar(painter, weighted, row.betaDollars / top);
        painter.setPen(amountColor(row.betaDollars));
        drawText(painter, weighted.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                         dollarText(row.betaDollars));
    }
    if (shown < int(rows.size())) {
        painter.setFont(dense::painterFont(painter, 8, 400));
        painter.setPen(p.textMuted);
        drawText(painter, QRect(10, y1 + 17 + 17 * shown, w, 17), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("+%1 more...")).arg(int(rows.size()) - shown));
    }
    painter.restore();

    dense::drawLegendFooter(painter, rect(), QStringLiteral("beta-weighted book Δ in SPY-equivalents"),
                            {{QStringLiteral("long"), p.positive},
                             {QStringLiteral("short"), p.negative},
                             {QStringLiteral("beta"), p.magenta}});
}

// The wording follows the total and not the assumed count, so one assumed row out of three reads
// "1 of 3 rows".
QString assumedRowsText(int assumed, qsizetype rows, const QString& note)
{
    return translateCountFilled(QStringLiteral("%1 of %2 row: %3"), QStringLiteral("%1 of %2 rows: %3"), rows,
                                {QString::number(assumed), QString::number(rows), note});
}

} // namespace veltrane
