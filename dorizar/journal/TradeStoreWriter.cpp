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

#include <algorithm>
#include <atomic>
#include <iterator>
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

int writerFillsOf(const JournalTrade& trade)
{
    return int(trade.entryFills.size() + trade.exitFills.size());
}

constexpr std::size_t kWriterNoPartner = std::size_t(-1);

// How a burst's checkpoints are written. A checkpoint another one of the same trip follows
// is written by that one. One the close of its trip follows is the close's partner: a
// stored close leaves no checkpoint of its key behind either way, so the checkpoint is only
// written should the close be refused (it then keeps the trip).
struct WriterBurstPlan {
    std::vector<bool> superseded;
    std::vector<std::size_t> supersedes; // the checkpoint of the same trip a checkpoint writes for
    std::vector<std::size_t> partner;    // a checkpoint's close, a close's checkpoint
};

WriterBurstPlan planWriterBurst(const std::vector<TradeStoreWriter::Job>& jobs, std::size_t first, std::size_t last)
{
    WriterBurstPlan plan{std::vector<bool>(last - first, false),
                         std::vector<std::size_t>(last - first, kWriterNoPartner),
                         std::vector<std::size_t>(last - first, kWriterNoPartner)};
    QHash<QString, std::size_t> lastSave;
    for (std::size_t i = first; i < last; ++i) {
        if (const auto* close = std::get_if<TradeStoreWriter::CloseWrite>(&jobs[i])) {
            const auto at = lastSave.find(close->tripKey);
            if (at == lastSave.end())
                continue;
            const auto& save = std::get<TradeStoreWriter::CheckpointSave>(jobs[first + at.value()]);
            if (save.row->trade.openMs == close->trade->openMs) {
                plan.partner[at.value()] = i - first;
                plan.partner[i - first] = at.value();
            }
            lastSave.erase(at);
            continue;
        }
        const auto* save = std::get_if<TradeStoreWriter::CheckpointSave>(&jobs[i]);
        if (!save)
            continue;
        const auto at = lastSave.find(save->row->tripKey);
        if (at == lastSave.end()) {
            lastSave.insert(save->row->tripKey, i - first);
            continue;
        }
        plan.superseded[at.value()] = true;
        plan.supersedes[i - first] = at.value();
        at.value() = i - first;
    }
    return plan;
}

bool writeCheckpoint(const OpenTripRow& row, JournalWriteStatements* statements,
                     TradeStoreWriter::Results& results)
{
    QString failure;
    if (statements->saveOpenTrip(row, checkpointFillsJson(row.trade), &failure))
        return true;
    results.failures.append(failure);
    return false;
}

// Every checkpoint of jobs [first, last) as not on disk: their burst wrote nothing.
void refuseEveryCheckpoint(const std::vector<TradeStoreWriter::Job>& jobs, std::size_t first, std::size_t last,
                           uint64_t firstJob, TradeStoreWriter::Results& results)
{
    for (std::size_t i = first; i < last; ++i) {
        if (const auto* save = std::get_if<TradeStoreWriter::CheckpointSave>(&jobs[i]))
            results.refusedCheckpoints.push_back({firstJob + (i - first), save->row->tripKey});
    }
}

bool writerHasImportKey(const JournalTrade& trade)
{
    const auto keyed = [](const JournalFill& fill) { return !fill.importKey.isEmpty(); };
    return std::any_of(trade.entryFills.cbegin(), trade.entryFills.cend(), keyed)
        || std::any_of(trade.exitFills.cbegin(), trade.exitFills.cend(), keyed);
}

// The store needs a stored close's trade only for its fills' import keys: without any, the
// copy is emptied here, off the store's thread, and kept as a spare.
void dropUnneededTrades(TradeStoreWriter::Results& results, std::vector<std::unique_ptr<JournalTrade>>& spares)
{
    for (TradeStoreWriter::CloseResult& close : results.closes) {
        if (!close.stored || writerHasImportKey(*close.trade))
            continue;
        *close.trade = JournalTrade{};
        spares.push_back(std::move(close.trade));
    }
}

