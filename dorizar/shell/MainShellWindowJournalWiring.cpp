/*
 * Connects the process-wide trade store and folder importer to a shell window, so that journal
 * changes lead to captures, vitals, milestones and toasts. wireJournalStore makes the connections
 * with the window as context, so they end with it, then resumes a stored import folder.
 * wireJournalFollowUps brings in older entries and saved paper books before milestones start
 * listening. Store signals sent before wireJournalStore has run do not reach the window.
 */
#include "shell/MainShellWindow.h"

#include "journal/TradeStore.h"
#include "journal/WatchedFolderImport.h"
#include "paper/AutoDuza.h"
#include "services/SettingsBehind.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellContextParts.h"
#include "shell/ShellContextState.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellTradeDockState.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"
#include "voice/TradeMilestones.h"
#include "zorevav/OrderEntryWindow.h"

#include <QDateTime>

#include <cmath>
#include <optional>

namespace veltrane {

namespace {

constexpr char kImportToastTitle[] = "Journal auto-import";
constexpr char kJournalToastTitle[] = "Journal";
constexpr char kUnreadableHeldClosesText[] = "%1 held closes could not be read";

// A value the journal could not fill (NaN) is no value.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// Reads the trade back by id and gives nothing when the store has no such trade. Optional figures
// travel as a flag plus a number, with the number set to 0 when the flag is off, so readers must
// test the flag.
std::optional<TradeMilestones::ClosedTrade> milestoneTradeFromJournal(qint64 id)
{
    JournalTrade trade;
    if (!TradeStore::instance().tradeById(id, trade))
        return std::nullopt;
    MilestoneTrade summary;
    // Local time, so a trade belongs to the day it closed on this machine's clock.
    summary.date = QDateTime::fromMSecsSinceEpoch(trade.closeMs).date();
    summary.net = finiteOrZero(trade.netPnl);
    // An R multiple needs a positive risk behind it: a multiple of 2.0 with a risk of 0 is
    // reported as no R, with both numbers 0.
    summary.hasR = std::isfinite(trade.rMultiple) && std::isfinite(trade.initialRisk) && trade.initialRisk > 0.0;
    summary.rMultiple = summary.hasR ? trade.rMultiple : 0.0;
    summary.risk = summary.hasR ? trade.initialRisk : 0.0;
    summary.hasStop = std::isfinite(trade.plannedStop) && trade.plannedStop > 0.0;
    summary.stop = summary.hasStop ? trade.plannedStop : 0.0;
    summary.hasTarget = std::isfinite(trade.plannedTarget) && trade.plannedTarget > 0.0;
    summary.target = summary.hasTarget ? trade.plannedTarget : 0.0;
    summary.exitPrice = finiteOrZero(averageFillPrice(trade.exitFills));
    summary.direction = trade.direction;
    return TradeMilestones::ClosedTrade{trade.account, trade.closeMs, summary};
}

// The process-wide store and squawk box keep the milestones' connections for the run,
// whichever window attached them.
void attachMilestonesOnce()
{
    TradeMilestones& milestones = TradeMilestones::instance();
    // A second window's call ends here; connecting again would handle every close twice.
    if (milestones.attached())
        return;
    milestones.setAttached(true);
    milestones.setTradeLoader(&milestoneTradeFromJournal);
    TradeStore* store = &TradeStore::instance();
    QObject::connect(store, &TradeStore::tradeClosed, store,
                     [](qint64 tradeId) { TradeMilestones::instance().onTradeClosed(tradeId); });
    SquawkEngine* squawk = &SquawkEngine::instance();
    QObject::connect(squawk, &SquawkEngine::sessionMarkReached, squawk,
                     [](const QString& mark) { TradeMilestones::instance().onSessionMark(mark); });
}

} // namespace

// Call once per window: the connections are not unique, so a second call would repeat every
// capture and toast.
void wireJournalStore(MainShellWindow* win)
{
    TradeStore* store = &TradeStore::instance();
    QObject::connect(store, &TradeStore::tradeClosed, win, [win](qint64 tradeId) {
        win->captureBlackBox(tradeId);
        win->classifyTradeOutcome(tradeId);
        if (win->tradeDockState->orderEntryWindow)
            win->tradeDockState->orderEntryWindow->scheduleEdgeRefresh();
    });
    // The vitals are evaluated first, as an argument, and their result is stored with the entry
    // context.
    QObject::connect(store, &TradeStore::tradeOpened, win,
            [win](qint64 tradeId) { win->captureEntryContext(tradeId, win->evaluateCockpitVitals(tradeId, true)); });
    // Updates to trades without an entry in evaluatedSizes are ignored.
    QObject::connect(store, &TradeStore::tradeUpdated, win, [win](qint64 tradeId) {
        if (win->evaluatedSizes.contains(tradeId))
            win->evaluateCockpitVitals(tradeId, false);
    });
    QObject::connect(store, &TradeStore::tradeIdChanged, win, [win](qint64 oldId, qint64 newId) {
        // Without a target there is nothing to follow; a re-keyed id 0 must not become one.
        if (win->dictationTargetTradeId != 0 && win->dictationTargetTradeId == oldId)
            win->dictationTargetTradeId = newId;
    });

    // The handler uses nothing of the window, which is passed only to bound the connection's life.
    QObject::connect(store, &TradeStore::heldClosesUnreadable, win, [](int count) {
        ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromLatin1(kJournalToastTitle)),
                                           translate(QString::fromLatin1(kUnreadableHeldClosesText)).arg(count));
    });

    WatchedFolderImport* importer = &WatchedFolderImport::instance();
    QObject::connect(importer, &WatchedFolderImport::filesImported, win,
            [](int fills, int roundTrips, int /*duplicates*/, const QString& fileName) {
                ToastManager::instance().showToast(ToastManager::Fill, translate(QString::fromLatin1(kImportToastTitle)),
                                                   journalImportToastText(fills, roundTrips, fileName));
            });
    const QString folder =
        settingValue(QLatin1String(WatchedFolderImport::kFolderSettingsKey), QString()).toString();
    // Anything added below this return runs only when a folder is stored.
    if (folder.isEmpty())
        return;
    // The folder has to be restored first, as the next two calls take no path of their own.
    importer->restoreFolder(folder);
    importer->rearmWatcher();
    importer->scanSoon();
}

// On the first call in a run, closes signalled during the import or the restore do not reach the
// milestones, which attach afterwards. Moving the attach up would let them through.
void wireJournalFollowUps(MainShellWindow* win)
{
    TradeStore::instance().importLegacyEntries();
    restoreSavedPaperBooks(win);
    attachMilestonesOnce();
    // Off unless the setting was stored as true, and then started through a named kick rather than
    // at once.
    if (settingValue(QLatin1String(kAutoDuzaArmedSetting), false).toBool())
        startKick(win, "autoDuzaKick", ShellContextState::kAutoDuzaKickMs, [win] { win->ensureAutoDuza(); });
}

} // namespace veltrane
