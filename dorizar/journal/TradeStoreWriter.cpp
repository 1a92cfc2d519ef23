#include "journal/TradeStoreWriter.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace veltrane {

namespace {

QString writerConnectionName()
{
    static std::atomic<int> next = 0;
    return QStringLiteral("veltrane_journal_writer_%1").arg(next++);
}

// Opens the writer's connection as the store's own is set: WAL, and a sync at checkpoints only.
std::optional<QSqlDatabase> openWriterConnection(const QString& name, const QString& path, QString& failure)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        failure = db.lastError().text();
        return std::nullopt;
    }
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return db;
}

int fillsOf(const JournalTrade& trade)
{
    return int(trade.entryFills.size() + trade.exitFills.size());
}

// A checkpoint another one of the same trip follows in the burst is written by that one.
// One a close of its key follows stays: should the close be refused, it keeps the trip.
std::vector<bool> supersededCheckpoints(const std::deque<TradeStoreWriter::Job>& burst)
{
    std::vector<bool> superseded(burst.size(), false);
    QHash<QString, std::size_t> lastSave;
    for (std::size_t i = 0; i < burst.size(); ++i) {
        if (const auto* close = std::get_if<TradeStoreWriter::CloseWrite>(&burst[i])) {
            lastSave.remove(close->tripKey);
            continue;
        }
        const auto* save = std::get_if<TradeStoreWriter::CheckpointSave>(&burst[i]);
        const auto at = lastSave.find(save->row.tripKey);
        if (at == lastSave.end()) {
            lastSave.insert(save->row.tripKey, i);
            continue;
        }
        superseded[at.value()] = true;
        at.value() = i;
    }
    return superseded;
}

void assignJob(TradeStoreWriter::CheckpointSave& to, TradeStoreWriter::CheckpointSave&& from)
{
    to.row = std::move(from.row);
}

void assignJob(TradeStoreWriter::CloseWrite& to, TradeStoreWriter::CloseWrite&& from)
{
    to.trade = std::move(from.trade);
    to.tripKey = std::move(from.tripKey);
}

// `from` moved into a new job at the end of `jobs`, by assignment.
template <typename Jobs>
void appendJob(Jobs& jobs, TradeStoreWriter::Job& from)
{
    std::visit(
        [&jobs](auto& job) {
            using T = std::decay_t<decltype(job)>;
            assignJob(std::get<T>(jobs.emplace_back(std::in_place_type<T>)), std::move(job));
        },
        from);
}

void appendClose(std::vector<TradeStoreWriter::CloseResult>& to, TradeStoreWriter::CloseResult& from)
{
    TradeStoreWriter::CloseResult& close = to.emplace_back();
    close.trade = std::move(from.trade);
    close.tripKey = std::move(from.tripKey);
    close.stored = from.stored;
    close.importKeyClash = from.importKeyClash;
    close.failure = std::move(from.failure);
}

} // namespace

TradeStoreWriter::TradeStoreWriter(const QString& databasePath, std::function<void()> resultsReady)
    : resultsReady_(std::move(resultsReady))
{
    thread_ = std::thread([this, databasePath] { run(databasePath); });
}

TradeStoreWriter::~TradeStoreWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

template <typename T>
void TradeStoreWriter::enqueue(T&& job)
{
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        assignJob(std::get<T>(jobs_.emplace_back(std::in_place_type<T>)), std::move(job));
        wake = std::exchange(waiting_, false);
    }
    if (wake)
        wake_.notify_one();
}

void TradeStoreWriter::post(CheckpointSave&& save)
{
    enqueue(std::move(save));
}

void TradeStoreWriter::post(CloseWrite&& close)
{
    enqueue(std::move(close));
}

void TradeStoreWriter::flush()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

