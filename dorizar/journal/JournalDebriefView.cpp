/*
 * Paints a debrief of one trading day above a summary of its month, with a strip at the bottom
 * that can have a line read aloud. Changing the day only marks the data stale; the next paint
 * reloads trades, summary, spoken line and month mirror in refreshData, then draws the three areas
 * from those cached results. The day's note arrives separately through a callback, which stores it
 * and asks for another paint. Drawing also records the clickable rectangles that mousePressEvent
 * searches, so clicks are matched against the last painted layout.
 */
#include "journal/JournalDebriefView.h"

#include "journal/JournalAnalyticsView.h"
#include "journal/JournalDb.h"
#include "journal/TradeProvenance.h"
#include "journal/TradeStore.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "voice/SquawkEngine.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// These literals hold dashes and arrows outside ASCII, so they go through QString::fromUtf8 before
// use. The %1 is filled after translation, which keeps the translation key the same for every
// date.
constexpr char kDebriefDayHeader[] = "THE DEBRIEF — %1";
constexpr char kDebriefMirrorHeader[] = "THE MIRROR — %1";
constexpr char kDebriefNoTradesDay[] = "no closed trades this session — nothing to read back";
constexpr char kDebriefNoTradesMonth[] = "no closed trades this month yet";
constexpr char kDebriefSpeak[] = "▶ SPEAK";
constexpr char kDebriefNoLine[] = "the ship has no line for this session — the numbers above are the debrief";
constexpr char kDebriefHasLine[] = "the ship speaks only lines its voice actually holds; your numbers stay on the board";
constexpr char kDebriefPrevArrow[] = "◀";
constexpr char kDebriefNextArrow[] = "▶";
constexpr int kDebriefRowHeight = 17;
constexpr int kDebriefFootnoteHeight = 13;

// Zero gets the neutral text colour, and so does NaN, because both comparisons are false for it.
QColor debriefSignColour(double v)
{
    const UiPalette& p = uiPalette();
    return v > 0.0 ? p.positive : v < 0.0 ? p.negative : p.textPrimary;
}

// One filled field is enough: a note with only planRisk set already counts as a written plan.
bool debriefPlanWritten(const DayNote& n)
{
    return !n.planBias.isEmpty() || !n.planLevels.isEmpty() || !n.planRisk.isEmpty() || !n.planSetups.isEmpty();
}

bool debriefReviewWritten(const DayNote& n)
{
    return !n.reviewMistake.isEmpty() || !n.reviewStrength.isEmpty() || !n.reviewLesson.isEmpty();
}

// The same instant in UTC: the store's filter reads both bounds for every trade, and a
// local time pays a zone lookup on each read.
QDateTime debriefInstant(const QDateTime& local)
{
    return QDateTime::fromMSecsSinceEpoch(local.toMSecsSinceEpoch(), Qt::UTC);
}

} // namespace

JournalDebriefView::JournalDebriefView() : QWidget(nullptr), day(QDate::currentDate())
{
    setMinimumSize(560, 460);
}

JournalDebriefView::~JournalDebriefView() = default;

// An invalid date or the current day is ignored, so dayChanged fires only on a real change. The
// reload is left to the next paint, so several changes in a row can cost one query. A hidden view
// just stays dirty until showEvent asks for the paint. Future dates are accepted here; only the
// forward arrow in drawDayCard is held back at today.
void JournalDebriefView::setDay(const QDate& newDay)
{
    if (!newDay.isValid() || newDay == day)
        return;
    day = newDay;
    dirty = true;
    emit dayChanged(day);
    if (isVisible())
        update();
}

