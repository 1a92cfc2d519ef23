// What the main chart asks of the trading, alert and level services: orders placed,
// moved and cancelled from the chart, price alerts dragged and disarmed, drawn levels
// created, edited, deleted, muted, undone and redone, and the level alerts kept in step.

#include "shell/MainShellWindow.h"

#include "alerts/AlertVocabulary.h"
#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/LevelBackfiller.h"
#include "journal/LevelObject.h"
#include "journal/LevelTouchEngine.h"
#include "journal/LevelUndoStack.h"
#include "journal/LevelsStore.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/GameFilmWindow.h"
#include "replay/SessionRecorder.h"
#include "services/Logger.h"
#include "shell/LevelAlertKey.h"
#include "shell/ShellChartState.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kChartToastTitle[] = "Chart";
constexpr char kNoArmedLadderBody[] =
    "ARM the ladder for %1 to trade from the chart - it uses that ladder's size and bracket.";
constexpr char kLevelNotSavedBody[] = "I couldn't save that level — nothing was stored.";
constexpr char kAlertMovedTitle[] = "Alert moved to %1";
constexpr char kAlertMovedBody[] = "Still armed — drag it again to adjust.";
constexpr char kAlertDisarmedTitle[] = "Alert at %1 disarmed";
constexpr char kAlertDisarmedBody[] = "Still in the Alerts panel — re-arm it there.";
constexpr char kAlertArmedStatus[] = "Alert armed: %1 %2 %3";
constexpr char kNoteTitle[] = "Chart Note";
constexpr char kNoteLabel[] = "Note text:";
constexpr char kCancelDetail[] = "cancel #%1 (chart)";
constexpr char kMoveDetail[] = "move #%1 -> %2 (chart)";
constexpr int kAlertArmedStatusMs = 4000;
// Filled by logFormat, hence the {} marks; the texts above with %1 go through QString::arg, and
// the two kinds can't be swapped.
constexpr char kCrossSymbolUndoLog[] =
    "drawing undo/redo: op symbol '{}' != chart symbol '{}' — refusing cross-symbol apply (stack kept intact)";
// A ladder that knows no tick of its own trades index futures in quarters.

void toast(int level, const QString& title, const QString& body)
{
    ToastManager::instance().showToast(level, title, body);
}

void toastLevelNotSaved()
{
    toast(ToastManager::Error, translate(utf8(kChartToastTitle)), translate(utf8(kLevelNotSavedBody)));
}

// The batch writers keep the store quiet and say once what changed.
class QuietStore {
public:
    // Remembers the flag it found instead of assuming it was off, so a guard opened inside another
    // one leaves the store quiet until the outer one ends. The batch writers below close the
    // guard's scope first and then emit levelsChanged themselves.
    explicit QuietStore(LevelsStore& store) : store_(store), was_(store.signalsSuppressed())
    {
        store_.setSignalsSuppressed(true);
    }
    ~QuietStore() { store_.setSignalsSuppressed(was_); }
    QuietStore(const QuietStore&) = delete;
    QuietStore& operator=(const QuietStore&) = delete;

private:
    LevelsStore& store_;
    bool was_;
};

// Everything pushed while it lives undoes and redoes as one step.
class UndoBatch {
public:
    // The batch is closed by the destructor, so an early return or a continue inside the scope
    // can't leave it open. The stack is held by reference and must outlive the guard.
    explicit UndoBatch(LevelUndoStack& stack) : stack_(stack) { stack_.beginBatch(); }
    ~UndoBatch() { stack_.endBatch(); }
    UndoBatch(const UndoBatch&) = delete;
    UndoBatch& operator=(const UndoBatch&) = delete;

private:
    LevelUndoStack& stack_;
};

// Floating ladders are no children of the window; the shell's list of ladders holds them.
DomV2Window* armedLadderFor(MainShellWindow& shell, const QString& symbol)
{
    // A ladder counts only when it is armed and its contract matches the chart's symbol; the null
    // check covers list entries whose window has already been destroyed.
    const auto trades = [&symbol](const DomV2Window* ladder) {
        return ladder && ladder->isArmed() && symbolsMatch(symbol, ladder->symbol());
    };
    // Child ladders are tried first, so when several armed ladders match, a docked one wins over
    // one that is found only in the shell's list.
    for (DomV2Window* candidate : shell.findChildren<DomV2Window*>()) {
        if (trades(candidate))
            return candidate;
    }
    for (const QPointer<DomV2Window>& candidate : std::as_const(shell.domWindows)) {
        if (trades(candidate.data()))
            return candidate.data();
    }
    return nullptr;
}

