// Trading the film: orders on the simulated book, flatten, run it again, drills and their tags.
#include "replay/GameFilmWindow.h"
#include "settings/DisplayZone.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/TradeStats.h"
#include "journal/TradeStore.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/DrillScenario.h"
#include "replay/GameFilmWindowParts.h"
#include "replay/SimOrders.h"
#include "services/FileWriteBehind.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QLabel>
#include <QSpinBox>

#include <optional>

namespace veltrane {

namespace {

constexpr char kFilmBlue[] = "#3b82f6";
// Journal account of the simulated fills. connectSim, onSimFill and onSimTradeClosed must agree on
// it, and loadMyTape filters out the same name to keep drill fills off the MY TAPE lane.
constexpr char kFilmSimAccount[] = "SIM";
constexpr char kFilmRetradeLegendLine[] = "ORIG = the trade as I took it · GROSS on every row: drill fills carry no fees";
constexpr char kFilmSaveDrillPromptTitle[] = "Save Drill — Vir Ado Library";
constexpr char kFilmSaveDrillTitle[] = "Save Drill";
constexpr char kFilmSaveDrillDone[] =
    "Saved to the Vir Ado library as \"%1\".\nPick it from Journal ▸ Vir Ado — or export it there as a file to share.";

} // namespace

// Does nothing without an engine or a symbol. The ladder's own flatten button takes another path,
// wired in connectSim.
void GameFilmWindow::flattenSim()
{
    if (!paper_ || symbol_.isEmpty())
        return;
    SoundEngine::instance().play(SoundEvent::flatten);
    // At the last print and with the symbol's own tick: a resting close on a stale print
    // never fills, and a fixed quarter would fill a 0.01-tick symbol 12.5 ticks away.
    paper_->flattenAtLast(symbol_, tickSize());
}

// Chooses the closed trade whose fills loadMyTape will show in place of the journal's. It does not
// redraw the lane itself, so call it before the window is loaded. Returns false outside mode 1,
// for id 0, for an unknown id and for a trade still open.
bool GameFilmWindow::setRetradeTrade(qint64 tradeId)
{
    // Dropped before any check, so a refused id leaves no earlier re-trade active.
    retradeActive_ = false;
    retradeTrade_ = JournalTrade{};
    JournalTrade trade;
    if (mode_ != 1 || tradeId == 0 || !TradeStore::instance().tradeById(tradeId, trade) || trade.isOpen())
        return false;
    retradeTrade_ = trade;
    retradeActive_ = true;
    myTapeOn_ = true;
    {
        // Shown on without writing the MY TAPE preference or running its handler.
        const QSignalBlocker block(myTapeButton);
        myTapeButton->setChecked(true);
    }
    scorecardLegend_->setText(translateUtf8(kFilmScorecardLegend) + QLatin1Char('\n') + translateUtf8(kFilmRetradeLegendLine));
    return true;
}

// Replays the same tape as a new attempt without loading it again. The old attempt is closed out
// first, its fills may become the ghost, the window is reset, and what a load would have set is
// put back from the feed before it rewinds and plays.
void GameFilmWindow::runItAgain()
{
    if (mode_ != 1 || !paper_ || symbol_.isEmpty() || barMode_)
        return;
    // In these three states the feed has no finished tape to rewind.
    const ReplayFeed::State state = feed_->state();
    if (state == ReplayFeed::State::Idle || state == ReplayFeed::State::Loading || state == ReplayFeed::State::Error)
        return;
    // Paused first, so no further print arrives while the old attempt is being closed out.
    feed_->pause();
    // Closed at the last print with the symbol's own tick: a market order would wait for the
    // first print of the rewound tape and fill at the window's start.
    if (paper_->positionFor(symbol_.toUpper()).qty != 0)
        paper_->flattenAtLast(symbol_, tickSize());
    // Orders still resting would otherwise fill on the rewound tape and count towards the new
    // attempt.
    paper_->cancelAllFor(symbol_);
    // Raised before resetForWindow, which puts the number in the label and in the name of the
    // attempt's tag.
    ++attempt_;
    // With MY TAPE off, the attempt just ended becomes the ghost, so its fills must be copied
    // before simFills_ is emptied. With MY TAPE on, the lane keeps what it shows.
    if (!myTapeOn_)
        tapeFills_ = simFills_;
    simFills_.clear();
    refreshTapeMarks();
    resetForWindow(symbol_, fromMs_, toMs_, contextLine_);
    // The reset cleared the badges, and no load follows to set them through onLoaded, so they are
    // worked out again from the tape the feed still holds.
    setTapeBadges(feed_->truncated() || feed_->clamped(), feed_->tickCount() == 0);
    // Likewise for the book: the reset marked it as not loaded, and the feed's kept snapshots go
    // through the usual handler again.
    onDepthLoaded(int(feed_->depthSnapshots().size()), feed_->depthTruncated());
    // Read after the flatten and the cancel, so ladder and chart start the attempt from the
    // engine's present state and not from what they last drew.
    const QList<PaperOrder> orders = paper_->ordersFor(symbol_);
    const PaperPosition position = paper_->positionFor(symbol_.toUpper());
    ladder_->setWorkingOrders(orders);
    ladder_->setPaperPosition(position);
    chart_->setWorkingOrders(orders);
    chart_->setPaperPosition(position);
    const QList<ReplayFeed::DepthSnapshot>& snapshots = feed_->depthSnapshots();
    // The snapshot's microseconds are cut to milliseconds: a first stamp of 2500000 is 2500, late
    // for a film that starts at 1000. An empty book counts as late too.
    const bool bookStartsLate = snapshots.isEmpty() || snapshots.first().tUs / 1000 > feed_->fromMs();
    showPlaceholderBook(feed_->firstPrintPrice(), bookLoaded_ && bookStartsLate);
    feed_->seek(feed_->fromMs());
    feed_->play();
}

DrillScenario GameFilmWindow::drillOfWindow(const QString& name, const QString& note) const
{
    DrillScenario drill;
    drill.name = name;
    drill.note = note;
    drill.symbol = symbol_;
    // The backend may have narrowed the window; the drill keeps what was recorded.
    const bool feedWindow = feed_->fromMs() < feed_->toMs();
    // An unloaded feed has no range of its own, and then the window as asked for is used. If an
    // hour was asked for and the feed holds fifteen minutes, the drill gets the fifteen.
    drill.fromMs = feedWindow ? feed_->fromMs() : fromMs_;
    drill.toMs = feedWindow ? feed_->toMs() : toMs_;
    return drill;
}

// The direct way to save: it writes before returning and gives back the new drill's id, or an
// empty string with the reason in error.
QString GameFilmWindow::saveWindowAsDrill(const QString& name, const QString& note, QString* error)
{
    DrillScenario drill = drillOfWindow(name, note);
    // Takes the drill by address, and the id is read from it only after the save succeeded.
    if (!saveDrillScenario(&drill, error))
        return {};
    return drill.id;
}

// Asks for a name, then writes in the background and reports once the write has ended. Needs a
// symbol and a window start above zero.
void GameFilmWindow::saveDrill()
{
    if (symbol_.isEmpty() || fromMs_ <= 0)
        return;
    // The suggested name is the symbol and the window's start in the display zone, not in UTC. The
    // prompt gets it by reference, so what the user types replaces it.
    QString name = QStringLiteral("%1 %2").arg(
        symbol_, toDisplayTime(QDateTime::fromMSecsSinceEpoch(fromMs_, QTimeZone::utc()))
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    QString note;
    if (!promptDrillName(this, translateUtf8(kFilmSaveDrillPromptTitle), name, note) || name.isEmpty())
        return;
    // Written by the file writer; told once on disk.
    fileWorkBehind(
        this,
        [drill = drillOfWindow(name, note)]() mutable {
            // The job returns its error text, with an empty string for success. The drill was
            // built when the job was created, so a window changed meanwhile does not alter what is
            // saved, and mutable is needed because the save takes its address.
            QString error;
            return saveDrillScenario(&drill, &error) ? QString() : error;
        },
        [this, name](const QString& error) {
            const QString title = translateUtf8(kFilmSaveDrillTitle);
            prompt::info(this, title, error.isEmpty() ? translateUtf8(kFilmSaveDrillDone).arg(name) : shownDrillError(error));
        });
}

// Ladder clicks and the market buttons all meet here, so an evaluation gets to judge each of these
// orders by the same route. A refusal leaves its reason in evalRefusal_.
void GameFilmWindow::placeSimOrder(const QString& symbol, bool buy, int qty, double limitPrice, bool market, int tpTicks,
                                   int slTicks, double tick, int bracketMode)
{
    SimOrderRequest request;
    request.symbol = symbol;
    request.buy = buy;
    request.qty = qty;
    request.limitPrice = limitPrice;
    request.market = market;
    request.tpTicks = tpTicks;
    request.slTicks = slTicks;
    request.tick = tick;
    request.bracketMode = bracketMode;
    // evalRun.get() is null when no evaluation is running. Only a refusal needs the banner; other
    // outcomes show through the engine's own signals.
    if (routeSimOrder(paper_, evalRun.get(), request, &evalRefusal_) == SimOrderOutcome::Refused)
        refreshEvalBanner();
}

void GameFilmWindow::placeSimMarketOrderQty(bool buy, int qty)
{
    // A market order carries 0.0 as its limit price, and the zero tick counts mean no target and
    // no stop.
    placeSimOrder(symbol_, buy, qty, 0.0, true, 0, 0, tickSize(), 0);
}

void GameFilmWindow::placeSimMarketOrder(bool buy)
{
    if (mode_ != 1 || !paper_)
        return;
    // Falls back to one contract when the window has no quantity box.
    placeSimMarketOrderQty(buy, qtySpin ? qtySpin->value() : 1);
}

// Asks the journal for the drill's tag at most once at a time. The window reset and each fill call
// it, so a request that failed is tried again at the next fill.
void GameFilmWindow::ensureDrillTag()
{
    if (drillTagId_ > 0 || drillTagAsked_)
        return;
    drillTagAsked_ = true;
    requestSimTag(TradeStore::instance(), simDrillTagName(fromMs_), this, [this, load = tagLoad_](int32_t id) {
        // A reply for an earlier load leaves the asked flag alone, because by now the flag
        // describes a newer request.
        if (load != tagLoad_)
            return;
        drillTagAsked_ = false;
        if (id <= 0)
            return;
        drillTagId_ = id;
        // Trips that closed before the id arrived were noted with 0 in this field and are
        // completed here.
        tagClosingTrips(load, &ClosingTrip::drillTagId, id);
    });
}

// Works like ensureDrillTag, with a tag name that also holds the attempt's number, so each run of
// the same window is told apart.
void GameFilmWindow::ensureAttemptTag()
{
    if (attemptTagId_ > 0 || attemptTagAsked_)
        return;
    attemptTagAsked_ = true;
    // The attempt has its row at once; its tag fills it once the journal made it.
    noteAttemptTagId(attempt_, 0);
    const QString name = simAttemptTagName(fromMs_, attempt_);
    // The attempt number is captured with the request, so the id lands in the row of the attempt
    // that asked for it.
    requestSimTag(TradeStore::instance(), name, this, [this, load = tagLoad_, attempt = attempt_](int32_t id) {
        if (load != tagLoad_)
            return;
        attemptTagAsked_ = false;
        if (id <= 0)
            return;
        attemptTagId_ = id;
        noteAttemptTagId(attempt, id);
        tagClosingTrips(load, &ClosingTrip::attemptTagId, id);
        if (scorecardVisible())
            refreshScorecard();
    });
}

// The pointer to member lets one loop serve both tag fields. For load 4 and drill id 12, a trip of
// load 4 holding drill 0 and attempt 7 becomes 12 and 7; trips of other loads and fields already
// set are left alone.
void GameFilmWindow::tagClosingTrips(quint64 load, int ClosingTrip::*tag, int id)
{
    // Trips that closed while the load's tag was on its way take it when told.
    for (ClosingTrip& trip : closingTrips_) {
        if (trip.tagLoad == load && trip.*tag == 0)
            trip.*tag = id;
    }
}

// The helper works on a list of int32_t while the member is a QList of int, so the ids are copied
// out, changed and copied back.
void GameFilmWindow::noteAttemptTagId(int attempt, int32_t id)
{
    QList<int32_t> ids(attemptTagIds_.cbegin(), attemptTagIds_.cend());
    noteAttemptTag(ids, attempt, id);
    attemptTagIds_ = QList<int>(ids.cbegin(), ids.cend());
}

// Wires feed, engine, journal, ladder and chart together. Call it once: the lambda connections
// cannot be recognised as duplicates, so a second call would handle each print and order twice.
void GameFilmWindow::connectSim()
{
    // Connected before the two other tick handlers below. Qt runs directly connected slots in the
    // order they were connected, so the engine sees a print before the journal and the evaluation
    // do.
    connect(feed_, &ReplayFeed::tick, paper_, [this](const QString& symbol, double price, double size, bool isBuy, qint64) {
        paper_->onReplayTrade(symbol, price, size, isBuy);
    });
    connect(feed_, &ReplayFeed::tick, this, [this](const QString& symbol, double price, double, bool, qint64) {
        TradeStore::instance().markPrice(symbol, price, QString::fromLatin1(kFilmSimAccount), simBook_.trimmed());
    });
    // Prices reach the evaluation only while a session is active. A flatten it asks for is
    // scheduled rather than carried out in the middle of handling the print.
    connect(feed_, &ReplayFeed::tick, this, [this](const QString&, double price, double, bool, qint64 tMs) {
        if (!evalRun || !evalActive_)
            return;
        evalRun->onPrice(price, tMs);
        if (evalRun->flattenRequested())
            scheduleEvalCheck();
    });
    // Records the planned stop and target under the sim account and this window's book, the same
    // place resetForWindow clears.
    connect(paper_, &PaperZorevavEngine::bracketArmed, this, [this](const QString& symbol, double stop, double target) {
        TradeStore::instance().setPlannedStopTarget(symbol, stop, target, QString::fromLatin1(kFilmSimAccount), simBook_);
    });
    connect(paper_, &PaperZorevavEngine::filled, this, &GameFilmWindow::onSimFill);
    connect(&TradeStore::instance(), &TradeStore::tradeClosed, this, &GameFilmWindow::onSimTradeClosed);
    // A close told under its row id was booked under its trip's id.
    connect(&TradeStore::instance(), &TradeStore::tradeIdChanged, this, [this](qint64 oldId, qint64 newId) {
        // Moves the waiting entry to the new id, so that onSimTradeClosed finds it under the id it
        // is told. The value is copied before the erase, which ends the iterator's life.
        if (const auto closing = closingTrips_.constFind(oldId); closing != closingTrips_.cend()) {
            const ClosingTrip moved = closing.value();
            closingTrips_.erase(closing);
            closingTrips_.insert(newId, moved);
        }
    });
    connect(paper_, &PaperZorevavEngine::orderBookChanged, this, [this](const QString& symbol) {
        // The full list is sent on each change, so ladder and chart replace what they show and
        // need not track single orders.
        const QList<PaperOrder> orders = paper_->ordersFor(symbol);
        ladder_->setWorkingOrders(orders);
        chart_->setWorkingOrders(orders);
    });
    connect(paper_, &PaperZorevavEngine::positionChanged, this, &GameFilmWindow::onSimPositionChanged);
    connect(ladder_, &DomV2Window::orderClickRequested, this,
            [this](const QString& symbol, bool buy, int qty, double limitPrice, int tpTicks, int slTicks, double tick,
                   int bracketMode) {
                placeSimOrder(symbol, buy, qty, limitPrice, false, tpTicks, slTicks, tick, bracketMode);
            });
    connect(ladder_, &DomV2Window::marketOrderRequested, this,
            [this](const QString& symbol, bool buy, int qty, int tpTicks, int slTicks, double tick, int bracketMode) {
                placeSimOrder(symbol, buy, qty, 0.0, true, tpTicks, slTicks, tick, bracketMode);
            });
    connect(ladder_, &DomV2Window::flattenRequested, this, [this](const QString& symbol) {
        SoundEngine::instance().play(SoundEvent::flatten);
        // The window's own tick: a fixed quarter would close a 0.01-tick symbol far away.
        paper_->flatten(symbol, tickSize());
    });
    // The ladder sends a signed id and the engine takes an unsigned one, hence the cast; the
    // chart's signal below is unsigned already.
    connect(ladder_, &DomV2Window::cancelOrderRequested, paper_,
            [this](qint64 orderId) { paper_->cancelOrder(uint64_t(orderId)); });
    connect(chart_, &ChartCanvasV3::cancelOrderRequested, paper_,
            [this](quint64 orderId) { paper_->cancelOrder(orderId); });
}

// Books one simulated fill: tags are asked for, the journal records it, the open trip before and
// after shows whether a trip ended, then come the mark, the evaluation and the sound.
void GameFilmWindow::onSimFill(const QString& symbol, bool buy, int qty, double price, const QString& kind,
                               bool wasBracketChild)
{
    const QString side = buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
    ensureDrillTag();
    ensureAttemptTag();
    // A trip belongs to the setup declared when it opened.
    if (simPosition_ == 0)
        tripSetup_ = declaredSetup;
    // Signed size, positive for long: from 2, selling 3 gives -1. It is counted here rather than
    // read from the engine, and the check above takes the setup only when it stands at 0.
    simPosition_ += buy ? qty : -qty;
    TradeStore& store = TradeStore::instance();
    const QString tripKey = TradeStore::tripKey(QString::fromLatin1(kFilmSimAccount), symbol, simBook_);
    const TradeStore::OpenTrip* before = store.openTrip(tripKey);
    // The id is copied out now, because recordFill may change the open trip that the pointer
    // refers to. 0 means no trip was open.
    const qint64 tripId = before ? before->trade.id : 0;
    store.recordFill(symbol, side, qty, price, 0.0, QString(), 0.0, QString::fromLatin1(kFilmSimAccount),
                     depthClockMs(), QString(), QString(), 0, simBook_);
    const TradeStore::OpenTrip* after = store.openTrip(tripKey);
    // Trip 41 open before and none after means it closed; 42 after means the fill reversed the
    // position and 41 closed as well. The same id on both sides is a scale in or out. The entry
    // keeps tags, setup and load as they are now, for onSimTradeClosed.
    if (tripId != 0 && (!after || after->trade.id != tripId))
        closingTrips_.insert(tripId, ClosingTrip{drillTagId_, attemptTagId_, tripSetup_, tagLoad_});
    // The mark takes the film's position, so it lines up with the replayed bars, while the journal
    // above was given depthClockMs().
    const qint64 clock = feed_->positionMs();
    simFills_.append(FillMark{clock, price, qty, buy});
    if (evalRun && evalActive_) {
        evalRun->onFill(buy, qty, price, clock);
        // Also checked when the status has left Running, since a fill can end an evaluation
        // without a flatten being asked for.
        if (evalRun->flattenRequested() || evalRun->status() != EvalStatus::Running)
            scheduleEvalCheck();
    }
    // Stop and target sounds are kept for bracket children; a stop or limit order placed by hand
    // gets the ordinary fill sound.
    if (wasBracketChild && kind == QLatin1String("STP"))
        SoundEngine::instance().play(SoundEvent::order_stop_hit);
    else if (wasBracketChild && kind == QLatin1String("LMT"))
        SoundEngine::instance().play(SoundEvent::order_target_hit);
    else
        SoundEngine::instance().play(SoundEvent::order_fill);
}

// Finishes a trip noted by onSimFill: adds the drill and attempt tags, links the declared setup
// and counts the trade in this attempt's figures. An id without an entry changes none of that,
// though a visible scorecard is still refreshed.
void GameFilmWindow::onSimTradeClosed(qint64 tradeId)
{
    // Only trips this window's own fills closed.
    const auto own = closingTrips_.constFind(tradeId);
    // The entry is copied out before it is erased, since the rest of the method still needs it.
    const std::optional<ClosingTrip> closing =
        own == closingTrips_.cend() ? std::nullopt : std::optional<ClosingTrip>(own.value());
    if (own != closingTrips_.cend())
        closingTrips_.erase(own);
    TradeStore& store = TradeStore::instance();
    JournalTrade trade;
    if (closing && closing->drillTagId > 0 && store.tradeById(tradeId, trade) &&
        trade.account.compare(QLatin1String(kFilmSimAccount), Qt::CaseInsensitive) == 0) {
        // The store only offers a toggle, which would take away a tag that is already there, so
        // each tag is looked up first.
        if (!trade.tagIds.contains(closing->drillTagId))
            store.toggleTradeTag(tradeId, closing->drillTagId);
        if (closing->attemptTagId > 0 && !trade.tagIds.contains(closing->attemptTagId))
            store.toggleTradeTag(tradeId, closing->attemptTagId);
        // A link needs both parts: snapshot -1 or node 0 means there is none. A trade already
        // linked keeps its link, and the declared setup fills only an empty place.
        const bool linked = trade.playbookSnapshotId != -1 && trade.playbookNodeId != 0;
        const DrillSetup& setup = closing->setup;
        if (setup.snapshotId >= 0 && setup.nodeId > 0 && !linked)
            store.setPlaybookLink(tradeId, setup.snapshotId, setup.nodeId, setup.label, setup.colorIndex);
    }
    // A close of an earlier attempt, told late, stays out of this attempt's figures.
    if (closing && closing->tagLoad == tagLoad_ && store.tradeById(tradeId, trade)) {
        // The trade is read again for this copy, because the read above is skipped when the trip
        // has no drill tag. A trip noted under load 5 is left out once tagLoad_ is 6.
        attemptTrades_.append(trade);
        pushDrillSessionStats();
    }
    if (scorecardVisible())
        refreshScorecard();
}

// Gives the ladder figures for this attempt only, from attemptTrades_ and the engine's open
// position, not from the whole journal.
void GameFilmWindow::pushDrillSessionStats()
{
    if (mode_ != 1 || !paper_ || symbol_.isEmpty())
        return;
    const PaperPosition position = paper_->positionFor(symbol_);
    SymbolSessionQuery query;
    query.symbol = symbol_;
    query.sinceMs = fromMs_;
    query.positionOpen = position.qty != 0;
    query.positionQty = position.qty;
    // Without a last price the open result is reported as unknown; computing it from 0 would show
    // a large false gain or loss.
    query.unrealizedKnown = position.qty != 0 && position.last > 0;
    // The signed quantity makes shorts come out right: average 100, last 102 and quantity -2 give
    // -4 points, or -200 at a point value of 50.
    if (query.unrealizedKnown)
        query.unrealizedPnl = (position.last - position.avg) * position.qty * pointValueFor(symbol_);
    ladder_->setSessionStats(computeTradeStats(query, attemptTrades_));
}

// Passes the engine's position to ladder, session figures and chart, then words it for the label.
// The label is optional, so it comes last and its absence stops nothing else.
void GameFilmWindow::onSimPositionChanged(const QString& symbol)
{
    const PaperPosition position = paper_->positionFor(symbol.toUpper());
    ladder_->setPaperPosition(position);
    pushDrillSessionStats();
    ladder_->update();
    chart_->setPaperPosition(position);
    if (!positionLabel)
        return;
    const double tick = tickSizeForSymbol(symbol);
    const int d = decimalsForTick(tick);
    if (position.qty != 0) {
        // Symbols with price format 1 show their average in 32nds; others get as many decimals as
        // their tick needs.
        const QString average = priceFormatForSymbol(symbol) == 1 ? formatPrice32nds(position.avg, tick)
                                                                  : QString::number(position.avg, 'f', d);
        // Points times quantity, without the point value, so this is not the money figure sent to
        // the ladder: 2 long from 100 with a last of 101.5 reads 3pt.
        const double open = position.last > 0.0 ? (position.last - position.avg) * position.qty : 0.0;
        // Only a long needs its plus sign added; a short's minus comes with the number.
        positionLabel->setText(translate(QStringLiteral("%1%2 @ %3 · u %4pt"))
                                   .arg(position.qty > 0 ? QStringLiteral("+") : QString(),
                                        QString::number(position.qty), average, QString::number(open, 'f', d)));
        positionLabel->setStyleSheet(QString::fromLatin1(kFilmStateStyle)
                                         .arg(QLatin1String(position.qty > 0 ? kFilmBlue : kFilmRed)));
        return;
    }
    // When flat, the label shows the realized points the engine holds for the symbol, in grey.
    positionLabel->setText(translate(QStringLiteral("FLAT · r %1pt")).arg(QString::number(position.realized, 'f', d)));
    positionLabel->setStyleSheet(QStringLiteral("color:%1; font-size:9px;").arg(QLatin1String(kFilmGrey)));
}

} // namespace veltrane
