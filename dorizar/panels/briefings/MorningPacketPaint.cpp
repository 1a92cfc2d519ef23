// The packet's page: header, six tiles, the overnight recap, the levels held or broken, the
// calendar, the event-day note, the armed alerts, positions, working orders and the footer.
// Each paint recomputes the page from the window's fields and keeps nothing.
#include "panels/briefings/MorningPacketWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

// Shown wherever a figure is missing, so that an unknown value can't be mistaken for zero.
const QString kPlaceholder = QStringLiteral("—");
constexpr int kTableRowHeight = 20;
constexpr int kBlockRowHeight = 16;

// One tile of the strip at the top. An empty `sub` means no second line is drawn, and its colour
// is then unused.
struct KpiTile {
    QString label;
    QString value;
    QString sub;
    QColor valueColor;
    QColor subColor;
};

// Takes seconds or milliseconds, told apart by size as for bar times. The division truncates
// toward zero, so it suits times from 1970 on.
int64_t utcDayNumber(int64_t t)
{
    const int64_t seconds = t > 1'000'000'000'000LL ? t / 1000 : t;
    return seconds / 86'400;
}

// Minutes from UTC midnight to the cash open, split into hours and minutes: 870 gives "14:30Z",
// and 810, in New York's summer time, gives "13:30Z".
QString cashOpenUtcLabel(int64_t day)
{
    const int64_t minutes = (cashOpenUtc(day) - day * 86'400) / 60;
    return QStringLiteral("%1:%2Z")
        .arg(QString::number(minutes / 60).rightJustified(2, QLatin1Char('0')),
             QString::number(minutes % 60).rightJustified(2, QLatin1Char('0')));
}

// Uses today's UTC day, so the column heading and the footer follow the daylight-saving change by
// themselves.
QString currentCashOpenLabel()
{
    return cashOpenUtcLabel(utcDayNumber(QDateTime::currentSecsSinceEpoch()));
}

// The sign is set here and formatMoney() gets the magnitude, so a minus can't appear twice; zero
// is shown with a plus. The text then passes through tradeModeLabel().
QString signedMoney(double x)
{
    return tradeModeLabel((x < 0 ? QStringLiteral("-") : QStringLiteral("+")) + dense::formatMoney(std::abs(x)));
}

// `format` must hold exactly one conversion for a double. Differences can be passed in directly:
// if either operand is NaN the result is NaN, and the placeholder appears.
QString formatOrPlaceholder(double x, const char* format)
{
    return std::isnan(x) ? kPlaceholder : QString::asprintf(format, x);
}

// Zero takes the positive colour, matching the plus sign of signedMoney(). NaN would fail the test
// and come out negative, so the yesterday tile and the position rows check for it first.
QColor signedColour(double x)
{
    return x >= 0 ? uiPalette().positive : uiPalette().negative;
}

// Draws with the font and pen already set on the painter, so the caller sets both once before a
// run of headings.
void drawColumnHeaderCell(QPainter& p, int y, int x, int width, const QString& text, bool right)
{
    drawText(p, QRect(x, y, width, 12), (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
}

void drawCell(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& colour,
              Qt::Alignment align, bool elide = false)
{
    // The font is set before the text is shortened, because the elision measures with the
    // painter's current font. Font and pen stay changed afterwards.
    p.setFont(font);
    p.setPen(colour);
    const QString shown = elide ? p.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()) : text;
    drawText(p, rect, align | Qt::AlignVCenter, shown);
}

// Closes a list that ran out of room: 9 rows with 6 drawn gives "+3 more". It needs 11 pixels
// where a row needs 16, so it can often still fit in the gap left under the last row; if not,
// nothing is drawn.
void drawMoreLine(QPainter& p, int x, int y, int width, int bottom, int shown, int total)
{
    if (shown >= total || bottom < y + 11)
        return;
    p.setFont(dense::painterFont(p, 7.0, 400));
    p.setPen(uiPalette().textDim);
    drawText(p, QRect(x + 4, y, width - 8, 11), Qt::AlignLeft | Qt::AlignVCenter,
               translate(QStringLiteral("+%1 more")).arg(total - shown));
}

// The fonts of the page, made once per paint from the painter's family.
struct PacketFonts {
    // The sizes are taken from the painter, so this has to be built while the painter is active.
    explicit PacketFonts(const QPainter& p)
        : body(dense::painterFont(p, 8.5, 400)), bold(dense::painterFont(p, 8.5, 700)),
          columnHeader(dense::painterFont(p, 7.0, 400)), tileSub(dense::painterFont(p, 7.5, 700))
    {
    }
    QFont body;
    QFont bold;
    QFont columnHeader;
    QFont tileSub;
};

} // namespace

// Lays the page out from both ends. Header, tiles and the overnight table run down from the top,
// the bottom and middle bands are measured up from the footer, and the levels get what is left
// between. Only the width and height of `rect` enter the block positions, which are counted from
// 0,0.
void MorningPacketWindow::paintContent(QPainter& p, const QRect& rect)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const UiPalette& pal = uiPalette();
    p.fillRect(rect, pal.appBackground);
    const PacketFonts fonts(p);

    // One available piece of data is enough to show the full page; missing parts then show
    // placeholders. An attached paper engine with 0 orders does not count as data, and neither do
    // scored levels.
    const bool ready = std::any_of(overnight.begin(), overnight.end(), [](const auto& r) { return r.hasBars; }) ||
                       calendarLoaded || !std::isnan(ydayNet) || openCount > 0 || armedAlertCount > 0 ||
                       workingOrderCount > 0;
    const QString today = localizedDate(QDate::currentDate(), QStringLiteral("ddd MMM d"));

    // 2. Header.
    if (!ready) {
        dense::drawPanelHeader(p, rect.width(), QStringLiteral("MORNING PACKET"),
                               translate(QStringLiteral("Preparing the duza...")), pal.textMuted);
        dense::drawEmptyState(p, QRect(16, 22, rect.width() - 32, rect.height() - 22),
                              QStringLiteral("Your duza is preparing the morning packet — awaiting bars, calendar and "
                                             "journal..."));
        return;
    }
    // Loading means never fetched and no error so far. Once there is a fetch time or an error, the
    // status pill decides both the word and the colour.
    if (calendarFetchedMs == 0 && calendarError.isEmpty()) {
        dense::drawPanelHeader(p, rect.width(), QStringLiteral("MORNING PACKET"),
                               translate(QStringLiteral("CAL LOADING  %1")).arg(today), pal.textMuted);
    } else {
        const dense::ColoredText pill =
            panelStatusPill(calendarFetchedMs, true, calendarError, QDateTime::currentMSecsSinceEpoch());
        dense::drawPanelHeader(p, rect.width(), QStringLiteral("MORNING PACKET"),
                               translate(QStringLiteral("CAL %1  %2")).arg(dense::headerStatusWord(pill.text), today),
                               pill.color);
    }

    // Leaves a 10 pixel margin on the left and right.
    const int W = rect.width() - 20;
    // The lowest y the blocks may reach; the footer lies below it.
    const int H = rect.height() - 21;

    // 4. KPI strip.
    const KpiTile tiles[6] = {
        {ydayDate.isValid()
             ? translate(QStringLiteral("YDAY P&L  %1")).arg(localizedDate(ydayDate, QStringLiteral("MMM d")).toUpper())
             : translate(QStringLiteral("YDAY P&L")),
         std::isnan(ydayNet) ? kPlaceholder : signedMoney(ydayNet),
         ydayTrades > 0 ? translate(QStringLiteral("%1W/%2L of %3")).arg(QString::number(ydayWins), QString::number(ydayLosses),
                                                              QString::number(ydayTrades)) : QString(),
         std::isnan(ydayNet) ? pal.textMuted : signedColour(ydayNet), pal.textMuted},
        {QStringLiteral("STREAK"),
         streak != 0 ? QStringLiteral("%1%2").arg(QString::number(std::abs(streak)),
                                                  QChar(streak > 0 ? QLatin1Char('W') : QLatin1Char('L')))
                     : kPlaceholder,
         {}, streak > 0 ? pal.positive : streak < 0 ? pal.negative : pal.textMuted, {}},
        {QStringLiteral("OPEN POSITIONS"), openCount != 0 ? QString::number(openCount) : translate(QStringLiteral("FLAT")),
         openCount > 0 ? signedMoney(openNetTotal) : QString(), openCount != 0 ? pal.textPrimary : pal.textMuted,
         signedColour(openNetTotal)},
        {translate(QStringLiteral("WORKING ORDERS")),
         workingOrderCount < 0 ? kPlaceholder : QString::number(workingOrderCount),
         workingOrderCount >= 0 ? translate(QStringLiteral("FOLLOWED+OPEN")) : QString(),
         workingOrderCount >= 1 ? pal.textPrimary : pal.textMuted, pal.textMuted},
        {translate(QStringLiteral("ALERTS ARMED")), QString::number(armedAlertCount), {},
         armedAlertCount > 0 ? pal.textPrimary : pal.textMuted, {}},
        {translate(QStringLiteral("EVENTS TODAY")), calendarLoaded ? QString::number(calendarTodayCount) : kPlaceholder,
         calendarTodayHighCount > 0 ? translate(QStringLiteral("%1 HIGH")).arg(calendarTodayHighCount) : QString(),
         calendarTodayCount > 0 ? pal.textPrimary : pal.textMuted, pal.negative},
    };
    // The 40 pixels are two margins of 10 and five gaps of 4. A width of 1240 gives tiles of 200
    // starting at 10, 214 and so on, the last one ending at 1230, in line with the tables below.
    const int tileWidth = (rect.width() - 40) / 6;
    for (int i = 0; i < 6; ++i) {
        const QRect tile(10 + i * (tileWidth + 4), 26, tileWidth, 44);
        dense::drawKpiTile(p, tile, tiles[i].label, tiles[i].value, tiles[i].valueColor);
        if (!tiles[i].sub.isEmpty())
            drawCell(p, tile.adjusted(6, 0, -6, -4), tiles[i].sub, fonts.tileSub, tiles[i].subColor,
                     Qt::AlignRight | Qt::AlignBottom);
    }

    // 5. What the lower blocks would like.
    const int bottomNeed =
        std::min(std::max({int(positions.size()), int(orders.size()), 2}), 12) * kBlockRowHeight + 21;
    // Calendar rows for later days need an extra heading, whose 14 pixels enter the height wanted
    // below.
    const bool anyAhead = std::any_of(calendar.begin(), calendar.end(), [](const auto& r) { return !r.today; });
    // Must follow what the calendar column draws: 16 pixels a row, one more row for the note when
    // today is empty, and 14 for the heading of later days. Three later releases and none today
    // want (3 + 1) * 16 + 14 = 78. Until the calendar is loaded, 64 pixels are kept for the
    // message.
    const int calendarNeed = calendarLoaded ? (int(calendar.size()) + (calendarTodayCount == 0 ? 1 : 0)) *
                                                      kBlockRowHeight + (anyAhead ? 14 : 0)
                                            : 64;
    const int alertsNeed = alerts.empty() ? 48 : int(alerts.size()) * kBlockRowHeight;
    // The three columns share one height, so the tallest wish wins, with at least 96 for the text
    // of the middle one; 19 is added for the section header.
    const int middleNeed = std::max({calendarNeed, alertsNeed, 96}) + 19;

    // 6. Overnight recap.
    int y = dense::drawSectionHeader(p, 10, 76, W, QStringLiteral("OVERNIGHT RECAP · PRIOR SESSION (00Z) + GLOBEX"), 15);
    // The fixed columns end at 824 and the range bar starts at 836, so it is drawn only if more
    // than 60 pixels remain there, that is, when W is above 896. The other columns never move.
    const bool rangeColumn = W - 836 > 60;
    p.fillRect(QRect(10, y, W, 12), pal.panelBackground);
    // Font and pen set here serve all the headings below, since drawColumnHeaderCell() sets
    // neither.
    p.setFont(fonts.columnHeader);
    p.setPen(pal.textDim);
    drawColumnHeaderCell(p, y, 16, 52, translate(QStringLiteral("SYM")), false);
    drawColumnHeaderCell(p, y, 68, 86, translate(QStringLiteral("LAST")), true);
    drawColumnHeaderCell(p, y, 162, 72, QStringLiteral("vs PDC"), true);
    drawColumnHeaderCell(p, y, 244, 168, translate(QStringLiteral("O/N RANGE (00Z-%1)")).arg(currentCashOpenLabel()),
                         true);
    drawColumnHeaderCell(p, y, 422, 90, QStringLiteral("PDH"), true);
    drawColumnHeaderCell(p, y, 512, 72, QStringLiteral("dist"), true);
    drawColumnHeaderCell(p, y, 594, 90, QStringLiteral("PDL"), true);
    drawColumnHeaderCell(p, y, 684, 72, QStringLiteral("dist"), true);
    drawColumnHeaderCell(p, y, 768, 56, QStringLiteral("O/N Vx"), true);
    if (rangeColumn)
        drawColumnHeaderCell(p, y, 836, W - 836, QStringLiteral("PDL / LAST / PDH"), false);
    // The heading strip is 12 pixels high; rows start right under it.
    const int rowsTop = y + 12;

    const int n = int(overnight.size());
    // The lower blocks get the height they want, but no more than what up to eight table rows
    // leave over, with 154 as the floor of that limit. With H 400, rowsTop 103, ten symbols and a
    // wish of 174, eight rows would leave 137, so 154 is reserved, (400 - 154 - 103) / 20 = 7 rows
    // fit, and the table keeps its place.
    const int reserve = std::min(middleNeed + bottomNeed + 6, std::max(154, H - std::min(n, 8) * 20 - rowsTop));
    const int fit = std::max(0, (H - reserve - rowsTop) / kTableRowHeight);
    const int k = std::min(n, fit);
    for (int j = 0; j < k; ++j) {
        const int ry = rowsTop + kTableRowHeight * j;
        const QRect rowRect(10, ry, W, kTableRowHeight);
        dense::paintRowBackground(p, rowRect, j, 0.0, 0);
        // When not all symbols fit, the last row is given up for the count. Ten symbols in seven
        // rows show six, then "+4 more symbols", as 10 - (7 - 1) = 4.
        if (k < n && j == k - 1) {
            drawCell(p, QRect(16, ry, W - 16, kTableRowHeight),
                     translate(QStringLiteral("+%1 more symbols")).arg(n - (k - 1)), fonts.body, pal.textDim,
                     Qt::AlignLeft);
            break;
        }
        const PacketOvernightRow& row = overnight[size_t(j)];
        // Fixes this row's top and height, so the cells below state just their x and width, which
        // must match the headings above.
        const auto cell = [&](int x, int w) { return QRect(x, ry, w, kTableRowHeight); };
        drawCell(p, cell(16, 52), row.symbol, fonts.bold, pal.accent, Qt::AlignLeft);
        drawCell(p, cell(68, 86), formatOrPlaceholder(row.last, "%.2f"), fonts.bold,
                 row.hasBars ? pal.textPrimary : pal.textMuted, Qt::AlignRight);
        // The prior close must be known and above zero before it is divided by. A last price of
        // 101 after a close of 100 gives +1.00%.
        const bool change = !std::isnan(row.last) && !std::isnan(row.priorClose) && row.priorClose > 0;
        const double changePct = change ? (row.last / row.priorClose - 1.0) * 100.0 : kPacketNaN;
        drawCell(p, cell(162, 72), change ? QString::asprintf("%+.2f%%", changePct) : kPlaceholder, fonts.body,
                 change ? signedColour(changePct) : pal.textMuted, Qt::AlignRight);
        const bool range = !std::isnan(row.onLow) && !std::isnan(row.onHigh);
        drawCell(p, cell(244, 168),
                 range ? QStringLiteral("%1 - %2").arg(QString::asprintf("%.2f", row.onLow),
                                                       QString::asprintf("%.2f", row.onHigh))
                       : kPlaceholder,
                 fonts.body, pal.textSecondary, Qt::AlignRight);
        drawCell(p, cell(422, 90), formatOrPlaceholder(row.priorHigh, "%.2f"), fonts.body, pal.textSecondary,
                 Qt::AlignRight);
        // Distance from the last price to the prior high: 105 against 101 shows +4.00. A negative
        // figure means the price is already above that high.
        drawCell(p, cell(512, 72), formatOrPlaceholder(row.priorHigh - row.last, "%+.2f"), fonts.body, pal.textMuted,
                 Qt::AlignRight);
        drawCell(p, cell(594, 90), formatOrPlaceholder(row.priorLow, "%.2f"), fonts.body, pal.textSecondary,
                 Qt::AlignRight);
        // Same direction as for the high, so a low of 99 under a price of 101 shows -2.00, and a
        // positive figure means the low has been undercut.
        drawCell(p, cell(684, 72), formatOrPlaceholder(row.priorLow - row.last, "%+.2f"), fonts.body, pal.textMuted,
                 Qt::AlignRight);
        // NaN is tested first, because it would fail the comparison and take the colour of an
        // ordinary ratio. From 1.5 times the usual volume the figure is highlighted.
        const QColor vxColour = std::isnan(row.onVolumeRatio) ? pal.textMuted
                                : row.onVolumeRatio >= 1.5     ? pal.accent
                                                               : pal.textSecondary;
        drawCell(p, cell(768, 56), formatOrPlaceholder(row.onVolumeRatio, "%.1fx"), fonts.body, vxColour,
                 Qt::AlignRight);
        // An empty prior range would leave the bar without a span, hence the strict comparison.
        if (rangeColumn && !std::isnan(row.priorHigh) && !std::isnan(row.priorLow) && !std::isnan(row.last) &&
            row.priorHigh > row.priorLow) {
            // The bar's ends are widened to take in the last price: a prior range of 99 to 105
            // with a last price of 107 is drawn from 99 to 107, so the marker stays inside.
            const bool hasClose = !std::isnan(row.priorClose);
            dense::drawRangeBar(p, QRect(836, ry + 3, W - 836 - 6, 14), std::min(row.priorLow, row.last),
                                std::max(row.priorHigh, row.last), row.last, hasClose ? row.priorClose : 0.0,
                                hasClose && row.last >= row.priorClose ? pal.positive : pal.negative);
        }
    }
    // Counts the rows really drawn, including the one used for the "more symbols" text.
    const int tableBottom = rowsTop + kTableRowHeight * k;

    // 7. Vertical split.
    const int rest = std::max(0, H - tableBottom - 6);
    // The bottom band takes at most half of the remaining height, so a long list of orders can't
    // squeeze out the middle band. Its wish was 16 pixels a row for 2 to 12 rows, plus 21.
    const int bottomHeight = std::min(rest / 2, bottomNeed);
    const int bottomTop = H - bottomHeight;
    // The middle band gets what the bottom one leaves, up to its own wish. With H 700, tableBottom
    // 203, and wishes of 53 and 115, the bottom band starts at 647, the middle one runs from 526
    // to 641, and the levels may use 203 to 522.
    const int middleHeight = std::min(std::max(0, rest - bottomHeight - 6), middleNeed);
    const int middleTop = bottomTop - middleHeight - 6;
    const int middleBottom = middleTop + middleHeight;
    // When height is short, the middle band moves up to 6 pixels under the table; this limit is
    // then 2 pixels below it and the levels section is skipped.
    const int levelsLimit = middleTop - 4;

    // 8. Levels.
    y = tableBottom;
    // Tests the number of scored levels, not of rows, so that levels nobody touched overnight
    // still get their one-line message.
    if (scoredLevelCount > 0 && levelsLimit - tableBottom >= 34) {
        y = dense::drawSectionHeader(p, 10, tableBottom, W, QStringLiteral("YOUR LEVELS OVERNIGHT · HELD OR BROKE"), 15);
        if (levelRows.empty()) {
            dense::drawTranslatedEmptyState(
                p, QRect(10, y, W, 20),
                scoredLevelsUntestedText(scoredLevelCount));
            y += 20;
        } else {
            // With dead levels to report, the rows stop 20 pixels earlier, which leaves room for a
            // closing line beneath them.
            const int rowLimit = deadLevelCount > 0 ? levelsLimit - 20 : levelsLimit;
            int drawn = 0;
            for (const PacketLevelRow& row : levelRows) {
                // Rows are already sorted with broken levels first, so those cut off here are the
                // less telling ones.
                if (y + 20 > rowLimit)
                    break;
                dense::paintRowBackground(p, QRect(10, y, W, 20), drawn, 0.0, 0);
                drawCell(p, QRect(14, y, 58, 20), row.symbol, fonts.bold, pal.accent, Qt::AlignLeft);
                drawCell(p, QRect(74, y, 74, 20), QString::asprintf("%.2f", row.price), fonts.body, pal.textPrimary,
                         Qt::AlignLeft);
                const QString outcome = row.outcome == 2   ? translate(QStringLiteral("BROKE"))
                                        : row.outcome == 1 ? translate(QStringLiteral("HELD"))
                                                           : translate(QStringLiteral("tested"));
                drawCell(p, QRect(152, y, 60, 20), outcome, fonts.body,
                         row.outcome == 2 ? pal.negative : row.outcome == 1 ? pal.positive : pal.textMuted,
                         Qt::AlignLeft);
                // Built up from the parts that apply, for example "3 tests · 12t react · retest".
                QString details =
                    levelTestsText(row.tests);
                const QString dot = QStringLiteral(" · ");
                // refreshLevels() stores NaN when no touch had a positive reaction, so a "0t" is
                // not printed for such a level.
                if (!std::isnan(row.maxReactionTicks))
                    details += dot + translate(QStringLiteral("%1t react")).arg(QString::asprintf("%.0f", row.maxReactionTicks));
                if (row.retested)
                    details += dot + translate(QStringLiteral("retest"));
                if (row.partialCover)
                    details += dot + translate(QStringLiteral("partial cover"));
                drawCell(p, QRect(216, y, W - 210, 20), details, fonts.body, pal.textSecondary, Qt::AlignLeft);
                y += 20;
                ++drawn;
            }
            // Counts the rows the loop did not reach; zero when all were drawn.
            const int undrawn = int(levelRows.size()) - drawn;
            if (undrawn > 0 && y + 20 <= levelsLimit) {
                drawCell(p, QRect(14, y, W - 8, 20),
                         moreLevelsText(undrawn),
                         fonts.body, pal.textDim, Qt::AlignLeft);
                y += 20;
            }
        }
        // Stands outside the branch above, so dead levels are reported even when none was tested
        // overnight.
        if (deadLevelCount > 0 && y + 20 <= levelsLimit) {
            drawCell(p, QRect(14, y, W - 8, 20),
                     deadLevelsText(deadLevelCount),
                     fonts.body, pal.textDim, Qt::AlignLeft);
            y += 20;
        }
    }

    // 9. Filler stripes down to the middle band.
    for (int index = k; y + 20 <= levelsLimit; ++index, y += 20)
        dense::paintRowBackground(p, QRect(10, y, W, 20), index, 0.0, 0);

    // 10. Middle band: calendar, event-day note, armed alerts.
    const int C = (W - 16) / 3;
    // Left edge of a middle column. Three equal columns with gaps of 8 fill W: for W 1220 each is
    // (1220 - 16) / 3 = 401 wide, and they start at 10, 419 and 828.
    const auto columnX = [C](int c) { return 10 + c * (C + 8); };
    {
        const int x = columnX(0);
        y = dense::drawSectionHeader(p, x, middleTop, C, QStringLiteral("TODAY'S CALENDAR · TIMES TYPICAL ET"), 15);
        // An unloaded calendar has two wordings: still waiting when there is no error, unavailable
        // when there is one.
        if (!calendarLoaded) {
            dense::drawEmptyState(p, QRect(x, y, C, middleBottom - y),
                                  calendarError.isEmpty() ? QStringLiteral("Awaiting calendar feed...")
                                                          : QStringLiteral("Calendar feed unavailable"));
        } else {
            int counter = 0;
            // The note takes the first stripe, so the counter starts at 1 and the striping goes on
            // evenly in the rows below.
            if (calendarTodayCount == 0) {
                dense::paintRowBackground(p, QRect(x, y, C, 16), 0, 0.0, 0);
                drawCell(p, QRect(x + 4, y, C - 8, 16), translate(QStringLiteral("No market-moving releases today")),
                         fonts.body, pal.textMuted, Qt::AlignLeft);
                y += 16;
                counter = 1;
            }
            int drawn = 0;
            bool aheadShown = false;
            for (const PacketCalendarRow& row : calendar) {
                if (y + 16 > middleBottom)
                    break;
                // The heading is drawn once, before the first row that is not for today, so
                // today's rows have to come first in `calendar`. The space is checked again after
                // it, since its 14 pixels may have used up the room for the row.
                if (!row.today && !aheadShown) {
                    aheadShown = true;
                    drawCell(p, QRect(x + 4, y, C - 8, 14), translate(QStringLiteral("AHEAD")), fonts.body, pal.textDim,
                             Qt::AlignLeft);
                    y += 14;
                    if (y + 16 > middleBottom)
                        break;
                }
                dense::paintRowBackground(p, QRect(x, y, C, 16), counter++, 0.0, 0);
                // Today's rows show their time, later ones their day, because in this narrow cell
                // the date matters more for them.
                drawCell(p, QRect(x + 4, y, 46, 16),
                         row.today ? row.etTime : localizedDate(row.date, QStringLiteral("ddd d")), fonts.body,
                         row.today ? pal.textMuted : pal.textDim, Qt::AlignLeft);
                // Needed although drawCell() sets the font itself: the elided text is an argument,
                // measured before drawCell() runs, and the painter may still hold the bold font of
                // the previous row.
                p.setFont(fonts.body);
                drawCell(p, QRect(x + 52, y, C - 92, 16),
                         p.fontMetrics().elidedText(row.name, Qt::ElideRight, C - 94), fonts.body,
                         row.today ? pal.textPrimary : pal.textDim, Qt::AlignLeft);
                drawCell(p, QRect(x + C - 38, y, 34, 16),
                         row.high ? translateKeyed(QStringLiteral("HIGH"), QStringLiteral("HIGH (importance)"))
                                  : translate(QStringLiteral("MED")),
                         fonts.bold,
                         row.high ? pal.negative : pal.accent, Qt::AlignRight);
                y += 16;
                ++drawn;
            }
            // `drawn` counts releases only, not the note or the heading, so that it can be
            // compared with the size of the list.
            drawMoreLine(p, x, y, C, middleBottom, drawn, int(calendar.size()));
        }
    }
    {
        const int x = columnX(1);
        y = dense::drawSectionHeader(p, x, middleTop, C, QStringLiteral("YOUR EDGE ON EVENT DAYS"), 15);
        // This column draws fixed text and reads no field of the window.
        dense::drawEmptyState(p, QRect(x + 8, y, C - 16, middleBottom - y),
                              QStringLiteral("Your event-day P&L ('CPI days, last 6') needs PAST release dates — the "
                                             "calendar feed is upcoming-only today. This section stays honestly empty "
                                             "until that feed extension lands."));
    }
    {
        const int x = columnX(2);
        y = dense::drawSectionHeader(p, x, middleTop, C, QStringLiteral("ARMED ALERTS · NEAREST FIRST"), 15);
        if (alerts.empty())
            dense::drawEmptyState(p, QRect(x, y, C, middleBottom - y), QStringLiteral("No armed alerts"));
        int drawn = 0;
        // refreshArmedAlerts() has sorted the rows, so when space runs out the farthest alerts and
        // those without a distance are the ones left out.
        for (const PacketAlertRow& row : alerts) {
            if (y + 16 > middleBottom)
                break;
            dense::paintRowBackground(p, QRect(x, y, C, 16), drawn, 0.0, 0);
            drawCell(p, QRect(x + 4, y, 48, 16), row.symbol, fonts.bold, pal.accent, Qt::AlignLeft);
            // Elided, as a rule text can be longer than the cell and would run into the distance
            // on its right.
            drawCell(p, QRect(x + 54, y, C - 130, 16), row.text, fonts.body, pal.textSecondary, Qt::AlignLeft, true);
            const bool known = !std::isnan(row.distance);
            // The translated text serves as a printf format, so a translation must keep exactly
            // one conversion for a double. The temporary UTF-8 buffer lives until the call is
            // done, which keeps the pointer valid.
            drawCell(p, QRect(x + C - 74, y, 70, 16),
                     known ? QString::asprintf(translateUtf8("%.2f pts").toUtf8().constData(), row.distance)
                           : kPlaceholder,
                     fonts.body, known ? pal.textPrimary : pal.textDim, Qt::AlignRight);
            y += 16;
            ++drawn;
        }
        drawMoreLine(p, x, y, C, middleBottom, drawn, int(alerts.size()));
    }

    // 11. Bottom band: positions and working orders.
    const int B = (W - 8) / 2;
    {
        y = dense::drawSectionHeader(p, 10, bottomTop, B, QStringLiteral("OPEN POSITIONS · JOURNAL"), 15);
        if (positions.empty())
            dense::drawEmptyState(p, QRect(10, y, B, H - y), QStringLiteral("Flat — no open positions"));
        int drawn = 0;
        for (const PacketPositionRow& row : positions) {
            // The band ends at H; a row that would reach past it is not started, and the count
            // line below tells how many are left.
            if (y + 16 > H)
                break;
            dense::paintRowBackground(p, QRect(10, y, B, 16), drawn, 0.0, 0);
            drawCell(p, QRect(14, y, 52, 16), row.symbol, fonts.bold, pal.accent, Qt::AlignLeft);
            // A direction of zero or less is shown as a short.
            drawCell(p, QRect(68, y, 56, 16),
                     row.direction > 0 ? translate(QStringLiteral("LONG")) : translate(QStringLiteral("SHORT")),
                     fonts.bold, row.direction > 0 ? pal.positive : pal.negative, Qt::AlignLeft);
            drawCell(p, QRect(126, y, B - 206, 16),
                     QStringLiteral("%1 @ %2").arg(QString::number(row.quantity),
                                                   formatOrPlaceholder(row.averagePrice, "%.2f")),
                     fonts.body, pal.textSecondary, Qt::AlignLeft);
            // Ends at B + 6, 4 pixels inside the column's right edge at B + 10. The quantity cell
            // before it ends at B - 80, so the two can't overlap.
            drawCell(p, QRect(B - 78, y, 84, 16), std::isnan(row.net) ? kPlaceholder : signedMoney(row.net), fonts.bold,
                     std::isnan(row.net) ? pal.textMuted : signedColour(row.net), Qt::AlignRight);
            y += 16;
            ++drawn;
        }
        drawMoreLine(p, 10, y, B, H, drawn, int(positions.size()));
    }
    {
        // The left margin of 10, the first column and a gap of 8: for W 1220 the columns are 606
        // wide, the second starts at 624 and ends at 1230.
        const int X = B + 18;
        // Read once for this block, so its title and its empty message agree on whether the paper
        // mode is named.
        const bool hideModes = hideTradeModeLabels();
        y = dense::drawSectionHeader(p, X, bottomTop, B,
                                     hideModes ? QStringLiteral("WORKING ORDERS · FOLLOWED + OPEN SYMS")
                                               : QStringLiteral("WORKING ORDERS · PAPER · FOLLOWED + OPEN SYMS"),
                                     15);
        // The negative count must be tested before the empty list: without an engine the list is
        // empty too, and "No working orders" would claim something that isn't known.
        if (workingOrderCount < 0)
            dense::drawEmptyState(p, QRect(X, y, B, H - y),
                                  hideModes ? QStringLiteral("Order book not attached")
                                            : QStringLiteral("Paper book not attached"));
        else if (orders.empty())
            dense::drawEmptyState(p, QRect(X, y, B, H - y), QStringLiteral("No working orders"));
        int drawn = 0;
        for (const PacketOrderRow& row : orders) {
            if (y + 16 > H)
                break;
            dense::paintRowBackground(p, QRect(X, y, B, 16), drawn, 0.0, 0);
            drawCell(p, QRect(X + 4, y, 52, 16), row.symbol, fonts.bold, pal.accent, Qt::AlignLeft);
            drawCell(p, QRect(X + 58, y, 46, 16), row.buy ? translate(QStringLiteral("BUY")) : translate(QStringLiteral("SELL")), fonts.bold,
                     row.buy ? pal.positive : pal.negative, Qt::AlignLeft);
            // The order type comes from the paper engine as text and goes through
            // translateOrKeep(); packetText() prints the same field untranslated.
            drawCell(p, QRect(X + 106, y, B - 176, 16),
                     QStringLiteral("%1 @ %2 %3")
                         .arg(QString::number(row.quantity), formatOrPlaceholder(row.price, "%.2f"),
                              translateOrKeep(row.type)),
                     fonts.body, pal.textSecondary, Qt::AlignLeft);
            // Marks orders flagged as children by the paper engine. The cell starts 4 pixels after
            // the description ends.
            if (row.bracketLeg)
                drawCell(p, QRect(X + B - 66, y, 62, 16), translate(QStringLiteral("TP/SL leg")), fonts.body,
                         pal.textDim, Qt::AlignRight);
            y += 16;
            ++drawn;
        }
        drawMoreLine(p, X, y, B, H, drawn, int(orders.size()));
    }

    // 12. Footer.
    const QString caption =
        translate(QStringLiteral("morning packet · sessions roll 00Z · O/N = 00Z-%1, Vx vs prior days' SAME ELAPSED "
                                 "window · calendar times = typical ET slots · journal stats exclude %2"))
            .arg(currentCashOpenLabel(),
                 hideTradeModeLabels() ? translate(QStringLiteral("practice drills")) : QStringLiteral("SIM"));
    // The colour key names the meanings used throughout the page. The caption before it replaces
    // the excluded account's name when trade mode labels are hidden.
    dense::drawLegendFooter(p, rect, caption,
                            {{translate(QStringLiteral("up/long/buy")), pal.positive},
                             {translate(QStringLiteral("down/short/high")), pal.negative},
                             {translate(QStringLiteral("med/chrome")), pal.accent}},
                            true);
}

