// The paper broker: per symbol a list of resting orders and one net position, filled
// against the prints its owner feeds it. A filled entry's bracket becomes protection
// orders that cancel each other. Profit is counted in price units times contracts; the
// caller passes every tick size. GUI thread only, no locks; handlers of the signals may
// call back into the engine. With a state path, every change the views hear of is told only
// once the document holding it landed on disk: a fill (`filled`, then `positionChanged`), the
// orders it changed, a placed, moved or cancelled order (`orderBookChanged`) and a corrected
// position (both).
#pragma once

#include "marketdata/TradeTick.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"
#include "services/StateFileWriter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace veltrane {


class PaperZorevavEngine : public QObject {
    Q_OBJECT
public:
    // A market order fills at once while the symbol's last price is at most this old.
    static constexpr int64_t kFreshLastMs = 3000;

    explicit PaperZorevavEngine(QObject* parent = nullptr);
    // Waits for the state file's last write.
    ~PaperZorevavEngine() override;

    // An order with a bracket in ticks from the entry's fill. Returns the resting order's
    // id; 0 when refused or when a market order filled at once (its fill still carries the
    // id it took, nextOrderId() before the call).
    uint64_t placeOrder(const QString& symbol, bool buy, int qty, double limitPrice, bool market, int targetTicks,
                        int stopTicks, double tick, int mode);
    // An order from the ticket, its bracket in absolute prices (0: no leg); `stop` rests a
    // stop order. Result as placeOrder.
    uint64_t placeTicketOrder(const QString& symbol, bool buy, int qty, double price, bool market, bool stop,
                              double tpAbs, double slAbs, double tick);
    // Moves a resting limit or stop order to the price snapped to its tick; false when
    // nothing changed.
    bool modifyOrder(uint64_t id, double price);
    // The price modifyOrder gives the order when asked for `price`: snapped to the order's
    // tick; 0 when that is no price.
    static double movedPrice(const PaperOrder& order, double price);
    bool cancelOrder(uint64_t id);
    // Cancels a resting order and places it again for `qty`, at its price and of its kind,
    // in one saved document: a kill never finds the order gone and not yet placed again.
    // `tick` serves an order that kept none. False when the order is unknown.
    bool replaceOrderQty(uint64_t id, int qty, double tick);
    // Cancels every resting order of the symbol; the number removed.
    int cancelAllFor(const QString& symbol);
    // Cancels the symbol's orders and closes its position with a market order.
    void flatten(const QString& symbol, double tick);
    // Cancels the symbol's orders and closes its position at the last price, however old;
    // false when there was no last price and it fell back to `flatten`.
    bool flattenAtLast(const QString& symbol, double tick);

    QList<PaperOrder> ordersFor(const QString& symbol) const;
    PaperPosition positionFor(const QString& symbol) const;
    // Symbols with a non-flat position, then those with only resting orders.
    QStringList activeSymbols() const;

    void setHedgingAllowed(bool allowed);
    bool hedgingAllowed() const { return hedgingAllowed_; }

    // Asked for every resting order a print triggers, with the book it rests in, before it
    // fills: false cancels the order instead (the risk lockout refuses one that would open or
    // add to the position). Empty lets every order fill.
    using FillGate = std::function<bool(const QString& book, bool buy, int qty)>;
    void setFillGate(FillGate gate) { fillGate_ = std::move(gate); }

    // The state file's write on the writer thread, for the documents handed over from now
    // on; tests see each document the book lands through it. Empty: the plain file write.
    void setStateCommit(StateFileWriter::Commit commit);

    // Sets the state path of the key ("paper", "options") and loads the book saved there;
    // true when at least one symbol came back. A file that fails a test is moved to its
    // path plus ".rejected", the book starts empty and stateRejected says why.
    bool restoreState(const QString& key);
    // The state file of a key under the writable app-data folder; empty when there is none.
    static QString paperStatePath(const QString& key);
    // The book as its state file holds it, compact JSON.
    QByteArray stateToJson() const;
    // Replaces the book by a document when every test passes; false with the reason.
    bool stateFromJson(const QByteArray& bytes, QString& reason);
    const QString& statePath() const { return statePath_; }
    // The symbols the last restore brought back, less those that filled since.
    const QStringList& restoredSymbols() const { return restoredSymbols_; }
    const QString& lastRejectReason() const { return lastRejectReason_; }
    // The state file is written off the GUI thread; this waits until it holds the book as
    // it is now and reports the failures and the fills it holds at once. Runs at quit by itself.
    void flushState();

