/*
 * Gathers risk figures into public members and paints them as one page. recompute() runs on
 * position changes, on journal signals and from a one-second timer: it calls readPositions() and
 * readJournal(), loads the loss limit, sets hasData and asks for a repaint. paintEvent() and its
 * two drawing helpers only read those members, so the page is as old as the last recompute(). The
 * gauge's colour bands repeat the half-limit threshold of riskSeverity(), so the two have to
 * change together.
 */
#include "panels/duzatools/RiskDashboardWindow.h"

#include "journal/SessionRealized.h"
#include "journal/TradeStore.h"
#include "services/SettingsBehind.h"
#include "settings/PreferenceKeys.h"
#include "ui/PaintedText.h"
#include "ui/PanelRefresh.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "zorevav/PositionsModel.h"

#include <QDateTime>
#include <QPainter>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Indexed by rBucketIndex(). A whole R belongs to the bucket it opens: -3 is in "-3..-2", -1 in
// "-1..0" and 3 in the last.
const char* const kBucketLabels[RiskDashboardWindow::kBucketCount] = {"<-3R",  "-3..-2", "-2..-1", "-1..0",
                                                                      "0..1",  "1..2",   "2..3",   "≥3R"};

// Values within 1e-9 of zero count as flat, so rounding residue in a sum is not coloured as a gain
// or loss.
QColor signedValueColor(double value)
{
    const UiPalette& p = uiPalette();
    if (value < -1e-9)
        return p.negative;
    if (value > 1e-9)
        return p.positive;
    return p.textPrimary;
}

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The closed round trips, newest first.
QList<JournalTrade> closedTrips()
{
    TradeFilter filter;
    filter.includeOpen = false;
    return TradeStore::instance().trades(filter);
}

} // namespace

QString riskMoneyText(double value)
{
    // The sign comes from the converted amount, not from value, so a tiny loss that wholeCents()
    // turns into zero prints without a minus.
    const double cents = dense::wholeCents(value);
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    return sign + u'$' + QString::number(std::abs(cents), 'f', 2);
}

int rBucketIndex(double rMultiple)
{
    // -0.4 floors to -1 and gives bucket 3, 2.7 gives 6, 12 is held at 3 and gives 7. The clamp
    // precedes the conversion because a double outside int's range has no defined int value. NaN
    // passes through the clamp, so callers must filter it, as readJournal() does.
    return int(std::clamp(std::floor(rMultiple), -4.0, 3.0)) + 4;
}

dense::ColoredText riskSeverity(bool hasData, double realizedToday, double dailyLossLimit)
{
    const UiPalette& p = uiPalette();
    if (!hasData)
        return {QStringLiteral("NO DATA"), p.textMuted};
    // Tested before CAUTION, since a breach is also a negative result. With a limit of 500, -250
    // is BREACH, -249 CAUTION and 0 SAFE; a limit of 0 or less switches BREACH off.
    if (dailyLossLimit > 0 && realizedToday <= -0.5 * dailyLossLimit)
        return {QStringLiteral("BREACH"), p.negative};
    if (realizedToday < 0)
        return {QStringLiteral("CAUTION"), p.accent};
    return {QStringLiteral("SAFE"), p.positive};
}

// The closing recompute() needs nowMs_, which the initialiser list has already set.
// WA_OpaquePaintEvent tells Qt not to clear the background, so paintEvent() has to fill the whole
// rectangle itself.
RiskDashboardWindow::RiskDashboardWindow(PositionsModel* positionsModel, QWidget* parent)
    : QWidget(parent), positionsModel_(positionsModel), nowMs_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setMinimumSize(560, 460);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connectModelChanges(positionsModel_, this, [this] { recompute(); });
    TradeStore& store = TradeStore::instance();
    connect(&store, &TradeStore::tradeClosed, this, &RiskDashboardWindow::recompute);
    connect(&store, &TradeStore::storeReset, this, &RiskDashboardWindow::recompute);
    // Neither a changed loss limit nor a new trade day has a signal connected here; the timer
    // picks them up.
    timer_ = startVisibleTimer(this, 1000, [this] { recompute(); });
    recompute();
}