// std::round takes halves away from zero.
double roundToTick(double price, double tick)
{
    // With a tick of 0.25, 5000.13 is 20000.52 ticks, rounds to 20001 and comes back as 5000.25. A
    // half such as 5000.125 also goes up to 5000.25, while -0.125 goes to -0.25. The tick must not
    // be zero, since it is the divisor.
    return std::round(price / tick) * tick;
}

// Null while no alerts panel is open, because the model is reached through that window. Callers
// test for it, and fetch the model again after opening the panel.
AlertsModel* alertsModelOf(const MainShellWindow& shell)
{
    return shell.marketDockState->alertsWindow ? shell.marketDockState->alertsWindow->model() : nullptr;
}

} // namespace

// Created on first use and then kept in the chart state, so all the level handlers here push to
// and undo from one history, whichever chart the edit came from.
LevelUndoStack& levelUndoStack(MainShellWindow* win)
{
    if (!win->chartState->levelUndoHistory)
        win->chartState->levelUndoHistory = new LevelUndoStack(win);
    return *win->chartState->levelUndoHistory;
}

// -- orders from the chart --

void MainShellWindow::chartPlaceOrder(const QString& symbol, bool buy, double price, bool stop)
{
    // NaN and infinity are turned away before any rounding, as neither can be put on a tick. The
    // same test guards the alert handlers below.
    if (!std::isfinite(price))
        return;
    // No armed ladder means no order: size, bracket and contract all come from the ladder, so
    // there is nothing to fall back on and the trader is told to arm one.
    DomV2Window* ladder = armedLadderFor(*this, symbol);
    if (!ladder) {
        toast(ToastManager::Info, translate(utf8(kChartToastTitle)), translate(utf8(kNoArmedLadderBody)).arg(symbol));
        return;
    }
    // The contract's one tick, the one the ladder, the ticket and the flatten use.
    const double tick = tickSizeForSymbol(ladder->symbol());
    // The clicked price can lie between two ticks, so it is snapped before either order call; both
    // then get the same rounded price and the tick it was rounded with.
    const double rounded = roundToTick(price, tick);
    // The ladder's symbol, not the chart's text: the order goes to the contract it trades.
    if (stop)
        onLadderStopOrder(ladder->symbol(), buy, ladder->parts().trading.qty(), rounded,
                          ladder->parts().trading.tpTicks(), ladder->parts().trading.slTicks(), tick);
    else
        onLadderMarketOrder(ladder->symbol(), buy, ladder->parts().trading.qty(), rounded, false,
                            ladder->parts().trading.tpTicks(), ladder->parts().trading.slTicks(), tick,
                            ladder->parts().trading.bracketMode());
}

void cancelChartOrder(MainShellWindow* win, quint64 orderId)
{
    // The sound and the session record follow only a cancel that the engine accepted, so an id it
    // refuses leaves no trace. The record is filed under the main chart's symbol, which is empty
    // when there is no main chart.
    if (!win->paperEngine || !win->paperEngine->cancelOrder(orderId))
        return;
    const QString symbol = win->chartCanvas ? win->chartCanvas->symbol() : QString();
    SoundEngine::instance().play(SoundEvent::order_cancel);
    SessionRecorder::instance().record(SessionEventType::order_cancel, symbol, utf8(kCancelDetail).arg(orderId),
                                       win->lastQuote(symbol));
}

void MainShellWindow::chartMoveOrder(quint64 orderId, double newPrice)
{
    if (!paperEngine)
        return;
    // The lock is tested before the engine is touched. While it is on, a move still goes through
    // if paperMoveLowersRisk accepts it, so an order can be moved to cut risk but not to add to
    // it.
    if (riskLocked && !paperMoveLowersRisk(this, orderId, newPrice)) {
        refuseLockedMove(this, QStringLiteral("Chart move"));
        return;
    }
    // From here on the move has been accepted; a refused one returns with no sound, no record and
    // no vitals note.
    if (!paperEngine->modifyOrder(orderId, newPrice))
        return;
    const QString symbol = chartCanvas ? chartCanvas->symbol() : QString();
    SoundEngine::instance().play(SoundEvent::order_submit);
    SessionRecorder::instance().record(SessionEventType::order_modify, symbol,
                                       utf8(kMoveDetail).arg(QString::number(orderId),
                                                             price2(newPrice)), lastQuote(symbol));
    noteVitalsMove(symbol);
}

