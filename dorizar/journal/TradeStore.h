// The trading journal's store: every fill the terminal sees becomes part of a round trip
// that is scaled in, reduced, closed or reversed, priced and written to journal.db. The
// whole journal is kept in memory; the fills' checkpoints and closes are written by the
// store's writer thread, edits on the calling thread after it, and a close whose write
// fails is held and retried. Listeners hear of an opened, changed or closed trip only once
// its writes are on disk (a trip whose checkpoint was refused is reported instead). One per
// process, GUI thread only.
#pragma once

#include "journal/ExitEfficiency.h"
#include "journal/HeldClosesWriter.h"
#include "journal/ImportedFill.h"
#include "journal/JournalRecords.h"
#include "journal/JournalStats.h"
#include "journal/TradeStoreWriter.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

namespace veltrane {

class JournalDb;

// An open trip's fills as its checkpoint holds them: one compact JSON array, entries
// first, each fill with "exit" 0 or 1.
QString checkpointFillsJson(const JournalTrade& trade);
// Reads that array back; false for text that is not an array of fills with a quantity
// and a price above 0.
bool parseCheckpointFills(const QString& text, QList<JournalFill>& entries, QList<JournalFill>& exits);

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
        // A mark inside the last update's window, told when the window ends.
        bool markUntold = false;
        QString book;
        QString entryJson;
        bool entryContextMissing = false;
        QString key; // the trip key it is held under
    };

    // What a held close carries beside its trade: a key of its own, marked in the database
    // when it is written, and the key of the trip whose checkpoint its write deletes.
    struct HeldCloseTag {
        QString closeKey;
        QString tripKey;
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
    // Whether the journal holds an imported fill of that source and import key.
    bool isImportKeyKnown(const QString& source, const QString& importKey) const
    {
        return knownImportKeys_.contains(importDedupKey(source, importKey));
    }
    // Whether the journal holds a fill of that source and key, stored before or booked this run.
    bool holdsFillKey(const QString& source, const QString& importKey) const
    {
        const QString key = importDedupKey(source, importKey);
        return knownImportKeys_.contains(key) || sessionImportKeys_.contains(key);
    }
    // Where held closes wait across a restart: beside journal.db.
    static QString heldClosesPath();

    // What the journal holds of one order: the symbol and side of its latest fill, and the
    // quantity and average price of its fills.
    struct OrderFillFacts {
        QString symbol;
        bool buy = true;
        double bookedQty = 0.0;
        double averagePrice = 0.0;
    };
    // Every fill of that order id in open and closed trips; the fill booked under
    // `exceptImportKey` (no source) is left out of the booked quantity. Nothing when the
    // journal holds no fill of it.
    std::optional<OrderFillFacts> fillFactsOfOrder(const QString& orderId,
                                                   const QString& exceptImportKey = QString()) const;
    // The time of the fill the journal holds under that source and import key; nothing when
    // it holds none.
    std::optional<int64_t> fillTimeOfKey(const QString& source, const QString& importKey) const;

    // Applies one fill to the open trip of its account, symbol and book; false when it was
    // refused (bad values, unknown side text, a repeated import key).
    bool recordFill(const QString& symbol, const QString& side, int32_t qty, double price, double fee,
                    const QString& orderId, double intentPrice, const QString& account, int64_t timeMs,
                    const QString& source, const QString& importKey, int32_t feeSource, const QString& book);
    // The import key under which the part of a keyed fill that turns a position, the part
    // that opens the new trip, is stored.
    static QString reversalRestKey(const QString& importKey);
    // Whether recordFill would book that fill, asked before anything is written.
    bool acceptsFill(const QString& symbol, const QString& side, int32_t qty, double price, double fee,
                     double intentPrice, const QString& source, const QString& importKey) const;
    // The terminal's own fills: no source or import key, the time from the depth clock.
    void recordFill(const QString& symbol, const QString& side, int32_t qty, double price, double fee,
                    const QString& orderId, double intentPrice, const QString& account, int32_t feeSource,
                    const QString& book);

    void setPlannedStopTarget(const QString& symbol, double stop, double target, const QString& account,
                              const QString& book);
    // Replaces the note of the open or closed trade with that id when it differs; a stored
    // trade's row is written by the writer and tradeUpdated told once it is on disk. `done`
    // gets whether the note is on disk (true at once when it was already), while `receiver`
    // lives (always without one): false when no trade has that id or its row or checkpoint
    // could not be written (the note then stays in memory only).
    void setTradeNote(int64_t tradeId, const QString& note, QObject* receiver = nullptr,
                      std::function<void(bool)> done = {});
    // The name the duza's journal note was first built against.
    void setRatingNote(int64_t tradeId, const QString& note, QObject* receiver = nullptr,
                       std::function<void(bool)> done = {})
    {
        setTradeNote(tradeId, note, receiver, std::move(done));
    }
    // The rating clamped to 0..3, written through when it changed.
    void setRating(int64_t tradeId, int32_t rating);
    // The day's page as stored, read on the writer after what was posted before it (so a
    // save asked for earlier is in it): `done` gets it while `receiver` lives (always
    // without one); a day never written, or a journal that cannot be read, gives the date
    // with empty fields.
    void loadDayNote(const QDate& date, QObject* receiver, std::function<void(const DayNote&)> done);
    // The day's page read, changed by `edit` and stored when that changed any field, all on
    // the writer: `edit` runs there and must touch nothing else. `done` gets whether the page
    // is on disk as edited, while `receiver` lives (always without one); false for an
    // invalid date or a refused write, which leaves the stored page as it was.
    void editDayNote(const QDate& date, std::function<void(DayNote&)> edit, QObject* receiver = nullptr,
                     std::function<void(bool)> done = {});
    // The free-text note of a day; its other fields are kept.
    void saveDayNoteText(const QDate& date, const QString& text, QObject* receiver = nullptr,
                         std::function<void(bool)> done = {});
    // A whole day in place of what it had.
    void saveDayNote(const DayNote& note, QObject* receiver = nullptr, std::function<void(bool)> done = {});

    // -- editing --
    // Capture paths and entry context of a trade; the gamma fields follow the context's
    // "entry" when it names any. A stored trade's row is written through (writeThrough).
    // Null when the id names no trade.
    JournalTrade* setCaptureContext(int64_t tradeId, const QStringList& paths, const QString& contextJson);
    // Attaching an image to a stored trade, in two halves. The copy runs on any thread: a
    // readable image file of at most the black box's size limit, copied into the captures
    // folder under the trade's first free name; the copy's path or empty. Filing adds the
    // copy to the trade's captures, written by the writer: once they are on disk
    // tradeUpdated is told and `done` gets the copy's path while `receiver` lives (always
    // without one). When the trade is gone or the write is refused, the copy is removed,
    // the trade keeps the captures it had and `done` gets an empty path.
    static QString copyCaptureIntoBlackBox(int64_t tradeId, const QString& imagePath);
    void fileCapture(int64_t tradeId, const QString& copyPath, QObject* receiver,
                     std::function<void(const QString&)> done);
    void toggleTradeTag(int64_t tradeId, int32_t tagId);
    void setPlaybookLink(int64_t tradeId, int64_t snapshotId, int32_t nodeId, const QString& label,
                         int32_t colorIndex);
    // Adds the tag to the list, first removing the other tags of its group when that
    // group is exclusive.
    void applyExclusiveGroup(QList<int32_t>& tagIds, int32_t tagId) const;
    // Tags put on and taken off the trades, all of them or none, written by the writer:
    // once that is on disk the book takes them, storeReset is told and `done` gets the
    // trades changed (0 for none, -1 when the database refused: nothing changed) while
    // `receiver` lives. With nothing to change, or no writer taking writes (written here),
    // `done` runs at once.
    void bulkTag(const QList<int64_t>& tradeIds, const QList<int32_t>& addIds, const QList<int32_t>& removeIds,
                 QObject* receiver, std::function<void(int32_t)> done);
    // The new tag's id, written on this thread; -1 for an empty name or a refused insert.
    // The group is made when it is missing.
    int32_t createTag(const QString& name, int32_t kind, int32_t colorIndex, int32_t score);
    // The same made by the writer: once it is stored, the tag joins the taxonomy,
    // tagsChanged is told and `done` gets its id while `receiver` lives (-1 for an empty
    // name or a refused insert, which is logged). A name of that kind asked for again,
    // in any case, before it landed waits for the same tag. Without a writer taking
    // writes it is made here and `done` runs at once.
    void requestTag(const QString& name, int32_t kind, int32_t colorIndex, int32_t score, QObject* receiver,
                    std::function<void(int32_t)> done);
    // Puts the tag of that name and kind (ignoring case) on the trade when it lacks it; a
    // tag the taxonomy lacks is requested first, and a trade gone by the time it lands gets none.
    void addTagNamed(int64_t tradeId, const QString& name, int32_t kind, int32_t colorIndex);
    // The tag and every trade's link to it deleted by the writer: once that is on disk the
    // taxonomy and the trades lose it, tagsChanged is told and `done` gets true while
    // `receiver` lives (always without one); false when the journal refused, which keeps
    // the tag everywhere.
    void deleteTag(int32_t tagId, QObject* receiver = nullptr, std::function<void(bool)> done = {});
    // The folder trade captures are copied into.
    static QString blackboxDir();

    // -- delete with undo --
    // Removes a closed trade; its row goes when the undo window ends, by the writer after
    // what was posted before. False for an open trip or an unknown id.
    bool deleteTrade(int64_t tradeId);
    // Brings the deleted trade back. Within its undo window the row is still there and the
    // trade returns at once; after it, the trade is written again under a new id by the
    // writer and returns to the book once that is on disk. `done` gets the restored trade's
    // id while `receiver` lives (always without one), 0 when nothing was restored: nothing
    // armed, or a refused write, which keeps the undo armed for another try.
    void undoDelete(QObject* receiver, std::function<void(int64_t)> done);
    void commitPendingDelete();
    bool undoArmed() const { return undoArmed_; }
    int64_t pendingDeleteId() const { return pendingDeleteId_; }
    bool undoTimerRunning() const { return undoTimer_.isActive(); }
    // Drops the waiting plan of the simulator account's trip key.
    void clearPlannedStopTarget(const QString& symbol, const QString& book);
    // Marks the open trips of the symbol at a price: open P&L, MFE and MAE. A trip's change
    // is told at most once per kMarkThrottleMs; a mark inside that window is told as it ends,
    // so the row always ends on the latest mark.
    void markPrice(const QString& symbol, double price, const QString& account = QString(),
                   const QString& book = QString());
    // A price the trips of the symbol passed through: their MFE and MAE only, nothing told.
    void markExcursion(const QString& symbol, double price, const QString& account = QString());
    // Money realized inside still-open trips, net of their fees.
    double openPnl(const QString& excludedAccount) const;

    // -- open trips across restarts --
    // Whether trips of the account are checkpointed: all but the simulator's.
    static bool isCheckpointedAccount(const QString& account);
    // Writes the checkpoint of an open trip (nothing while importing or for a trip with a
    // book or of an account that is not checkpointed).
    void checkpointOpenTrip(const QString& key, const OpenTrip& trip);
    // False when the trip's checkpoint could not be written.
    bool recheckpointOpenTrip(int64_t tradeId);
    // The same written by the writer after what was posted before it; `landed` is told whether
    // it is on disk (true at once for a trip that keeps no checkpoint or no trip of that id).
    void recheckpointOnWriter(int64_t tradeId, std::function<void(bool)> landed);
    // The trade capture's entry snapshot of an open trip; empty text is ignored.
    void setOpenTripEntryJson(int64_t tradeId, const QString& json);
    // Trips of the account restored at start that its book booked (`bookedByBook`) and whose
    // symbol the book does not hold on the same side (`heldQty`, signed, by symbol) are
    // dropped with their checkpoint. Runs once per account: trips opened after start are
    // never touched. The number dropped.
    int dropRestoredTripsNotHeld(const QString& account, const QHash<QString, int>& heldQty,
                                 const std::function<bool(const JournalTrade&)>& bookedByBook);

    // Runs `done` here once every fill booked before the call is on disk (committed, or
    // held in the recovery file) and announced; at once when nothing waits. Nothing
    // waits for the disk on this thread.
    void whenBooked(std::function<void()> done);

    // Work on the journal's other tables (the playbooks), on the writer after what was posted
    // before it, or here when no writer takes writes; `landed` runs here, told whether it is
    // on disk.
    void writeBehind(TradeStoreWriter::Task&& task) { runWrite(std::move(task)); }

    int32_t pendingCloseCount() const { return int32_t(heldCloses_.size()); }
    // Returns once every checkpoint and close queued for the writer is committed or
    // refused and its result delivered here (ids of refused closes changed, held closes
    // held in the recovery file and told).
    void flushWrites();
    // Fills the writer has committed since the start.
    int64_t writerCommittedFills() const { return writer_ ? writer_->committedFills() : 0; }
    // Tests: the store refuses every fill, as a journal that takes no trade would.
    void setRefuseFillsForTests(bool refuse) { refuseFills_ = refuse; }
    // True while held closes wait for their next retry.
    bool retryingHeldCloses() const { return retryTimer_.isActive(); }

    // -- reading --
    const OpenTrip* openTrip(const QString& tripKey) const;
    const QHash<QString, OpenTrip>& openTrips() const { return openTrips_; }
    // Closed round trips, ascending close time: each once the journal holds it (committed,
    // or held for its retry in the recovery file).
    const QList<JournalTrade>& closedTrades() const { return closedList_; }
    // True while a batch of imported fills is being booked.
    bool isImporting() const { return importing_; }
    const QList<JournalTag>& tags() const { return tags_; }
    const QList<JournalTagGroup>& tagGroups() const { return tagGroups_; }
    // Copies the open or closed trade with that id into `out`; false when the id is unknown.
    bool tradeById(int64_t id, JournalTrade& out) const;
    bool tradeById(int64_t id, JournalTrade* out = nullptr) const;
    // The live trade, open trips first; null when the id is unknown.
    JournalTrade* findTrade(int64_t id);
    int32_t countMatching(const TradeFilter& filter) const;
    int32_t openTripCount() const { return int32_t(openTrips_.size()); }
    int32_t closedTripCount() const { return int32_t(closedList_.size()); }
    // Accounts of the open and closed trades, each once ignoring case, in text order.
    QStringList accounts() const;
    ExitEfficiency exitEfficiency(const TradeFilter& filter) const;
    // Matching trades: open trips first (when included), then closed trades newest first.
    QList<JournalTrade> trades(const TradeFilter& filter) const;
    // Totals of trades(filter); open trips count (trades and net only) when the filter includes them.
    TradeSummary summary(const TradeFilter& filter) const;

    // -- statistics: one pass over the trades in memory, nothing cached or written --
    // The closed trades that pass, oldest close first.
    QList<JournalTrade> closedTrades(const TradeFilter& filter) const;
    // The same trades read in place, for a pass that needs no copy.
    auto closedMatching(const TradeFilter& filter) const
    {
        TradeFilter closedOnly = filter;
        closedOnly.includeOpen = false;
        return closedList_ |
               std::views::filter([closedOnly](const JournalTrade& trade) { return closedOnly.matches(trade); });
    }
    // The running net of every closed trade, and of each tag asked for (flat across
    // trades without it).
    EquityCurves equityCurves(const TradeFilter& filter, const QList<int32_t>& tagIds) const;
    // Closed trades by the local calendar date of their close.
    QMap<QDate, DayPnl> dailyPnl(const TradeFilter& filter) const;
    QList<JournalStatsRow> statsByTag(const TradeFilter& filter) const;
    QList<JournalStatsRow> statsBySymbol(const TradeFilter& filter) const;
    QList<JournalStatsRow> statsBySetup(const TradeFilter& filter) const;
    // Positive, negative and no regime captured, always these three in this order.
    QList<GammaRegimeStats> statsByGammaRegime(const TradeFilter& filter) const;
    RMultipleHistogram rMultipleHistogram(const TradeFilter& filter) const;
    PerformanceStats performanceStats(const TradeFilter& filter) const;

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
    // key the journal holds; positions the export leaves open are dropped. With the writer
    // running, the closes are written by it in its bursts and storeReset is told once
    // they are committed; the summary is the book's at once.
    FillImportSummary importFills(const QList<ImportedFill>& fills, const QString& defaultAccount,
                                  const QString& tagName, const QString& source);
    // The same import booked kImportSliceFills fills per turn of the event loop, so that
    // a large export never holds the window: storeReset is told as each slice's closes are
    // committed, and `done` gets the summary once the whole import is, while `receiver`
    // lives. Between slices the trips the import opened stand aside, out of the book, so
    // live fills and listeners never see them. Imports run one after another, in the order
    // asked; importFills and quit first finish the one under way.
    void importFillsInSlices(const QList<ImportedFill>& fills, const QString& defaultAccount, const QString& tagName,
                             const QString& source, QObject* receiver,
                             std::function<void(const FillImportSummary&)> done);
    static constexpr qsizetype kImportSliceFills = 2000;
    // Sliced imports under way or waiting.
    int pendingImports() const { return int(imports_.size()); }
    // Converts the old settings-based journal entries into round trips, once per settings
    // store: booked as a sliced import, its closes and tag written by the writer, and
    // marked done once they are on disk. Each old entry carries an import key of its own,
    // so a run cut short before the mark imports nothing twice.
    void importLegacyEntries();

signals:
    void tradeOpened(qint64 id);
    void tradeUpdated(qint64 id);
    void tradeIdChanged(qint64 oldId, qint64 newId);
    void tradeClosed(qint64 id);
    void tagsChanged();
    void storeReset();
    void journalPersistBacklogChanged(int pending);
    // Closes of the recovery file that could not be read were set aside (the readable ones
    // replay). Queued, so a receiver connected while the store was made hears it too.
    void heldClosesUnreadable(int count);

private slots:
    // Each tick of the retry timer, and once at quit.
    void retryPendingCloses();
    // The application is quitting: checkpoint open trips, retry held closes once.
    void quitFlush();

private:
    // One import between its slices.
    struct FillImportRun {
        QList<ImportedFill> fills;
        qsizetype next = 0;
        QString defaultAccount;
        QString source;
        int32_t tagId = 0;
        FillImportSummary summary;
        // The trips it opened and has not closed, out of the book between slices.
        QHash<QString, OpenTrip> aside;
        bool anyOffWriter = false;
        QString tagName;
        bool awaitingTag = false; // its tag is being made on the writer: nothing is booked until then
        QPointer<QObject> receiver;
        std::function<void(const FillImportSummary&)> done;
    };
    // `tagNow`: a tag of that name not in the taxonomy yet is made before this returns;
    // otherwise, with the writer taking writes, the run's tag id stays 0 for requestImportTag.
    std::unique_ptr<FillImportRun> beginImport(const QList<ImportedFill>& fills, const QString& defaultAccount,
                                               const QString& tagName, const QString& source, bool tagNow);
    // Asks the writer for the run's tag; the run books from the turn after it is known.
    void requestImportTag(FillImportRun& run);
    // The run's tag at once: the writer's answer delivered, else made on this thread.
    void settleImportTagNow(FillImportRun& run);
    // Books the run's next `count` fills in the importing mode.
    void bookImportSlice(FillImportRun& run, qsizetype count);
    // Drops the trips it left open, checkpoints the book and tells of the import.
    void endImport(FillImportRun& run);
    void runImportSlice();
    // Books what the sliced imports have left at once.
    void finishImportsNow();
    // Failing close writes and dropping held closes are for tests and the self-test
    // harness only: held closes must survive, so nothing the user reaches may drop them.
    friend class TradeStoreTestHooks;
    void setFailCloseWrites(bool fail) { failCloseWrites_ = fail; }
    void dropPendingCloses()
    {
        heldCloses_.clear();
        heldCloseTags_.clear();
    }

    TradeStore();

    // The book from the database: closed trades, tags, import keys, then the held closes
    // a previous run left behind.
    void loadFromDatabase();
    void openTripWith(const QString& key, const QString& account, const QString& symbol, const QString& book,
                      const JournalFill& fill);
    void scaleIn(OpenTrip& trip, const JournalFill& fill);
    // Reduces by the signed quantity of `fill`; closes the trip when it reaches flat.
    void reduce(const QString& key, OpenTrip& trip, const JournalFill& fill);
    void closeRoundTrip(OpenTrip& trip, int64_t closeMs);
    // The close's write on the calling thread, as when no writer runs.
    void writeCloseHere(JournalTrade& trade, const QString& key);
    // The writer takes the database writes of fills once the book is read from an open database.
    void startWriter();
    // Commits what the writer holds and ends it; the next write starts another.
    void stopWriter();
    // The same as the program exits: from then on nothing starts one.
    void endWriter();
    // Whether a write goes to the writer: one runs (started now on an open database when
    // none does), and no import or transaction of this thread's connection would have it
    // wait on this thread.
    bool writerTakesWrites();
    void deliverWriterResults();
    // What the store tells its listeners of a booked fill: said only once the writes
    // posted before it are settled, so nothing is announced that a kill could take back.
    struct Announcement {
        enum class Kind : uint8_t { Opened, Updated, Closed, Booked };
        Kind kind = Kind::Updated;
        uint64_t afterJob = 0; // the writer's posted jobs when it was made
        uint64_t afterHeldFile = 0; // the recovery file's posted writes it waits for
        int64_t id = 0;        // the trip's; a close's row id
        int64_t provisionalId = 0; // a close: the id of its trip while it was open
        int64_t closeMs = 0;
        QString entryJson;
        bool entryMissing = false;
        // A trip's change that wrote its checkpoint: the writer's job for it (0 when written
        // here), and whether the checkpoint did not reach the disk.
        bool checkpointed = false;
        uint64_t checkpointJob = 0;
        bool unsaved = false;
        std::function<void()> booked;
    };
    // Said at once when nothing waits before it, else queued behind what does.
    void announce(Announcement&& announcement);
    void announceTrip(Announcement::Kind kind, int64_t id);
    // Tells the trips whose untold mark's window has ended; waits for the next one.
    void tellUntoldMarks();
    void markTrips(const QString& symbol, double price, const QString& account, const QString& book, bool openPnl);
    void armMarkTimer(int64_t now);
    // The trip's checkpoint, then its change told once that is on disk; a refused checkpoint
    // tells nothing of the change but is reported.
    void announceCheckpointed(Announcement::Kind kind, const OpenTrip& trip);
    void sayTrip(const Announcement& announcement);
    // The writer's refused checkpoints: their changes are not told, the refusal is.
    void markUnsavedCheckpoints(const std::vector<TradeStoreWriter::RefusedCheckpoint>& refused);
    // An ERROR for each trip whose checkpoint is not on disk, and a word to the trader.
    static void reportUnsavedTrips(const QStringList& tripKeys);
    // Says, in order, every queued announcement whose writes are settled.
    void announceSettled();
    void say(Announcement& announcement);
    bool settled(const Announcement& announcement) const;
    // The writer's part of flushWrites, which every row operation of JournalDb asks first.
    void flushDatabaseWrites();
    void applyCloseResult(TradeStoreWriter::CloseResult& result);
    // A close of the terminal's that the writer answered joins the book: stored under its
    // row id, or refused and held.
    void landCloseInBook(JournalTrade& trade, const TradeStoreWriter::CloseResult& result);
    // A tag the writer made joins the taxonomy; what waited on it runs.
    void applyTagResult(TradeStoreWriter::TagResult& result);
    // The tag of that name and kind, ignoring case; 0 when there is none.
    int32_t tagIdNamed(const QString& name, int32_t kind) const;
    // The closed trade of that id, found by its close time.
    JournalTrade* closedTradeAt(int64_t id, int64_t closeMs);
    // The next row id, past every id the database holds or gave.
    int64_t takeRowId();
    // Writes a closed trade with its checkpoint delete in one transaction; the row id, or
    // -1 when nothing was written (`importKeyClash` set when its fills are stored already).
    int64_t writeClose(const JournalTrade& trade, const QString& tripKey, bool* importKeyClash);
    void insertClosed(const JournalTrade& trade);
    void insertClosed(JournalTrade&& trade);
    // A text and its trimmed upper-case form, kept so that trips of one account or symbol
    // share one copy of it.
    struct TrimmedUpperText {
        QString text;
        QString upper;
    };
    static const QString& trimmedUpperOf(TrimmedUpperText& last, const QString& text);
    // A symbol as trips hold it and its point value, worked out once per symbol text.
    struct SymbolFacts {
        QString upper;
        double multiplier = 1.0;
    };
    const SymbolFacts& symbolFactsOf(const QString& symbol);
    // tripKey in a buffer of the store's, reused: a look-up allocates nothing.
    const QString& tripKeyOf(const QString& account, const QString& symbol, const QString& book);
    // A written trade's import keys move from this session's set to the known set.
    void rememberImportKeys(const JournalTrade& trade);
    // The journal or this session holds a fill of that source and import key.
    bool importKeyTaken(const QString& source, const QString& importKey) const;
    // The retry's pass on the writer: each held close written there with its checkpoint
    // delete and its mark, the book told as each lands.
    void retryHeldClosesOnWriter();
    // A held close the retry wrote under `newId`, or that the journal refuses for good
    // (`importKeyClash`): out of the held list, the book and listeners told. False when it
    // stays held.
    bool settleRetriedClose(int64_t oldId, const JournalTrade& trade, int64_t newId, bool importKeyClash);
    // The end of a retry pass that settled `changed` held closes.
    void finishRetryPass(int changed);
    // Holds the close for the retry; told of once it is in the recovery file, whose append's
    // write number it returns.
    uint64_t holdFailedClose(const JournalTrade& trade, const QString& tripKey);
    bool holdsClose(int64_t id) const;
    // A close the journal refuses for good: its fills are stored already.
    static void logUnstorableClose(const JournalTrade& trade);
    // The imports' tag: the first of that name (ignoring case when asked), created in its
    // kind's group when there is none; -1 for an empty name.
    int32_t importTagId(const QString& name, Qt::CaseSensitivity cs, int32_t kind);
    // The first tag of that name, 0 for none.
    int32_t knownImportTagId(const QString& name, Qt::CaseSensitivity cs) const;
    // The closes an import appended: tagged, written with their tags, the book re-sorted.
    void finishImportedCloses(qsizetype firstNew, int32_t tagId);
    // The same for closes the writer takes, tagged before they were posted.
    void finishQueuedImport(qsizetype firstNew);
    // Puts the closes appended from `firstNew` on into the book's close order.
    void sortImportedTail(qsizetype firstNew);
    // A held close in `heldCloses_`: the retry timer, the warning and the backlog signal.
    void announceHeld(const JournalTrade& trade);
    // The recovery file of held closes: every held close is appended as it is held, the
    // file is rewritten whole once closes are written, and replayed at the next start.
    // The append's write number.
    uint64_t appendHeldClose(const JournalTrade& trade);
    uint64_t postHeldFile(HeldClosesWriter::Write write);
    // The recovery file's writes that landed: failures logged, held closes on disk told.
    void deliverHeldFileResults();
    // Returns once the recovery file's writes posted so far are done and delivered.
    void flushHeldFile();
    // The recovery file whole as it is to be now.
    QByteArray heldClosesSnapshot();
    // Reads the recovery file, setting aside a file it cannot read and the lines of closes
    // it cannot read; false when there is nothing to replay.
    bool readRecoveryFile(QList<JournalTrade>& trades, QList<HeldCloseTag>& tags);
    void saveHeldCloses();
    // Writes what the recovery file holds, or, given the keys the database holds already
    // (a late open), holds the rest for the writer's retry pass.
    void replayHeldCloses(const QSet<QString>* storedCloseKeys = nullptr);
    // Joins a close of the recovery file to the held ones under an id of this run.
    const JournalTrade& holdForRetry(JournalTrade trade, const HeldCloseTag& tag);
    // A trade, the delete of its trip's checkpoint and the mark of a held close in one
    // store transaction.
    int64_t writeWithCheckpointDelete(const JournalTrade& trade, const HeldCloseTag& tag,
                                      bool* importKeyClash = nullptr);
    HeldCloseTag heldTagOf(const JournalTrade& held) const;
    // The database opened after start: its book joins this session's before held closes
    // are written.
    // `storedCloseKeys`: which of the earlier run's held closes the database holds already.
    void adoptLateOpen(const QSet<QString>& storedCloseKeys);
    // A retry of the failed open, on a worker; its result is taken back here.
    struct LateOpen;
    void startLateOpen(int64_t nowMs);
    void takeLateOpen(const std::shared_ptr<LateOpen>& job);
    // Blocks until a retry's open on its worker is done and takes its result: for the test hooks.
    void settleLateOpen();
    // The trade to write for a held close: the book's current copy, else the held one.
    JournalTrade currentCopyOfHeld(const JournalTrade& held) const;
    // The recovery file an earlier run left, read once while this run's database is closed.
    const QList<JournalTrade>& earlierHeldCloses();
    // Whether a change of the trip writes its checkpoint: not while importing, nor for a
    // trip with a book or of an account that is not checkpointed.
    bool checkpointDue(const OpenTrip& trip) const;
    // Queues the checkpoint of an open trip for the writer, its job in `job` (written here
    // when none runs); false when it was written here and refused.
    bool checkpoint(const OpenTrip& trip, uint64_t* job = nullptr);
    // Writes it here, after the writer's queue; false when a checkpoint was due and refused.
    bool checkpointNow(const OpenTrip& trip);
    // Every field of the row from the trip: a spare row keeps nothing of its last use.
    static void fillCheckpointRow(OpenTripRow& row, const OpenTrip& trip);
    void restoreOpenTrips();
    // After an edit in memory: the row of a stored trade by `update`, on the writer after
    // what was posted before it, or the checkpoint of an open trip; tradeUpdated once that
    // is on disk, never for a refused write (the edit then stays in memory only). A closed
    // trade still held for its write goes into the recovery file again, and is told once
    // that landed.
    using RowUpdate = std::function<bool(JournalWriteStatements& statements, QString* failure)>;
    // `done` gets whether the edit is on disk.
    void writeThrough(int64_t tradeId, RowUpdate update, std::function<void(bool)> done = {});
    void reloadTags();
    // The task on the writer after what was posted before it, or here over this thread's
    // connection when no writer takes writes; its `landed` runs here, at once when written
    // here. A refusal is logged.
    void runWrite(TradeStoreWriter::Task&& task);
    // `done` for a caller: run while `receiver` lives, or always when there is none.
    template <typename... Args>
    static std::function<void(Args...)> whileAlive(QObject* receiver, std::function<void(Args...)> done)
    {
        if (!done)
            return [](Args...) {};
        if (!receiver)
            return done;
        return [alive = QPointer<QObject>(receiver), done = std::move(done)](Args... args) {
            if (alive)
                done(args...);
        };
    }
    // A deleted trade back in the book as it is now: its import keys known again; its id.
    int64_t putBackUndone(const JournalTrade& trade);
    // The tag gone from the taxonomy and every trade.
    void forgetTag(int32_t tagId);

    QHash<QString, OpenTrip> openTrips_;
    QHash<QString, std::pair<double, double>> pendingPlans_;
    QList<JournalTrade> closedList_;
    // The terminal's closes with the writer, in the order posted: in the book once it answered.
    std::deque<JournalTrade> landing_;
    // Trips whose opening was not told, their checkpoint refused: told once one is on disk.
    QSet<int64_t> openedUntold_;
    int64_t nextProvisionalId_ = -1;
    QList<JournalTag> tags_;
    QList<JournalTagGroup> tagGroups_;
    // Tags posted to the writer and not yet landed, with what waits on each.
    struct PendingTag {
        uint64_t request = 0;
        QString name;
        int32_t kind = 0;
        std::vector<std::pair<QPointer<QObject>, std::function<void(int32_t)>>> waiting;
    };
    std::vector<PendingTag> pendingTags_;
    uint64_t nextTagRequest_ = 1;
    // A bulk tagging: the tags it puts on and takes off, and each trade's tags after it.
    struct BulkTagChanges {
        QList<int32_t> adds;
        QList<int32_t> removes;
        std::vector<std::pair<int64_t, QList<int32_t>>> tradeTags;
    };
    // The open trips' and closed trades' by id, an open trip's first.
    QHash<int64_t, JournalTrade*> tradesById();
    BulkTagChanges bulkTagChanges(const QList<int64_t>& tradeIds, const QList<int32_t>& addIds,
                                  const QList<int32_t>& removeIds);
    QList<int32_t> taggedAsAsked(QList<int32_t> tagIds, const BulkTagChanges& changes) const;
    // The book takes the changes and tells of them; the trades changed.
    int32_t applyBulkTagChanges(const BulkTagChanges& changes);
    // Written over this thread's connection in one transaction, then applied; -1 when refused.
    int32_t writeBulkTagHere(const BulkTagChanges& changes);
    void applyTagsWriteAllResult(const TradeStoreWriter::TagsWriteAllResult& result);
    void reconcileBulkTagChanges(BulkTagChanges& changes);
    // Bulk taggings posted to the writer and not yet landed.
    struct PendingBulkTag {
        uint64_t request = 0;
        BulkTagChanges changes;
        QPointer<QObject> receiver;
        std::function<void(int32_t)> done;
    };
    std::vector<PendingBulkTag> pendingBulkTags_;
    uint64_t nextTagsWriteRequest_ = 1;
    bool importing_ = false;
    bool legacyImportAsked_ = false;
    // While a broker export is imported with the writer running: its closes go to the
    // writer with the import's tag.
    bool importOnWriter_ = false;
    int32_t importTagId_ = 0;
    std::deque<std::unique_ptr<FillImportRun>> imports_;
    QSet<QString> knownImportKeys_;
    QSet<QString> sessionImportKeys_;
    int64_t lastClosedId_ = 0;
    QString lastClosedEntryJson_;
    bool lastClosedEntryMissing_ = false;
    QList<JournalTrade> heldCloses_;
    QTimer retryTimer_;
    bool retryOnWriter_ = false; // a pass is on the writer: the next tick waits for it
    std::shared_ptr<LateOpen> lateOpen_;  // the open under way on a worker
    bool failCloseWrites_ = false;
    bool refuseFills_ = false;
    QHash<int64_t, HeldCloseTag> heldCloseTags_;
    // Held closes whose append is on its way, by its write number: told once it lands.
    std::deque<std::pair<uint64_t, JournalTrade>> heldOnTheirWay_;
    // Refused closes of the writer kept out of the book until their append lands, the same way.
    std::deque<std::pair<uint64_t, JournalTrade>> heldJoiningBook_;
    std::unique_ptr<HeldClosesWriter> heldFile_;
    uint64_t heldFileSettled_ = 0;
    QList<JournalTrade> earlierHeld_;
    QList<HeldCloseTag> earlierHeldTags_;
    QSet<QString> restoredTripKeys_;
    bool earlierHeldRead_ = false;
    QTimer undoTimer_;
    // Ends the window of the earliest trip whose latest mark is untold.
    QTimer markTimer_;
    JournalTrade undoSlot_;
    bool undoArmed_ = false;
    bool undoLanding_ = false; // a restore is on its way to disk
    int64_t pendingDeleteId_ = 0;
    std::function<int64_t()> wallClock_;
    std::unique_ptr<TradeStoreWriter> writer_;
    bool writerEnded_ = false;
    int64_t nextRowId_ = 1;
    bool deliveringResults_ = false;
    std::deque<Announcement> announcements_;
    uint64_t writerSettled_ = 0;
    // Row ids of queued closes the writer refused, and the ids they are held under.
    QHash<int64_t, int64_t> refusedRowIds_;
    QString tripKeyBuffer_;
    // Every trip key booked this run, once: a trip opened again under a key shares its text.
    QSet<QString> tripKeys_;
    TrimmedUpperText upperAccount_;
    QHash<QString, SymbolFacts> symbolFacts_;
};

} // namespace veltrane
