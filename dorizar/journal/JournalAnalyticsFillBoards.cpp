// Boards 5 and 6: the fill quality against the recorded book and each trade held to its
// bracket on the recorded tape. They paint the fetch blocks' members and compute nothing
// beyond averages and differences.
#include "journal/JournalAnalyticsView.h"
#include "journal/JournalCountTexts.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>
#include <QTimeZone>

#include <cmath>

namespace veltrane {

namespace {

// Shown in place of a figure that is missing or not yet known.
const QString kFillBoardNoValue = QStringLiteral("\u2014");
constexpr int kBoardRowHeight = 17;

// Built once on the first call and then reused, since the zone is needed for each time painted in
// the tables.
const QTimeZone& newYorkZone()
{
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    return zone;
}

// Turns epoch milliseconds into New York wall time, whatever zone the computer is set to, so the
// rows agree with the table headed BY HOUR (NEW YORK).
QString newYorkText(int64_t ms, const QString& format)
{
    return QDateTime::fromMSecsSinceEpoch(ms, newYorkZone()).toString(format);
}

// Writes the plus sign out, so 1.5 becomes +1.50 and a cost can be told from a gain without the
// colour.
QString signedFixed(double value)
{
    return QString::asprintf("%+.2f", value);
}

// For money paid, where a positive amount is bad. It runs opposite to gainColour, and the two must
// not be swapped. Zero takes the positive colour in both.
QColor costColour(double money)
{
    return money > 0 ? uiPalette().negative : uiPalette().positive;
}

QColor gainColour(double value)
{
    return value >= 0 ? uiPalette().positive : uiPalette().negative;
}

// Sets the colour on each call and adds the vertical centring, so callers pass only the horizontal
// side. The font is whatever the painter holds.
void drawCell(QPainter& painter, const QRect& rect, Qt::Alignment align, const QString& text, const QColor& colour)
{
    painter.setPen(colour);
    drawText(painter, rect, int(align | Qt::AlignVCenter), text);
}

QString planOutcomeLabel(int32_t outcome)
{
    // There is no default case, so a compiler can warn when an outcome is added without a label. A
    // stored number outside the enum ends at the empty string below.
    switch (PlanOutcome(outcome)) {
    case PlanOutcome::NoPlan: return translate(QStringLiteral("NO PLAN"));
    case PlanOutcome::NoTape: return translate(QStringLiteral("NO TAPE"));
    case PlanOutcome::Target: return translate(QStringLiteral("TARGET"));
    case PlanOutcome::Stop: return translate(QStringLiteral("STOP"));
    case PlanOutcome::Ambiguous: return translate(QStringLiteral("AMBIGUOUS"));
    // The trade was still open when the recorded tape ended.
    case PlanOutcome::OpenAtEnd: return translateKeyed(QStringLiteral("OPEN"), QStringLiteral("OPEN (trade still open)"));
    }
    return {};
}

// These outcomes come with a plan result and an exit time. For the others the table shows dashes,
// because there is no figure to compare the trade with.
bool isDecidedOutcome(int32_t outcome)
{
    const auto kind = PlanOutcome(outcome);
    return kind == PlanOutcome::Target || kind == PlanOutcome::Stop || kind == PlanOutcome::OpenAtEnd;
}

} // namespace

// Reads the summary and the list of fills and paints tiles, notes and two tables. It can run while
// answers are still coming in, and the status text in the header then shows how far the grading
// is.
void JournalAnalyticsView::drawFillQualityBoard(QPainter& painter, const QRect& board)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const int x = board.x();
    const int y = board.y();
    const int w = board.width();
    const FillQualitySummary& s = bookSummary;
    const int n = int(bookItems.size());
    // Counts the fills whose book has not been answered yet. It drives the status text and,
    // further down, the choice of the empty notice.
    int p = 0;
    for (const BookItem& item : std::as_const(bookItems))
        p += item.topAnswered ? 0 : 1;

