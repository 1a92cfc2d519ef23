/*
 * Answers bar reads from a map keyed by kind, count and series, and asks the engine when the entry
 * is absent or too old. Both public reads go through one function, which holds the mutex for the
 * lookup and again for the store, but not during the engine call. A counter of forgets, noted
 * before that call and compared after it, decides whether the result may be stored.
 */
#include "marketdata/BarCache.h"

#include "engine/EngineHandle.h"

#include <QMutexLocker>

#include <chrono>

namespace veltrane {

namespace {

int64_t barCacheSteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A negative count becomes a size the engine refuses, which serves as a failure.
std::vector<EngineBar> readFromEngine(const EngineHandle& engine, BarCache::ReadKind kind, int32_t count,
                                      uint64_t seriesId)
{
    const auto size = static_cast<size_t>(count);
    return kind == BarCache::ReadKind::Recent ? engine.getRecentBars(size, seriesId)
                                              : engine.getDecimatedBars(size, seriesId);
}

} // namespace

BarCache& BarCache::instance()
{
    static BarCache cache;
    return cache;
}

BarCache::BarCache() : nowNs_(barCacheSteadyNowNs), read_(readFromEngine) {}

void BarCache::setClock(std::function<int64_t()> nowNs)
{
    nowNs_ = nowNs ? std::move(nowNs) : std::function<int64_t()>(barCacheSteadyNowNs);
}

void BarCache::setEngineRead(EngineRead read)
{
    read_ = read ? std::move(read) : EngineRead(readFromEngine);
}

uint64_t BarCache::hits() const
{
    const QMutexLocker lock(&mutex_);
    return hits_;
}

uint64_t BarCache::misses() const
{
    const QMutexLocker lock(&mutex_);
    return misses_;
}

std::vector<EngineBar> BarCache::decimatedBars(const EngineHandle* engine, int32_t count, uint64_t seriesId,
                                               bool* stale)
{
    return read(engine, ReadKind::Decimated, count, seriesId, stale);
}

std::vector<EngineBar> BarCache::recentBars(const EngineHandle* engine, int32_t count, uint64_t seriesId,
                                            bool* stale)
{
    return read(engine, ReadKind::Recent, count, seriesId, stale);
}

std::vector<EngineBar> BarCache::read(const EngineHandle* engine, ReadKind kind, int32_t count, uint64_t seriesId,
                                      bool* stale)
{
    if (stale)
        *stale = false;
    if (!engine)
        return {};
    const Key key{kind, count, seriesId};
    // Freshness counts from before the engine is asked, so a slow fetch ages its own entry: begun
    // at 0 s and done at 1.5 s, it serves until 2.001 s.
    const int64_t startedNs = nowNs_();
    uint64_t forgetsBefore = 0;
    {
        const QMutexLocker lock(&mutex_);
        forgetsBefore = forgets_;
        const auto entry = entries_.find(key);
        if (entry != entries_.cend() && startedNs - entry->second.fetchStartedNs < kFreshForNs) {
            ++hits_;
            return entry->second.bars;
        }
    }
    // The engine runs unlocked: two callers missing the same key both fetch, the later store wins.
    std::vector<EngineBar> bars;
    try {
        bars = read_(*engine, kind, count, seriesId);
    } catch (...) {
        if (stale)
            *stale = true;
        const QMutexLocker lock(&mutex_);
        ++misses_;
        // This path writes no entry, so a failure does not renew the old copy's time and the
        // engine is asked again on the next read.
        const auto entry = entries_.find(key);
        return entry != entries_.cend() ? entry->second.bars : std::vector<EngineBar>{};
    }
    const QMutexLocker lock(&mutex_);
    ++misses_;
    // Any forget since the lookup, even of another series, bars the store; the caller still gets
    // its bars.
    if (forgets_ == forgetsBefore)
        entries_[key] = Entry{bars, startedNs};
    return bars;
}

void BarCache::forgetSeries(uint64_t seriesId)
{
    const QMutexLocker lock(&mutex_);
    // Counted even when nothing is erased, since a fetch under way may have no entry yet.
    ++forgets_;
    std::erase_if(entries_, [seriesId](const auto& entry) { return std::get<2>(entry.first) == seriesId; });
}

} // namespace veltrane