// -- price alerts on the chart --

void MainShellWindow::chartMoveAlert(const QString& alertId, double price)
{
    AlertsModel* model = alertsModelOf(*this);
    // A missing model and an unknown id both end as row -1, so one test covers a closed panel and
    // an alert that was removed during the drag.
    const int row = model ? model->rowOfId(alertId) : -1;
    if (row < 0 || !std::isfinite(price))
        return;
    AlertEntry* entry = model->entryAt(row);
    // The entry is changed in place through the model's pointer, so rowChanged has to follow for
    // the model to pass the change on. Clearing fired makes an alert that has already gone off
    // live again at its new price; without it syncChartAlertLines would leave its line out.
    // Dropping it at the old price changes nothing in the entry.
    if (price > 0 && price != entry->threshold) {
        entry->threshold = price;
        entry->fired = false;
        model->rowChanged(row);
    }
    syncChartAlertLines();
    toast(ToastManager::Info, translate(utf8(kAlertMovedTitle)).arg(formatPriceForSymbol(price, entry->symbol)),
          translate(utf8(kAlertMovedBody)));
}

void MainShellWindow::chartDisarmAlert(const QString& alertId)
{
    AlertsModel* model = alertsModelOf(*this);
    const int row = model ? model->rowOfId(alertId) : -1;
    if (row < 0)
        return;
    // Threshold and symbol are copied before the model is changed, because the toast needs them
    // afterwards. The alert is disarmed and not removed, so its line leaves the charts while its
    // row stays in the panel.
    const double threshold = model->entryAt(row)->threshold;
    const QString symbol = model->entryAt(row)->symbol;
    model->setArmed(row, false);
    syncChartAlertLines();
    toast(ToastManager::Info, translate(utf8(kAlertDisarmedTitle)).arg(formatPriceForSymbol(threshold, symbol)),
          translate(utf8(kAlertDisarmedBody)));
}

bool MainShellWindow::armPriceAlert(const QString& symbol, double price, bool above)
{
    // The finite test is needed beside the sign test, since NaN <= 0 is false and would slip
    // through.
    if (symbol.trimmed().isEmpty() || !std::isfinite(price) || price <= 0)
        return false;
    // The trader asked for an alert: the panel that keeps it is opened rather than the ask lost.
    if (!marketDockState->alertsWindow)
        onAddAlertsPanel();
    // Fetched after the panel was opened, as there was no model before that. If there still is
    // none, false tells the caller that no alert was set.
    AlertsModel* model = alertsModelOf(*this);
    if (!model)
        return false;
    AlertEntry entry;
    entry.symbol = symbol;
    entry.op = above ? AlertEntry::Above : AlertEntry::Below;
    entry.threshold = price;
    model->addAlert(entry);
    showStatus(*this, translate(utf8(kAlertArmedStatus)).arg(symbol, alertOpSymbol(entry.op), formatPriceForSymbol(price, symbol)),
               kAlertArmedStatusMs);
    SquawkEngine::instance().announceAlertSet(symbol, price, above, 0.0);
    return true;
}

// -- level alerts --

void MainShellWindow::armLevelAlert(const LevelObject& level)
{
    // Only a stored, unmuted plain level with a positive price and its alert switch on gets an
    // entry; anything else is passed over silently, so callers can hand in whatever level they
    // have just saved. It doesn't look for an existing entry, so callers that change a level run
    // dropLevelAlerts first, or the level would end up with two.
    if (level.id <= 0 || level.kind != LevelObject::kPlainLevel || !std::isfinite(level.price1) ||
        level.price1 <= 0 || !level.alert_armed || level.muted)
        return;
    if (!marketDockState->alertsWindow)
        onAddAlertsPanel();
    AlertsModel* model = alertsModelOf(*this);
    if (!model)
        return;
    AlertEntry entry;
    entry.symbol = level.symbol;
    // A level above the last print is reached going up, one below going down.
    const double last = lastQuote(level.symbol).last;
    // With a last price of 5000, a level at 4990 gets CrossesDown and one at 5010 gets CrossesUp.
    // A level exactly at the last price, or a symbol with no last price yet, gets CrossesUp.
    entry.op = last > 0 && level.price1 < last ? AlertEntry::CrossesDown : AlertEntry::CrossesUp;
    entry.threshold = level.price1;
    // The key in the note is the one link between the alert and its level; dropLevelAlerts,
    // setLevelMuted and reconcileLevelAlerts find the entry by it. Changing the note cuts the
    // alert loose from its level.
    entry.note = levelAlertKey(level.id);
    model->addAlert(entry);
}

