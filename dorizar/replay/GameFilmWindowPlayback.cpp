// Loading a window of the session's tape and playing it: the feed's progress, the clock and seeking.
#include "replay/GameFilmWindow.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/TradeStore.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/GameFilmWindowParts.h"
#include "ui/Translate.h"

#include <QJsonDocument>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace veltrane {

namespace {

// The slider holds an int while times are 64-bit. Negative offsets become 0, and anything past
// 2147483647 ms, about 24.8 days, stays at that maximum.
int filmSliderValue(qint64 ms)
{
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

} // namespace

// Starts a film from attempt 1. What belongs to the previous film is cleared first, then
// resetForWindow takes the new symbol and bounds, then the overlays read them, and the feed is
// asked last.
void GameFilmWindow::loadWindow(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine)
{
    attempt_ = 1;
    attemptTagIds_.clear();
    simFills_.clear();
    // Emptied before resetForWindow, which would otherwise take leftover marks for an earlier
    // attempt's ghost and name it in the attempt label.
    tapeFills_.clear();
    sessionStartMs_ = depthClockMs();
    ++loadSerial_;
    bookEpisodeCount_ = 0;
    bookPayload_.clear();
    declaredSetup = DrillSetup{};
    resetForWindow(symbol, fromMs, toMs, contextLine);
    refreshSetupButton();
    reloadOverlayLanes();
    if (!symbol_.isEmpty() && fromMs > 0 && toMs > fromMs)
        fetchBars(fromMs, toMs);
    // A window of at most one chunk is asked for in one load; a longer one goes through the feed's
    // session loading.
    if (toMs - fromMs <= ReplayFeed::kChunkMs)
        feed_->load(symbol_, fromMs, toMs);
    else
        feed_->loadSession(symbol_, fromMs, toMs);
}

// Shared by loadWindow, loadFromJson and runItAgain. It leaves attempt_, simFills_ and tapeFills_
// alone, so callers must set those beforehand; its attempt label and attempt tag already depend on
// them.
void GameFilmWindow::resetForWindow(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine)
{
    symbol_ = symbol.toUpper();
    // A stop and target planned by an earlier bracket in this sim book would otherwise still be on
    // record when the new window's first trade opens.
    if (mode_ == 1)
        TradeStore::instance().clearPlannedStopTarget(symbol_, simBook_);
    setupConditionCache_.clear();
    playbookCountCache_ = -1;
    fromMs_ = fromMs;
    toMs_ = toMs;
    contextLine_ = contextLine;
    syntheticBookCenter_ = 0.0;

    partialBadge->setText(translate(QString::fromUtf8(kFilmPartialTape)));
    partialBadge->setToolTip(translate(QString::fromUtf8(kFilmPartialTip)));
    setTapeBadges(false, false);

    bookLoaded_ = false;
    bookSnapshotCount_ = 0;
    lastBookStampMs_ = 0;
    bookIntervals_.clear();
    bookFirstIngest_ = true;
    bookStepMs_ = 0;
    refreshBookLabel();

    // onLoaded hides the ladder and its label when a window has no prints, so they are brought
    // back before the next result is known.
    ladder_->show();
    bookModeLabel->show();
    noTapeOverlay->setText(QString::fromUtf8(kFilmNoTapeOverlay));
    noTapeOverlay->hide();

    if (mode_ == 1) {
        ladder_->setZorevavEnabled(true);
        for (QWidget* control : {static_cast<QWidget*>(buyMktButton), static_cast<QWidget*>(sellMktButton),
                                 static_cast<QWidget*>(flattenButton), static_cast<QWidget*>(qtySpin)})
            if (control)
                control->setEnabled(true);
        simBanner->setText(translate(QString::fromUtf8(kFilmSimBanner)));
    }
    // Setting the symbol clears the ladder's figures, but only a changed symbol goes that way. For
    // the same symbol the settings are loaded again, the same call seekTo uses to reset the
    // session figures.
    if (ladder_->symbol() == symbol_)
        ladder_->loadSymbolSettings();
    else
        ladder_->setSymbol(symbol_);
    ladder_->setTradeModeLabel(mode_ == 1 ? QStringLiteral("SIM") : QStringLiteral("REPLAY"));

    chart_->setSymbol(chartSymbolKey());
    chart_->setDisplaySymbol(symbol_);
    chart_->setTimeframe(QStringLiteral("1m"));
    if (!chart_->replayMode())
        chart_->setReplayMode(true);

    // -1 stands for no bar revealed yet, so the next revealBarsTo starts at the front.
    barCursor_ = -1;
    lastPrice_ = 0.0;
    barMode_ = false;
    barFallbackPending_ = false;
    if (barTimer_)
        barTimer_->stop();
    barMarks_.clear();
    barClockMs_ = fromMs_;
    bars_.clear();
    scrubSlider->setToolTip(QStringLiteral(
        "Scrub the replay clock. Skipping forward does not re-play the skipped ticks; seeking BACKWARD resets the "
        "ladder's session stats (volume, delta, POC, VWAP) so a re-watch never double-counts."));
    noTapeBadge->setToolTip(translate(QStringLiteral("No ticks recorded for this window — nothing to replay.")));
    drillTagId_ = 0;
    attemptTagId_ = 0;
    // Tag requests carry the value of tagLoad_ they were sent under; raising it makes replies for
    // the previous load drop themselves. The ids and asked flags are reset around it because
    // ensureDrillTag and ensureAttemptTag return early while either is set.
    ++tagLoad_;
    drillTagAsked_ = false;
    attemptTagAsked_ = false;
    simPosition_ = 0;
    attemptTrades_.clear();
    if (mode_ == 1) {
        ensureDrillTag();
        ensureAttemptTag();
    }
    // With attempt_ at 3 and marks in tapeFills_ the label reads ATTEMPT 3 · GHOST #2; without
    // marks it is just ATTEMPT 3.
    if (mode_ == 1 && attemptLabel)
        attemptLabel->setText(tapeFills_.isEmpty()
                                  ? translate(QStringLiteral("ATTEMPT %1")).arg(attempt_)
                                  : translate(QStringLiteral("ATTEMPT %1 · GHOST #%2")).arg(QString::number(attempt_),
                                                                                            QString::number(attempt_ - 1)));
    // After the ladder took the symbol, which clears its figures.
    pushDrillSessionStats();
    if (scorecardVisible())
        refreshScorecard();
    refreshHeader();
    if (parentWidget())
        setWindowTitle(translate(blind_ ? QStringLiteral("%1 · %2 · BLIND") : QStringLiteral("%1 · %2"))
                           .arg(translate(mode_ == 1 ? QStringLiteral("Vir Ado") : QStringLiteral("Game Film")), symbol_));
}

// Bars and the placeholder book are brought up to this print before the ladder takes it in. The
// print's time is used only for the bars here; the mark clock moves in onProgress.
void GameFilmWindow::onTick(const QString& symbol, double price, double size, bool isBuy, qint64 tMs)
{
    lastPrice_ = price;
    revealBarsTo(tMs);
    showPlaceholderBook(price, false);
    ladder_->ingestTradeAtTime(symbol, price, size, isBuy, -1, false);
    chart_->setLastTrade(symbol, price, size, isBuy);
}

// Ends in one of three ways: an evaluation moves on from a day without ticks, a window with prints
// becomes playable, and any other empty window tries to replay bars before it reports that there
// is no tape.
void GameFilmWindow::onLoaded(int tickCount, bool truncated)
{
    // The slider counts milliseconds from the start of the feed's own window, which may be
    // narrower than the one asked for. Fifteen minutes give a range of 0 to 900000.
    scrubSlider->setRange(0, filmSliderValue(std::max<qint64>(0, feed_->toMs() - feed_->fromMs())));
    scrubSlider->setValue(0);
    if (evalRun && tickCount == 0) {
        // An evaluation passes over a day without tape.
        const QString label =
            evalSessionIndex_ >= 0 && evalSessionIndex_ < evalLabels.size() ? evalLabels.at(evalSessionIndex_) : QString();
        evalRun->logEvent(depthClockMs(), translate(QStringLiteral("No recorded tape for %1, skipped")).arg(label), 0);
        const int next = evalSessionIndex_ + 1;
        // Deferred to the event loop, so the next session's load does not begin inside the handler
        // of this one.
        QTimer::singleShot(0, this, [this, next] { startEvalSession(next); });
        return;
    }
    const bool prints = tickCount > 0;
    setTapeBadges(truncated || feed_->clamped(), !prints);
    scrubSlider->setEnabled(prints);
    playButton->setEnabled(prints);
    if (runAgainButton)
        runAgainButton->setEnabled(prints);
    clipButton->setEnabled(prints && !blind_);
    ladder_->setVisible(prints);
    bookModeLabel->setVisible(prints);
    noTapeOverlay->setVisible(!prints);
    refreshSpeedButtons();
    refreshClockLabel(feed_->fromMs());
    if (prints) {
        showPlaceholderBook(feed_->firstPrintPrice(), false);
        // The cursor goes back to the front, so the chart starts with just the bars due at the
        // window's start.
        barCursor_ = -1;
        revealBarsTo(feed_->fromMs());
        if (evalRun) {
            // evalActive_ keeps a repeated load from beginning the same session twice, and the
            // index check guards the label lookup.
            if (!evalActive_ && evalSessionIndex_ >= 0 && evalSessionIndex_ < evalLabels.size()) {
                evalRun->beginSession(evalLabels.at(evalSessionIndex_), depthClockMs());
                evalActive_ = true;
                refreshEvalBanner();
            }
            // An evaluation runs forward once: neither scrubbing nor a second run is offered,
            // which undoes the enabling a few lines above.
            scrubSlider->setEnabled(false);
            if (runAgainButton)
                runAgainButton->setEnabled(false);
        }
        return;
    }
    barFallbackPending_ = true;
    // Success shows only in barMode_; when it is still false, no bar replay began and the red
    // state text is set.
    startBarReplay();
    if (barMode_)
        return;
    stateLabel->setText(translate(QStringLiteral("NO TAPE FOR THIS WINDOW")));
    stateLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle).arg(QLatin1String(kFilmRed)));
}

