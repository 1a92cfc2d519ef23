// The trade store's writes to journal.db on a thread of their own: one connection, its
// statements prepared once, and every burst of queued writes committed as one
// transaction. The store's thread posts and reads results; nothing else is shared.
#pragma once

#include "journal/JournalRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace veltrane {

class JournalWriteStatements;

class TradeStoreWriter {
public:
    // The checkpoint of an open trip; its fills' text is made on the writer. Rows and
    // trades travel by pointer, never copied again on their way through the queue and back;
    // those written come back as spares for the next posts.
    struct CheckpointSave {
        std::unique_ptr<OpenTripRow> row;
    };
    // A closed trade under the id the store gave it, with the delete of its trip's checkpoint.
    struct CloseWrite {
        std::unique_ptr<JournalTrade> trade;
        QString tripKey;
    };
    // A stored trade's tags, replaced whole; written after what was posted before it.
    struct TagsWrite {
        int64_t tradeId = 0;
        QList<int32_t> tagIds;
    };
    // A new tag of the taxonomy in the group of that name, the group made when there is
    // none; the tag's id and group come back with the results under `request`.
    struct TagCreate {
        uint64_t request = 0;
        JournalTag tag;
        QString groupName;
    };
    // A stored trade deleted with its fills and tags, all or nothing.
    struct TradeDelete {
        int64_t tradeId = 0;
    };
    // Stored trades' tags, each trade's replaced whole, all of them or none; the outcome
    // comes back with the results under `request`.
    struct TagsWriteAll {
        uint64_t request = 0;
        std::vector<std::pair<int64_t, QList<int32_t>>> tradeTags;
    };
    // The store's own work on the writer's connection, in order with what was posted around
    // it: `write` runs inside its burst's transaction (false refuses it, the log line in
    // `failure`), reading as well as writing; `landed` then runs on the store's thread,
    // told whether what it wrote is on disk.
    struct Task {
        std::function<bool(JournalWriteStatements& statements, QString* failure)> write;
        std::function<void(bool written)> landed;
    };
    using Job = std::variant<CheckpointSave, CloseWrite, TagsWrite, TagCreate, TradeDelete, TagsWriteAll, Task>;

    struct CloseResult {
        // Null for a stored close none of whose fills has an import key.
        std::unique_ptr<JournalTrade> trade;
        int64_t id = 0; // the row id the store gave it
        int fills = 0;
        QString tripKey;
        bool stored = false;
        bool importKeyClash = false;
        QString failure; // the log line of the refusal
    };
    struct TagResult {
        uint64_t request = 0;
        JournalTag tag; // its id -1 when refused
        bool groupMade = false;
        QString failure; // the log line of the refusal
    };
    struct TagsWriteAllResult {
        uint64_t request = 0;
        QString failure; // the log line of the refusal; empty once committed
    };
    struct RefusedCheckpoint {
        uint64_t job = 0; // counted as postedJobs counts it
        QString tripKey;
    };
    struct TaskResult {
        std::function<void(bool written)> landed;
        bool written = false;
        QString failure; // the log line of the refusal
    };
    struct Results {
        std::vector<CloseResult> closes;
        std::vector<TagResult> tags;
        std::vector<TagsWriteAllResult> tagsWrites;
        std::vector<TaskResult> tasks;
        QStringList failures; // log lines of refused checkpoints and commits
        // Checkpoints whose trip state is not on disk: refused, rolled back with their burst,
        // or left to a later checkpoint of the same trip that was. By job, in the order posted.
        std::vector<RefusedCheckpoint> refusedCheckpoints;
        // Jobs committed or refused since the start, counted in the order they were posted:
        // what was posted up to there is settled once these results are read.
        uint64_t settledJobs = 0;
        bool empty() const
        {
            return closes.empty() && tags.empty() && tagsWrites.empty() && tasks.empty() && failures.isEmpty()
                && refusedCheckpoints.empty() && settledJobs == 0;
        }
    };