// Matches by the key in the note, and goes through the whole model so that repeated entries for
// one level go together. With disarmOnly the rows stay, which lets setLevelMuted arm the same
// entry again on unmuting.
void MainShellWindow::dropLevelAlerts(qint64 levelId, bool disarmOnly)
{
    AlertsModel* model = alertsModelOf(*this);
    if (!model)
        return;
    const QString note = levelAlertKey(levelId);
    // From the last row down, because removing a row shifts those after it. Taking out row 2 of 0
    // to 3 moves row 3 into its place, and that row has already been looked at; counting up would
    // skip it.
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        if (model->entryAt(row)->note != note)
            continue;
        if (disarmOnly)
            model->setArmed(row, false);
        else
            model->removeAlert(row);
    }
}

int MainShellWindow::reconcileLevelAlerts()
{
    // Counts the calls, including those that find no alerts panel and return 0.
    ++marketDockState->levelAlertReconciles;
    AlertsModel* model = alertsModelOf(*this);
    if (!model)
        return 0;
    int retired = 0;
    // Each entry is judged against the stored levels of its own symbol, not those of the chart in
    // view, so an alert on a symbol that isn't shown is kept as long as its level exists. The walk
    // runs backwards for the same reason as in dropLevelAlerts.
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        const AlertEntry* entry = model->entryAt(row);
        const int64_t levelId = levelIdFromAlertKey(entry->note);
        if (!levelAlertOrphaned(levelId, LevelsStore::instance().forSymbol(entry->symbol), true))
            continue;
        model->removeAlert(row);
        ++retired;
    }
    if (retired > 0)
        logFormat(LogLevel::Info,
                  "reconcileLevelAlerts: retired {} orphaned level alert(s) (backing level positively confirmed gone)",
                  retired);
    return retired;
}

// -- alert lines --

void MainShellWindow::syncChartAlertLines()
{
    ++marketDockState->chartAlertLineSyncs;
    for (ChartCanvasV3* chart : tradingCharts(this)) {
        // The list is built afresh for each chart and replaces what the chart had. With no alerts
        // panel it stays empty, and handing over the empty list is what clears the old lines.
        QList<ChartAlertLine> lines;
        if (marketDockState->alertsWindow) {
            const QString symbol = chart->symbol();
            for (const AlertEntry& entry : marketDockState->alertsWindow->model()->entries()) {
                const bool rule = !entry.conditions.empty();
                const bool plainPrice = !entry.isBookAlert() && !rule;
                // Either way round: an ESZ5 alert shows on an ES chart and an ES alert on an ESZ5 chart.
                const bool sameMarket = symbolsMatch(symbol, entry.symbol) || symbolsMatch(entry.symbol, symbol);
                // A line stands for one price that can still trigger. Book alerts and rules with
                // conditions have no single price to draw, and disarmed or fired alerts are no
                // longer waiting.
                if (plainPrice && entry.armed && !entry.fired && sameMarket)
                    lines.append({entry.id, entry.threshold});
            }
        }
        chart->setAlertLines(lines);
    }
}

// -- drawn levels --

void MainShellWindow::pushChartLevels()
{
    // A QPointer turns null when its chart is destroyed, so the dead entries are dropped before
    // the loop below calls through the rest.
    chartState->drawingCharts.removeIf([](const QPointer<ChartCanvasV3>& chart) { return chart.isNull(); });
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(chartState->drawingCharts))
        chart->setLevels(LevelsStore::instance().forSymbol(chart->symbol()));
    // The main chart may or may not be in the drawing list; the test keeps it from being given its
    // levels twice.
    if (chartCanvas && !chartState->drawingCharts.contains(chartCanvas))
        chartCanvas->setLevels(LevelsStore::instance().forSymbol(chartCanvas->symbol()));
    // Comes last so that the touch engine watches the same stored levels the charts have just been
    // given.
    watchChartedLevels(this);
}

