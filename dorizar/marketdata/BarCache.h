// Engine bars shared by the analysis panels, decimated or the newest ones: a read of the
// same (kind, count, series) within 2.001 s of the last fetch is answered from memory,
// and an engine failure serves the last good bars of that key, flagged stale. Any thread.
#pragma once

#include <veltrane/bars.h>

#include <QMutex>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace veltrane {

class EngineHandle;

class BarCache : public QObject {
    Q_OBJECT

public:
    static constexpr int64_t kFreshForNs = 2'001'000'000;

    // Created on first use, destroyed at process exit.
    static BarCache& instance();

    enum class ReadKind { Decimated, Recent };

    // A copy the caller owns, oldest bar first; never throws. A null engine gives an
    // empty vector and leaves the cache alone. `stale`, when given, is set to whether the
    // engine refused this refresh, so that the bars (if any) are the last good ones.
    std::vector<EngineBar> decimatedBars(const EngineHandle* engine, int32_t count, uint64_t seriesId,
                                         bool* stale = nullptr);
    // The newest `count` bars of the series, read and cached as decimatedBars does.
    std::vector<EngineBar> recentBars(const EngineHandle* engine, int32_t count, uint64_t seriesId,
                                      bool* stale = nullptr);

    // Drops every copy of the series: the next read asks the engine, which holds new bars.
    // A read that was asking the engine meanwhile keeps no copy.
    void forgetSeries(uint64_t seriesId);

    uint64_t hits() const;
    uint64_t misses() const;

    // The monotonic clock in ns; steady_clock by default and when `nowNs` is empty.
    // Tests set it while no other thread reads.
    void setClock(std::function<int64_t()> nowNs);

    // How a miss asks the engine; EngineHandle::getDecimatedBars or getRecentBars by
    // default and when `read` is empty. Tests set it, as the clock, to make the engine
    // fail on demand.
    using EngineRead =
        std::function<std::vector<EngineBar>(const EngineHandle&, ReadKind kind, int32_t count, uint64_t seriesId)>;
    void setEngineRead(EngineRead read);

private:
    BarCache();
    std::vector<EngineBar> read(const EngineHandle* engine, ReadKind kind, int32_t count, uint64_t seriesId,
                                bool* stale);

    struct Entry {
        std::vector<EngineBar> bars;
        int64_t fetchStartedNs = 0;
    };
    using Key = std::tuple<ReadKind, int32_t, uint64_t>;

    mutable QMutex mutex_;
    std::map<Key, Entry> entries_;
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
    uint64_t forgets_ = 0;
    std::function<int64_t()> nowNs_;
    EngineRead read_;
};

} // namespace veltrane
