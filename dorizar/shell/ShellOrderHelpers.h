#pragma once

// The window's helpers of orders and positions: the paper books, fills, routing and risk.
// Each takes the window whose state it reads; none of them is named on the window itself.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "paper/PaperOrder.h"

namespace veltrane {

class DomV2Window;
class MainShellWindow;
struct FixExecutionFacts;
struct OrderRow;

// The order a fill report concerns when the registry no longer holds it (placed before
// a restart, or finished): by the report's symbol and side, else by what the journal
// knows of the order id; nothing (after an ERROR line and a status message) when neither
// says. What the journal booked of the order, bar the fill of `fillKey`, seeds the fill
// tracker, so a late or repeated report books only what is new.
std::optional<OrderRow> orderOfUnheldFill(MainShellWindow* win, const QString& orderId, const FixExecutionFacts& facts,
                                          const QString& fillKey);
// A fill report the shell cannot book: an ERROR line, and the broker session's alarm
// (a status line without a session). `whyTemplate` is the English reason, its %1 `value`.
void alarmUnbookedFill(MainShellWindow* win, const QString& orderId, const char* whyTemplate, const QString& value);
// True when the journal and the live fill book both hold the fill of that key already:
// the broker sent it again.
bool liveFillBookedBefore(const MainShellWindow* win, const QString& fillKey);
// The main ladder and every extra one, each once, newest extra first; each ladder
// takes only what matches its own symbol.
void forEachLadder(MainShellWindow* win, const std::function<void(DomV2Window&)>& visit);
// The ladder's paper orders and position as the book holds them for that symbol's instrument.
void seedLadderPaperBook(MainShellWindow* win, DomV2Window* ladder, const QString& symbol);
// Any ladder anywhere (floating ones too) armed at this moment.
bool anyLadderArmed(const MainShellWindow* win);
// `wireDomToPaper` plus the ladder's own symbol-pick and session-flip requests.
void wireLadderRequests(MainShellWindow* win, DomV2Window* ladder);
// What every ladder the shell makes starts with, the main one and the extra ones alike: the
// chart theme, the menu's ladder switches, the shell's requests, and its symbol (its own
// when `symbol` is empty) with what the shell holds for it.
void prepareLadder(MainShellWindow* win, DomV2Window* ladder, const QString& symbol);
// The ladder on `symbol` (its own when empty) with the paper book and the cached gamma
// levels of that market.
void showLadderMarket(MainShellWindow* win, DomV2Window& ladder, const QString& symbol);
// Moves this ladder alone: its symbol, title, paper book and depth subscription.
void moveLadderToSymbol(MainShellWindow* win, DomV2Window* ladder, const QString& symbol);
// A symbol the ladder itself asks for goes to its link group, so the group follows; a
// ladder in no group moves alone.
void sendLadderSymbol(MainShellWindow* win, DomV2Window* ladder, const QString& symbol);
// One entry on the futures paper book; false, with the reason on the status line, when
// the book refused it.
bool placePaperEntry(MainShellWindow* win, const QString& symbol,
                     const std::function<uint64_t(class PaperZorevavEngine&)>& place);
// Start-up: the paper books that left a state file come back, reconciled with the
// journal's paper trips (the journal's fills the record); with no saved book, or one set
// aside, the journal's restored paper trips that neither book holds are dropped.
void restoreSavedPaperBooks(MainShellWindow* win);
// Books a paper fill into the journal as its announcement does, with the fee the
// commission schedule gives; false when the journal refuses it.
bool recordPaperFillInJournal(const PaperFill& fill, const QString& account, const QString& source);
// The Positions table takes the paper books' positions it has no row for.
void seedPaperPositions(MainShellWindow* win);
// A refused state file reaches the user as a warning toast, a failed save as an error toast.
void watchPaperStateRejections(MainShellWindow* win, class PaperZorevavEngine* engine);
// The guards, lockout first, as every new entry passes them: ticket, ladder, chart
// and market orders by command; an instrument whose contract details are on their way
// is refused until they come. `subject` names the entry in the lockout's refusal.
bool refuseEntry(MainShellWindow* win, const QString& subject, const QString& symbol, bool isBuy, int qty);
// The lockout's gate alone: under the lockout an order is refused, with the notice, unless
// it only reduces the open position (an exit); false when it may go.
bool refuseUnlessLockoutExit(MainShellWindow* win, const QString& subject, const QString& symbol, bool isBuy,
                             qint64 qty);
// Whether moving the futures paper book's order to that price is a move the lockout
// lets through (a protective stop tightened); false for an order the book does not hold.
bool paperMoveLowersRisk(MainShellWindow* win, quint64 orderId, double newPrice);
// The lockout's refusal of a move, told as an entry's is; `subject` names the move.
void refuseLockedMove(MainShellWindow* win, const QString& subject);
// The lockout's cut of broker exits larger than the position: each the broker holds is
// replaced by one of the position's size (the filled part kept); one whose frame has not
// gone out yet is cut here and goes out at that size.
struct BrokerExitTrims {
    int replacesSent = 0;
    int cutHere = 0;
};
BrokerExitTrims trimReversingBrokerExits(MainShellWindow* win);
// While the lockout holds, a fill may have turned a resting exit into an entry (a target
// left after its stop closed the position): every order that now opens or adds is
// cancelled, paper and broker, and every exit that would reverse is cut.
void holdLockoutAfterFill(MainShellWindow* win);
// The paper books' fill gate under the lockout: a triggered order fills only as an exit.
std::function<bool(const QString& book, bool buy, int qty)> lockoutFillGate(MainShellWindow* win);
// The broker refused to cancel this order. Under the lockout an order that adds to the
// position must not stay: its cancel goes out again, a bounded number of times; past
// that, or when it cannot go out, the trader is told to cancel it with the broker.
void resendRefusedLockoutCancel(MainShellWindow* win, const QString& orderId, const QString& reason);
// Run by completeStartup: the FIX session from broker.json (or the built-in test
// broker, connected only with VELTRANE_FIX_TEST=1); a Rithmic block is never connected.
void startBrokerSessions(MainShellWindow* win);

// The broker orders sent and not yet ended, kept whether or not the orders panel is
// open; the panel mirrors it. Made on first use, a child of the window. Cancels and
// modifies move rows here (a pending status remembers the one before it).
class OrderRegistry& orderRegistry(MainShellWindow* win);
// The registry as the last run stored it, followed by its store from now on; a file that
// cannot be read is set aside and reported. Made by orderRegistry on first use.
class OrderRegistry* makeRestoredOrderRegistry(MainShellWindow* win);
// The orders panel's model follows the registry from now on.
void mirrorOrdersPanel(MainShellWindow* win, class OrdersWindow* window);
// How an order's ClOrdID number comes.
enum class ClOrdNumberTake : uint8_t { Now, Waiting };
// Runs `send` with the order's number once the counter's file covers it: at once when a
// block stored ahead does (Now), else from the counter writer's completion once its block
// landed, in the order the numbers were taken (Waiting); the GUI thread never reads, writes
// or waits for the file. Before the counter was read the order waits for its number too.
// `refused` runs instead when the counter cannot be read or that block did not land. The
// user is told of every refusal; nothing may be sent then.
ClOrdNumberTake takeClOrdNumber(MainShellWindow* win, std::function<void(qint64)> send,
                                std::function<void()> refused = {});
// The orders still waiting for their number are refused, each logged: the window goes.
void refuseClOrdNumberWaiters(MainShellWindow* win);
// Reads the counter when it was not read yet and has its next block stored ahead, both off
// the GUI thread, so that the first order of the run does not wait for the disk; a counter
// that does not read is left to the orders that ask for a number to refuse.
void reserveClOrdNumbers(MainShellWindow* win);
// Waits until the counter was read and its writer landed what it was handed, and sends what
// waited for it. In tests.
void flushClOrdNumbers(MainShellWindow* win);
// Run once by the deferred start-up: a lockout stored for this trade day comes back
// (fromBoot); one of an earlier day is cleared; with the lockout off both keys stay.
void restoreRiskLockout(MainShellWindow* win);
// Reads the saved book (at start) and mirrors it into the positions table.
void restoreLiveFillBook(MainShellWindow* win);
// False when the file kept its old contents; the user has been told.
bool saveLiveFillBook(MainShellWindow* win);
// The same on a writer thread: `landed` runs on the GUI thread once the book as it stands
// now, or a newer one, is on disk, or once its write failed (the user has been told then).
void saveLiveFillBookThen(MainShellWindow* win, std::function<void()> landed);
// Writes a save still on its way now: a read of the file after this sees the newest book.
void flushLiveFillBook(MainShellWindow* win);
// Returns once every fill booked so far is committed by the journal and saved in the live
// book, its FIX inbound mark let go: what a test's check waits for.
void settleLiveFills(MainShellWindow* win);
// A fill the journal holds under its key and the live book does not (a kill came between
// the two) goes to the live book alone, in turn; false when there is nothing to catch up.
bool catchUpLiveFillBook(MainShellWindow* win, const QString& symbol, bool buy, int qty, double price,
                         const QString& fillKey);
void noteLastTradePrice(MainShellWindow* win, const QString& symbol, double price);
class PaperZorevavEngine* ensureOptionsPaperEngine(MainShellWindow* win);
// The tick the paper route uses for a symbol (0.25 for ES and NQ alike).
double paperTickSize(const QString& symbol);
// A sized quantity to the order ticket, which is opened first; counts of 0 or less are dropped.
void sendSizedQuantityToTicket(MainShellWindow* win, int qty, const QString& source);
// When the New York trade date moves on (18:00 New York), every ladder restarts its
// session and its seed and the basket trackers start over.
void restartLadderSessionsAtBoundary(MainShellWindow* win, int64_t nowMs);
void mirrorPaperOrdersPanel(MainShellWindow* win);

} // namespace veltrane