void watchChartedLevels(MainShellWindow* win)
{
    // Joins the trading charts with the drawing charts, leaving out repeats, so a symbol is
    // watched even if it is shown in only one of the two lists.
    QList<ChartCanvasV3*> charts = tradingCharts(win);
    for (const QPointer<ChartCanvasV3>& chart : std::as_const(win->chartState->drawingCharts)) {
        if (chart && !charts.contains(chart.data()))
            charts.append(chart.data());
    }
    QSet<QString> watched;
    LevelsStore& store = LevelsStore::instance();
    for (const ChartCanvasV3* chart : std::as_const(charts)) {
        const QString& symbol = chart->symbol();
        // Compared in upper case, so "esz5" and "ESZ5" count as one symbol and the engine gets its
        // levels once, under the first spelling met. A chart without a symbol has nothing to
        // watch.
        if (symbol.isEmpty() || watched.contains(symbol.toUpper()))
            continue;
        watched.insert(symbol.toUpper());
        LevelTouchEngine::instance().setLevels(symbol, store.forSymbol(symbol));
    }
}

namespace {

// Each symbol's summaries are read once, however many of the charts show it.
void showLevelSummariesOf(MainShellWindow* win, const QList<ChartCanvasV3*>& charts)
{
    QHash<QString, QHash<int64_t, LevelTouchSummary>> read;
    for (ChartCanvasV3* chart : charts) {
        const QString& symbol = chart->symbol();
        auto summaries = read.find(symbol);
        if (summaries == read.end())
            summaries = read.insert(symbol, LevelsStore::instance().summariesForSymbol(symbol));
        // Notes which symbol the main chart's summaries were last read for; other charts leave it
        // alone.
        if (chart == win->chartCanvas)
            win->chartState->levelSummarySymbol = symbol;
        chart->setLevelSummaries(*summaries);
    }
}

} // namespace

void MainShellWindow::refreshLevelSummaries()
{
    showLevelSummariesOf(this, everyChart(this));
}

void refreshLevelSummariesOf(MainShellWindow* win, const QString& symbol)
{
    QList<ChartCanvasV3*> charts = everyChart(win);
    // Compares whole symbols apart from case, not by symbolsMatch, so a change on ES doesn't
    // reload a chart on ESZ5. Summaries are stored and read per symbol as written.
    charts.removeIf([&symbol](const ChartCanvasV3* chart) {
        return chart->symbol().compare(symbol, Qt::CaseInsensitive) != 0;
    });
    showLevelSummariesOf(win, charts);
}

namespace {

// By its window, which holds it from the start: the film is wired before it is listed.
bool isFilmChart(const ChartCanvasV3& chart)
{
    for (const QObject* parent = chart.parent(); parent; parent = parent->parent()) {
        if (qobject_cast<const GameFilmWindow*>(parent))
            return true;
    }
    return false;
}

} // namespace

void showChartLevelTouches(MainShellWindow* win, ChartCanvasV3& chart)
{
    // Gathered from every open chart and not just this one, since cancelExcept drops the work for
    // symbols outside the list.
    QStringList charted;
    for (const ChartCanvasV3* open : everyChart(win))
        charted.append(open->symbol());
    LevelBackfiller& backfiller = LevelBackfiller::instance();
    // A symbol no chart shows any more would hold the shown ones' history back.
    backfiller.cancelExcept(charted);
    showLevelSummariesOf(win, {&chart});
    // The film chart files its levels under a key of its own, which no live tape prints, and
    // plays a span of its own: the recent live history says nothing about its levels.
    if (isFilmChart(chart))
        return;
    for (const LevelObject& level : LevelsStore::instance().forSymbol(chart.symbol()))
        backfiller.backfillLevel(level);
}

