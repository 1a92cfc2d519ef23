// The overview's P&L calendar: one month of trading days tinted by net P&L, week totals
// on the right, the month total in the title row and two arrows that page the months.
#include "journal/JournalAnalyticsView.h"

#include "journal/JournalAnalyticsBoards.h"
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

// The title goes straight to the section header, while the other four strings pass through
// translateUtf8 when painted. In the month total %1 is the signed net and %2 the trade count.
const char* const kCalendarTitle = "P&L CALENDAR";
const char* const kCalendarNoTrades = "NO TRADES";
const char* const kCalendarMonthTotal = "%1 · %2 TRD";
const char* const kCalendarTrades = "%1 TRD";
const char* const kCalendarWeek = "WEEK";

// Compares year and month only, so either date may be any day of its month. The totals, the day
// cells and the week sums all use this one test, which keeps them in agreement about which days
// belong.
bool calendarSameMonth(const QDate& a, const QDate& b)
{
    return a.year() == b.year() && a.month() == b.month();
}

// The locale's own short names: MON in English, MO. in German, 月 in Japanese.
QString calendarWeekdayName(int dayIndex)
{
    // QLocale counts weekdays from 1 for Monday to 7 for Sunday, while the grid counts from 0,
    // hence the shift by one.
    return QLocale(currentLanguage()).dayName(dayIndex + 1, QLocale::ShortFormat).toUpper();
}

// The day number top left, the trade count bottom right.
void drawCalendarCorners(QPainter& painter, const QRect& cell, const QString& corner, const QColor& cornerColour,
                         const QString& trades)
{
    const UiPalette& palette = uiPalette();
    painter.setFont(analytics::boardFont(painter, 7));
    painter.setPen(cornerColour);
    drawText(painter, cell.adjusted(3, 1, -2, 0), Qt::AlignLeft | Qt::AlignTop, corner);
    // An empty count text leaves the bottom corner blank. Days without an entry and weeks without
    // trades are passed in that way.
    if (trades.isEmpty())
        return;
    painter.setPen(palette.textMuted);
    drawText(painter, cell.adjusted(0, 0, -3, -1), Qt::AlignRight | Qt::AlignBottom, trades);
}

// Has to run after the cell's fills, since they would otherwise paint over the text.
void drawCalendarAmount(QPainter& painter, const QRect& cell, double net, const QColor& colour)
{
    painter.setFont(analytics::boardFont(painter, 8, true));
    painter.setPen(colour);
    drawText(painter, cell, Qt::AlignCenter, analytics::signedDollarsText(net));
}

} // namespace