// Follows the feed's clock: slider, bars, marks, voice notes, then the time label. In bar mode the
// bar clock is in charge, so nothing is done here.
void GameFilmWindow::onProgress(qint64 tMs, qint64 fromMs, qint64 /*toMs*/)
{
    if (barMode_)
        return;
    // While the user drags the slider it is not pulled back to the playing position.
    if (!scrubbing_)
        scrubSlider->setValue(filmSliderValue(tMs - fromMs));
    revealBarsTo(tMs);
    chart_->setReplayClock(tMs);
    const int revealed = revealedMarkCount();
    if (revealed != revealedMarks_) {
        revealedMarks_ = revealed;
        chart_->update();
    }
    // A note the clock jumped far past stays silent.
    while (nextVoiceNote_ < voiceNotes_.size() && voiceNotes_.at(nextVoiceNote_).tMs <= tMs) {
        const VoiceNoteMark& note = voiceNotes_.at(nextVoiceNote_);
        // Up to 1.5 seconds late still plays: a note at 10000 sounds when the clock reads 11200,
        // but not at 12000. The index moves on either way, so a note is not tried again until a
        // seek or a new scan sets the index anew.
        if (tMs - note.tMs <= 1500)
            SoundEngine::instance().playFile(note.path, 1.0f, QStringLiteral("voice"));
        ++nextVoiceNote_;
    }
    refreshClockLabel(tMs);
}

