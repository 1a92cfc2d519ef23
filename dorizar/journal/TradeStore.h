// The trading journal's store: every fill the terminal sees becomes part of a round trip
// that is scaled in, reduced, closed or reversed, priced and written to journal.db. The
// whole journal is kept in memory; the database is written through, and a close whose
// write fails is held and retried. One per process, GUI thread only.
#pragma once

#include "journal/ImportedFill.h"
#include "journal/JournalRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <utility>

namespace veltrane {

class TradeStore : public QObject {
    Q_OBJECT
public:
    // One open position of the store under its trip key.
    struct OpenTrip {
        JournalTrade trade;
        int32_t posQty = 0; // signed, never 0 while the trip is open
        double avgOpenPx = 0.0;
        double realizedPts = 0.0; // points times quantity of the partial closes
        int64_t lastUpdateEmitMs = 0;
        QString book;
        QString entryJson;
        bool entryContextMissing = false;
    };

    static constexpr int kRetryIntervalMs = 5000;
    static constexpr int kUndoWindowMs = 35000;
    static constexpr int64_t kMarkThrottleMs = 500;

    // Created on first call, which opens the journal database; never destroyed.
    static TradeStore& instance();

    // "ACCOUNT|SYMBOL" (account and symbol trimmed and upper case), then "|book" when the
    // trimmed book is not empty.
    static QString tripKey(const QString& account, const QString& symbol, const QString& book);
    static QString importDedupKey(const QString& source, const QString& importKey);
    // Where held closes wait across a restart: beside journal.db.
    static QString heldClosesPath();

    // Applies one fill to the open trip of its account, symbol and book; false when it was
    // refused (bad values, unknown side text, a repeated import key).
    bool recordFill(const QString& symbol, const QString& side, int32_t qty, double price, double fee,
                    const QString& orderId, double intentPrice, const QString& account, int64_t timeMs,
                    const QString& source, const QString& importKey, int32_t feeSource, const QString& book);
    // The terminal's own fills: no source or import key, the time from the depth clock.
    void recordFill(const QString& symbol, const QString& side, int32_t qty, double price, double fee,
                    const QString& orderId, double intentPrice, const QString& account, int32_t feeSource,
                    const QString& book);

    void setPlannedStopTarget(const QString& symbol, double stop, double target, const QString& account,
                              const QString& book);
    // Replaces the note of the open or closed trade with that id when it differs.
    void setRatingNote(int64_t tradeId, const QString& note);
    // Stores the free-text note of a day when it changed; its other fields are kept.
    void saveDayNoteText(const QDate& date, const QString& text);
    // Drops the waiting plan of the simulator account's trip key.
    void clearPlannedStopTarget(const QString& symbol, const QString& book);
    // Marks the open trips of the symbol at a price: open P&L, MFE and MAE.
    void markPrice(const QString& symbol, double price, const QString& account = QString(),
                   const QString& book = QString());
    // Money realized inside still-open trips, net of their fees.
    double openPnl(const QString& excludedAccount) const;

    int32_t pendingCloseCount() const { return int32_t(heldCloses_.size()); }
    void setFailCloseWrites(bool fail) { failCloseWrites_ = fail; }
    void dropPendingCloses() { heldCloses_.clear(); }
    // True while held closes wait for their next retry.
    bool retryingHeldCloses() const { return retryTimer_.isActive(); }

    // -- reading --
    const OpenTrip* openTrip(const QString& tripKey) const;
    const QHash<QString, OpenTrip>& openTrips() const { return openTrips_; }
    // Closed round trips, ascending close time.
    const QList<JournalTrade>& closedTrades() const { return closedList_; }
    // True while a batch of imported fills is being booked.
    bool isImporting() const { return importing_; }
    const QList<JournalTag>& tags() const { return tags_; }
    const QList<JournalTagGroup>& tagGroups() const { return tagGroups_; }
    // Copies the open or closed trade with that id into `out`; false when the id is unknown.
    bool tradeById(int64_t id, JournalTrade& out) const;
    // Matching trades: open trips first (when included), then closed trades newest first.
    QList<JournalTrade> trades(const TradeFilter& filter) const;
    // Totals of trades(filter); open trips count (trades and net only) when the filter includes them.
    TradeSummary summary(const TradeFilter& filter) const;

    // The entry context of the round trip closed last, for the trade capture.
    int64_t lastClosedId() const { return lastClosedId_; }
    QString lastClosedEntryJson() const { return lastClosedEntryJson_; }
    bool lastClosedEntryMissing() const { return lastClosedEntryMissing_; }
    void resetLastClosed();