// Runs from paintEvent when the view is dirty or the language has changed. The order matters: the
// summary is built from dayTrades, and the spoken line from the summary.
void JournalDebriefView::refreshData()
{
    const TradeStore& store = TradeStore::instance();

    // Copying the view's filter keeps its other criteria; only the open-trade switch and the two
    // time bounds are replaced for this query.
    TradeFilter dayFilter = filter;
    dayFilter.includeOpen = false;
    // Bounds come from the local calendar day, so a day with a clock change spans its real 23 or
    // 25 hours rather than a fixed 24.
    dayFilter.from = debriefInstant(day.startOfDay());
    dayFilter.to = debriefInstant(day.endOfDay());
    dayTrades = store.trades(dayFilter);
    summary = summarizeDay(dayTrades, store.tags(), day);
    const DebriefLine line = debriefSpokenLine(summary);
    lineId = line.id;
    lineText = line.text;
    commissionNote = commissionProvenanceNote(dayTrades);
    // The day's page is read on the journal's writer; the card shows it once it is here.
    if (dayNote.date != day) {
        // Drops the previous day's note at once, so its plan and review never appear under the new
        // date while the load is pending. On a reload of the same day the old note stays up until
        // the fresh one replaces it.
        dayNote = DayNote{};
        dayNote.date = day;
    }
    // The requested day is copied into the lambda as asked. If the user has moved on by the time
    // the answer comes, the note is discarded instead of landing on the wrong day.
    TradeStore::instance().loadDayNote(day, this, [this, asked = day](const DayNote& note) {
        if (asked != day)
            return;
        dayNote = note;
        // Stamping the date keeps the dayNote.date != day test above true to the day that was
        // asked for, whatever date the loaded note carries. The update() that follows repaints
        // without another reload, since dirty is already false by then.
        dayNote.date = asked;
        update();
    });

    // The mirror covers the whole calendar month, including dates after the shown day. For 10
    // February 2024 the bounds run from the start of 1 February to the end of 29 February.
    TradeFilter monthFilter = filter;
    monthFilter.includeOpen = false;
    const QDate first(day.year(), day.month(), 1);
    monthFilter.from = debriefInstant(first.startOfDay());
    monthFilter.to = debriefInstant(QDate(day.year(), day.month(), day.daysInMonth()).endOfDay());
    mirror = buildMonthMirror(store.trades(monthFilter), store.tags(), day);
    // Remembers which language the cached texts were built under; paintEvent compares it and
    // rebuilds them after a switch.
    mirrorLanguage = currentLanguage();
    dirty = false;
}

void JournalDebriefView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), uiPalette().appBackground);
    if (dirty || mirrorLanguage != currentLanguage())
        refreshData();
    // Old rectangles must go before the cards add new ones, otherwise the list would grow with
    // each paint and clicks could match buttons that are no longer drawn.
    hits.clear();

    const QRect r = rect().adjusted(4, 4, -4, -4);
    const QRect strip(r.x(), r.bottom() - 40, r.width(), 40);
    // The mirror takes whatever the day card leaves. At the minimum size of 560 by 460, r is 552
    // by 452 at (4, 4), the strip starts at y 415 and the day card may reach y 412. If it does,
    // the mirror's height is 415 - 412 - 8 = -5 and drawMirrorCard draws nothing.
    const int bottom = drawDayCard(painter, QRect(r.x(), r.y(), r.width(), r.height() - 44));
    drawMirrorCard(painter, QRect(r.x(), bottom + 4, r.width(), strip.top() - bottom - 8));
    drawSpeakStrip(painter, strip);
}

void JournalDebriefView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (dirty)
        update();
}

void JournalDebriefView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const auto hit = std::find_if(hits.cbegin(), hits.cend(), [&](const DebriefHit& h) { return h.rect.contains(at); });
    // A click outside the recorded rectangles goes to the base class, which by default ignores the
    // event so that a parent widget can receive it.
    if (hit == hits.cend()) {
        QWidget::mousePressEvent(event);
        return;
    }
    switch (hit->action) {
    case kHitPreviousDay:
        setDay(day.addDays(-1));
        break;
    case kHitNextDay:
        setDay(day.addDays(1));
        break;
    case kHitSpeak:
        if (!lineId.isEmpty() && !lineText.isEmpty())
            SquawkEngine::instance().readBack(lineText);
        break;
    default:
        break;
    }
    update();
}