// Forward seeks only move the feed; backward ones first rebuild what the ladder and chart had
// gathered. In a blind film a target ahead of the clock is pulled back to the clock, so the future
// stays hidden.
void GameFilmWindow::seekTo(qint64 tMs)
{
    qint64 t = tMs;
    if (blind_ && t > clockMs())
        t = clockMs();
    if (barMode_) {
        seekBarClock(t);
        return;
    }
    if (!voiceNotes_.isEmpty()) {
        SoundEngine::instance().stopAll();
        nextVoiceNote_ = int(std::find_if(voiceNotes_.cbegin(), voiceNotes_.cend(),
                                          [t](const VoiceNoteMark& note) { return note.tMs > t; }) -
                             voiceNotes_.cbegin());
    }
    // Read before feed_->seek, because afterwards the position no longer tells which way the jump
    // went.
    const bool backward = t < feed_->positionMs();
    if (backward) {
        barCursor_ = -1;
        revealBarsTo(t);
        // A re-watch must not count volume, delta, POC and VWAP twice.
        ladder_->loadSymbolSettings();
        syntheticBookCenter_ = 0.0;
        const QList<ReplayFeed::DepthSnapshot>& snapshots = feed_->depthSnapshots();
        // The seek time is in milliseconds and snapshots are stamped in microseconds, so 5000 is
        // compared as 5000000. Having no snapshots at all counts as being before the book.
        const bool beforeBook = snapshots.isEmpty() || t * 1000 < snapshots.first().tUs;
        showPlaceholderBook(feed_->firstPrintPrice(), bookLoaded_ && beforeBook);
        // The ladder was just reset, so the engine's working orders and position, which a seek
        // does not change, are handed to it again.
        if (mode_ == 1 && paper_) {
            ladder_->setWorkingOrders(paper_->ordersFor(symbol_));
            ladder_->setPaperPosition(paper_->positionFor(symbol_.toUpper()));
        }
    }
    // A seek starts a new book measurement.
    bookFirstIngest_ = true;
    feed_->seek(t);
    // Taken from the feed after the seek, so it holds the place actually reached rather than the
    // one asked for.
    if (backward)
        lastScrubTimeMs_ = feed_->positionMs();
}

