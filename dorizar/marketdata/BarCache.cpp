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
std::vector<EngineBar> readDecimatedFromEngine(const EngineHandle& engine, int32_t count, uint64_t seriesId)
{
    return engine.getDecimatedBars(static_cast<size_t>(count), seriesId);
}

} // namespace

BarCache& BarCache::instance()
{
    static BarCache cache;
    return cache;
}

BarCache::BarCache() : nowNs_(barCacheSteadyNowNs), read_(readDecimatedFromEngine) {}

void BarCache::setClock(std::function<int64_t()> nowNs)
{
    nowNs_ = nowNs ? std::move(nowNs) : std::function<int64_t()>(barCacheSteadyNowNs);
}

void BarCache::setEngineRead(EngineRead read)
{
    read_ = read ? std::move(read) : EngineRead(readDecimatedFromEngine);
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

std::vector<EngineBar> BarCache::decimatedBars(const EngineHandle* engine, int32_t count, uint64_t seriesId)
{
    if (!engine)
        return {};
    const Key key{count, seriesId};
    const int64_t startedNs = nowNs_();
    {
        const QMutexLocker lock(&mutex_);
        const auto entry = entries_.constFind(key);
        if (entry != entries_.cend() && startedNs - entry->fetchStartedNs < kFreshForNs) {
            ++hits_;
            return entry->bars;
        }
    }
    // The engine runs unlocked: two callers missing the same key both fetch, the later store wins.
    std::vector<EngineBar> bars;
    try {
        bars = read_(*engine, count, seriesId);
    } catch (...) {
        const QMutexLocker lock(&mutex_);
        ++misses_;
        const auto entry = entries_.constFind(key);
        return entry != entries_.cend() ? entry->bars : std::vector<EngineBar>{};
    }
    const QMutexLocker lock(&mutex_);
    ++misses_;
    entries_.insert(key, Entry{bars, startedNs});
    return bars;
}

} // namespace veltrane
