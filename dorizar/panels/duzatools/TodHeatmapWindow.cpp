/*
 * Sorts closed trades into a grid of seven days by twenty-four hours and paints each cell's net
 * P&L as heat, with totals per day and per hour. Store signals and every second tick run
 * recompute, which rebuilds the map through TodHeatmap::add; painting reads that map without
 * changing it. drawGrid records the geometry it used and cellRect answers from that record, so its
 * result holds for the last painted grid.
 */
#include "panels/duzatools/TodHeatmapWindow.h"

#include "journal/TradeStore.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kTodTitle[] = "TIME-OF-DAY P&L HEATMAP";
constexpr char kTodNoTrades[] = "NO TRADES";
constexpr char kTodEmptyText[] = "No closed trades yet - fill some orders to map your edge by hour.";
constexpr char kTodSection[] = "CLOSED P&L BY DAY x HOUR";
constexpr char kTodCaption[] =
    "closed P&L bucketed by (day, hour) - DOW col = per-day, HR row = per-hour - amber = now";
// Recompute every second tick of the 1 s repaint.
constexpr int kTodTickMs = 1000;
constexpr int kTodRecomputeEveryTicks = 2;

// Maps -scale..scale onto 0..1 with 0.5 as neutral, and clamps what lies beyond. A value of 50 at
// scale 200 gives 0.25 * 0.5 + 0.5 = 0.625. The scale must not be zero.
double todHeat(double value, double scale)
{
    return std::clamp(value / scale, -1.0, 1.0) * 0.5 + 0.5;
}

QString todDayName(int day)
{
    // Rows count from 0 for Monday, while QLocale counts from 1.
    return QLocale(currentLanguage()).dayName(day + 1, QLocale::ShortFormat);
}

} // namespace

QString todCellText(double sum)
{
    return dense::moneyText(sum, dense::MoneyStyle{0, true, false, false});
}

// Looks at counts, not sums, so trades that net to exactly zero still show the grid.
bool TodHeatmap::hasTrades() const
{
    for (const auto& row : cells) {
        for (const TodCell& cell : row) {
            if (cell.count > 0)
                return true;
        }
    }
    return false;
}

void TodHeatmap::add(const JournalTrade& trade)
{
    // A trade without a close time belongs to no hour and is skipped.
    if (trade.closeMs <= 0)
        return;
    const QDateTime closed = QDateTime::fromMSecsSinceEpoch(trade.closeMs);
    // Qt numbers Monday as 1, so a Wednesday, 3, lands in row 2. The clamps keep an invalid date
    // or time, for which Qt returns 0 or -1, inside the arrays.
    const int day = std::clamp(closed.date().dayOfWeek() - 1, 0, 6);
    const int hour = std::clamp(closed.time().hour(), 0, 23);
    TodCell& cell = cells[day][hour];
    cell.sum += trade.netPnl;
    ++cell.count;
    dayTotals[day] += trade.netPnl;
    hourTotals[hour] += trade.netPnl;
    // Taken from the cell's running sum after each trade, so the scale is never below the final
    // size of any cell and no cell's heat needs clamping.
    scale = std::max(scale, std::abs(cell.sum));
}

TodHeatmapWindow::TodHeatmapWindow(QWidget* parent)
    : PerfPanel(parent), now_([] { return QDateTime::currentDateTime(); })
{
    setMinimumSize(820, 360);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const TradeStore& store = TradeStore::instance();
    connect(&store, &TradeStore::tradeClosed, this, &TodHeatmapWindow::recompute);
    connect(&store, &TradeStore::storeReset, this, &TodHeatmapWindow::recompute);
    // Even ticks reload the trades; odd ones only repaint, so the now markers and the status pill
    // are still refreshed every second.
    setTick(kTodTickMs, [this] {
        if (++ticks_ % kTodRecomputeEveryTicks == 0)
            recompute();
        else
            markContentDirty();
    });
    recompute();
}

void TodHeatmapWindow::setClock(std::function<QDateTime()> now)
{
    now_ = std::move(now);
    markContentDirty();
}

QRect TodHeatmapWindow::cellRect(int day, int hour) const
{
    // A zero width means the last paint drew no grid. The formula below must match the box in
    // drawGrid, or the rectangle no longer covers the painted cell.
    if (gridCw_ == 0)
        return {};
    return QRect(49 + hour * gridCw_, gridL_ + 17 + day * gridRh_, gridCw_ - 2, gridRh_ - 2);
}

void TodHeatmapWindow::recompute()
{
    // Cleared first because add only accumulates; otherwise each refresh would count all trades
    // again.
    map_ = {};
    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    for (const JournalTrade& trade : TradeStore::instance().trades(closedOnly))
        map_.add(trade);
    lastRecomputeMs_ = now_().toMSecsSinceEpoch();
    markContentDirty();
}

void TodHeatmapWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.panelBackground);
    // Cleared before any early return, here or in drawGrid, so cellRect cannot answer with the
    // geometry of an earlier paint.
    gridCw_ = 0;
    const bool hasTrades = map_.hasTrades();
    const dense::ColoredText pill = hasTrades
                                        ? dense::panelStatusPill(lastRecomputeMs_, true, {}, now_().toMSecsSinceEpoch())
                                        : dense::ColoredText{translateUtf8(kTodNoTrades), palette.textMuted};
    const int headerBottom = dense::drawPanelHeader(painter, rect.width(), QString::fromLatin1(kTodTitle), pill.text,
                                                    pill.color);
    if (!hasTrades) {
        const QRect body(16, headerBottom, rect.width() - 32, rect.height() - headerBottom);
        dense::drawEmptyState(painter, body, QString::fromLatin1(kTodEmptyText));
        return;
    }
    const int sectionBottom =
        dense::drawSectionHeader(painter, 10, headerBottom + 4, rect.width() - 20, QString::fromLatin1(kTodSection), 15);
    drawGrid(painter, rect, sectionBottom);
}

void TodHeatmapWindow::drawGrid(QPainter& painter, const QRect& rect, int L)
{
    const UiPalette& palette = uiPalette();
    const QColor secondary = palette.magenta;
    // The 114 pixels leave room for the day names on the left and the DOW totals on the right. A
    // rect 820 wide leaves 706, which makes columns of 706 / 24 = 29 pixels.
    const int W = rect.width() - 114;
    const int H = rect.height() - (L + 72);
    if (W <= 99 || H <= 59)
        return;
    const int cw = W / 24;
    const int rh = H / 7;
    // Below 10 by 14 pixels a cell is too small to draw, so the grid is left out and gridCw_ stays
    // 0.
    if (cw <= 9 || rh <= 13)
        return;
    gridL_ = L;
    gridCw_ = cw;
    gridRh_ = rh;
    // Smaller cells show colour only; the day totals keep their text because their column has a
    // fixed width.
    const bool numbers = cw >= 28 && rh >= 20;
    // Read once, so the marked day and hour come from the same moment even at midnight.
    const QDateTime now = now_();
    const int today = std::clamp(now.date().dayOfWeek() - 1, 0, 6);
    const int nowHour = now.time().hour();

    painter.save();
    painter.setFont(dense::painterFont(painter, 8.5, 700));
    for (int h = 0; h < 24; ++h) {
        painter.setPen(h == nowHour ? palette.accent : secondary);
        drawText(painter, QRect(48 + h * cw, L + 2, cw, 14), Qt::AlignCenter, QString::number(h));
    }
    painter.setPen(palette.accent);
    drawText(painter, QRect(48 + 24 * cw, L + 2, 56, 14), Qt::AlignCenter, translate(QStringLiteral("DOW")));

    const QFont cellFont = dense::painterFont(painter, 8.5, 400);
    const QFont totalFont = dense::painterFont(painter, 9, 700);
    for (int d = 0; d < 7; ++d) {
        const int y = L + 17 + d * rh;
        painter.setFont(cellFont);
        painter.setPen(d == today ? palette.accent : secondary);
        drawText(painter, QRect(10, y - 1, 34, rh), Qt::AlignRight | Qt::AlignVCenter, todDayName(d));
        for (int h = 0; h < 24; ++h) {
            const TodCell& cell = map_.cells[d][h];
            const QRect box(49 + h * cw, y, cw - 2, rh - 2);
            dense::fillHeatCell(painter, box, todHeat(cell.sum, map_.scale));
            if (numbers && cell.count > 0) {
                painter.setPen(palette.textPrimary);
                drawText(painter, box, Qt::AlignCenter, todCellText(cell.sum));
            }
        }
        const QRect total(49 + 24 * cw, y, 54, rh - 2);
        // Totals add up many cells, so they are measured against four times the cell scale. With a
        // scale of 100, a day total of 200 gives 0.75 and 400 reaches full heat.
        dense::fillHeatCell(painter, total, todHeat(map_.dayTotals[d], 4 * map_.scale));
        painter.setFont(totalFont);
        painter.setPen(palette.textPrimary);
        drawText(painter, total, Qt::AlignCenter, todCellText(map_.dayTotals[d]));
    }

    // The outlines come after the cells so that no fill covers them. They start one pixel outside
    // the boxes, and today's also takes in the DOW total.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.accent, 1));
    painter.drawRect(48 + nowHour * cw, L + 16, cw - 1, 7 * rh - 1);
    painter.drawRect(48, L + 16 + rh * today, 24 * cw + 55, rh - 1);

    // Sits 4 pixels below the seven day rows, with a fixed height of 18 whatever rh is.
    const int hourRowY = L + 16 + 7 * rh + 4;
    painter.setFont(cellFont);
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, hourRowY, 34, 18), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("HR")));
    for (int h = 0; h < 24; ++h) {
        const QRect box(49 + h * cw, hourRowY, cw - 2, 18);
        dense::fillHeatCell(painter, box, todHeat(map_.hourTotals[h], 4 * map_.scale));
        if (numbers) {
            painter.setPen(palette.textPrimary);
            drawText(painter, box, Qt::AlignCenter, todCellText(map_.hourTotals[h]));
        }
    }
    painter.restore();

    dense::drawLegendFooter(painter, rect, QString::fromLatin1(kTodCaption),
                            {{QStringLiteral("loss"), palette.negative}, {QStringLiteral("gain"), palette.positive}});
}

} // namespace veltrane