    const int y1 = dense::drawSectionHeader(painter, x, y, w, QStringLiteral("FILL QUALITY · AGAINST THE RECORDED BOOK"), 16);
    // Kept as a copy and set again after the header calls, so the rows do not depend on the font a
    // helper leaves behind.
    QFont small = painter.font();
    small.setPointSize(8);
    painter.setFont(small);
    // With 12 fills of which 3 are pending, the progress text gets 9 and 12.
    const QString status = p < 1 ? translate(QStringLiteral("live fills only · 1 s book"))
                                 : gradingFillsText(n - p, n);
    drawCell(painter, QRect(x, y, w - 4, 16), Qt::AlignRight, status, palette.textDim);

    // NaN marks the average as missing when nothing was graded, and it avoids dividing by zero.
    const double avgSlippage = s.graded >= 1 ? s.slippageTicksSum / s.graded : std::nan("");
    double markoutSum = 0.0;
    int markoutCount = 0;
    // The 60 s figure has its own count per hour, since a fill can be graded without having it.
    // Dividing by the number of fills would pull the average towards zero.
    for (const FillHourBucket& bucket : s.byHour) {
        markoutSum += bucket.markout60Sum;
        markoutCount += bucket.markout60Count;
    }
    const std::vector<QRect> cells = dense::gridCells(QRect(x, y1, w, 50), 1, 5, 2, 3);
    // The value is formatted by the caller before has is looked at, so a missing figure must
    // survive formatting. It is then replaced by the dash.
    const auto tile = [&](int i, const char* caption, bool has, const QString& value, const QColor& colour) {
        dense::drawKpiTile(painter, cells.at(i), QString::fromUtf8(caption), has ? value : kFillBoardNoValue,
                           has ? colour : palette.textMuted);
    };
    tile(0, "SPREAD + SLIPPAGE", s.graded >= 1, dense::formatMoney(s.costSum), costColour(s.costSum));
    const auto ticks = [](double value) {
        // An average, not a count: it keeps the plural a count's number forms leave.
        return translateKeyed(QStringLiteral("%1 ticks"), QStringLiteral("%1 ticks (decimal)"))
            .arg(QString::asprintf("%+.2f", value));
    };
    tile(1, "AVG PER FILL", !std::isnan(avgSlippage), ticks(avgSlippage), palette.textPrimary);
    // The zero only avoids the division. The tile shows a dash when the count is zero.
    const double markout = markoutCount >= 1 ? markoutSum / markoutCount : 0.0;
    tile(2, "60 S AFTER", markoutCount >= 1, ticks(markout), gainColour(markout));
    // Graded out of all fills, which shows how much of the filter the averages rest on.
    dense::drawKpiTile(painter, cells.at(3), QStringLiteral("GRADED FILLS"),
                       QStringLiteral("%1 / %2").arg(QString::number(s.graded), QString::number(s.fillCount)),
                       s.graded > 0 ? palette.textPrimary : palette.textMuted);
    // The sample size stands beside the median because fewer fills may have a queue reading than
    // were graded.
    tile(4, "QUEUE AHEAD", s.queueSamples >= 1,
         QStringLiteral("%1 · n %2").arg(QString::number(s.queueAheadMedian, 'f', 0), QString::number(s.queueSamples)),
         palette.textPrimary);
    const int y2 = y1 + 55;