TradeStoreWriter::TagResult refusedTag(const TradeStoreWriter::TagCreate& create, const QString& failure)
{
    TradeStoreWriter::TagResult result{create.request, create.tag, false, failure};
    result.tag.id = -1;
    return result;
}

void writeTagCreate(const TradeStoreWriter::TagCreate& create, JournalWriteStatements* statements,
                    TradeStoreWriter::Results& results)
{
    TradeStoreWriter::TagResult& result = results.tags.emplace_back();
    result.request = create.request;
    result.tag = create.tag;
    if (!statements->createTag(result.tag, create.groupName, &result.groupMade, &result.failure))
        result.tag.id = -1;
}

// A spare last touched on the writer is filled at the next post: fetched for writing now,
// its cache lines are not waited for then.
void prefetchWriterSpare(const void* spare, std::size_t size)
{
    const char* at = static_cast<const char*>(spare);
    for (std::size_t offset = 0; offset < size; offset += 64)
        __builtin_prefetch(at + offset, 1);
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

void TradeStoreWriter::enqueue(Job&& job)
{
    ++posted_;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        wake = std::exchange(waiting_, false);
    }
    if (wake)
        wake_.notify_one();
}

template <typename T>
std::unique_ptr<T> TradeStoreWriter::takeSpare(Spares<T>& spares)
{
    if (spares.stock.empty()) {
        std::lock_guard lock(mutex_);
        spares.stock.swap(spares.returned);
        spares.lent = spares.stock.size();
    }
    if (spares.stock.empty())
        return std::make_unique<T>();
    std::unique_ptr<T> spare = std::move(spares.stock.back());
    spares.stock.pop_back();
    if (!spares.stock.empty())
        prefetchWriterSpare(spares.stock.back().get(), sizeof(T));
    return spare;
}

template <typename T>
void TradeStoreWriter::handOverSpares(Spares<T>& spares)
{
    const std::size_t held = std::min(spares.returned.size() + spares.lent, kMaxSpares);
    const std::size_t kept = std::min(kMaxSpares - held, spares.emptied.size());
    // The lock is held for a swap when the calling thread took the last hand-over.
    if (spares.returned.empty() && kept == spares.emptied.size()) {
        spares.returned.swap(spares.emptied);
        return;
    }
    std::move(spares.emptied.begin(), spares.emptied.begin() + std::ptrdiff_t(kept),
              std::back_inserter(spares.returned));
}

std::unique_ptr<OpenTripRow> TradeStoreWriter::spareRow()
{
    return takeSpare(spareRows_);
}

std::unique_ptr<JournalTrade> TradeStoreWriter::spareTrade()
{
    return takeSpare(spareTrades_);
}

void TradeStoreWriter::post(CheckpointSave&& save)
{
    enqueue(std::move(save));
}

void TradeStoreWriter::post(CloseWrite&& close)
{
    enqueue(std::move(close));
}

void TradeStoreWriter::post(TagsWrite&& tags)
{
    enqueue(std::move(tags));
}

void TradeStoreWriter::post(TagCreate&& create)
{
    enqueue(std::move(create));
}

void TradeStoreWriter::post(TradeDelete&& deletion)
{
    enqueue(std::move(deletion));
}

void TradeStoreWriter::post(TagsWriteAll&& tags)
{
    enqueue(std::move(tags));
}

