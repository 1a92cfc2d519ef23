/*
 * Paints a card of process metrics drawn from the trade journal, under a plate with the user's
 * callsign. Journal signals and a timer call recompute, which filters the trades, builds the
 * scorecard and marks the content dirty; painting then reads only that cached card and does not
 * query the store. The callsign is kept in the settings instead and is read at each paint. The
 * paint also records where the plate lies, and the mouse handler uses that rectangle to open the
 * rename dialog.
 */
#include "panels/duzatools/CommanderProfileWindow.h"

#include "services/SettingsBehind.h"
#include "journal/TradeStore.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Counted in QChar units, after the text has been normalised.
constexpr int kCallsignMax = 16;
constexpr int kCardRefreshMs = 30000;
constexpr int kPlateHeight = 58;
constexpr char kSimAccount[] = "SIM";
constexpr char kSimTheoSource[] = "SIM_THEO";
constexpr char kNoTradesYet[] = "NO TRADES YET";
constexpr char kEmptyCard[] = "No closed trades logged yet — your discipline metrics build here.";
constexpr char kCardFooter[] = "Process metrics from your journal — never P&L.";
constexpr char kCardNone[] = "—";

QFont cardFont(const QPainter& painter, double points, bool bold)
{
    return dense::painterFont(painter, points, bold ? 700 : 400);
}

// Leaves its font and pen set on the painter, so paintContent wraps the plate's lines in save and
// restore.
void drawCardLine(QPainter& painter, const QRect& box, const QString& text, double points, bool bold, const QColor& colour,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(cardFont(painter, points, bold));
    painter.setPen(colour);
    drawText(painter, box, int(align), text);
}

} // namespace

// Zero and negative streaks show a dash.
QString cardStreakText(int streak)
{
    return streak > 0 ? translateCount(QStringLiteral("×%1 trade"), QStringLiteral("×%1 trades"), streak)
                      : QString::fromUtf8(kCardNone);
}

// Letters, digits and hyphens stay, white space becomes single spaces and the rest is dropped: "
// ab_c  12!" gives "ABC 12". Uppercasing comes first, so a letter that grows, such as ß to SS,
// counts at its final length.
QString normalisedCallsign(const QString& text)
{
    QString kept;
    for (const QChar c : text.toUpper()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-'))
            kept.append(c);
        else if (c.isSpace())
            kept.append(QLatin1Char(' '));
    }
    return kept.simplified().left(kCallsignMax);
}

QString commanderCallsign()
{
    return settingValue(QLatin1String(kCommanderCallsignKey)).toString();
}

void setCommanderCallsign(const QString& text)
{
    // Normalising here means callers may pass raw text. Text with nothing to keep is stored as an
    // empty string, which brings the plate's prompt back.
    writeSettingBehind(QLatin1String(kCommanderCallsignKey), normalisedCallsign(text));
}

// Keeps 0% for none and 100% for all. 1 of 300 rounds to 0 but shows 1%, and 299 of 300 rounds to
// 100 but shows 99%. A whole of zero gives a dash, which also avoids the division.
QString commanderPercentText(int part, int whole)
{
    if (whole <= 0)
        return QString::fromUtf8(kCardNone);
    if (part <= 0)
        return QStringLiteral("0%");
    if (part >= whole)
        return QStringLiteral("100%");
    const int percent = std::clamp(int(std::floor(double(part) / whole * 100.0 + 0.5)), 1, 99);
    return QStringLiteral("%1%").arg(percent);
}

QString commanderDurationText(double ms)
{
    // Written as a negation so that NaN also gives the dash.
    if (!(ms > 0))
        return QString::fromUtf8(kCardNone);
    // Fractions of a second are cut off, so 999 ms reads "0s".
    const qint64 s = qint64(ms) / 1000;
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    const qint64 m = s / 60;
    if (m < 60)
        return QStringLiteral("%1m").arg(m);
    const qint64 h = m / 60;
    if (h < 24) {
        // Minutes are padded to two digits: 3900 s is 65 minutes and reads "1h 05m".
        const qint64 minutes = m % 60;
        return minutes == 0 ? QStringLiteral("%1h").arg(h)
                            : QStringLiteral("%1h %2m").arg(QString::number(h),
                                                            QString::number(minutes).rightJustified(2, QLatin1Char('0')));
    }
    // From a day up the minutes are dropped: 1620 minutes is 27 hours and reads "1d 3h".
    const qint64 days = m / 1440;
    const qint64 hours = h - 24 * days;
    return hours == 0 ? QStringLiteral("%1d").arg(days) : QStringLiteral("%1d %2h").arg(QString::number(days),
                                                                                        QString::number(hours));
}

