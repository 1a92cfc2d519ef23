/*
 * Keeps one running episode and a few past ones per price level, fed by live observations through
 * record and by recorded episodes through seed. Both raise the level's peak size, which later
 * decides what evictToCap removes. seed applies the cap itself, but record does not, so whoever
 * records has to call evictToCap to keep the store bounded. The vector form of seed relies on the
 * grouping by key and start time that prepareSeed produces.
 */
#include "charts/DepthHeatStore.h"

#include <QJsonObject>
#include <QLatin1StringView>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// Used both ways: a live observation later than this closes the running episode, and a seeded one
// ending within it before the running episode is merged.
constexpr int64_t kEpisodeGapMs = 5000;
// Seeded episodes may start a little ahead of our clock, and one that ended this recently
// is still the level's current episode.
constexpr int64_t kSeedToleranceMs = 15000;
constexpr double kKeyScale = 1'000'000.0;

constexpr QLatin1StringView kSeedPrice{"p"};
constexpr QLatin1StringView kSeedSize{"s"};
constexpr QLatin1StringView kSeedStart{"t0"};
constexpr QLatin1StringView kSeedEnd{"t1"};

// Rounds to the nearest integer, halves away from zero, and clamps to the range of Int; NaN gives
// 0.
template <typename Int>
Int roundSaturating(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    // Tested with >= before the cast: the int64 maximum becomes 2^63 as a double, one more than
    // fits, and casting an out-of-range double is undefined.
    if (rounded >= double(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (rounded <= double(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(rounded);
}

// Closes the hole by shifting later episodes down, then resets the freed slot so that slots from
// pastCount on hold no old data.
void removePastAt(HeatLevel& level, int index)
{
    std::move(level.past.begin() + index + 1, level.past.begin() + level.pastCount, level.past.begin() + index);
    --level.pastCount;
    level.past[size_t(level.pastCount)] = HeatEpisode{};
}

// Callers make room first.
void insertPastAt(HeatLevel& level, int index, const HeatEpisode& episode)
{
    // Moved from the back because the ranges overlap. With pastCount already at the maximum the
    // destination would run past the array.
    std::move_backward(level.past.begin() + index, level.past.begin() + level.pastCount,
                       level.past.begin() + level.pastCount + 1);
    level.past[size_t(index)] = episode;
    ++level.pastCount;
}

void openCurrent(HeatLevel& level, int64_t startMs, int64_t lastMs, uint32_t size)
{
    level.currentStartMs = startMs;
    level.currentLastMs = lastMs;
    level.currentSize = size;
}

int smallestPastIndex(const HeatLevel& level)
{
    int smallest = 0;
    for (int i = 1; i < level.pastCount; ++i) {
        if (level.past[size_t(i)].size < level.past[size_t(smallest)].size)
            smallest = i;
    }
    return smallest;
}

// A seeded past episode: when the level is full, the smallest episode goes, or the new
// one itself when it is not larger. Returns false when it was dropped.
bool addSeededPast(HeatLevel& level, const HeatEpisode& episode)
{
    if (level.pastCount == kMaxPastHeatEpisodes) {
        const int smallest = smallestPastIndex(level);
        // With sizes 50, 20 and 90 held, a new 20 is dropped and a new 30 replaces the 20.
        if (level.past[size_t(smallest)].size >= episode.size)
            return false;
        removePastAt(level, smallest);
    }
    int at = 0;
    // Keeps past in start order; an episode with an equal start goes after those already there.
    while (at < level.pastCount && level.past[size_t(at)].startMs <= episode.startMs)
        ++at;
    insertPastAt(level, at, episode);
    return true;
}

// Everything but the clock check, which the seed makes against its own clock.
bool readSeedEpisode(const QJsonValue& value, HeatSeedEpisode& out)
{
    const QJsonObject object = value.toObject();
    const double price = object.value(kSeedPrice).toDouble();
    const double size = object.value(kSeedSize).toDouble();
    const double start = object.value(kSeedStart).toDouble();
    const double end = object.value(kSeedEnd).toDouble();
    if (!std::isfinite(price) || !std::isfinite(size) || !std::isfinite(start) || !std::isfinite(end))
        return false;
    // Missing or non-numeric fields read as 0 and fail here. A start below 1 could round to 0,
    // which in a level means no current episode.
    if (price <= 0 || size <= 0 || start < 1 || end < start)
        return false;
    out.key = DepthHeatStore::keyFor(price);
    out.episode = HeatEpisode{roundSaturating<int64_t>(start), roundSaturating<int64_t>(end),
                              DepthHeatStore::sizeFor(size)};
    out.startAsRead = start;
    return true;
}

// Returns true when the episode changed the level's picture.
bool seedEpisodeInto(HeatLevel& level, const HeatEpisode& episode, bool lastOfLevel, int64_t nowMs)
{
    // Raised first, so the peak counts an episode even when addSeededPast then drops it.
    level.peakSize = std::max(level.peakSize, episode.size);
    // Compared as start - gap: a far-future end saturates to the int64 maximum.
    if (level.currentStartMs != 0 && episode.endMs >= level.currentStartMs - kEpisodeGapMs) {
        // With a current start of 100000, an episode ending at 95000 is merged and one ending at
        // 94999 is not. currentLastMs stays, as it belongs to the latest observation.
        level.currentStartMs = std::min(level.currentStartMs, episode.startMs);
        level.currentSize = std::max(level.currentSize, episode.size);
        return true;
    }
    // Only the level's last episode by start may become current. At now 100000, an end of 85000
    // still qualifies, while 84999 goes to the past.
    if (level.currentStartMs == 0 && lastOfLevel && nowMs - episode.endMs <= kSeedToleranceMs) {
        openCurrent(level, episode.startMs, episode.endMs, episode.size);
        return true;
    }
    return addSeededPast(level, episode);
}

} // namespace

bool DepthHeatStore::record(int64_t key, uint32_t size, int64_t timeMs)
{
    // The revision moves even when false is returned, since currentLastMs may have changed.
    noteWrite();
    HeatLevel& level = levels_[key];
    level.key = key;
    bool touched = false;
    if (level.currentStartMs == 0) {
        openCurrent(level, timeMs, timeMs, size);
        touched = true;
    } else if (timeMs - level.currentLastMs <= kEpisodeGapMs) {
        level.currentLastMs = timeMs;
        // A smaller size prolongs the episode without changing the picture: 40 after 70 keeps 70.
        if (size > level.currentSize) {
            level.currentSize = size;
            touched = true;
        }
    } else {
        // With a last observation at 10000, one at 15000 continues the episode and one at 15001
        // gets here. Live recording gives up the oldest past episode, whereas seeding gives up the
        // smallest.
        if (level.pastCount == kMaxPastHeatEpisodes)
            removePastAt(level, 0);
        insertPastAt(level, level.pastCount, HeatEpisode{level.currentStartMs, level.currentLastMs, level.currentSize});
        openCurrent(level, timeMs, timeMs, size);
        touched = true;
    }
    level.peakSize = std::max(level.peakSize, size);
    return touched;
}

int DepthHeatStore::evictToCap()
{
    noteWrite();
    const qsizetype excess = levels_.size() - kMaxHeatLevels;
    if (excess <= 0)
        return 0;
    // On a tie of peaks any of them may go: hash order gives no meaningful "first".
    if (excess == 1) {
        auto smallest = levels_.cbegin();
        for (auto it = levels_.cbegin(); it != levels_.cend(); ++it) {
            if (it->peakSize < smallest->peakSize)
                smallest = it;
        }
        // Copied out because removing the entry invalidates the iterator.
        const qint64 key = smallest.key();
        levels_.remove(key);
        return 1;
    }
    // One partial sort instead of a scan per evicted level: a burst of new levels would
    // otherwise cost levels × store size.
    std::vector<std::pair<uint32_t, qint64>> peaks;
    peaks.reserve(size_t(levels_.size()));
    for (auto it = levels_.cbegin(); it != levels_.cend(); ++it)
        peaks.emplace_back(it->peakSize, it.key());
    const auto cut = peaks.begin() + excess;
    // Afterwards no peak before cut is larger than one from cut on. With 2050 levels the excess is
    // 2, so the first two entries are the ones to remove.
    std::nth_element(peaks.begin(), cut, peaks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = peaks.begin(); it != cut; ++it)
        levels_.remove(it->second);
    return int(excess);
}

bool DepthHeatStore::seed(const QJsonArray& episodes, int64_t nowMs)
{
    return seed(prepareSeed(episodes), nowMs);
}

std::vector<HeatSeedEpisode> DepthHeatStore::prepareSeed(const QJsonArray& episodes)
{
    std::vector<HeatSeedEpisode> accepted;
    accepted.reserve(size_t(episodes.size()));
    for (const QJsonValue& value : episodes) {
        HeatSeedEpisode episode;
        // An unusable entry is skipped on its own and the rest of the array still counts.
        if (readSeedEpisode(value, episode))
            accepted.push_back(episode);
    }
    // Grouped by level, each level's episodes by start; equal starts keep array order.
    std::stable_sort(accepted.begin(), accepted.end(), [](const HeatSeedEpisode& a, const HeatSeedEpisode& b) {
        return a.key != b.key ? a.key < b.key : a.episode.startMs < b.episode.startMs;
    });
    return accepted;
}

bool DepthHeatStore::seed(const std::vector<HeatSeedEpisode>& prepared, int64_t nowMs)
{
    noteWrite();
    // Dropping the ones that start too far ahead keeps the order of the rest.
    std::vector<HeatSeedEpisode> accepted;
    accepted.reserve(prepared.size());
    for (const HeatSeedEpisode& episode : prepared) {
        // Compared unrounded: at now 100000 a start of 115000 stays, but 115000.4 is dropped
        // although it rounds to 115000.
        if (!(episode.startAsRead > double(nowMs) + double(kSeedToleranceMs)))
            accepted.push_back(episode);
    }
    bool touched = false;
    // No increment here: the inner loop moves i past the whole group of one key, which holds at
    // least one episode.
    for (size_t i = 0; i < accepted.size();) {
        const int64_t key = accepted[i].key;
        HeatLevel& level = levels_[key];
        level.key = key;
        for (; i < accepted.size() && accepted[i].key == key; ++i) {
            // Judged on the filtered list, so an episode dropped for starting too far ahead cannot
            // take the last place.
            const bool lastOfLevel = i + 1 == accepted.size() || accepted[i + 1].key != key;
            touched |= seedEpisodeInto(level, accepted[i].episode, lastOfLevel, nowMs);
        }
    }
    // Waits until all groups are in, so that removals compare final peaks and no level reference
    // is in use.
    evictToCap();
    return touched;
}

void DepthHeatStore::noteWrite()
{
    // One counter for all stores, atomic so that stores written on different threads never get the
    // same number. The first write gives 1, which leaves 0 for a store never written.
    static std::atomic<uint64_t> writes{0};
    revision_ = ++writes;
}

const HeatLevel* DepthHeatStore::level(int64_t key) const
{
    // Neither creates a missing level nor detaches from copies, as the non-const operator[] would.
    const auto it = levels_.constFind(key);
    return it == levels_.cend() ? nullptr : &*it;
}

QByteArray DepthHeatStore::fingerprint() const
{
    std::vector<qint64> keys(levels_.keyBegin(), levels_.keyEnd());
    // Hash order can differ between equal stores, so the keys are sorted to make the text
    // comparable.
    std::sort(keys.begin(), keys.end());
    QByteArray out;
    for (const qint64 key : keys) {
        const HeatLevel& level = levels_[key];
        out += QByteArray::number(key) + ':' + QByteArray::number(level.currentSize) + '/'
               + QByteArray::number(level.peakSize) + '/' + QByteArray::number(level.pastCount) + '[';
        for (int i = 0; i < std::clamp(level.pastCount, 0, kMaxPastHeatEpisodes); ++i)
            out += QByteArray::number(level.past[std::size_t(i)].size) + ',';
        out += "];";
    }
    return out;
}

int64_t DepthHeatStore::keyFor(double price)
{
    // A price of 0.25 gives key 250000; prices that round to the same millionth share a level.
    return std::isfinite(price) ? roundSaturating<int64_t>(price * kKeyScale) : 0;
}

uint32_t DepthHeatStore::sizeFor(double size)
{
    // A size of 2.5 becomes 3, and anything below 0.5 becomes 0.
    return std::isfinite(size) ? roundSaturating<uint32_t>(size) : 0;
}

} // namespace veltrane
