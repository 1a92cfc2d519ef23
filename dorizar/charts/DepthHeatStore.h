// The chart's depth-heat history: per price level, where resting size sat and for how
// long. Implicitly shared: a copy (the painter's) keeps what it saw, the next write
// detaches the writer.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>

#include <array>
#include <cstdint>
#include <vector>

namespace veltrane {

inline constexpr int kMaxHeatLevels = 2048;
inline constexpr int kMaxPastHeatEpisodes = 3;

// A stretch of time with resting size at one level and no gap longer than 5 s.
struct HeatEpisode {
    int64_t startMs = 0;
    int64_t endMs = 0;
    uint32_t size = 0;  // the largest size seen in it
};

struct HeatLevel {
    int64_t key = 0;  // price × 1,000,000, rounded
    int64_t currentStartMs = 0;  // 0 when there is no current episode
    int64_t currentLastMs = 0;
    uint32_t currentSize = 0;
    // In time order, kept in place so a level never allocates.
    std::array<HeatEpisode, kMaxPastHeatEpisodes> past{};
    int32_t pastCount = 0;
    uint32_t peakSize = 0;  // the largest size ever seen at the level
};

// One recorded episode read from a reply, with its level's key.
struct HeatSeedEpisode {
    int64_t key = 0;
    HeatEpisode episode;
    double startAsRead = 0;  // the clock check compares the unrounded start
};

class DepthHeatStore {
public:
    // One live observation of a book level. True when the heat picture changed.
    bool record(int64_t key, uint32_t size, int64_t timeMs);
    // Drops the levels with the smallest peaks until at most kMaxHeatLevels remain;
    // returns how many went.
    int evictToCap();
    // Recorded episodes [{"p", "s", "t0", "t1"}...], then the level cap. True when the
    // heat picture changed.
    bool seed(const QJsonArray& episodes, int64_t nowMs);
    // The same in two halves: reading and ordering a day of episodes is too slow for the
    // GUI thread, so a worker runs prepareSeed; the clock check waits for the seed.
    static std::vector<HeatSeedEpisode> prepareSeed(const QJsonArray& episodes);
    bool seed(const std::vector<HeatSeedEpisode>& prepared, int64_t nowMs);

    int size() const { return int(levels_.size()); }
    // Null when the key has no level; valid until the next write to this store.
    const HeatLevel* level(int64_t key) const;
    const QHash<qint64, HeatLevel>& levels() const { return levels_; }
    // Changes with every write, unique across stores: what was read of one stays true
    // while it holds.
    uint64_t revision() const { return revision_; }
    // The store as text: per level by ascending price key "key:size/peak/episodes[e1,e2,];",
    // whatever order the levels came in; empty without heat history.
    QByteArray fingerprint() const;

    // Rounded and saturated; a non-finite value gives 0.
    static int64_t keyFor(double price);
    static uint32_t sizeFor(double size);

private:
    void noteWrite();

    QHash<qint64, HeatLevel> levels_;
    uint64_t revision_ = 0;
};

} // namespace veltrane