// Stores a new drawing of any kind, not just notes; only a note without text opens the prompt.
// Returns true when the store has taken it, false when the prompt was cancelled or left blank or
// the store refused.
bool MainShellWindow::chartAddNote(const LevelObject& obj)
{
    LevelObject level = obj;
    // A stamped price label arrives with its text.
    if (level.kind == LevelObject::kNote && level.note.isEmpty()) {
        bool ok = false;
        const QString title = translate(utf8(kNoteTitle));
        const QString label = translate(utf8(kNoteLabel));
        const QString note = chartState->chartNotePrompt ? chartState->chartNotePrompt(title, label, &ok)
                                             : prompt::getText(this, title, label, QLineEdit::Normal, QString(), &ok);
        if (!ok || note.trimmed().isEmpty())
            return false;
        level.note = note;
    }
    LevelsStore& store = LevelsStore::instance();
    const int64_t id = store.upsert(level);
    if (id > 0) {
        // Read back so that the alert, the backfill and the undo entry carry the id the store
        // assigned; the drawing as it came in may have none yet.
        const LevelObject stored = store.byId(id);
        armLevelAlert(stored);
        LevelBackfiller::instance().backfillLevel(stored);
        levelUndoStack(this).pushCreate(stored);
    } else {
        toastLevelNotSaved();
    }
    pushChartLevels();
    return id > 0;
}

void editChartLevel(MainShellWindow* win, const LevelObject& obj)
{
    LevelsStore& store = LevelsStore::instance();
    // Read before the upsert overwrites it, as undo needs the old state. If nothing was stored
    // under that id, before has no positive id and the edit is saved without an undo step.
    const LevelObject before = store.byId(obj.id);
    const int64_t id = store.upsert(obj);
    if (id > 0) {
        const LevelObject after = store.byId(id);
        // The old entry goes before the new one is added, so a level dragged from 5000 to 5010
        // ends with a single alert at 5010. If the edit switched the alert off, armLevelAlert adds
        // nothing and the level is left without one.
        win->dropLevelAlerts(id, false);
        win->armLevelAlert(after);
        if (before.id > 0)
            levelUndoStack(win).pushEdit(before, after);
    } else {
        toastLevelNotSaved();
    }
    win->pushChartLevels();
}

void deleteChartLevel(MainShellWindow* win, qint64 id)
{
    LevelsStore& store = LevelsStore::instance();
    // The whole level is copied first, because after the removal there would be nothing left to
    // put on the undo stack.
    const LevelObject before = store.byId(id);
    if (store.remove(id)) {
        win->dropLevelAlerts(id, false);
        if (before.id > 0)
            levelUndoStack(win).pushDelete(before);
    }
    win->pushChartLevels();
}

// Deletes the levels with these ids as one undo step. It copies them, removes them with the store
// quiet, announces the change once, and then drops their alerts and records the deletions.
void MainShellWindow::saveChartLevels(const QList<qint64>& ids)
{
    LevelsStore& store = LevelsStore::instance();
    QList<LevelObject> before;
    for (const qint64 id : ids) {
        const LevelObject level = store.byId(id);
        if (level.id > 0)
            before.append(level);
    }
    QString symbol;
    QSet<qint64> removed;
    {
        const QuietStore quiet(store);
        for (const qint64 id : ids) {
            // The symbol for the announcement is taken from the first id that has one, and must be
            // read before that level is removed.
            if (symbol.isEmpty())
                symbol = store.byId(id).symbol;
            if (store.remove(id))
                removed.insert(id);
        }
    }
    if (!removed.isEmpty() && !symbol.isEmpty())
        emit store.levelsChanged(symbol);
    {
        LevelUndoStack& stack = levelUndoStack(this);
        const UndoBatch batch(stack);
        for (const LevelObject& level : std::as_const(before)) {
            // Only levels that really went are recorded. If ids 7, 8 and 9 are asked for and the
            // store refuses 8, the batch holds 7 and 9, one undo brings both back, and 8 keeps its
            // alert.
            if (!removed.contains(level.id))
                continue;
            dropLevelAlerts(level.id, false);
            stack.pushDelete(level);
        }
    }
    pushChartLevels();
}

