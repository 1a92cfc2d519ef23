// My tape and my moves: the trader's own fills and order events of the film's window, drawn over it.
#include "replay/GameFilmWindow.h"

#include "charts/ChartCanvasV3.h"
#include "journal/NormalizedSymbol.h"
#include "journal/TradeStore.h"
#include "replay/GameFilmWindowParts.h"
#include "replay/SessionRecorder.h"
#include "services/PoolTask.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QFileInfo>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The moves and voice notes the session logs of `folder` hold for the window, in time
// order; reads every log of the folder, so it runs on a worker where it can.
FilmMoves scanFilmMoves(const QString& folder, qint64 fromMs, qint64 toMs, const QString& canonicalSymbol)
{
    // Each event gives one mark; a voice note is an extra on top of it, so a note event can land
    // in both lists. An empty folder gives two empty lists without touching the disk.
    FilmMoves moves;
    if (folder.isEmpty())
        return moves;
    for (const SessionEvent& event : loadSessionEvents(folder, fromMs, toMs, canonicalSymbol)) {
        // Kind 0 stays for event types the switch does not name, notes among them. Submits and
        // fills share 1, cancels and flattens share 2, and changes of view or size share 3.
        int kind = 0;
        switch (event.type) {
        case SessionEventType::order_submit:
        case SessionEventType::fill:
            kind = 1;
            break;
        case SessionEventType::order_cancel:
        case SessionEventType::flatten:
            kind = 2;
            break;
        case SessionEventType::symbol_switch:
        case SessionEventType::tf_switch:
        case SessionEventType::panel_focus:
        case SessionEventType::qty_change:
            kind = 3;
            break;
        default:
            break;
        }
        moves.marks.append(FilmMark{event.tMs, kind});
        // The log's text names the note; only a plain file name inside the folder counts.
        const QString& name = event.detail;
        if (event.type != SessionEventType::note || !filmPlainNoteName(name))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        // A note whose file is gone keeps its mark but gets no voice entry, so playback never asks
        // for a missing path. The disk is asked here because this runs off the window's own
        // thread.
        if (QFileInfo(path).isFile())
            moves.voiceNotes.append(VoiceNoteMark{event.tMs, path});
    }
    return moves;
}

} // namespace

// Stores the choice and then fills or empties the lane. The hint appears only when a symbol is
// loaded and loadMyTape found nothing; that method redraws and relabels by itself, which is why
// the on branch can return early.
void GameFilmWindow::setMyTape(bool on)
{
    myTapeOn_ = on;
    writeSettingBehind(QLatin1String(kFilmMyTapeKey), on);
    if (on) {
        if (loadMyTape() == 0 && !symbol_.isEmpty())
            QToolTip::showText(myTapeButton->mapToGlobal(QPoint(0, -28)),
                               translate(QStringLiteral("No journaled fills inside this window")), myTapeButton);
        return;
    }
    // The list must be empty before refreshTapeMarks, which hands the chart whatever it holds.
    tapeFills_.clear();
    refreshTapeMarks();
    myTapeButton->setText(translate(QStringLiteral("MY TAPE")));
}

// Switching on starts a scan that may end much later; switching off clears marks, notes and label
// at once and disowns a scan still under way.
void GameFilmWindow::setMyMoves(bool on)
{
    myMovesOn_ = on;
    writeSettingBehind(QLatin1String(kFilmMyMovesKey), on);
    if (on) {
        loadMyMovesInBackground(true);
        return;
    }
    // A scan in flight compares its own serial with this one when it reports back. Raising it here
    // makes that reply drop itself, so marks cannot reappear after the lane was switched off.
    ++movesSerial_;
    myMovesPending_ = false;
    moveMarks_.clear();
    voiceNotes_.clear();
    nextVoiceNote_ = 0;
    refreshMoveMarks();
    myMovesButton->setText(translate(QStringLiteral("MY MOVES")));
}

// The local date on which the window starts is the reference for both the film's symbol and the
// journal's, so the two sides compared in loadMyTape are normalized the same way.
QString GameFilmWindow::canonicalFilmSymbol(const QString& symbol) const
{
    const QDate reference = QDateTime::fromMSecsSinceEpoch(fromMs_).date();
    return normalizeImportSymbol(symbol, 0, reference).symbol;
}

// Call it after resetForWindow, since both lanes read the symbol and the window's bounds from the
// members set there. With MY TAPE off the chart still gets the present tapeFills_, which clears
// old marks when the list is empty.
void GameFilmWindow::reloadOverlayLanes()
{
    if (myTapeOn_)
        loadMyTape();
    else
        refreshTapeMarks();
    if (myMovesOn_) {
        loadMyMovesInBackground();
        return;
    }
    // Needed here too: a scan begun for the previous window could otherwise deliver into this one.
    ++movesSerial_;
    myMovesPending_ = false;
    moveMarks_.clear();
    voiceNotes_.clear();
    nextVoiceNote_ = 0;
    refreshMoveMarks();
}

