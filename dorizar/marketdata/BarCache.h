// Decimated engine bars shared by the analysis panels: a read of the same (count,
// series) within 2.001 s of the last fetch is answered from memory, and an engine
// failure serves the last good bars of that key. Any thread.
#pragma once

#include <veltrane/bars.h>

#include <QHash>
#include <QMutex>
#include <QObject>

#include <cstdint>
#include <functional>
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

    // A copy the caller owns, oldest bar first; never throws. A null engine gives an
    // empty vector and leaves the cache alone.
    std::vector<EngineBar> decimatedBars(const EngineHandle* engine, int32_t count, uint64_t seriesId);

    uint64_t hits() const;
    uint64_t misses() const;

    // The monotonic clock in ns; steady_clock by default and when `nowNs` is empty.
    // Tests set it while no other thread reads.
    void setClock(std::function<int64_t()> nowNs);

    // How a miss asks the engine; EngineHandle::getDecimatedBars by default and when
    // `read` is empty. Tests set it, as the clock, to make the engine fail on demand.
    using EngineRead = std::function<std::vector<EngineBar>(const EngineHandle&, int32_t count, uint64_t seriesId)>;
    void setEngineRead(EngineRead read);

private:
    BarCache();

    struct Entry {
        std::vector<EngineBar> bars;
        int64_t fetchStartedNs = 0;
    };
    using Key = std::pair<int32_t, uint64_t>;

    mutable QMutex mutex_;
    QHash<Key, Entry> entries_;
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
    std::function<int64_t()> nowNs_;
    EngineRead read_;
};

} // namespace veltrane