CommanderProfileWindow::CommanderProfileWindow(QWidget* parent) : PerfPanel(parent)
{
    setMinimumSize(320, 390);
    const TradeStore& store = TradeStore::instance();
    connect(&store, &TradeStore::tradeClosed, this, &CommanderProfileWindow::recompute);
    connect(&store, &TradeStore::tradeUpdated, this, &CommanderProfileWindow::recompute);
    connect(&store, &TradeStore::tagsChanged, this, &CommanderProfileWindow::recompute);
    connect(&store, &TradeStore::storeReset, this, &CommanderProfileWindow::recompute);
    // Fills the card before the first paint, without waiting for a signal or a tick.
    recompute();
    setTick(kCardRefreshMs, [this] { recompute(); });
}

// Rebuilds the whole card from closed trades, leaving out the simulated account and the simulated
// fill source.
void CommanderProfileWindow::recompute()
{
    TradeFilter filter;
    filter.includeOpen = false;
    filter.excludeAccount = QString::fromLatin1(kSimAccount);
    filter.excludeFillSource = QString::fromLatin1(kSimTheoSource);
    const TradeStore& store = TradeStore::instance();
    const QList<JournalTrade> trips = store.trades(filter);
    // Maps tag ids to scores, as the scorecard builder takes them; if an id came twice, the later
    // score would win.
    QHash<int, int> scores;
    for (const JournalTag& tag : store.tags())
        scores.insert(tag.id, tag.score);
    card_ = buildTradeScorecard(trips, scores);
    // Follows the filtered list, so a journal with only open or simulated trades shows the empty
    // state.
    hasTrades_ = !trips.isEmpty();
    markContentDirty();
}

// Replaces the card directly. It lasts only until the next journal signal or timer tick, when
// recompute overwrites it.
void CommanderProfileWindow::setScorecard(const TradeScorecard& card)
{
    card_ = card;
    hasTrades_ = card.roundTrips > 0;
    markContentDirty();
}

void CommanderProfileWindow::mousePressEvent(QMouseEvent* event)
{
    // The plate rectangle comes from the latest paint, so the clickable area matches what is on
    // screen.
    if (event->button() == Qt::LeftButton && plate_.contains(event->position().toPoint())) {
        askCallsign();
        return;
    }
    PerfPanel::mousePressEvent(event);
}

// Window-modal without a nested loop; the answer arrives on OK.
void CommanderProfileWindow::askCallsign()
{
    auto* dialog = new QInputDialog(this);
    // The dialog is created anew for each click and deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Set Callsign"));
    dialog->setLabelText(tr("Your duza callsign (letters, numbers, up to 16):"));
    dialog->setTextValue(commanderCallsign());
    // Passing this window as context drops the connection if the window goes first. The repaint is
    // requested here because recompute does not deal with the callsign.
    connect(dialog, &QInputDialog::textValueSelected, this, [this](const QString& text) {
        setCommanderCallsign(text);
        markContentDirty();
    });
    dialog->open();
}