void RiskDashboardWindow::readPositions()
{
    netExposure = 0.0;
    openPnl = 0.0;
    positionCount = 0;
    largestExposure = 0.0;
    largestSymbol.clear();
    if (!positionsModel_)
        return;
    // The snapshot holds the rows in table order; only the label comes from the table's text.
    const QList<PositionSnapshotRow> rows = positionsModel_->snapshot();
    for (int i = 0; i < rows.size(); ++i) {
        const PositionSnapshotRow& row = rows[i];
        // The absolute value makes long and short positions add up instead of cancelling: 2 long
        // at 100 and 1 short at 100 give 300. A non-finite product counts as 0 and keeps the sums
        // usable.
        const double exposure = finiteOr(std::abs(double(row.quantity) * row.averagePrice), 0.0);
        netExposure += exposure;
        openPnl += finiteOr(row.openPnl, 0.0);
        // Strictly greater, so the first of two equal exposures stays and a zero exposure never
        // names a symbol; paintEvent() shows a dash while largestSymbol is empty.
        if (exposure > largestExposure) {
            largestExposure = exposure;
            largestSymbol = positionsModel_->index(i, PositionsModel::SymbolColumn).data().toString();
        }
    }
    positionCount = positionsModel_->rowCount();
}

void RiskDashboardWindow::readJournal()
{
    const QList<JournalTrade> closed = closedTrips();
    // The lockout's and the status strip's figure: since the trade day began, drills left out.
    const SessionRealized session = sessionRealizedSince(tradeDayStartMs(nowMs_()));
    realizedToday = session.realized;
    sessionDrawdown = session.drawdown;

    rBuckets.clear();
    noStopCount = 0;
    const int n = std::min<int>(int(closed.size()), kRecentTrades);
    // rBuckets stays empty with no closed trade, but holds eight zeros when there are trades and
    // none can be placed. drawRMultipleHistogram() picks between its two notices by this.
    if (n > 0)
        rBuckets.assign(kBucketCount, 0);
    for (int i = 0; i < n; ++i) {
        const JournalTrade& trade = closed[i];
        // A trade without a usable R still takes one of the 20 places: 20 trades with 3 such leave
        // 17 in the histogram and noStopCount at 3.
        if (std::isfinite(trade.rMultiple) && trade.initialRisk > 0)
            ++rBuckets[std::size_t(rBucketIndex(trade.rMultiple))];
        else
            ++noStopCount;
    }
}

void RiskDashboardWindow::recompute()
{
    readPositions();
    readJournal();
    const double limit = settingValue(QLatin1String(kRiskDailyLossLimitKey), kRiskDefaultDailyLossLimit).toDouble();
    dailyLossLimit = finiteOr(limit, kRiskDefaultDailyLossLimit);
    const TradeStore& store = TradeStore::instance();
    hasData = positionsModel_ || store.openTripCount() > 0 || store.closedTripCount() > 0;
    update();
}