// Does the work of loadWindow from payloads already in hand; the window's bounds come from the
// ticks payload itself. Returns whether the feed accepted the ticks; bad bars or depth do not
// change that answer.
bool GameFilmWindow::loadFromJson(const QString& symbol, const QByteArray& ticksPayload, const QByteArray& barsPayload,
                                  const QByteArray& depthPayload)
{
    const QJsonObject ticksRoot = QJsonDocument::fromJson(ticksPayload).object();
    // JSON numbers are doubles, which hold epoch milliseconds exactly. A payload that does not
    // parse gives an empty object, and both bounds become 0.
    const qint64 from = qint64(ticksRoot.value(QLatin1String("from")).toDouble());
    const qint64 to = qint64(ticksRoot.value(QLatin1String("to")).toDouble());
    attempt_ = 1;
    attemptTagIds_.clear();
    simFills_.clear();
    tapeFills_.clear();
    sessionStartMs_ = depthClockMs();
    ++loadSerial_;
    bookEpisodeCount_ = 0;
    bookPayload_ = depthPayload;
    declaredSetup = DrillSetup{};
    resetForWindow(symbol, from, to, QString());
    refreshSetupButton();
    reloadOverlayLanes();
    // Must follow resetForWindow, which empties bars_. An answer without an ohlc array adds
    // nothing.
    for (const QJsonValue& value : QJsonDocument::fromJson(barsPayload).object().value(QLatin1String("ohlc")).toArray())
        bars_.append(value.toObject());
    revealBarsTo(from);
    const bool ok = feed_->loadFromJson(symbol_, ticksPayload);
    // Depth is parsed only after the ticks were accepted, so a refused tape does not end up with a
    // book.
    if (ok && !depthPayload.isEmpty())
        feed_->parseDepth(symbol_, depthPayload);
    return ok;
}

} // namespace veltrane