// A net of 125.5 from three trades, two of them won, gives "YDAY P&L: +125.50 (3 trades, 2W/1L)";
// a NaN net shows the placeholder.
QString packetYesterdayLine(double net, int trades, int wins, int losses)
{
    // The values go into one arg() call, which fills the places in a single pass, so a percent
    // sign inside a value is not taken for another place.
    return translate(QStringLiteral("YDAY P&L: %1 (%2, %3W/%4L)"))
        .arg(std::isnan(net) ? kPlaceholder : QString::asprintf("%+.2f", net),
             translateCount(QStringLiteral("%1 trade"), QStringLiteral("%1 trades"), trades), QString::number(wins),
             QString::number(losses));
}

// Plain-text form of the packet, one line per item. It reads the fields as last refreshed and
// refreshes nothing itself. Lists are written in full, as there is no height to respect, and apart
// from the yesterday line the wording is not translated.
QString MorningPacketWindow::packetText() const
{
    QStringList lines;
    lines << QStringLiteral("MORNING PACKET %1").arg(QDate::currentDate().toString(Qt::ISODate));
    lines << packetYesterdayLine(ydayNet, ydayTrades, ydayWins, ydayLosses);
    // Written as the signed number: a run of three losses is -3 here and "3L" on the tile.
    lines << QStringLiteral("STREAK: %1").arg(streak);
    lines << QStringLiteral("OVERNIGHT RECAP");
    for (const PacketOvernightRow& row : overnight) {
        // Missing figures become the placeholder one by one, so a symbol without bars still gets
        // its line.
        lines << QStringLiteral("  %1 last %2 PDH %3 PDL %4 PDC %5 O/N %6-%7 Vx %8")
                     .arg(row.symbol, formatOrPlaceholder(row.last, "%.2f"), formatOrPlaceholder(row.priorHigh, "%.2f"),
                          formatOrPlaceholder(row.priorLow, "%.2f"), formatOrPlaceholder(row.priorClose, "%.2f"),
                          formatOrPlaceholder(row.onLow, "%.2f"), formatOrPlaceholder(row.onHigh, "%.2f"),
                          formatOrPlaceholder(row.onVolumeRatio, "%.2f"));
    }
    lines << QStringLiteral("LEVELS: %1 scored, %2 dead").arg(QString::number(scoredLevelCount),
                                                              QString::number(deadLevelCount));
    // Just tested levels are listed, so there may be fewer lines than the scored count above.
    // Outcome codes read as on the page.
    for (const PacketLevelRow& row : levelRows) {
        lines << QStringLiteral("  %1 %2 %3 %4 tests")
                     .arg(row.symbol, QString::asprintf("%.2f", row.price),
                          row.outcome == 2 ? QStringLiteral("BROKE")
                          : row.outcome == 1 ? QStringLiteral("HELD")
                                             : QStringLiteral("tested"),
                          QString::number(row.tests));
    }
    // These counts cover today, while the lines below list later days as well, which is why each
    // carries its date.
    lines << QStringLiteral("CALENDAR: %1 today, %2 high").arg(QString::number(calendarTodayCount),
                                                               QString::number(calendarTodayHighCount));
    for (const PacketCalendarRow& row : calendar) {
        lines << QStringLiteral("  %1 %2 %3 %4")
                     .arg(row.date.toString(Qt::ISODate), row.etTime, row.name,
                          row.high ? QStringLiteral("HIGH") : QStringLiteral("MED"));
    }
    lines << QStringLiteral("ALERTS: %1 armed").arg(armedAlertCount);
    for (const PacketAlertRow& row : alerts)
        lines << QStringLiteral("  %1 %2 %3").arg(row.symbol, row.text, formatOrPlaceholder(row.distance, "%.2f pts"));
    lines << QStringLiteral("POSITIONS: %1 open").arg(openCount);
    for (const PacketPositionRow& row : positions) {
        lines << QStringLiteral("  %1 %2 %3 @ %4 net %5")
                     .arg(row.symbol, row.direction > 0 ? QStringLiteral("LONG") : QStringLiteral("SHORT"),
                          QString::number(row.quantity), formatOrPlaceholder(row.averagePrice, "%.2f"),
                          formatOrPlaceholder(row.net, "%+.2f"));
    }
    // Keeps the difference between no paper engine (-1) and an engine without orders (0).
    lines << (workingOrderCount < 0 ? QStringLiteral("ORDERS: not attached")
                                    : QStringLiteral("ORDERS: %1 working").arg(workingOrderCount));
    // Empty when no engine is attached, so nothing follows the "not attached" line.
    for (const PacketOrderRow& row : orders) {
        lines << QStringLiteral("  %1 %2 %3 @ %4 %5")
                     .arg(row.symbol, row.buy ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                          QString::number(row.quantity), formatOrPlaceholder(row.price, "%.2f"), row.type);
    }
    return lines.join(QLatin1Char('\n'));
}

// Lives outside the unnamed namespace, like the three helpers below, so other files can use the
// wording. translateCount() gets both the singular and the plural form along with the number.
QString scoredLevelsUntestedText(int count)
{
    return translateCount(QStringLiteral("Your %1 scored level — none tested overnight"),
                          QStringLiteral("Your %1 scored levels — none tested overnight"), count);
}

QString levelTestsText(int tests)
{
    return translateCount(QStringLiteral("%1 test"), QStringLiteral("%1 tests"), tests);
}

// The page calls this with a positive count only.
QString moreLevelsText(int count)
{
    return translateCount(QStringLiteral("+%1 more level"), QStringLiteral("+%1 more levels"), count);
}

// Counts levels untouched for more than five days, whether or not they have a row in the section.
QString deadLevelsText(int count)
{
    return translateCount(QStringLiteral("%1 dead level — cleanup"), QStringLiteral("%1 dead levels — cleanup"), count);
}

} // namespace veltrane