    // What remains after the graded fills and the fills on symbols without a book. With 20 fills,
    // 3 without a recorded book and 15 graded, 2 are left. This holds only while the three groups
    // do not overlap.
    const int noBookAtFill = s.fillCount - s.noRecordedBook - s.graded;
    QStringList notes{translate(QStringLiteral("SLIPPAGE = FILL vs ARRIVAL MID, + = PAID")),
                      translate(QStringLiteral("AFTER = MID 60 s LATER, + = WENT MY WAY"))};
    // The first two notes explain the tiles and are there each time. From here on a note is added
    // only if its count is above zero.
    if (s.queueSamples > 0)
        notes << translate(QStringLiteral("AHEAD = SIZE AT MY PRICE WHEN PLACED (A PAPER FILL ASSUMED 0)"));
    if (s.noRecordedBook > 0)
        notes << translate(QStringLiteral("%1 ON SYMBOLS WITH NO RECORDED BOOK")).arg(s.noRecordedBook);
    if (noBookAtFill > 0)
        notes << translate(QStringLiteral("%1 WITH NO BOOK AT THE FILL")).arg(noBookAtFill);
    if (bookFailures > 0)
        notes << translate(QStringLiteral("%1 COULD NOT BE FETCHED")).arg(bookFailures);
    // Drawn before the tables because its top edge f limits their height.
    const int f = dense::drawLegendFooter(painter, QRect(x + 2, y, w - 4, board.height()),
                                          notes.join(QStringLiteral(" · ")),
                                          {{translate(QStringLiteral("PAID")), palette.negative}}, true);