void TradeStoreWriter::post(Task&& task)
{
    enqueue(std::move(task));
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

void TradeStoreWriter::holdForTests(bool held)
{
    {
        std::lock_guard lock(mutex_);
        heldForTests_ = held;
    }
    wake_.notify_one();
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
        std::vector<Job> taken;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                waiting_ = true;
                wake_.wait(lock, [this] { return stopping_ || (!jobs_.empty() && !heldForTests_); });
                waiting_ = false;
                if (jobs_.empty())
                    break;
                taken.swap(jobs_);
                busy_ = true;
            }
            for (std::size_t first = 0; first < taken.size(); first += kMaxBurst) {
                const std::size_t last = std::min(taken.size(), first + kMaxBurst);
                Results results;
                if (statements)
                    writeBurst(taken, first, last, statements.get(), results);
                else
                    refuseBurst(taken, first, last, settled_ + 1, openFailure, results);
                settled_ += last - first;
                results.settledJobs = settled_;
                publish(results);
            }
            recycle(taken);
            {
                std::lock_guard lock(mutex_);
                busy_ = false;
            }
            idle_.notify_all();
        }
        statements.reset();
        if (db)
            db->close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TradeStoreWriter::publish(Results& results)
{
    {
        std::lock_guard lock(mutex_);
        for (const CloseResult& close : results.closes) {
            if (close.stored)
                committedFills_ += close.fills;
        }
        if (results_.closes.empty())
            results_.closes.swap(results.closes);
        else
            std::move(results.closes.begin(), results.closes.end(), std::back_inserter(results_.closes));
        std::move(results.tags.begin(), results.tags.end(), std::back_inserter(results_.tags));
        std::move(results.tagsWrites.begin(), results.tagsWrites.end(), std::back_inserter(results_.tagsWrites));
        std::move(results.tasks.begin(), results.tasks.end(), std::back_inserter(results_.tasks));
        results_.failures.append(results.failures);
        std::move(results.refusedCheckpoints.begin(), results.refusedCheckpoints.end(),
                  std::back_inserter(results_.refusedCheckpoints));
        results_.settledJobs = results.settledJobs;
    }
    if (resultsReady_)
        resultsReady_();
}

void TradeStoreWriter::recycle(std::vector<Job>& taken)
{
    // Emptied here, so a spare holds no text or fills of the store's alive.
    for (Job& job : taken) {
        if (auto* save = std::get_if<CheckpointSave>(&job)) {
            *save->row = OpenTripRow{};
            spareRows_.emptied.push_back(std::move(save->row));
        }
    }
    taken.clear();
    {
        std::lock_guard lock(mutex_);
        handOverSpares(spareRows_);
        handOverSpares(spareTrades_);
    }
    spareRows_.emptied.clear();
    spareTrades_.emptied.clear();
}

void TradeStoreWriter::refuseBurst(std::vector<Job>& taken, std::size_t first, std::size_t last, uint64_t firstJob,
                                   const QString& openFailure, Results& results)
{
    // No connection: every close is refused as a closed database refuses it.
    for (std::size_t i = first; i < last; ++i) {
        if (const auto* tags = std::get_if<TagsWrite>(&taken[i]))
            results.failures.append(
                QStringLiteral("Journal DB setTradeTags failed — trade %1: %2").arg(QString::number(tags->tradeId),
                                                                                    openFailure));
        if (const auto* create = std::get_if<TagCreate>(&taken[i]))
            results.tags.push_back(refusedTag(*create, QStringLiteral("Journal DB insertTag failed — tag %1: %2")
                                                           .arg(create->tag.name, openFailure)));
        if (const auto* deletion = std::get_if<TradeDelete>(&taken[i]))
            results.failures.append(tradeDeleteFailure(deletion->tradeId, openFailure));
        if (const auto* all = std::get_if<TagsWriteAll>(&taken[i]))
            results.tagsWrites.push_back({all->request, QStringLiteral("Journal DB setTradeTags failed — %1").arg(openFailure)});
        if (auto* task = std::get_if<Task>(&taken[i]))
            results.tasks.push_back(
                {std::move(task->landed), false, QStringLiteral("Journal DB write failed — ") + openFailure});
        if (auto* close = std::get_if<CloseWrite>(&taken[i])) {
            CloseResult& refused = results.closes.emplace_back();
            refused.id = close->trade->id;
            refused.trade = std::move(close->trade);
            refused.tripKey = std::move(close->tripKey);
            refused.failure = QStringLiteral("Journal DB insertTrade failed — ") + openFailure;
        }
    }
    refuseEveryCheckpoint(taken, first, last, firstJob, results);
    results.failures.append(QStringLiteral("Journal DB saveOpenTrip failed — ") + openFailure);
}