// Draws from the top down, moving y past each block, and returns the first free y so that
// paintEvent can place the mirror below. Rows that no longer fit above bottomEdge are left out.
int JournalDebriefView::drawDayCard(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& p = uiPalette();
    const int x = rect.x();
    const int width = rect.width();
    // Computed as position plus size because QRect::right() and bottom() return one less; both
    // edges here are exclusive.
    const int right = rect.x() + rect.width();
    const int bottomEdge = rect.y() + rect.height();
    int y = rect.y();

    const int headerTop = y;
    y = dense::drawTranslatedSectionHeader(
        painter, x, y, width,
        translate(QString::fromUtf8(kDebriefDayHeader)).arg(localizedDate(day, QStringLiteral("ddd dd MMM yyyy")).toUpper()),
        15);

    const bool canGoForward = day < QDate::currentDate();
    painter.setFont(uiFont(9, false));
    const QRect back(right - 40, headerTop, 18, 15);
    const QRect forward(right - 20, headerTop, 18, 15);
    painter.setPen(p.accent);
    drawText(painter, back, Qt::AlignCenter, QString::fromUtf8(kDebriefPrevArrow));
    painter.setPen(canGoForward ? p.accent : p.textDisabled);
    drawText(painter, forward, Qt::AlignCenter, QString::fromUtf8(kDebriefNextArrow));
    hits << DebriefHit{back, kHitPreviousDay};
    // The dimmed arrow gets no hit rectangle, so on today's date a click there does nothing in
    // this view.
    if (canGoForward)
        hits << DebriefHit{forward, kHitNextDay};

    // The arrows are already registered, so an empty day can still be left by clicking. Returning
    // here also keeps a zero tradeCount away from the average hold division below, and means the
    // day note row is not shown for such a day.
    if (summary.tradeCount == 0) {
        const int h = std::min(bottomEdge - y, 60);
        dense::drawEmptyState(painter, QRect(x, y, width, h), QString::fromUtf8(kDebriefNoTradesDay));
        painter.restore();
        return y + h;
    }

    // Five tiles share the width with four gaps of 4 pixels. A width of 552 gives (552 - 16) / 5 =
    // 107 per tile, and the last one starts at 4 * 111 = 444 and ends at 551.
    const int w5 = (width - 16) / 5;
    const auto tile = [&](int i, const QString& caption, const QString& value, const QColor& colour) {
        dense::drawKpiTile(painter, QRect(x + i * (w5 + 4), y, w5, 34), caption, value, colour);
    };
    const QColor equalTone = p.textPrimary;
    tile(0, translate(QStringLiteral("TRADES")), QString::number(summary.tradeCount), p.textPrimary);
    QString netCaption = translateKeyed(QStringLiteral("NET"), QStringLiteral("NET P&L"));
    // The asterisk ties this tile to the footnote at the end of the card, which begins with the
    // same mark.
    if (!commissionNote.isEmpty())
        netCaption += QLatin1Char('*');
    tile(1, netCaption, analytics::signedMoneyText(summary.net), debriefSignColour(summary.net));
    tile(2, translateKeyed(QStringLiteral("GROSS"), QStringLiteral("GROSS P&L")),
         analytics::signedMoneyText(summary.gross), debriefSignColour(summary.gross));
    const bool scratched = summary.scratches >= 1;
    // Scratches appear only when there are some: 3 wins and 2 losses read 3-2, and with one
    // scratch 3-2-1. The colour compares wins with losses alone.
    const QString record =
        scratched ? QStringLiteral("%1-%2-%3").arg(QString::number(summary.wins), QString::number(summary.losses),
                                                   QString::number(summary.scratches))
                  : QStringLiteral("%1-%2").arg(QString::number(summary.wins), QString::number(summary.losses));
    tile(3, translate(scratched ? QStringLiteral("W-L-SCRATCH") : QStringLiteral("WIN-LOSS")), record,
         summary.wins > summary.losses   ? p.positive
         : summary.losses > summary.wins ? p.negative
                                         : equalTone);
    // Averages over the trades that have an R value, not over all trades: an rSum of 3.0 from 4
    // counted out of 10 gives 0.75. With none counted the result is NaN, which the colour choice
    // below must catch before debriefSignColour would treat it as neutral.
    const double expectancy = summary.rCount >= 1 ? summary.rSum / summary.rCount : std::nan("");
    tile(4, translate(QStringLiteral("EXPECTANCY R")), analytics::rMultipleText(expectancy),
         std::isnan(expectancy) ? p.textDim : debriefSignColour(expectancy));
    y += 38;

    painter.setFont(uiFont(9, false));
    int rowIndex = 0;
    // Captures y and rowIndex by reference, so each drawn row advances both. A row that doesn't
    // fit changes neither, and the caller needs no check of its own.
    const auto row = [&](const QString& label, const QString& value, const QColor& colour) {
        if (bottomEdge < y + kDebriefRowHeight)
            return;
        const QRect band(x, y, width, kDebriefRowHeight);
        dense::paintRowBackground(painter, band, rowIndex++, 0.0, 0);
        dense::drawLabelValueRow(painter, band.adjusted(4, 0, -4, 0), label, value, colour);
        y += kDebriefRowHeight;
    };
    if (summary.hasExtremes) {
        row(translateKeyed(QStringLiteral("BEST"), QStringLiteral("BEST TRADE")),
            QStringLiteral("%1  %2  %3")
                .arg(summary.bestSymbol, clockTimeText(summary.bestCloseMs), analytics::signedMoneyText(summary.bestNet)),
            debriefSignColour(summary.bestNet));
        row(translateKeyed(QStringLiteral("WORST"), QStringLiteral("WORST TRADE")),
            QStringLiteral("%1  %2  %3")
                .arg(summary.worstSymbol, clockTimeText(summary.worstCloseMs),
                     analytics::signedMoneyText(summary.worstNet)),
            debriefSignColour(summary.worstNet));
    }
    row(translate(QStringLiteral("AVG HOLD")), holdDurationText(summary.holdMsTotal / summary.tradeCount),
        p.textSecondary);
    row(translate(QStringLiteral("R-COUNTED")),
        translate(QStringLiteral("%1 of %2 (bracket stop)")).arg(QString::number(summary.rCount),
                                                                 QString::number(summary.tradeCount)),
        summary.rCount > 0 ? p.textSecondary : p.textDim);
    row(translate(QStringLiteral("SETUP LINKED")),
        translate(QStringLiteral("%1 of %2")).arg(QString::number(summary.setupLinkedCount),
                                                  QString::number(summary.tradeCount)),
        summary.setupLinkedCount > 0 ? p.textSecondary : p.textDim);

    // Painted by hand instead of through row() because each tag has its own colour; it therefore
    // repeats the fit check and the advance of y.
    if (bottomEdge >= y + kDebriefRowHeight) {
        const QRect band(x, y, width, kDebriefRowHeight);
        dense::paintRowBackground(painter, band, rowIndex++, 0.0, 0);
        painter.setPen(p.textMuted);
        drawText(painter, band.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("TAGS")));
        int cx = x + 92;
        if (summary.tagCounts.isEmpty()) {
            painter.setPen(p.textDim);
            drawText(painter, QRect(cx, y, right - cx, kDebriefRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             translate(QStringLiteral("none applied")));
        }
        // Must measure with the font the chips are drawn in, or the widths and the overflow test
        // would be off.
        const QFontMetrics fm(painter.font());
        for (const DayTagCount& tag : std::as_const(summary.tagCounts)) {
            const QString chip = QStringLiteral("%1 x%2").arg(tag.name, QString::number(tag.count));
            const int w = fm.horizontalAdvance(chip) + 10;
            // Stops at the first chip that would cross the right edge, so later tags are dropped
            // even if a shorter one would fit.
            if (cx + w > right)
                break;
            painter.setPen(tag.color);
            drawText(painter, QRect(cx, y, w, kDebriefRowHeight), Qt::AlignLeft | Qt::AlignVCenter, chip);
            cx += w;
        }
        y += kDebriefRowHeight;
    }

    // Reads whatever note is held now; while a new day's note is still loading, plan and review
    // show as not written.
    const bool plan = debriefPlanWritten(dayNote);
    const bool review = debriefReviewWritten(dayNote);
    const QString rated = dayNote.rating >= 1 ? translate(QStringLiteral("rated %1/3")).arg(dayNote.rating)
                                              : translate(QStringLiteral("unrated"));
    row(translate(QStringLiteral("DAY CARD")),
        QStringLiteral("%1 · %2 · %3")
            .arg(plan ? translate(QStringLiteral("plan written")) : translate(QStringLiteral("no plan")),
                 review ? translate(QStringLiteral("review written")) : translate(QStringLiteral("no review")), rated),
        plan || review ? p.textSecondary : p.textDim);

    // Needs 13 pixels rather than 17, so the footnote can still fit where a full row could not.
    if (!commissionNote.isEmpty() && bottomEdge >= y + kDebriefFootnoteHeight) {
        painter.setFont(uiFont(8, false));
        painter.setPen(p.textDim);
        drawText(painter, QRect(x + 4, y, width - 8, kDebriefFootnoteHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("* ") + commissionNote);
        y += kDebriefFootnoteHeight;
    }
    painter.restore();
    return y;
}

void JournalDebriefView::drawMirrorCard(QPainter& painter, const QRect& rect)
{
    // Also covers the zero or negative height that results when the day card has used up the
    // space.
    if (rect.height() <= 29)
        return;
    painter.save();
    const UiPalette& p = uiPalette();
    const int x = rect.x();
    const int width = rect.width();
    const int bottomEdge = rect.y() + rect.height();
    int y =
        dense::drawTranslatedSectionHeader(painter, x, rect.y(), width,
                                           translate(QString::fromUtf8(kDebriefMirrorHeader))
                                               .arg(localizedDate(mirror.month, QStringLiteral("MMMM yyyy")).toUpper()),
                                           15);
    if (mirror.tradeCount > 0) {
        painter.setFont(uiFont(9, false));
        painter.setPen(p.textSecondary);
        // Lines were composed in refreshData and are drawn as they are, in order, until the next
        // one would pass the bottom edge.
        for (const QString& line : std::as_const(mirror.lines)) {
            if (bottomEdge < y + kDebriefRowHeight)
                break;
            drawText(painter, QRect(x + 6, y, width - 12, kDebriefRowHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += kDebriefRowHeight;
        }
    } else {
        dense::drawEmptyState(painter, QRect(x, y, width, bottomEdge - y), QString::fromUtf8(kDebriefNoTradesMonth));
    }
    painter.restore();
}

void JournalDebriefView::drawSpeakStrip(QPainter& painter, const QRect& rect)
{
    painter.save();
    const UiPalette& p = uiPalette();
    painter.setFont(uiFont(9, false));
    // Same condition as in the click handler, so the button exists only when there is something to
    // read out.
    const bool hasLine = !lineId.isEmpty() && !lineText.isEmpty();
    if (hasLine) {
        const QString label = translate(QString::fromUtf8(kDebriefSpeak));
        // The width follows the translated label plus 18 pixels of padding, so the quoted line
        // beside it starts at a position that depends on the language.
        const QRect button(rect.x(), rect.y() + 2, painter.fontMetrics().horizontalAdvance(label) + 18, 20);
        painter.fillRect(button, p.raisedBackground);
        painter.setPen(p.accent);
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the given width and height, so
        // the outline is shrunk to stay on the filled area.
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        drawText(painter, button, Qt::AlignCenter, label);
        hits << DebriefHit{button, kHitSpeak};
        const int buttonRight = button.x() + button.width();
        painter.setPen(p.textSecondary);
        drawText(painter, QRect(buttonRight + 8, rect.y() + 2, rect.x() + rect.width() - buttonRight - 8, 20),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\"%1\"").arg(lineText));
    }
    painter.setFont(uiFont(8, false));
    painter.setPen(p.textDim);
    // Drawn with or without a button, at a fixed offset below the button row, so the footnote
    // doesn't move when a line appears or vanishes.
    drawText(painter, QRect(rect.x() + 4, rect.y() + 24, rect.width() - 8, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     hasLine ? translate(QString::fromUtf8(kDebriefHasLine)) : translate(QString::fromUtf8(kDebriefNoLine)));
    painter.restore();
}

} // namespace veltrane