void RiskDashboardWindow::paintEvent(QPaintEvent*)
{
    const UiPalette& p = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), p.appBackground);

    const dense::ColoredText severity = riskSeverity(hasData, realizedToday, dailyLossLimit);
    std::vector<dense::StatItem> stats;
    if (hasData) {
        stats.push_back({translateKeyed(QStringLiteral("OPEN"), QStringLiteral("OPEN P&L")), riskMoneyText(openPnl), signedValueColor(openPnl)});
        stats.push_back({QStringLiteral("REALIZED"), riskMoneyText(realizedToday), signedValueColor(realizedToday)});
    }
    const int headerBottom = dense::drawPanelHeaderWithStats(painter, width(), QStringLiteral("Risk Dashboard"), {},
                                                             stats, severity.text, severity.color);
    if (!hasData) {
        dense::drawEmptyState(painter, QRect(16, headerBottom, width() - 32, height() - headerBottom),
                              QStringLiteral("No account data wired (positions / journal)."));
        return;
    }

    const int x = 10;
    const int w = width() - 20;
    int y = dense::drawSectionHeader(painter, x, headerBottom + 4, w, QStringLiteral("PORTFOLIO EXPOSURE"), 15);
    struct Row {
        QString label;
        QString value;
        QColor color;
    };
    const Row rows[] = {
        {translate(QStringLiteral("Net Exposure")), riskMoneyText(netExposure), p.textPrimary},
        {translate(QStringLiteral("# Positions")), QString::number(positionCount), p.textPrimary},
        {translate(QStringLiteral("Largest Position")),
         largestSymbol.isEmpty() ? QStringLiteral("—")
                                 : QStringLiteral("%1  %2").arg(largestSymbol, riskMoneyText(largestExposure)),
         p.textPrimary},
        {translate(QStringLiteral("Session Drawdown")), riskMoneyText(-sessionDrawdown),
         sessionDrawdown > 0 ? p.negative : p.textPrimary},
    };
    // The loop bound repeats the number of entries in rows, so the two have to change together.
    for (int i = 0; i < 4; ++i) {
        const QRect row(x, y, w, 17);
        dense::paintRowBackground(painter, row, i, 0.0, 0);
        dense::drawLabelValueRow(painter, row, rows[i].label, rows[i].value, rows[i].color);
        y += 17;
    }

    const int limitBandTop = y + 4;
    y = dense::drawSectionHeader(painter, x, limitBandTop, w, QStringLiteral("DAILY P&L vs LIMIT"), 15);
    painter.save();
    painter.setFont(dense::painterFont(painter, 8, 400));
    painter.setPen(p.textMuted);
    drawText(painter, QRect(x, limitBandTop, w - 4, 15), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("limit $%1")).arg(QString::number(dailyLossLimit, 'f', 0)));
    painter.restore();

    const QRect gauge(x, y, w, 46);
    drawDailyLossGauge(painter, gauge, realizedToday, dailyLossLimit);

    // QRect::bottom() is top + height - 1, hence the + 1 before the 6 px gap: a gauge at y = 200
    // has its bottom at 245 and the next band starts at 252.
    const int histogramBandTop = gauge.bottom() + 1 + 6;
    y = dense::drawSectionHeader(painter, x, histogramBandTop, w,
                                 QStringLiteral("R-MULTIPLE DISTRIBUTION  (last 20 closed)"), 15);
    if (noStopCount > 0) {
        painter.save();
        painter.setFont(dense::painterFont(painter, 8, 400));
        painter.setPen(p.textMuted);
        drawText(painter, QRect(x, histogramBandTop, w - 4, 15), Qt::AlignRight | Qt::AlignVCenter,
                         translate(QStringLiteral("%1 without stops excluded")).arg(noStopCount));
        painter.restore();
    }
    const QRect histogram(x, y, w, height() - 21 - y);
    // The histogram spends 28 px on margins and labels, so at 40 px or less its bars would have 12
    // px at most.
    if (histogram.height() > 40)
        drawRMultipleHistogram(painter, histogram, rBuckets);

    dense::drawLegendFooter(painter, rect(), QStringLiteral("risk severity: safe / caution / breach"),
                            {{QStringLiteral("safe"), p.positive},
                             {QStringLiteral("caution"), p.accent},
                             {QStringLiteral("breach"), p.negative}});
}