// Paints the title row and its click areas, then scans dailyPnl for the month's sums and its
// largest day, then paints the grid, whose tints are scaled by that day. The scan has to come
// first because a single cell cannot know how strong its colour should be.
void JournalAnalyticsView::drawCalendarBoard(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const int titleTop =
        dense::drawSectionHeader(painter, rect.x(), rect.y(), rect.width(), QString::fromUtf8(kCalendarTitle), 15);

    // Title row: arrows, month, month total.
    painter.setFont(analytics::boardFont(painter, 8, true));
    painter.setPen(palette.textMuted);
    const QRect back(rect.x() + 4, titleTop, 16, 16);
    const QRect forward(rect.x() + 21, titleTop, 16, 16);
    drawText(painter, back, Qt::AlignCenter, QStringLiteral("<"));
    drawText(painter, forward, Qt::AlignCenter, QStringLiteral(">"));
    // The click areas are the same rectangles the arrows were painted in, so moving an arrow moves
    // its target too.
    hits.append({back, kHitCalendarBack, 0});
    hits.append({forward, kHitCalendarForward, 0});
    painter.setPen(palette.accent);
    drawText(painter, QRect(rect.x() + 42, titleTop, rect.width() / 2, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     localizedDate(calendarMonth, QStringLiteral("MMMM yyyy")).toUpper());

    int monthTrades = 0;
    double monthNet = 0.0;
    double largest = 0.0;
    // Walks the whole map and keeps this month's entries. Weekend entries count as well, so the
    // month total can differ from the sum of the five visible columns.
    for (auto it = dailyPnl.cbegin(); it != dailyPnl.cend(); ++it) {
        if (!calendarSameMonth(it.key(), calendarMonth))
            continue;
        monthTrades += it->trades;
        monthNet += it->netPnl;
        largest = std::max(largest, std::abs(it->netPnl));
    }
    const QRect totalRect(rect.x() + 4, titleTop, rect.width() - 8, 16);
    // Tests the trade count and not the net, so a month whose trades cancel out to zero still
    // shows its total.
    if (monthTrades < 1) {
        painter.setPen(palette.textDim);
        drawText(painter, totalRect, Qt::AlignRight | Qt::AlignVCenter, translateUtf8(kCalendarNoTrades));
    } else {
        painter.setPen(analytics::signTone(monthNet, palette.textPrimary));
        drawText(painter, totalRect, Qt::AlignRight | Qt::AlignVCenter,
                         translateUtf8(kCalendarMonthTotal).arg(analytics::signedDollarsText(monthNet),
                                                                QString::number(monthTrades)));
    }
    // With no entries, or with nets that are all zero, the scale becomes 1 so that the tint never
    // divides by zero.
    const double scale = largest > 0.0 ? largest : 1.0;

    // Columns and the header row.
    const int weekWidth = std::max(rect.width() * 16 / 100, 56);
    // The 18 px are a 4 px margin on each side and five 2 px gaps. At a width of 600 the week
    // column gets 96 and each day 97. Days start at 4, 103, 202, 301 and 400, and the week column
    // at 499.
    const int dayWidth = (rect.width() - 18 - weekWidth) / 5;
    const auto dayX = [&](int j) { return rect.x() + 4 + j * (dayWidth + 2); };
    const int weekX = rect.x() + 5 * dayWidth + 14;
    painter.setFont(analytics::boardFont(painter, 7));
    painter.setPen(palette.textDim);
    for (int j = 0; j < 5; ++j)
        drawText(painter, QRect(dayX(j), titleTop + 17, dayWidth, 12), Qt::AlignCenter, calendarWeekdayName(j));
    drawText(painter, QRect(weekX, titleTop + 17, weekWidth, 12), Qt::AlignCenter, translateUtf8(kCalendarWeek));

    // The grid, Monday to Friday, one row per calendar week.
    const QDate first = calendarMonth;
    // Steps back to the Monday on or before the first. For a month that starts on a Wednesday, 1 -
    // 3 moves two days back. This and the last day below rely on calendarMonth being the first of
    // its month.
    const QDate start = first.addDays(1 - first.dayOfWeek());
    const QDate last = first.addDays(first.daysInMonth() - 1);
    // A 30-day month starting on a Wednesday ends 31 days after the grid's Monday, and 31 / 7 + 1
    // gives 5 rows. A 31-day month starting on a Saturday needs 6.
    const int rows = int(start.daysTo(last) / 7) + 1;
    const int y0 = titleTop + 29;
    // Shares the height out after a 2 px gap per row. With 200 px and 5 rows each row is 38 px
    // high.
    const int rowHeight = std::max((rect.bottom() - y0 - 2 * rows) / rows, 24);
    const QDate today = QDate::currentDate();
    for (int p = 0; p < rows; ++p) {
        const int y = y0 + p * (rowHeight + 2);
        // The 24 px minimum can make the rows taller than the board. With 100 px left for 5 rows
        // the fourth would end at 102, so three are painted.
        if (rect.bottom() < y + rowHeight)
            break;
        for (int j = 0; j < 5; ++j) {
            const QDate day = start.addDays(7 * p + j);
            const QRect cell(dayX(j), y, dayWidth, rowHeight);
            // Days of the neighbouring months get a plain cell without a number, even if dailyPnl
            // has an entry for them.
            if (!calendarSameMonth(day, first)) {
                painter.fillRect(cell, palette.appBackground);
                continue;
            }
            painter.fillRect(cell, palette.panelBackground);
            const QString dayNumber = QString::number(day.day());
            // A lookup that inserts nothing, and that tells a day without an entry from a day with
            // a net of zero.
            const auto entry = dailyPnl.constFind(day);
            if (entry == dailyPnl.cend()) {
                drawCalendarCorners(painter, cell, dayNumber, palette.textDim, QString());
            } else {
                QColor tint = analytics::signTone(entry->netPnl, palette.textMuted);
                // Alpha runs from 40 for a flat day to 125 for the month's largest. If the largest
                // is 400, a day of -100 gets 40 + 21 = 61. The tint is translucent, which is why
                // the panel colour is filled in beneath it.
                tint.setAlpha(40 + int(85 * std::min(std::abs(entry->netPnl) / scale, 1.0)));
                painter.fillRect(cell, tint);
                drawCalendarCorners(painter, cell, dayNumber, palette.textMuted,
                                    translateUtf8(kCalendarTrades).arg(entry->trades));
                drawCalendarAmount(painter, cell, entry->netPnl, palette.textPrimary);
            }
            // Drawn last so that the tint does not cover the outline.
            if (day == today) {
                painter.setPen(QPen(palette.accent, 1));
                analytics::drawBarOutline(painter, cell);
            }
        }

        const QRect weekCell(weekX, y, weekWidth, rowHeight);
        painter.fillRect(weekCell, palette.panelBackground);
        int weekTrades = 0;
        double weekNet = 0.0;
        // Adds all seven days, so weekend trades reach the week total although they have no
        // column. Days of other months are left out, which makes the week totals of a month add up
        // to its month total.
        for (int k = 0; k < 7; ++k) {
            const QDate day = start.addDays(7 * p + k);
            const auto entry = dailyPnl.constFind(day);
            if (!calendarSameMonth(day, first) || entry == dailyPnl.cend())
                continue;
            weekTrades += entry->trades;
            weekNet += entry->netPnl;
        }
        // Numbers the rows of this grid from 1. It is not the calendar week of the year.
        const QString weekLabel = QStringLiteral("W%1").arg(p + 1);
        if (weekTrades < 1) {
            drawCalendarCorners(painter, weekCell, weekLabel, palette.textDim, QString());
            continue;
        }
        drawCalendarCorners(painter, weekCell, weekLabel, palette.textDim, translateUtf8(kCalendarTrades).arg(weekTrades));
        drawCalendarAmount(painter, weekCell, weekNet, analytics::signTone(weekNet, palette.textPrimary));
    }
    painter.restore();
}

} // namespace veltrane
