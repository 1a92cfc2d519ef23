// The trade store's writes to journal.db on a thread of their own: one connection, its
// statements prepared once, and every burst of queued writes committed as one
// transaction. The store's thread posts and reads results; nothing else is shared.
#pragma once

#include "journal/JournalRecords.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace veltrane {

class TradeStoreWriter {
public:
    // The checkpoint of an open trip; its fills' text is made on the writer. Rows and
    // trades are shared, never copied again on their way through the queue and back.
    struct CheckpointSave {
        std::shared_ptr<const OpenTripRow> row;
    };
    // A closed trade under the id the store gave it, with the delete of its trip's checkpoint.
    struct CloseWrite {
        std::shared_ptr<const JournalTrade> trade;
        QString tripKey;
    };
    using Job = std::variant<CheckpointSave, CloseWrite>;

    struct CloseResult {
        // Null for a stored close none of whose fills has an import key.
        std::shared_ptr<const JournalTrade> trade;
        int fills = 0;
        QString tripKey;
        bool stored = false;
        bool importKeyClash = false;
        QString failure; // the log line of the refusal
    };
    struct Results {
        std::vector<CloseResult> closes;
        QStringList failures; // log lines of refused checkpoints and commits
        bool empty() const { return closes.empty() && failures.isEmpty(); }
    };

    // At most this many writes share one transaction, so a reader never waits long on it.
    static constexpr std::size_t kMaxBurst = 4096;

    // Opens its own connection to `databasePath` on the writer thread. `resultsReady` runs
    // on the writer thread after each burst; it only schedules the results' delivery.
    TradeStoreWriter(const QString& databasePath, std::function<void()> resultsReady);
    // Commits everything posted, closes the connection and ends the thread.
    ~TradeStoreWriter();
    TradeStoreWriter(const TradeStoreWriter&) = delete;
    TradeStoreWriter& operator=(const TradeStoreWriter&) = delete;

    void post(CheckpointSave&& save);
    void post(CloseWrite&& close);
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
    static void refuseBurst(std::vector<Job>& taken, std::size_t first, std::size_t last, const QString& openFailure,
                            Results& results);
    // Hands a burst's results and committed fills to the store's side.
    void publish(Results& results);

    std::function<void()> resultsReady_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // Posts append here; the writer swaps the whole queue out, so both vectors keep their
    // capacity and a post allocates nothing once the queue has grown.
    std::vector<Job> jobs_;
    Results results_;
    bool busy_ = false;
    bool stopping_ = false;
    bool heldForTests_ = false;
    bool waiting_ = false; // the writer sleeps on wake_: a post wakes it, others need not

    int64_t committedFills_ = 0;
    std::thread thread_;
};

} // namespace veltrane