    // One graded fill is enough for the tables, even with other fills still pending.
    if (s.graded > 0) {
        // The left table gets 45% of the width after a 10 px gap. A board 610 px wide splits into
        // 270 and 330.
        const int L = (w - 10) * 45 / 100;
        const QRect left(x, y2, L, f - y2 - 6);
        const QRect right(x + L + 10, y2, w - L - 10, f - y2 - 6);
        // Draws the title and the column labels and returns the y of the first row. The widths
        // given here are repeated by hand in the row code below, so both have to change together.
        // The last width is 0, and its cells reach to the right edge.
        const auto tableTop = [&](const QRect& r, const char* title, const QStringList& labels,
                                  const std::vector<int>& widths, const std::vector<Qt::Alignment>& aligns) {
            const int top = dense::drawSectionHeader(painter, r.x(), r.y(), r.width(), QString::fromUtf8(title), 15);
            painter.setFont(small);
            return dense::drawColumnHeaders(painter, r.x(), top + 1, r.width(), labels, widths, -1, aligns, 4, 4);
        };

        int rowY = tableTop(left, "BY HOUR (NEW YORK)", {"HOUR", "FILLS", "PAID", "AVG TICKS"}, {56, 46, 70, 0},
                            {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight});
        painter.setFont(small);
        int row = 0;
        for (auto it = s.byHour.cbegin(); it != s.byHour.cend(); ++it, ++row) {
            // Stops before a row that would cross the bottom. The remaining hours are left out
            // without a note.
            if (left.bottom() - kBoardRowHeight < rowY)
                break;
            const FillHourBucket& b = it.value();
            dense::paintRowBackground(painter, QRect(left.x(), rowY, left.width(), kBoardRowHeight), row, 0.0, 0);
            int cx = left.x();
            // Pads the hour to two digits, so 9 becomes 09:00.
            drawCell(painter, QRect(cx + 4, rowY, 56 - 8, kBoardRowHeight), Qt::AlignLeft,
                     QStringLiteral("%1:00").arg(it.key(), 2, 10, QLatin1Char('0')), palette.textPrimary);
            cx += 56;
            drawCell(painter, QRect(cx, rowY, 46 - 4, kBoardRowHeight), Qt::AlignRight, QString::number(b.count),
                     palette.textSecondary);
            cx += 46;
            drawCell(painter, QRect(cx, rowY, 70 - 4, kBoardRowHeight), Qt::AlignRight, dense::formatMoney(b.costSum),
                     costColour(b.costSum));
            cx += 70;
            // Average slippage of the hour, with a guard against a bucket that holds no fills.
            drawCell(painter, QRect(cx, rowY, left.right() - cx - 4, kBoardRowHeight), Qt::AlignRight,
                     signedFixed(b.count < 1 ? 0.0 : b.slippageTicksSum / b.count), palette.textPrimary);
            rowY += kBoardRowHeight;
        }

        // Reuses rowY, which starts again under the right table's own header.
        rowY = tableTop(right, "COSTLIEST FILLS", {"WHEN", "SYMBOL", "QTY", "TICKS", "PAID", "AHEAD", "60 S AFTER"},
                        {86, 70, 44, 56, 60, 56, 0},
                        {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight,
                         Qt::AlignRight});
        painter.setFont(small);
        // Paints the list in the order the summary gives and stops where the room ends.
        for (int i = 0; i < s.costliest.size(); ++i) {
            if (right.bottom() - kBoardRowHeight < rowY)
                break;
            const FillQuality& g = s.costliest.at(i);
            dense::paintRowBackground(painter, QRect(right.x(), rowY, right.width(), kBoardRowHeight), i, 0.0, 0);
            int cx = right.x();
            drawCell(painter, QRect(cx + 4, rowY, 86 - 8, kBoardRowHeight), Qt::AlignLeft,
                     newYorkText(g.fillMs, QStringLiteral("MM-dd HH:mm")), palette.textDim);
            cx += 86;
            // If the fill was graded against the book of another symbol, both names are shown, so
            // the reader knows which book the ticks refer to.
            const QString symbol =
                g.symbol == g.bookSymbol ? g.symbol : QStringLiteral("%1·%2").arg(g.symbol, g.bookSymbol);
            drawCell(painter, QRect(cx + 4, rowY, 70 - 8, kBoardRowHeight), Qt::AlignLeft, symbol, palette.textPrimary);
            cx += 70;
            // The sign gives the direction, with a plus for contracts bought.
            drawCell(painter, QRect(cx, rowY, 44 - 4, kBoardRowHeight), Qt::AlignRight, QString::asprintf("%+d", g.qty),
                     g.qty > 0 ? palette.positive : palette.negative);
            cx += 44;
            drawCell(painter, QRect(cx, rowY, 56 - 4, kBoardRowHeight), Qt::AlignRight, signedFixed(g.slippageTicks),
                     palette.textPrimary);
            cx += 56;
            drawCell(painter, QRect(cx, rowY, 60 - 4, kBoardRowHeight), Qt::AlignRight,
                     dense::formatMoney(g.slippageCost), costColour(g.slippageCost));
            cx += 60;
            // The queue and the 60 s value are checked one by one, because a graded fill may lack
            // either of them.
            const bool ahead = std::isfinite(g.queueAhead);
            drawCell(painter, QRect(cx, rowY, 56 - 4, kBoardRowHeight), Qt::AlignRight,
                     ahead ? QString::number(g.queueAhead, 'f', 0) : kFillBoardNoValue,
                     ahead ? palette.textPrimary : palette.textMuted);
            cx += 56;
            const bool after = std::isfinite(g.markout60s);
            drawCell(painter, QRect(cx, rowY, right.right() - cx - 4, kBoardRowHeight), Qt::AlignRight,
                     after ? signedFixed(g.markout60s) : kFillBoardNoValue,
                     after ? gainColour(g.markout60s) : palette.textMuted);
            rowY += kBoardRowHeight;
        }
    } else {
        // Only reached with nothing graded. The order of the tests matters: first no fills at all,
        // then answers still pending, and last fills that were answered but have no book.
        const char* notice = bookItems.isEmpty()
                                 ? "no live fills in this filter - sim, replay and the Tavrin duza are not graded"
                             : p >= 1 ? "reading the recorded book around each fill"
                                      : "none of these fills has a recorded book at its time";
        dense::drawEmptyState(painter, QRect(x, y2, w, f - y2 - 6), QString::fromUtf8(notice));
    }
    painter.restore();
}