// Works downwards: header, plate, then either the empty state or the tiles, with four rows and the
// footer below.
void CommanderProfileWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    painter.fillRect(rect, palette.panelBackground);
    const QString status = hasTrades_ ? translate(QStringLiteral("%1 ROUND TRIPS")).arg(card_.roundTrips)
                                      : translateUtf8(kNoTradesYet);
    const int y = dense::drawPanelHeader(painter, w, QStringLiteral("COMMANDER PROFILE"), status, palette.textMuted);

    plate_ = QRect(0, y, w, kPlateHeight);
    painter.fillRect(plate_, palette.raisedBackground);
    const int plateBottom = y + kPlateHeight;
    painter.save();
    painter.setPen(palette.hairline);
    // Drawn on the plate's own last pixel row: with the plate at 30 it ends before 88, and the
    // line lies at 87.
    painter.drawLine(0, plateBottom - 1, w, plateBottom - 1);
    const QString callsign = commanderCallsign();
    if (callsign.isEmpty()) {
        drawCardLine(painter, QRect(12, y, w - 24, 42), translateUtf8("SET CALLSIGN"), 17, true, palette.textMuted);
        drawCardLine(painter, QRect(12, plateBottom - 16, w - 24, 14), translateUtf8("click to name your duza"), 7.5,
                 false, palette.textMuted);
    } else {
        drawCardLine(painter, QRect(12, y + 4, w - 24, 36), callsign, 21, true, palette.accent);
        drawCardLine(painter, QRect(12, y + 6, w - 24, 12), translateUtf8("CLICK TO RENAME"), 7, false, palette.textMuted,
                 Qt::AlignRight | Qt::AlignTop);
        // The date line needs both trades and a valid first day; otherwise its place stays blank.
        if (hasTrades_ && card_.firstDay.isValid())
            drawCardLine(painter, QRect(12, plateBottom - 18, w - 24, 15),
                     translateUtf8("ON THE TAPE SINCE %1")
                         .arg(localizedDate(card_.firstDay, QStringLiteral("MMM d, yyyy")).toUpper()),
                     8, false, palette.textMuted);
    }
    painter.restore();

    // QRect::bottom() is the last row inside the rectangle, hence the added 1. For a height of 390
    // and a plate ending at 88, the body gets 302 rows.
    const QRect body(rect.left(), plateBottom, w, rect.bottom() + 1 - plateBottom);
    if (!hasTrades_) {
        dense::drawEmptyState(painter, body, QString::fromUtf8(kEmptyCard));
        dense::drawLegendFooter(painter, body, QString::fromUtf8(kCardFooter), {});
        return;
    }
    // The larger bottom margin leaves room for the footer, which is drawn in the full body.
    const QRect inner = body.adjusted(8, 8, -8, -20);
    // 72 is four rows of 18, matching the offsets 0, 18, 36 and 54 passed to the row helper below.
    const int blockTop = inner.bottom() + 1 - 72;
    // Clamped so that a short panel gives the tiles zero height instead of a negative one.
    const QRect tilesArea(inner.left(), inner.top(), inner.width(), std::max(0, blockTop - inner.top() - 8));
    const std::vector<QRect> tiles = dense::gridCells(tilesArea, 4, 2, 0, 6);
    const int n = card_.roundTrips;
    const QColor disciplineColour = card_.disciplineScore > 0   ? palette.positive
                                    : card_.disciplineScore < 0 ? palette.negative
                                                                : palette.textMuted;
    const struct {
        const char* caption;
        QString value;
        QColor colour;
    } kpis[] = {
        {"ROUND TRIPS", QString::number(n), palette.textPrimary},
        {"DAYS ON TAPE", QString::number(card_.daysOnTape), palette.textPrimary},
        {"HOURS ON TAPE", QString::number(card_.hoursOnTape, 'f', 1) + QLatin1Char('h'), palette.textPrimary},
        {"AVG HOLD", commanderDurationText(card_.avgHoldMs), palette.textPrimary},
        {"PLAYBOOK", commanderPercentText(card_.playbookLinked, n), palette.textPrimary},
        {"RISK PLAN", commanderPercentText(card_.plannedStop, n), palette.textPrimary},
        {"JOURNALED", commanderPercentText(card_.journaled, n), palette.textPrimary},
        {"DISCIPLINE",
         (card_.disciplineScore >= 1 ? QStringLiteral("+") : QString()) + QString::number(card_.disciplineScore),
         disciplineColour},
    };
    // Bounded by both lists, so neither is read past its end if the grid and the captions differ
    // in number.
    for (size_t i = 0; i < tiles.size() && i < std::size(kpis); ++i)
        dense::drawKpiTile(painter, tiles[i], QString::fromLatin1(kpis[i].caption), kpis[i].value, kpis[i].colour);

    const auto row = [&](int offset, const char* label, const QString& value, const QColor& colour) {
        dense::drawLabelValueRow(painter, QRect(inner.left(), blockTop + offset, inner.width(), 18),
                                 QString::fromLatin1(label), value, colour);
    };
    if (card_.topSetup.isEmpty())
        row(0, "TOP SETUP", translate(QStringLiteral("— none tagged")), palette.textMuted);
    else
        row(0, "TOP SETUP", QStringLiteral("%1  ×%2").arg(card_.topSetup, QString::number(card_.topSetupCount)), palette.textPrimary);
    row(18, "PLAYBOOK STREAK", cardStreakText(card_.playbookStreak),
        card_.playbookStreak > 0 ? palette.positive : palette.textMuted);
    row(36, "RISK STREAK", cardStreakText(card_.riskStreak), card_.riskStreak > 0 ? palette.positive : palette.textMuted);
    // The signs are part of the text, so both marks are given as plain counts: 3 mistakes reads
    // "−3 mistake".
    row(54, "DISCIPLINE MARKS",
        translate(QStringLiteral("+%1 patient  /  −%2 mistake")).arg(QString::number(card_.patientMarks), QString::number(card_.mistakeMarks)),
        palette.textPrimary);
    dense::drawLegendFooter(painter, body, QString::fromUtf8(kCardFooter), {});
}

} // namespace veltrane