    // The newest fills, oldest first, saved with the book so that a fill on disk in the book
    // but not yet in the journal reaches the journal at the next start.
    const QList<PaperFill>& recentFills() const { return recentFills_; }
    static constexpr qsizetype kRecentFillsKept = 64;
    // Puts the position where the journal's fills have it (flat clears it); protection on
    // the closing side shrinks with it or goes when it is flat or turned. Saved at once.
    void correctPosition(const QString& symbol, int qty, double avg);

    // True when a print of `printSymbol` belongs to the book or position kept under
    // `bookSymbol` (ES takes ESZ5 and ES5, not ESZ or ESZ5X; crypto by base asset).
    static bool printMatchesSymbol(const QString& bookSymbol, const QString& printSymbol);

    // The order whose fill `filled` is telling, while it is told (a market order that filled
    // at once included); 0 otherwise. Lets a listener know its own orders' fills.
    uint64_t fillingOrderId() const { return fillingOrderId_; }
    // The id the next order placed takes, whether it rests or fills at once: a caller that
    // must know its order's fill asks before placing it, since the fill may be told first.
    uint64_t nextOrderId() const { return nextId_; }
    // The order whose fill armed the bracket `bracketArmed` is telling, while it is told;
    // 0 otherwise.
    uint64_t armingOrderId() const { return armingOrderId_; }
    // The order has filled and its fill waits for its document to land before it is told.
    bool hasUntoldFill(uint64_t orderId) const;

    // Replay sets it: limit orders then wait for their queue at their price.
    bool queueAwareLimits = false;
    void setQueueAwareFills(bool on) { queueAwareLimits = on; }

signals:
    void orderBookChanged(const QString& symbol);
    // The fill is on disk with the book (or the book has no state file); `fillKey` names it
    // for the journal.
    void filled(const QString& symbol, bool buy, int qty, double price, const QString& kind, bool wasBracketChild,
                const QString& fillKey);
    // A fill is told here only after `filled`; a moved mark of a position whose fill is not
    // on disk yet waits for that fill.
    void positionChanged(const QString& symbol);
    void hedgingChanged(bool allowed);
    void bracketArmed(const QString& symbol, double stopPx, double targetPx);
    void stateRestored(const QStringList& symbols);
    void stateRejected(const QString& reason);
    // The book could not be written to its state file; the previous file, if any, stays.
    void stateSaveFailed(const QString& path, const QString& reason);

public slots:
    void onLiveTrade(const QString& symbol, double price);
    // The prints of a batch in order, each checked against the working orders as
    // onLiveTrade checks it. A moved mark of an open position is told once, after the
    // batch, unless a fill told the position since: a listener that acts on every mark
    // (and may so change the orders the next print meets) must hear the prints one by one.
    void onLiveTrades(const QList<veltrane::TradeTick>& batch);
    void onReplayTrade(const QString& symbol, double price, double size, bool isBuy);

public:
    // Every public change runs as one batch: the book is saved once, when the outermost
    // batch ends, so the file never holds a fill without the bracket it armed, even when a
    // handler of a signal calls back into the engine meanwhile. A caller whose several
    // changes are one step (cancels and the close that replaces them) holds one around them.
    class SaveBatch {
    public:
        explicit SaveBatch(PaperZorevavEngine& engine) : engine_(engine) { ++engine_.saveHold_; }
        ~SaveBatch()
        {
            if (--engine_.saveHold_ == 0
                && (engine_.savePending_ || engine_.hasUntoldChanges())) {
                engine_.savePending_ = false;
                engine_.saveState();
            }
        }
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