void RiskDashboardWindow::drawDailyLossGauge(QPainter& painter, const QRect& r, double pnl, double limit) const
{
    const UiPalette& p = uiPalette();
    painter.fillRect(r, p.insetBackground);
    // Written as a negation so that NaN is refused along with zero and negative limits; xOf
    // divides by the limit.
    if (!(limit > 0))
        return;
    const int x0 = r.left() + 8;
    const int x1 = r.right() - 10;
    // The axis runs from -limit to 2 * limit, so zero sits a third of the way in. With a limit of
    // 500 over 600 px, -250 lands 100 px from the left, 0 at 200 and 1000 at 600.
    const auto xOf = [&](double v) { return x0 + int((v + limit) / (3 * limit) * (x1 - x0)); };
    // color is a copy, so setting its alpha leaves the palette alone. Widths are differences of
    // xOf() results, so truncation opens no gap between neighbouring bands.
    const auto band = [&](double from, double to, QColor color) {
        color.setAlpha(160);
        painter.fillRect(QRect(xOf(from), r.top() + 18, xOf(to) - xOf(from), 16), color);
    };
    band(-limit, -0.5 * limit, p.negative);
    band(-0.5 * limit, 0, p.accent);
    band(0, 2 * limit, p.positive);

    painter.save();
    // A result beyond the axis is pinned to its end: -900 with a limit of 500 is drawn at -500.
    const int marker = xOf(std::clamp(pnl, -limit, 2 * limit));
    painter.setPen(QPen(p.textPrimary, 2));
    painter.drawLine(marker, r.top() + 15, marker, r.top() + 37);
    const int zero = xOf(0);
    painter.setPen(QPen(p.textDim, 1, Qt::DashLine));
    painter.drawLine(zero, r.top() + 10, zero, r.top() + 42);

    painter.setFont(dense::painterFont(painter, 8.5, 400));
    painter.setPen(p.textMuted);
    const QRect labels(x0, r.top() + 38, x1 - x0, 14);
    drawText(painter, labels, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("-$") + QString::number(limit, 'f', 0));
    drawText(painter, labels, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("+$") + QString::number(2 * limit, 'f', 0));
    drawText(painter, QRect(zero - 20, r.top() + 38, 40, 14), Qt::AlignCenter, QStringLiteral("0"));
    painter.restore();
}

void RiskDashboardWindow::drawRMultipleHistogram(QPainter& painter, const QRect& r,
                                                 const std::vector<int>& buckets) const
{
    const UiPalette& p = uiPalette();
    painter.fillRect(r, p.insetBackground);
    if (buckets.empty()) {
        dense::drawEmptyState(painter, r, QStringLiteral("No closed trades yet"));
        return;
    }
    const int top = *std::max_element(buckets.begin(), buckets.end());
    // Also keeps the bar height below from dividing by zero.
    if (top == 0) {
        dense::drawEmptyState(painter, r, QStringLiteral("No stop-based R data yet"));
        return;
    }
    const double slot = (r.width() - 20) / double(kBucketCount);
    const double h = r.height() - 28;
    painter.save();
    painter.setFont(dense::painterFont(painter, 8.5, 400));
    for (int i = 0; i < kBucketCount; ++i) {
        const double x = r.left() + 10 + i * slot;
        // Bars are scaled to the fullest bucket and share one baseline. With h = 100 and top = 4,
        // a count of 1 is 25 px high and starts 75 px below the top of the tallest bar.
        const double barHeight = buckets[std::size_t(i)] * h / top;
        const double barTop = r.top() + 6 + h - barHeight;
        painter.fillRect(QRectF(x + 1, barTop, slot - 2, barHeight), i < 4 ? p.negative : p.positive);
        if (buckets[std::size_t(i)] > 0) {
            painter.setPen(p.textSecondary);
            // A full-height bar's count stays inside the well, off the band above it.
            drawText(painter, QRectF(x, std::max(barTop - 14, double(r.top())), slot, 12), Qt::AlignCenter,
                             QString::number(buckets[std::size_t(i)]));
        }
        painter.setPen(p.textMuted);
        drawText(painter, QRectF(x, r.bottom() + 1 - 20, slot, 20), Qt::AlignCenter, QString::fromUtf8(kBucketLabels[i]));
    }
    painter.restore();
}

} // namespace veltrane