    // Puts a closed trade into the book as it stands, without writing it (fixtures).
    void storeTrade(const JournalTrade& trade);
    // Tests start from an empty book; the database keeps its rows.
    void clearTradesForTests();
    // The clock of price marks (wall clock unless a test sets another).
    void setWallClock(std::function<int64_t()> clock);

    // -- bulk imports --
    // Replays a broker export's fills oldest first, skipping fills whose source and import
    // key the journal holds; positions the export leaves open are dropped.
    FillImportSummary importFills(const QList<ImportedFill>& fills, const QString& defaultAccount,
                                  const QString& tagName, const QString& source);
    // Converts the old settings-based journal entries into round trips, once per settings store.
    void importLegacyEntries();

signals:
    void tradeOpened(qint64 id);
    void tradeUpdated(qint64 id);
    void tradeIdChanged(qint64 oldId, qint64 newId);
    void tradeClosed(qint64 id);
    void tagsChanged();
    void storeReset();
    void journalPersistBacklogChanged(int pending);

private slots:
    // Each tick of the retry timer, and once at quit.
    void retryPendingCloses();
    // The application is quitting: checkpoint open trips, retry held closes once.
    void quitFlush();

private:
    TradeStore();

    // The book from the database: closed trades, tags, import keys, then the held closes
    // a previous run left behind.
    void loadFromDatabase();
    void openTripWith(const QString& key, const QString& account, const QString& symbol, const QString& book,
                      const JournalFill& fill);
    void scaleIn(OpenTrip& trip, const JournalFill& fill);
    // Reduces by the signed quantity of `fill`; closes the trip when it reaches flat.
    void reduce(const QString& key, OpenTrip& trip, const JournalFill& fill);
    void closeRoundTrip(OpenTrip trip, int64_t closeMs);
    // Writes a closed trade with its checkpoint delete in one transaction; the row id, or
    // -1 when nothing was written (`importKeyClash` set when its fills are stored already).
    int64_t writeClose(const JournalTrade& trade, bool* importKeyClash);
    void insertClosed(const JournalTrade& trade);
    // A written trade's import keys move from this session's set to the known set.
    void rememberImportKeys(const JournalTrade& trade);
    // Holds the close for the retry, on disk before this returns.
    void holdFailedClose(const JournalTrade& trade);
    // A close the journal refuses for good: its fills are stored already.
    static void logUnstorableClose(const JournalTrade& trade);
    // The imports' tag: the first of that name (ignoring case when asked), created in its
    // kind's group when there is none; -1 for an empty name.
    int32_t importTagId(const QString& name, Qt::CaseSensitivity cs, int32_t kind);
    // Forgets the keys of this session's fills except those still in the book (held
    // closes, open trips).
    void resetSessionImportKeys();
    // The closes an import appended: tagged, written with their tags, the book re-sorted.
    void finishImportedCloses(qsizetype firstNew, int32_t tagId);
    // A held close in `heldCloses_`: the retry timer, the warning and the backlog signal.
    void announceHeld(const JournalTrade& trade);
    // The recovery file of held closes: every held close is appended as it is held, the
    // file is rewritten whole once closes are written, and replayed at the next start.
    void appendHeldClose(const JournalTrade& trade);
    void saveHeldCloses();
    void replayHeldCloses();
    // A trade and the delete of its trip's checkpoint in one store transaction.
    int64_t writeWithCheckpointDelete(const JournalTrade& trade, bool* importKeyClash = nullptr);
    // The database opened after start: its book joins this session's before held closes
    // are written.
    void adoptLateOpen();
    // The trade to write for a held close: the book's current copy, else the held one.
    JournalTrade currentCopyOfHeld(const JournalTrade& held) const;
    // The recovery file an earlier run left, read once while this run's database is closed.
    const QList<JournalTrade>& earlierHeldCloses();
    // Open-trip checkpoints; not kept across restarts yet.
    void checkpoint(const OpenTrip& trip);
    void restoreOpenTrips();

    QHash<QString, OpenTrip> openTrips_;
    QHash<QString, std::pair<double, double>> pendingPlans_;
    QList<JournalTrade> closedList_;
    int64_t nextProvisionalId_ = -1;
    QList<JournalTag> tags_;
    QList<JournalTagGroup> tagGroups_;
    bool importing_ = false;
    QSet<QString> knownImportKeys_;
    QSet<QString> sessionImportKeys_;
    int64_t lastClosedId_ = 0;
    QString lastClosedEntryJson_;
    bool lastClosedEntryMissing_ = false;
    QList<JournalTrade> heldCloses_;
    QTimer retryTimer_;
    bool failCloseWrites_ = false;
    QList<JournalTrade> earlierHeld_;
    bool earlierHeldRead_ = false;
    QTimer undoTimer_;
    std::function<int64_t()> wallClock_;
};

} // namespace veltrane