    private:
        PaperZorevavEngine& engine_;
    };

private:
    // Books one fill into the position; the contracts that opened new exposure (the whole
    // quantity with hedging).
    int bookFill(const QString& symbol, bool buy, int qty, double price, const QString& kind, bool child,
                 uint64_t orderId = 0);
    // Netting: the closing side's protection orders shrink with the position.
    bool reduceProtection(const QString& symbol, bool wasLong, int closed, bool flatOrFlipped);
    bool hasFreshLast(const PaperPosition& position) const;
    PaperPosition& positionSlot(const QString& symbol);
    uint64_t placeMarket(const QString& key, bool buy, int qty, const PaperPosition& position,
                         const PaperBracketSpec& spec, bool bracketWanted);
    uint64_t rest(const QString& symbol, bool buy, int qty, double price, const QString& kind, double tick);
    QList<PaperOrder>* listHolding(uint64_t id, QString* symbol = nullptr);
    void removeGroupIfUnused(const QString& symbol, uint64_t groupId);
    // A triggered order the fill gate refused, taken out of its book already: what it
    // would have armed goes with it.
    void dropGatedOrder(const QString& book, const PaperOrder& order);

    void processPrint(const QString& symbol, double price, double size, bool queueModel);
    void processKeyedPrint(const QString& printSymbol, double price, double size, bool queueModel);
    // A moved mark of an open position: told at once, or held for the end of the batch.
    void tellMark(const QString& key);
    void armBracket(const QString& symbol, uint64_t entryId, bool buy, int qty, double entry,
                    const PaperBracketSpec& spec);
    void onBracketChildFilled(const QString& symbol, const PaperOrder& order);
    static bool triggers(PaperOrder& order, double price, double size, bool queueModel);

    // The book and position keys that a print symbol matches, cached per print symbol.
    struct SymbolMatches {
        QStringList books;
        QStringList positions;
    };
    SymbolMatches symbolMatches(const QString& printSymbol);
    // Must run whenever the key sets change other than by additions (a restore).
    void invalidateSymbolMatches();

    // Hands the book to the state file's writer; nothing while no state path is set or
    // while a document is being loaded. Inside a batch it only marks the book changed. A
    // document with fills not told yet skips the writer's spacing.
    void saveState();
    // A document landed or failed: the orders placed and the fills it held are told.
    void onStateWritten(uint64_t serial, bool landed, const QString& path, const QString& reason);
    void tellFill(const PaperFill& fill);
    // The symbol's orders changed by a fill or a placed order: told at once without a state
    // path, else once the document holding the change is written.
    void tellBookOnceSaved(const QString& key);
    // The same for a position changed other than by a fill.
    void tellPositionOnceSaved(const QString& key);
    // A fill of the symbol is not told yet: its document is on its way.
    bool fillAwaitsDisk(const QString& key) const;
    // Something the views hear of is not handed to the writer yet.
    bool hasUntoldChanges() const
    {
        return !untoldFills_.isEmpty() || !untoldBooks_.isEmpty() || !untoldPositions_.isEmpty();
    }


    QHash<QString, QList<PaperOrder>> orders_;
    QHash<QString, PaperPosition> positions_;
    QHash<uint64_t, PaperBracketSpec> pendingBrackets_;
    QHash<uint64_t, PaperBracketGroup> groups_;
    uint64_t nextId_ = 1;
    uint64_t nextGroupId_ = 1;
    uint64_t fillingOrderId_ = 0;
    uint64_t armingOrderId_ = 0;
    bool hedgingAllowed_ = false;
    FillGate fillGate_;
    // State-file members: no saving while the path is empty.
    QString statePath_;
    QStringList restoredSymbols_;
    QString lastRejectReason_;
    bool restoring_ = false;
    int saveHold_ = 0;
    bool savePending_ = false;
    std::unique_ptr<StateFileWriter> writer_;
    StateFileWriter::Commit stateCommit_;
    // Fills of the book not handed to the writer yet, then those in a document on its way,
    // each with the serial of that document.
    QList<PaperFill> untoldFills_;
    QList<std::pair<uint64_t, PaperFill>> unlandedFills_;
    // The same for the symbols whose orders a fill or a placement changed.
    QStringList untoldBooks_;
    QList<std::pair<uint64_t, QString>> unlandedBooks_;
    // And for the symbols whose position a correction changed.
    QStringList untoldPositions_;
    QList<std::pair<uint64_t, QString>> unlandedPositions_;
    QList<PaperFill> recentFills_;
    QHash<QString, SymbolMatches> symbolMatches_;
    qsizetype matchedBookKeys_ = -1;
    qsizetype matchedPositionKeys_ = -1;
    // Set while onLiveTrades runs: the positions whose moved mark is not told yet, in the
    // order they first moved.
    QStringList* untoldMarks_ = nullptr;
};

} // namespace veltrane