    // At most this many writes share one transaction, so a reader never waits long on it.
    static constexpr std::size_t kMaxBurst = 4096;
    // Spare rows and trades kept, each: two and a half seconds of the writer's work at
    // 52,000 fills a second. A burst the writer lags behind fills memory already touched
    // instead of faulting in fresh pages for every fill.
    static constexpr std::size_t kMaxSpares = 65536;

    // Opens its own connection to `databasePath` on the writer thread. `resultsReady` runs
    // on the writer thread after each burst; it only schedules the results' delivery.
    TradeStoreWriter(const QString& databasePath, std::function<void()> resultsReady);
    // Commits everything posted, closes the connection and ends the thread.
    ~TradeStoreWriter();
    TradeStoreWriter(const TradeStoreWriter&) = delete;
    TradeStoreWriter& operator=(const TradeStoreWriter&) = delete;

    // An empty row or trade to fill and post: a spare the writer handed back, else a new one.
    // Calling thread only, as posts are.
    std::unique_ptr<OpenTripRow> spareRow();
    std::unique_ptr<JournalTrade> spareTrade();
    void post(CheckpointSave&& save);
    void post(CloseWrite&& close);
    void post(TagsWrite&& tags);
    void post(TagCreate&& create);
    void post(TradeDelete&& deletion);
    void post(TagsWriteAll&& tags);
    void post(Task&& task);
    // Jobs posted since the start; a job is settled once a result's settledJobs reaches
    // the count it was posted at. Calling thread only, as posts are.
    uint64_t postedJobs() const { return posted_; }
    // Returns once everything posted before it is committed or refused.
    void flush();
    // The results of the bursts finished so far, in order.
    Results takeResults();
    // Fills committed since the start, for the benchmark's throughput.
    int64_t committedFills() const;
    // Tests: while held, posts wait in the queue and are taken together once released, so
    // a test can put jobs into one burst. A flush while held never returns.
    void holdForTests(bool held);

private:
    void enqueue(Job&& job);
    void run(const QString& databasePath);
    // Writes jobs [first, last) of `taken` as one transaction.
    void writeBurst(std::vector<Job>& taken, std::size_t first, std::size_t last,
                    class JournalWriteStatements* statements, Results& results);
    // Refuses the closes of jobs [first, last): the writer has no connection.
    static void refuseBurst(std::vector<Job>& taken, std::size_t first, std::size_t last, uint64_t firstJob,
                            const QString& openFailure, Results& results);
    // Hands a burst's results and committed fills to the store's side.
    void publish(Results& results);
    // Empties the rows and trades of written jobs into the spares; `taken` is left empty.
    void recycle(std::vector<Job>& taken);

    // Spares of one kind. Emptied on the writer, handed over under the lock, and taken from
    // the calling thread's stock without it until that runs out. `lent` is the stock's size
    // when last refilled, so that no more than kMaxSpares exist at a time.
    template <typename T>
    struct Spares {
        std::vector<std::unique_ptr<T>> returned; // under the lock
        std::size_t lent = 0;                     // under the lock
        std::vector<std::unique_ptr<T>> stock;    // the calling thread's
        std::vector<std::unique_ptr<T>> emptied;  // the writer's, between a burst and its handing over
    };
    template <typename T>
    std::unique_ptr<T> takeSpare(Spares<T>& spares);
    // Hands emptied spares over, as many as fit beside those handed over or lent already;
    // the rest are freed after the lock. Under the lock.
    template <typename T>
    static void handOverSpares(Spares<T>& spares);

    std::function<void()> resultsReady_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // Posts append here; the writer swaps the whole queue out, so both vectors keep their
    // capacity and a post allocates nothing once the queue has grown.
    std::vector<Job> jobs_;
    Results results_;
    Spares<OpenTripRow> spareRows_;
    Spares<JournalTrade> spareTrades_;
    std::vector<const JournalTrade*> groupTrades_; // the writer's, for the closes it writes together
    bool busy_ = false;
    bool stopping_ = false;
    bool heldForTests_ = false;
    bool waiting_ = false; // the writer sleeps on wake_: a post wakes it, others need not

    int64_t committedFills_ = 0;
    uint64_t posted_ = 0;  // the calling thread's
    uint64_t settled_ = 0; // the writer's
    std::thread thread_;
};

} // namespace veltrane