namespace {

// At most this many closes are written as one group: a refused one costs the others of
// its group a second write, each alone.
constexpr std::size_t kMostGroupCloses = 128;

// A burst being written, for its jobs' writes.
struct BurstWrite {
    std::vector<TradeStoreWriter::Job>& taken;
    std::size_t first;
    uint64_t firstJob; // the job number of taken[first]
    const WriterBurstPlan& plan;
    bool began;
    JournalWriteStatements* statements;
    TradeStoreWriter::Results& results;
    std::vector<const JournalTrade*>& group;

    std::size_t partnerOf(std::size_t i) const { return began ? plan.partner[i - first] : kWriterNoPartner; }
    // A checkpoint the burst writes only with its close, if at all.
    bool silent(std::size_t i) const { return plan.superseded[i - first] || partnerOf(i) != kWriterNoPartner; }
    const OpenTripRow* partnerRow(std::size_t i) const
    {
        const std::size_t partner = partnerOf(i);
        if (partner == kWriterNoPartner)
            return nullptr;
        return std::get<TradeStoreWriter::CheckpointSave>(taken[first + partner]).row.get();
    }
    // The checkpoint at `i` is not on disk, nor are those of its trip it wrote for.
    void refuseCheckpoint(std::size_t i) const
    {
        const QString& tripKey = std::get<TradeStoreWriter::CheckpointSave>(taken[i]).row->tripKey;
        for (std::size_t at = i - first; at != kWriterNoPartner; at = plan.supersedes[at])
            results.refusedCheckpoints.push_back({firstJob + at, tripKey});
    }
    void writeCheckpointAt(std::size_t i) const
    {
        if (!writeCheckpoint(*std::get<TradeStoreWriter::CheckpointSave>(taken[i]).row, statements, results))
            refuseCheckpoint(i);
    }
};

// A close stored or refused, and its trip's checkpoint settled with it: either way the key
// ends as the checkpoint and the close would leave it.
void settleClose(const BurstWrite& burst, std::size_t i, TradeStoreWriter::CloseResult& result)
{
    auto& close = std::get<TradeStoreWriter::CloseWrite>(burst.taken[i]);
    if (burst.partnerRow(i)) {
        if (result.stored)
            burst.statements->deleteOpenTrip(close.tripKey);
        else
            burst.writeCheckpointAt(burst.first + burst.partnerOf(i));
    } else if (result.stored) {
        burst.statements->deleteOpenTripOpenedAt(close.tripKey, close.trade->openMs);
    }
    result.fills = writerFillsOf(*close.trade);
    result.id = close.trade->id;
    result.trade = std::move(close.trade);
    result.tripKey = std::move(close.tripKey);
}

void writeJob(const BurstWrite& burst, std::size_t i)
{
    JournalWriteStatements* statements = burst.statements;
    TradeStoreWriter::Results& results = burst.results;
    auto& job = burst.taken[i];
    if (std::holds_alternative<TradeStoreWriter::CheckpointSave>(job)) {
        if (!burst.silent(i))
            burst.writeCheckpointAt(i);
        return;
    }
    if (const auto* tags = std::get_if<TradeStoreWriter::TagsWrite>(&job)) {
        QString failure;
        if (!statements->setTradeTags(tags->tradeId, tags->tagIds, &failure))
            results.failures.append(failure);
        return;
    }
    if (const auto* create = std::get_if<TradeStoreWriter::TagCreate>(&job)) {
        writeTagCreate(*create, statements, results);
        return;
    }
    if (const auto* deletion = std::get_if<TradeStoreWriter::TradeDelete>(&job)) {
        QString failure;
        if (!statements->deleteTrade(deletion->tradeId, &failure))
            results.failures.append(failure);
        return;
    }
    if (auto* task = std::get_if<TradeStoreWriter::Task>(&job)) {
        TradeStoreWriter::TaskResult& result = results.tasks.emplace_back();
        result.written = task->write(*statements, &result.failure);
        result.landed = std::move(task->landed);
        return;
    }
    if (const auto* all = std::get_if<TradeStoreWriter::TagsWriteAll>(&job)) {
        TradeStoreWriter::TagsWriteAllResult& result = results.tagsWrites.emplace_back();
        result.request = all->request;
        statements->setTradeTagsAll(all->tradeTags, &result.failure);
        return;
    }
    const auto& close = std::get<TradeStoreWriter::CloseWrite>(job);
    TradeStoreWriter::CloseResult& result = results.closes.emplace_back();
    result.stored = statements->insertTrade(*close.trade, &result.importKeyClash, &result.failure);
    settleClose(burst, i, result);
}

// The end of the group of closes from `i`: the closes that follow it, and the checkpoints
// among them the burst writes only with their closes.
std::size_t closeGroupEnd(const BurstWrite& burst, std::size_t i, std::size_t last)
{
    std::size_t closes = 0;
    std::size_t end = i;
    for (; end < last; ++end) {
        const bool isClose = std::holds_alternative<TradeStoreWriter::CloseWrite>(burst.taken[end]);
        const bool isSilent = std::holds_alternative<TradeStoreWriter::CheckpointSave>(burst.taken[end])
                              && burst.silent(end);
        if ((isClose && closes == kMostGroupCloses) || !(isClose || isSilent))
            break;
        closes += isClose ? 1 : 0;
    }
    return end;
}

// The closes of jobs [i, end) in a few statements together; should any be refused, each is
// written again alone, so the refused one keeps its trip and the others are stored.
void writeCloseGroup(const BurstWrite& burst, std::size_t i, std::size_t end)
{
    burst.group.clear();
    for (std::size_t k = i; k < end; ++k) {
        if (const auto* close = std::get_if<TradeStoreWriter::CloseWrite>(&burst.taken[k]))
            burst.group.push_back(close->trade.get());
    }
    if (!burst.statements->insertTrades(burst.group)) {
        for (std::size_t k = i; k < end; ++k)
            writeJob(burst, k);
        return;
    }
    for (std::size_t k = i; k < end; ++k) {
        if (!std::holds_alternative<TradeStoreWriter::CloseWrite>(burst.taken[k]))
            continue;
        TradeStoreWriter::CloseResult& result = burst.results.closes.emplace_back();
        result.stored = true;
        settleClose(burst, k, result);
    }
}

} // namespace