// Rebuilds the lane from nothing, so calling it twice does not double the marks. Without a symbol
// or with an empty window it ends with no marks and returns 0.
int GameFilmWindow::loadMyTape()
{
    tapeFills_.clear();
    if (!symbol_.isEmpty() && fromMs_ < toMs_ && retradeActive_) {
        // A re-trade's lane is the trade being re-traded, whatever else the journal holds.
        addTradeFills(retradeTrade_.entryFills);
        addTradeFills(retradeTrade_.exitFills);
        // Entries and exits come from separate lists, so they are merged by time. The stable sort
        // keeps an entry ahead of an exit that carries the same millisecond.
        std::stable_sort(tapeFills_.begin(), tapeFills_.end(),
                         [](const FillMark& a, const FillMark& b) { return a.tMs < b.tMs; });
    } else if (!symbol_.isEmpty() && fromMs_ < toMs_) {
        TradeFilter filter;
        // Drill fills and synthetic legs are not the user's tape.
        filter.excludeAccount = QStringLiteral("SIM");
        filter.excludeFillSource = QStringLiteral("SIM_THEO");
        const QString mine = canonicalFilmSymbol(symbol_);
        // The filter has no time bounds; addTradeFills does the clipping, fill by fill, so a trade
        // that began before the window still shows the fills that lie inside it.
        for (const JournalTrade& trade : TradeStore::instance().trades(filter)) {
            if (canonicalFilmSymbol(trade.symbol).compare(mine, Qt::CaseInsensitive) != 0)
                continue;
            addTradeFills(trade.entryFills);
            addTradeFills(trade.exitFills);
        }
        std::stable_sort(tapeFills_.begin(), tapeFills_.end(),
                         [](const FillMark& a, const FillMark& b) { return a.tMs < b.tMs; });
    }
    refreshTapeMarks();
    myTapeButton->setText(tapeFills_.isEmpty() ? translate(QStringLiteral("MY TAPE"))
                                               : translate(QStringLiteral("MY TAPE · %1")).arg(tapeFills_.size()));
    return int(tapeFills_.size());
}

// Both ends of the window count as inside. The sign of the quantity carries the side: -3 becomes
// size 3 with isBuy false, and 0 is skipped because it has no side.
void GameFilmWindow::addTradeFills(const QList<JournalFill>& fills)
{
    for (const JournalFill& fill : fills) {
        if (fill.unixMs < fromMs_ || fill.unixMs > toMs_ || fill.qty == 0)
            continue;
        tapeFills_.append(FillMark{fill.unixMs, fill.price, std::abs(fill.qty), fill.qty > 0});
    }
}

// Moves the chart's replay clock and repaints only when that changes how many marks are visible.
// The new count is kept in revealedMarks_, which onProgress compares against on later ticks.
void GameFilmWindow::revealMarksTo(qint64 t)
{
    const int before = chart_->parts().overlays.film.revealedCount();
    // A time at or before the start is lifted to the start: with fromMs_ 1000, t 400 gives 1000.
    // The result is never below zero.
    chart_->setReplayClock(t > fromMs_ ? t : std::max<qint64>(0, fromMs_));
    revealedMarks_ = chart_->parts().overlays.film.revealedCount();
    if (revealedMarks_ != before)
        chart_->update();
}

void GameFilmWindow::refreshTapeMarks()
{
    QList<FilmFill> fills;
    fills.reserve(tapeFills_.size());
    for (const FillMark& mark : std::as_const(tapeFills_))
        fills.append(FilmFill{mark.tMs, mark.price, mark.qty, mark.isBuy});
    chart_->setReplayFillMarks(fills);
    // Repainted without condition, because revealMarksTo repaints only on a changed count and a
    // new set can reveal just as many marks as the old one.
    chart_->update();
    revealMarksTo(clockMs());
}

// Clears the lane, scans the logs on the pool and applies the result if nothing newer was asked
// for meanwhile. setMyMoves passes true to get the hint when the scan finds nothing.
void GameFilmWindow::loadMyMovesInBackground(bool tellWhenNone)
{
    const quint64 serial = ++movesSerial_;
    // The last window's marks go at once; this one's follow when the logs are read.
    applyMyMoves(FilmMoves{});
    myMovesPending_ = !symbol_.isEmpty() && fromMs_ < toMs_;
    if (!myMovesPending_)
        return;
    // Folder, bounds and symbol are copied into the job here, so the worker reads no member of the
    // window while it runs.
    runOnPool(
        this,
        [folder = SessionRecorder::instance().dir(), fromMs = fromMs_, toMs = toMs_,
         symbol = canonicalFilmSymbol(symbol_)] { return scanFilmMoves(folder, fromMs, toMs, symbol); },
        [this, serial, tellWhenNone](const FilmMoves& moves) {
            // A newer request or a switch-off has raised the serial, and the pending flag now
            // belongs to that one, so it is left alone too.
            if (serial != movesSerial_)
                return;
            myMovesPending_ = false;
            applyMyMoves(moves);
            if (tellWhenNone && moveMarks_.isEmpty())
                QToolTip::showText(myMovesButton->mapToGlobal(QPoint(0, -28)),
                                   translate(QStringLiteral("No moves recorded inside this window")), myMovesButton);
        });
}

void GameFilmWindow::applyMyMoves(const FilmMoves& moves)
{
    moveMarks_ = moves.marks;
    voiceNotes_ = moves.voiceNotes;
    const qint64 clock = clockMs();
    // Points at the first note strictly after the clock, so notes already passed while the scan
    // ran are not played. With notes at 1000, 5000 and 9000 and the clock at 5000 the index is 2.
    // This relies on the notes being in time order.
    nextVoiceNote_ = int(std::find_if(voiceNotes_.cbegin(), voiceNotes_.cend(),
                                      [clock](const VoiceNoteMark& note) { return note.tMs > clock; }) -
                         voiceNotes_.cbegin());
    refreshMoveMarks();
    myMovesButton->setText(moveMarks_.isEmpty() ? translate(QStringLiteral("MY MOVES"))
                                                : translate(QStringLiteral("MY MOVES · %1")).arg(moveMarks_.size()));
}

void GameFilmWindow::refreshMoveMarks()
{
    chart_->setReplayMoveMarks(moveMarks_);
    chart_->update();
    revealMarksTo(clockMs());
}

} // namespace veltrane