TradeStoreWriter::Results TradeStoreWriter::takeResults()
{
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

int64_t TradeStoreWriter::committedFills() const
{
    std::lock_guard lock(mutex_);
    return committedFills_;
}

void TradeStoreWriter::run(const QString& databasePath)
{
#ifdef Q_OS_LINUX
    pthread_setname_np(pthread_self(), "journal-writer");
#endif
    const QString name = writerConnectionName();
    {
        QString openFailure;
        std::optional<QSqlDatabase> db = openWriterConnection(name, databasePath, openFailure);
        std::unique_ptr<JournalWriteStatements> statements;
        if (db)
            statements = std::make_unique<JournalWriteStatements>(*db);
        std::deque<Job> burst;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                waiting_ = true;
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                waiting_ = false;
                if (jobs_.empty())
                    break;
                if (jobs_.size() <= kMaxBurst) {
                    burst.swap(jobs_);
                } else {
                    for (std::size_t i = 0; i < kMaxBurst; ++i)
                        appendJob(burst, jobs_[i]);
                    jobs_.erase(jobs_.begin(), jobs_.begin() + kMaxBurst);
                }
                busy_ = true;
            }
            Results results;
            if (statements) {
                writeBurst(burst, statements.get(), results);
            } else {
                // No connection: every close is refused as a closed database refuses it.
                for (Job& job : burst) {
                    if (auto* close = std::get_if<CloseWrite>(&job)) {
                        CloseResult& refused = results.closes.emplace_back();
                        refused.trade = std::move(close->trade);
                        refused.tripKey = std::move(close->tripKey);
                        refused.failure = QStringLiteral("Journal DB insertTrade failed — ") + openFailure;
                    }
                }
                results.failures.append(QStringLiteral("Journal DB saveOpenTrip failed — ") + openFailure);
            }
            burst.clear();
            {
                std::lock_guard lock(mutex_);
                for (CloseResult& close : results.closes) {
                    if (close.stored)
                        committedFills_ += fillsOf(close.trade);
                }
                if (results_.closes.empty()) {
                    results_.closes.swap(results.closes);
                } else {
                    for (CloseResult& close : results.closes)
                        appendClose(results_.closes, close);
                }
                results_.failures.append(results.failures);
                busy_ = false;
            }
            idle_.notify_all();
            if (resultsReady_)
                resultsReady_();
        }
        statements.reset();
        if (db)
            db->close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TradeStoreWriter::writeBurst(std::deque<Job>& burst, JournalWriteStatements* statements, Results& results)
{
    const std::vector<bool> superseded = supersededCheckpoints(burst);
    // Without a transaction each write stands alone, as it would on the store's own connection.
    const bool began = statements->begin();
    const std::size_t firstClose = results.closes.size();
    // Grown once: a CloseResult moved by construction copies its trade.
    results.closes.reserve(firstClose + burst.size());
    for (std::size_t i = 0; i < burst.size(); ++i) {
        if (auto* save = std::get_if<CheckpointSave>(&burst[i])) {
            if (superseded[i])
                continue;
            save->row.fillsJson = checkpointFillsJson(save->row.trade);
            QString failure;
            if (!statements->saveOpenTrip(save->row, &failure))
                results.failures.append(failure);
            continue;
        }
        auto& close = std::get<CloseWrite>(burst[i]);
        CloseResult& result = results.closes.emplace_back();
        result.stored = statements->insertTrade(close.trade, &result.importKeyClash, &result.failure);
        if (result.stored)
            statements->deleteOpenTripOpenedAt(close.tripKey, close.trade.openMs);
        result.trade = std::move(close.trade);
        result.tripKey = std::move(close.tripKey);
    }
    if (!began || statements->commit())
        return;
    // A commit that fails has written nothing of the burst.
    statements->rollback();
    const QString failure = QStringLiteral("Journal DB commit failed — ") + statements->lastCommitError();
    for (std::size_t i = firstClose; i < results.closes.size(); ++i) {
        CloseResult& close = results.closes[i];
        close.importKeyClash = false;
        if (close.stored)
            close.failure = failure;
        close.stored = false;
    }
    results.failures.append(failure);
}

} // namespace veltrane
