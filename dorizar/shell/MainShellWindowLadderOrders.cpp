/*
 * Connects a price ladder to the paper trading engine in both directions. Ladder signals go out to
 * window handlers, which check the request, call the engine, play a sound and write a session
 * record carrying the quote from lastQuote. Engine signals come back as fresh working orders and a
 * fresh position, gathered across the book symbols of the ladder's instrument. Those signals
 * report changes, so seedLadderPaperBook supplies the starting state when a ladder takes a symbol.
 * New entries are turned away while a live broker is online, whereas flattening, moving and
 * cancelling do not ask about it here.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPrintState.h"

#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "panels/planning/TrailStopWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/SessionRecorder.h"
#include "shell/PaperInstrument.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "voice/WakeWord.h"

#include <QtNumeric>

#include <algorithm>

namespace veltrane {

namespace {

// How old a top of book lastQuote still takes.
constexpr int64_t kQuoteTopMaxAgeMs = 5000;
constexpr char kLadderPaperModeLabel[] = "PAPER";
constexpr char kLadderOrderToastTitle[] = "Ladder";
constexpr int kLadderLiveRefusedMs = 6000;
constexpr char kLadderLiveBody[] =
    "Live broker connected — ladder live routing is the next phase; paper trading is disabled meanwhile.";
// The symbol goes in for %1 after translation, so a translated text has to keep that placeholder.
constexpr char kLadderFlatBody[] = "Flat — no open position or working orders in %1.";

QString ladderSideWord(bool buy)
{
    return buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
}

// Up to six significant digits, no trailing zeros: 21345.75 reads 21345.8.
QString ladderGeneralPrice(double price)
{
    // Used for session log text; the order itself carries the unrounded price.
    return QString::number(price, 'g', 6);
}

// A stop entry's bracket leg `ticks` away from it, on the winning or the losing side; 0 for none.
double ladderStopBracketPrice(double entry, bool buy, int ticks, double tick, bool target)
{
    // Winning means above the entry for a buy and below it for a sell, so the leg is added when
    // buy and target agree. With entry 5000, 8 ticks of 0.25 give a distance of 2: a buy gets its
    // target at 5002 and its stop at 4998, a sell its target at 4998 and its stop at 5002.
    if (ticks < 1)
        return 0.0;
    const double away = ticks * tick;
    return buy == target ? entry + away : entry - away;
}

// What the ladder shows: every book symbol of its instrument at once, never whichever
// of ES and ESZ5 moved last.
PaperInstrumentBook ladderPaperBook(const PaperZorevavEngine& engine, const QString& ladderSymbol)
{
    return paperInstrumentBook(engine, ladderSymbol,
                               [&ladderSymbol](const QString& book) { return DomIdentity::matches(ladderSymbol, book); });
}

} // namespace

namespace {

// True when a live broker is attached: ladder and chart entries are then refused with a
// notice, since they have no live route.
bool refuseLadderEntryWhileLive(MainShellWindow* win);

} // namespace

// Pushes the current label, lockout and hedging state first, because the connections made
// afterwards report later changes only. Calling it twice for one ladder would connect the lambdas
// twice and send every click as two orders.
void MainShellWindow::wireDomToPaper(DomV2Window* ladder)
{
    if (!ladder)
        return;
    PaperZorevavEngine* engine = ensurePaperEngine();
    ladder->setTradeModeLabel(QString::fromLatin1(kLadderPaperModeLabel));
    ladder->setRiskLockout(riskLocked);
    ladder->setHedgingAllowed(engine->hedgingAllowed());
    connect(engine, &PaperZorevavEngine::hedgingChanged, ladder, &DomV2Window::setHedgingAllowed);
    connect(ladder, &DomV2Window::hedgingToggleRequested, this, &MainShellWindow::setPaperHedging);
    // A click on a price is an entry at that price; the market request below shares the handler,
    // with 0.0 as a price that its log text leaves out.
    connect(ladder, &DomV2Window::orderClickRequested, this,
            [this](const QString& symbol, bool buy, int qty, double limitPrice, int tpTicks, int slTicks, double tick,
                   int bracketMode) {
                onLadderMarketOrder(symbol, buy, qty, limitPrice, false, tpTicks, slTicks, tick, bracketMode);
            });
    connect(ladder, &DomV2Window::marketOrderRequested, this,
            [this](const QString& symbol, bool buy, int qty, int tpTicks, int slTicks, double tick, int bracketMode) {
                onLadderMarketOrder(symbol, buy, qty, 0.0, true, tpTicks, slTicks, tick, bracketMode);
            });
    connect(ladder, &DomV2Window::stopOrderRequested, this, &MainShellWindow::onLadderStopOrder);
    connect(ladder, &DomV2Window::reverseRequested, this,
            [this](const QString& symbol) { onPositionScaleRequested(symbol, 100, true); });
    connect(ladder, &DomV2Window::flattenRequested, this, &MainShellWindow::onLadderFlatten);
    // The raw ladder pointer can be captured here because the ladder is the sender: its
    // destruction removes the connection.
    connect(ladder, &DomV2Window::modifyOrderRequested, this,
            [this, ladder](qint64 orderId, double newPrice) { onLadderOrderMoved(ladder, orderId, newPrice); });
    connect(ladder, &DomV2Window::cancelOrderRequested, this,
            [this, ladder](qint64 orderId) { onLadderOrderCancelled(ladder, orderId); });
    // The wake word hears the new arm state before anything else does.
    connect(ladder, &DomV2Window::armedChanged, this, [this] {
        // Asks about all ladders, not the sender alone: another one may still be armed when this
        // one disarms.
        if (wakeWord)
            wakeWord->setLadderArmed(anyLadderArmed(this));
    });
    connect(ladder, &DomV2Window::tradeQtyChanged, this, [this, ladder](int qty) {
        SessionRecorder::instance().record(SessionEventType::qty_change, ladder->symbol(),
                                           QStringLiteral("qty %1").arg(qty), lastQuote(ladder->symbol()));
    });
    connect(ladder, &DomV2Window::alertAtPriceRequested, this, &MainShellWindow::armPriceAlert);

    // The ladder is the context object, so the connection ends with whichever of engine and ladder
    // goes first. The signal's symbol serves as a filter; the orders are then read again for the
    // whole instrument, so a change in one contract does not hide those in another.
    connect(engine, &PaperZorevavEngine::orderBookChanged, ladder, [engine, ladder](const QString& symbol) {
        if (DomIdentity::matches(ladder->symbol(), symbol))
            ladder->setWorkingOrders(ladderPaperBook(*engine, ladder->symbol()).orders);
    });
    connect(engine, &PaperZorevavEngine::positionChanged, ladder, [engine, ladder](const QString& symbol) {
        if (!DomIdentity::matches(ladder->symbol(), symbol))
            return;
        ladder->setPaperPosition(ladderPaperBook(*engine, ladder->symbol()).position);
        ladder->update();
    });
    // Qt runs slots in the order they were connected, so the position of the armedChanged
    // connections in this function is what decides who hears the arm state first.
    connect(ladder, &DomV2Window::armedChanged, this, [this, ladder](bool armed) { onLadderArmedChanged(ladder, armed); });
    // Last, so the trailing stop hears the arm state after the session log has.
    connect(ladder, &DomV2Window::armedChanged, this, [this, ladder](bool armed) {
        // The symbol is compared at each signal rather than at wiring time, since both the
        // trailing stop window and the ladder's symbol can change later.
        if (tradeDockState->trailStopWindow && tradeDockState->trailStopWindow->matchesSymbol(ladder->symbol()))
            tradeDockState->trailStopWindow->setZorevavArmed(armed);
    });
}

// Does nothing until a paper engine exists and does not create one. On a new ladder,
// wireDomToPaper has to run first for the engine to be there.
void seedLadderPaperBook(MainShellWindow* win, DomV2Window* ladder, const QString& symbol)
{
    if (!ladder || !win->paperEngine)
        return;
    const PaperInstrumentBook book = ladderPaperBook(*win->paperEngine, symbol);
    ladder->setWorkingOrders(book.orders);
    ladder->setPaperPosition(book.position);
    ladder->update();
}

bool anyLadderArmed(const MainShellWindow* win)
{
    // Floating ladders are no children of this window; the feed's list holds them.
    for (const DomV2Window* ladder : win->findChildren<DomV2Window*>()) {
        // A ladder found both here and in the list below is merely asked twice; list entries whose
        // ladder has been destroyed read as null and are skipped.
        if (ladder->isArmed())
            return true;
    }
    return std::any_of(win->domWindows.cbegin(), win->domWindows.cend(),
                       [](const QPointer<DomV2Window>& ladder) { return ladder && ladder->isArmed(); });
}

// Handles both market and limit entries: `market` chooses, and `price` matters to the log text
// only when it is false.
void MainShellWindow::onLadderMarketOrder(const QString& symbol, bool buy, int qty, double price, bool market,
                                          int tpTicks, int slTicks, double tick, int multiTargetMode)
{
    if (symbol.isEmpty() || qty < 1)
        return;
    // The first refusal ends the test, so the live broker notice does not appear on top of one
    // from refuseEntry.
    if (refuseEntry(this, translate(QStringLiteral("Ladder order")), symbol, buy, qty) || refuseLadderEntryWhileLive(this))
        return;
    SoundEngine::instance().play(SoundEvent::order_submit);
    // Brings an out-of-range bracket mode to the nearest accepted one: 5 becomes 2, -1 becomes 0.
    const int mode = std::clamp(multiTargetMode, 0, 2);
    // Ticks, not prices: the book arms the bracket from the fill and splits two targets itself.
    // An order the book refused is never logged as submitted.
    if (!placePaperEntry(this, symbol, [&](PaperZorevavEngine& engine) {
            return engine.placeOrder(symbol, buy, qty, price, market, tpTicks, slTicks, tick, mode);
        }))
        return;
    // Reads "BUY 2 MKT" for a market order and "SELL 1 @ 5000.25" for a limit. The side words stay
    // untranslated in the log.
    const QString detail =
        market ? QStringLiteral("%1 %2 MKT").arg(ladderSideWord(buy), QString::number(qty))
               : QStringLiteral("%1 %2 @ %3").arg(ladderSideWord(buy), QString::number(qty), ladderGeneralPrice(price));
    SessionRecorder::instance().record(SessionEventType::order_submit, symbol, detail, lastQuote(symbol));
}

void MainShellWindow::onLadderStopOrder(const QString& symbol, bool buy, int qty, double stopPrice, int tpTicks,
                                        int slTicks, double tick)
{
    // Written as !(x > 0) so that NaN is rejected along with zero and negatives; x <= 0 would let
    // NaN through.
    if (symbol.isEmpty() || qty < 1 || !(stopPrice > 0) || !(tick > 0))
        return;
    if (refuseEntry(this, translate(QStringLiteral("Ladder stop")), symbol, buy, qty) || refuseLadderEntryWhileLive(this))
        return;
    // Bracket legs are passed as prices here, measured from the stop price and not from the
    // eventual fill. A leg with fewer than one tick becomes 0, meaning none.
    const double takeProfit = ladderStopBracketPrice(stopPrice, buy, tpTicks, tick, true);
    const double stopLoss = ladderStopBracketPrice(stopPrice, buy, slTicks, tick, false);
    SoundEngine::instance().play(SoundEvent::order_submit);
    if (!placePaperEntry(this, symbol, [&](PaperZorevavEngine& engine) {
            return engine.placeTicketOrder(symbol, buy, qty, stopPrice, false, true, takeProfit, stopLoss, tick);
        }))
        return;
    SessionRecorder::instance().record(
        SessionEventType::order_submit, symbol,
        QStringLiteral("%1 %2 STP @ %3").arg(ladderSideWord(buy), QString::number(qty), ladderGeneralPrice(stopPrice)),
        lastQuote(symbol));
}

namespace {

// Returns true when the entry was refused and the user told, in which case the caller must stop;
// false leaves everything untouched.
bool refuseLadderEntryWhileLive(MainShellWindow* win)
{
    if (!win->liveBrokerOnline())
        return false;
    // Decoded as UTF-8 because the text contains a long dash, which Latin-1 decoding would garble.
    const QString body = translate(QString::fromUtf8(kLadderLiveBody));
    ToastManager::instance().showToast(ToastManager::Info, translate(QString::fromLatin1(kLadderOrderToastTitle)),
                                       body);
    showStatus(*win, body, kLadderLiveRefusedMs);
    return true;
}

} // namespace

void MainShellWindow::onLadderFlatten(const QString& symbol)
{
    PaperZorevavEngine* engine = ensurePaperEngine();
    // Both must be empty to count as flat: with no position but one resting order, the request
    // still goes on to the engine.
    if (engine->positionFor(symbol.toUpper()).qty == 0 && engine->ordersFor(symbol).isEmpty()) {
        ToastManager::instance().showToast(ToastManager::Info, translate(QString::fromLatin1(kLadderOrderToastTitle)),
                                           translate(QString::fromUtf8(kLadderFlatBody)).arg(symbol));
        return;
    }
    SoundEngine::instance().play(SoundEvent::flatten);
    SessionRecorder::instance().record(SessionEventType::flatten, symbol, QStringLiteral("flatten"),
                                       lastQuote(symbol));
    engine->flatten(symbol, tickSizeForSymbol(symbol));
}

void MainShellWindow::onLadderOrderMoved(DomV2Window* ladder, qint64 orderId, double newPrice)
{
    // Ids must be positive before the casts below, since -1 would turn into a huge unsigned id.
    if (!ladder || !paperEngine || orderId <= 0)
        return;
    // A risk lockout still lets through moves that lower risk, such as paperMoveLowersRisk
    // accepts; without a lockout that question is not asked.
    if (riskLocked && !paperMoveLowersRisk(this, quint64(orderId), newPrice)) {
        refuseLockedMove(this, QStringLiteral("Ladder move"));
        return;
    }
    // A change the engine rejects leaves no sound, record or vitals note.
    if (!paperEngine->modifyOrder(uint64_t(orderId), newPrice))
        return;
    const QString symbol = ladder->symbol();
    SoundEngine::instance().play(SoundEvent::order_submit);
    SessionRecorder::instance().record(SessionEventType::order_modify, symbol,
                                       QStringLiteral("move #%1 -> %2").arg(QString::number(orderId),
                                                                            QString::number(newPrice, 'f', 2)),
                                       lastQuote(symbol));
    noteVitalsMove(symbol);
}

void MainShellWindow::onLadderOrderCancelled(DomV2Window* ladder, qint64 orderId)
{
    if (!ladder || !paperEngine || orderId <= 0)
        return;
    const QString symbol = ladder->symbol();
    // Side and price are copied before the cancel, while the order can still be looked up. If it
    // is not listed under the ladder's symbol, price stays 0: the cancel is still tried and
    // logged, but no mark or flash is drawn.
    bool buy = true;
    double price = 0.0;
    for (const PaperOrder& order : paperEngine->ordersFor(symbol)) {
        if (order.id == uint64_t(orderId)) {
            buy = order.buy;
            price = order.price;
            break;
        }
    }
    if (!paperEngine->cancelOrder(uint64_t(orderId)))
        return;
    if (price > 0) {
        const int64_t now = depthClockMs();
        // Newest marks go to the back and the oldest leave from the front once the count exceeds
        // kMaxOrderMarks.
        ladder->recentOrderMarks.push_back({price, buy, false, now});
        while (ladder->recentOrderMarks.size() > DomV2Window::kMaxOrderMarks)
            ladder->recentOrderMarks.pop_front();
        ladder->lastOrderMarkMs = now;
        ladder->fullRepaint = true;
        // The cancelled row flashes thin where a fill flashes strong.
        ladder->addRowFlash(price, buy, false);
    }
    SoundEngine::instance().play(SoundEvent::order_cancel);
    SessionRecorder::instance().record(SessionEventType::order_cancel, symbol, QStringLiteral("cancel #%1").arg(orderId),
                                       lastQuote(symbol));
}

void MainShellWindow::onLadderArmedChanged(DomV2Window* ladder, bool armed)
{
    // A null ladder gives an empty symbol, for which lastQuote returns an unfilled snapshot, so
    // the arm change is recorded all the same.
    const QString symbol = ladder ? ladder->symbol() : QString();
    SessionRecorder::instance().record(armed ? SessionEventType::arm : SessionEventType::disarm, symbol,
                                       armed ? QStringLiteral("armed") : QStringLiteral("disarmed"),
                                       lastQuote(symbol));
}

// Fills in what is known and leaves the other fields at their defaults. The last trade is taken
// whatever its age, while bid and ask need a recent book. Lookups use the upper-case symbol, so
// callers may pass any case.
QuoteSnapshot MainShellWindow::lastQuote(const QString& symbol) const
{
    QuoteSnapshot quote;
    if (symbol.isEmpty())
        return quote;
    const QString key = symbol.toUpper();
    const auto last = orderState->lastTradePrices.constFind(key);
    if (last != orderState->lastTradePrices.cend())
        quote.last = *last;
    const auto top = printState->depthTopSummaries.constFind(key);
    // The limit is inclusive: a top received exactly 5000 ms ago still counts, one of 5001 ms does
    // not.
    if (top != printState->depthTopSummaries.cend() && depthClockMs() - top->receivedMs <= kQuoteTopMaxAgeMs) {
        // Each side is judged separately, so a book with bids but no asks still yields its bid.
        if (top->bestBid > 0)
            quote.bid = top->bestBid;
        if (top->bestAsk > 0)
            quote.ask = top->bestAsk;
    }
    return quote;
}

} // namespace veltrane