void MainShellWindow::onChartLevelsChanged(const QList<LevelObject>& before, const QList<LevelObject>& after)
{
    LevelsStore& store = LevelsStore::instance();
    // The lists are paired by position, before[j] with after[j]. If one is longer, its surplus is
    // ignored: three before and two after handle two pairs.
    const qsizetype n = std::min(before.size(), after.size());
    bool failed = false;
    {
        const QuietStore quiet(store);
        LevelUndoStack& stack = levelUndoStack(this);
        const UndoBatch batch(stack);
        for (qsizetype j = 0; j < n; ++j) {
            const int64_t id = store.upsert(after[j]);
            // A refused level doesn't stop the rest; the failure is remembered and reported in one
            // toast after the loop.
            if (id <= 0) {
                failed = true;
                continue;
            }
            const LevelObject stored = store.byId(id);
            dropLevelAlerts(id, false);
            armLevelAlert(stored);
            if (before[j].id > 0)
                stack.pushEdit(before[j], stored);
        }
    }
    if (failed)
        toastLevelNotSaved();
    // Testing n first keeps first() off an empty list. When there is no symbol to announce, a
    // failed save still pushes the stored levels, so the charts go back to what was really kept.
    if (n > 0 && !after.first().symbol.isEmpty())
        emit store.levelsChanged(after.first().symbol);
    else if (failed)
        pushChartLevels();
}

void MainShellWindow::setLevelMuted(const QString& chartSymbol, qint64 id, bool muted)
{
    LevelsStore& store = LevelsStore::instance();
    // Both flags are written before the levels are read again below, because armLevelAlert turns
    // away a level that is still muted or not armed.
    store.setMuted(id, muted);
    store.setArmed(id, !muted);
    if (muted) {
        dropLevelAlerts(id, true);
        pushChartLevels();
        return;
    }
    AlertsModel* model = alertsModelOf(*this);
    const QList<LevelObject> levels = store.forSymbol(chartSymbol);
    const auto level = std::find_if(levels.cbegin(), levels.cend(), [id](const LevelObject& l) { return l.id == id; });
    // Unmuting doesn't open an alerts panel: with no model the flags are stored and the charts
    // updated, but no entry is made.
    if (model && level != levels.cend() && level->kind == LevelObject::kPlainLevel && level->price1 > 0) {
        const QString note = levelAlertKey(id);
        int row = -1;
        for (int r = 0; r < model->rowCount() && row < 0; ++r) {
            if (model->entryAt(r)->note == note)
                row = r;
        }
        // The entry that muting left disarmed is armed again if it is still there; a new one is
        // made only when it has gone, so muting and unmuting doesn't pile up alerts.
        if (row >= 0)
            model->setArmed(row, true);
        else
            armLevelAlert(*level);
    }
    pushChartLevels();
}

void MainShellWindow::undoRedoDrawing(const QString& chartSymbol, bool redo)
{
    LevelUndoStack& stack = levelUndoStack(this);
    const QList<LevelUndoEntry>& history = redo ? stack.redo : stack.undo;
    if (history.isEmpty())
        return;
    // Looks at the newest entry without taking it off, since the symbol must be checked before
    // undoBatch or redoBatch moves anything. It is a copy, as it is still needed for the
    // announcement after the history has changed.
    const QString symbol = history.last().symbol();
    if (symbol.isEmpty())
        return;
    // A batch drawn on another symbol waits for it.
    if (symbol.compare(chartSymbol, Qt::CaseInsensitive) != 0) {
        logFormat(LogLevel::Warn, kCrossSymbolUndoLog, symbol.toStdString(), chartSymbol.toStdString());
        return;
    }
    const QList<LevelUndoAction> actions = redo ? stack.redoBatch() : stack.undoBatch();
    if (actions.isEmpty())
        return;
    LevelsStore& store = LevelsStore::instance();
    {
        const QuietStore quiet(store);
        for (const LevelUndoAction& action : actions) {
            if (action.kind == LevelUndoAction::Remove) {
                dropLevelAlerts(action.id, false);
                store.remove(action.id);
            } else if (action.kind == LevelUndoAction::Upsert) {
                // A level the store refuses gets no alert: it would point at nothing.
                const int64_t putId = store.upsert(action.level);
                if (putId <= 0)
                    continue;
                // Dropped before arming, so a level restored at another price doesn't keep the
                // alert of the price it had.
                dropLevelAlerts(putId, false);
                armLevelAlert(store.byId(putId));
            }
        }
    }
    emit store.levelsChanged(symbol);
    pushChartLevels();
}

// -- services whose own panels come later: each request is kept so its trigger shows --


} // namespace veltrane