// Built like the fill quality board, with tiles, notes and one table. The tiles come from
// planSummary, while the rows are put together from barItems and the replays in barCache.
void JournalAnalyticsView::drawHeldToPlanBoard(QPainter& painter, const QRect& r)
{
    painter.save();
    const UiPalette& palette = uiPalette();
    const PlanReplaySummary& s = planSummary;
    const int items = int(barItems.size());
    // Items without an answer yet. While there are some, the header shows progress in place of the
    // fixed description.
    int pending = 0;
    for (const BarItem& item : std::as_const(barItems))
        pending += item.answered ? 0 : 1;

    const int y1 =
        dense::drawSectionHeader(painter, r.x(), r.y(), r.width(), QStringLiteral("HELD TO PLAN · MY BRACKET ON THE RECORDED TAPE"), 16);
    QFont small = painter.font();
    small.setPointSize(8);
    painter.setFont(small);
    const QString status = pending < 1 ? translate(QStringLiteral("model fills · 1-minute tape"))
                                       : replayingTradesText(items - pending, items);
    drawCell(painter, QRect(r.x(), r.y(), r.width() - 4, 16), Qt::AlignRight, status, palette.textDim);

    // The summary's replayed count is the outcomes compared against the trade.
    const int compared = s.replayed;
    const std::vector<QRect> cells = dense::gridCells(QRect(r.x(), y1, r.width(), 50), 1, 4, 2, 3);
    // The three money tiles share one condition, because without a compared trade the sums are
    // zero and would read like a result.
    const auto moneyTile = [&](int i, const char* caption, double value) {
        const bool has = compared >= 1;
        dense::drawKpiTile(painter, cells.at(i), QString::fromUtf8(caption),
                           has ? dense::formatMoney(value) : kFillBoardNoValue,
                           has ? gainColour(value) : palette.textMuted);
    };
    moneyTile(0, "HELD TO PLAN", s.planSum);
    moneyTile(1, "AS TRADED", s.actualSum);
    // Positive when holding to the bracket would have made more. A plan sum of 300 against 220 as
    // traded gives 80.
    moneyTile(2, "THE PLAN'S EDGE", s.planSum - s.actualSum);
    // Compared out of considered. The notes below name ambiguous trades and trades without tape,
    // which helps to explain the gap between the two numbers.
    dense::drawKpiTile(painter, cells.at(3), QStringLiteral("REPLAYED"),
                       QStringLiteral("%1 / %2").arg(QString::number(compared), QString::number(s.considered)),
                       compared > 0 ? palette.textPrimary : palette.textMuted);
    const int y2 = y1 + 55;

    QStringList notes{translate(QStringLiteral("TARGET = 1 TICK THROUGH IT")),
                      translate(QStringLiteral("STOP = THE STOP OR THE GAP'S OPEN")), translate(QStringLiteral("GROSS P&L"))};
    if (s.ambiguous > 0)
        notes << translate(QStringLiteral("%1 AMBIGUOUS (A MINUTE REACHED BOTH)")).arg(s.ambiguous);
    if (s.noTape > 0)
        notes << translate(QStringLiteral("%1 WITH NO RECORDED TAPE")).arg(s.noTape);
    if (barFailures > 0)
        notes << translate(QStringLiteral("%1 COULD NOT BE FETCHED")).arg(barFailures);
    // The footer's top edge is the limit for the table rows and for the empty notice.
    const int footerTop =
        dense::drawLegendFooter(painter, QRect(r.x() + 2, r.y(), r.width() - 4, r.height()),
                                notes.join(QStringLiteral(" · ")), {{translate(QStringLiteral("PLAN AHEAD")), palette.positive}}, true);

    if (!planOutcomes.isEmpty()) {
        painter.setFont(small);
        const int y3 = dense::drawSectionHeader(painter, r.x(), y2, r.width(), QStringLiteral("EACH TRADE AGAINST ITS OWN PLAN"), 15);
        painter.setFont(small);
        // The widths put the columns at 0, 96, 166, 216, 300, 416 and 500. The cells below use
        // these offsets as fixed numbers, 4 px further in for left-aligned text, so a new width
        // here means new offsets there.
        int y = dense::drawColumnHeaders(
            painter, r.x(), y3 + 1, r.width(), {"WHEN", "SYMBOL", "SIDE", "AS TRADED", "PLAN", "HELD TO PLAN", "DIFFERENCE"},
            {96, 70, 50, 84, 116, 84, 0}, -1,
            {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight}, 4, 4);
        painter.setFont(small);
        const int x0 = r.x();
        int n = 0;
        for (const BarItem& item : std::as_const(barItems)) {
            // A trade whose replay is not in the cache yet is skipped and takes up no line. It
            // appears in a later paint, once its replay is there.
            const auto cached = barCache.constFind(item.key);
            if (cached == barCache.cend())
                continue;
            // 23 px are one row of 17 and a gap of 6 above the footer.
            if (y > footerTop - 23)
                break;
            dense::paintRowBackground(painter, QRect(r.x(), y, r.width(), kBoardRowHeight), n, 0.0, 0);
            const PlanReplay& o = *cached;
            const JournalTrade& trade = item.trade;
            // Decides for the whole row whether the exit time, the plan result and the difference
            // are shown.
            const bool decided = isDecidedOutcome(o.outcome);
            drawCell(painter, QRect(x0 + 4, y, 88, kBoardRowHeight), Qt::AlignLeft,
                     newYorkText(trade.openMs, QStringLiteral("MM-dd HH:mm")), palette.textDim);
            drawCell(painter, QRect(x0 + 100, y, 62, kBoardRowHeight), Qt::AlignLeft, trade.symbol, palette.textPrimary);
            // The side is the sign of the first entry fill. The check for an empty list comes
            // first, because first() must not be called on one.
            const bool isLong = !trade.entryFills.isEmpty() && trade.entryFills.first().qty > 0;
            drawCell(painter, QRect(x0 + 170, y, 42, kBoardRowHeight), Qt::AlignLeft,
                     isLong ? QStringLiteral("LONG") : QStringLiteral("SHORT"), isLong ? palette.positive : palette.negative);
            drawCell(painter, QRect(x0 + 216, y, 80, kBoardRowHeight), Qt::AlignRight, dense::formatMoney(trade.grossPnl),
                     gainColour(trade.grossPnl));
            const QString label = planOutcomeLabel(o.outcome);
            const auto kind = PlanOutcome(o.outcome);
            // Decided outcomes get the time at which the plan would have ended, in New York time.
            // A trade still open at the end of the tape has a time as well but stays in the muted
            // colour.
            drawCell(painter, QRect(x0 + 304, y, 108, kBoardRowHeight), Qt::AlignLeft,
                     decided ? QStringLiteral("%1 %2").arg(label, newYorkText(o.exitMs, QStringLiteral("HH:mm"))) : label,
                     kind == PlanOutcome::Target ? palette.positive
                     : kind == PlanOutcome::Stop ? palette.negative
                                                 : palette.textMuted);
            // Compared with the gross result, as the notes say. A plan of 150 against 90 as traded
            // gives 60. It is worked out for each row but shown only for decided ones.
            const double difference = o.planPnl - trade.grossPnl;
            drawCell(painter, QRect(x0 + 416, y, 80, kBoardRowHeight), Qt::AlignRight,
                     decided ? dense::formatMoney(o.planPnl) : kFillBoardNoValue,
                     decided ? gainColour(o.planPnl) : palette.textMuted);
            drawCell(painter, QRect(x0 + 500, y, r.right() - (x0 + 500) - 4, kBoardRowHeight), Qt::AlignRight,
                     decided ? dense::formatMoney(difference) : kFillBoardNoValue,
                     decided ? gainColour(difference) : palette.textMuted);
            y += kBoardRowHeight;
            // Counts painted rows and not items, so skipped trades do not disturb the row number
            // passed to paintRowBackground.
            ++n;
        }
    } else {
        // Without outcomes there are two cases. Either no trade in the filter had a bracket, or
        // the tape after the entries is still being read.
        dense::drawEmptyState(painter, QRect(r.x(), y2, r.width(), footerTop - y2 - 6),
                              barItems.isEmpty()
                                  ? QStringLiteral("no live trade in this filter was opened with a bracket - the plan "
                                                   "is the TP/SL at entry")
                                  : QStringLiteral("reading the recorded tape after each entry"));
    }
    painter.restore();
}

} // namespace veltrane
