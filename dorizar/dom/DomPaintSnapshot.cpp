/*
 * Gates and fills the painter's copy of the print memories, taking the session profile through the
 * baseline and the seed's progress from the seed.
 */
#include "dom/DomPaintSnapshot.h"

#include "dom/DomDeltaBaseline.h"
#include "dom/DomSessionSeed.h"

namespace veltrane {

void DomPaintSnapshot::refresh(DomPrintMemory& prints, const DomDeltaBaseline& baseline, const DomSessionSeed& seed,
                               int64_t nowMs, bool clockPinned)
{
    const bool missing = profile.isEmpty() && !prints.sessionProfile().isEmpty();
    const int64_t nowSecond = nowMs / 1000;
    // A dirty profile alone does not pass this gate: its mark stays set until the next copy.
    if (!prints.volumeBucketsDirty() && !missing && !clockPinned && nowSecond == second)
        return;
    // Must run before the marks are cleared, or a change would be copied without moving the
    // version.
    if (prints.profileDirty() || prints.volumeBucketsDirty() || missing)
        ++version;
    prints.clearChangeMarks();
    second = nowSecond;

    profile = baseline.shown(prints.sessionProfile());
    recentSlots = prints.recentSlots();
    volumeBuckets = prints.volumeBuckets();
    openBucket = prints.bucketByPrice();
    openBucketVolume = prints.bucketVolume();
    vwap = prints.sessionVwap();
    seedState = seed.state();
    seedCoveredMs = seed.coveredMs();
}

} // namespace veltrane
