// What the ladder's painter reads of the print memories, copied at most once a second (or
// when they change version) so a frame never walks the live maps.
#pragma once

#include "dom/DomPrintMemory.h"

#include <QHash>
#include <QList>

#include <array>
#include <cstdint>

namespace veltrane {

class DomDeltaBaseline;
class DomSessionSeed;

struct DomPaintSnapshot {
    DomProfile profile;
    std::array<DomProfile, 4> recentSlots;
    QList<DomVolumeBucket> volumeBuckets;
    QHash<int64_t, int> openBucket;
    int64_t openBucketVolume = 0;
    double vwap = 0;
    int seedState = 0;
    int64_t seedCoveredMs = 0;
    int64_t second = -1;
    int version = 0;

    // Copies the memories again in a new second of `nowMs`, at once when the buckets changed,
    // when the prints have a profile the copy lacks, or on a pinned clock; the version moves
    // when the profile or the buckets changed. Clears the memories' change marks.
    void refresh(DomPrintMemory& prints, const DomDeltaBaseline& baseline, const DomSessionSeed& seed, int64_t nowMs,
                 bool clockPinned);
};

} // namespace veltrane