void TradeStoreWriter::writeBurst(std::vector<Job>& taken, std::size_t first, std::size_t last,
                                  JournalWriteStatements* statements, Results& results)
{
    const WriterBurstPlan plan = planWriterBurst(taken, first, last);
    // Without a transaction each write stands alone, as it would on the store's own
    // connection, and no checkpoint waits for its close: a kill between them would lose the trip.
    const bool began = statements->begin();
    results.closes.reserve(last - first);
    const uint64_t firstJob = settled_ + 1;
    const BurstWrite burst{taken, first, firstJob, plan, began, statements, results, groupTrades_};
    for (std::size_t i = first; i < last;) {
        if (began && std::holds_alternative<CloseWrite>(taken[i])) {
            const std::size_t end = closeGroupEnd(burst, i, last);
            writeCloseGroup(burst, i, end);
            i = end;
            continue;
        }
        writeJob(burst, i);
        ++i;
    }
    if (!began || statements->commit()) {
        dropUnneededTrades(results, spareTrades_.emptied);
        return;
    }
    // A commit that fails has written nothing of the burst.
    statements->rollback();
    const QString failure = QStringLiteral("Journal DB commit failed — ") + statements->lastCommitError();
    for (CloseResult& close : results.closes) {
        close.importKeyClash = false;
        if (close.stored)
            close.failure = failure;
        close.stored = false;
    }
    for (TagResult& tag : results.tags) {
        if (tag.tag.id > 0)
            tag.failure = failure;
        tag.tag.id = -1;
        tag.groupMade = false;
    }
    for (TagsWriteAllResult& tags : results.tagsWrites) {
        if (tags.failure.isEmpty())
            tags.failure = failure;
    }
    for (TaskResult& task : results.tasks) {
        if (task.written)
            task.failure = failure;
        task.written = false;
    }
    results.refusedCheckpoints.clear();
    refuseEveryCheckpoint(taken, first, last, firstJob, results);
    results.failures.append(failure);
}

} // namespace veltrane
