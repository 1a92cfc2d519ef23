// The painter's copy of the print memories on its own: taken again only in a new second,
// at once for changed buckets, a profile the copy lacks or a pinned clock, its version
// moving only when the profile or the buckets changed.
#include "dom/DomPaintSnapshot.h"

#include "dom/DomDeltaBaseline.h"
#include "dom/DomSessionSeed.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr int64_t kSnapshotT0 = 1'750'000'000'000;

class DomPaintSnapshotTest : public ::testing::Test {
protected:
    void addPrint(int64_t key)
    {
        prints.addToProfile(key, 1, true);
        prints.markProfileChanged();
    }
    void refresh(int64_t nowMs, bool pinned = false) { snapshot.refresh(prints, baseline, seed, nowMs, pinned); }

    DomPrintMemory prints;
    DomDeltaBaseline baseline;
    DomSessionSeed seed;
    DomPaintSnapshot snapshot;
};

TEST_F(DomPaintSnapshotTest, CopiesAgainOnlyInANewSecond)
{
    addPrint(1);
    refresh(kSnapshotT0);
    const int v1 = snapshot.version;
    EXPECT_EQ(snapshot.profile.size(), 1);

    addPrint(2);
    refresh(kSnapshotT0 + 500);
    EXPECT_EQ(snapshot.version, v1);
    EXPECT_EQ(snapshot.profile.size(), 1) << "same second: the old copy stays";

    refresh(kSnapshotT0 + 1000);
    EXPECT_EQ(snapshot.version, v1 + 1);
    EXPECT_EQ(snapshot.profile.size(), 2);

    refresh(kSnapshotT0 + 2000);
    EXPECT_EQ(snapshot.version, v1 + 1) << "nothing changed: a new copy, the same version";
}

TEST_F(DomPaintSnapshotTest, TakesAtOnceWhatCannotWait)
{
    struct Case {
        const char* name;
        bool bucketsChanged;
        bool clearedCopy;
        bool pinned;
        bool copies;
    };
    const Case cases[] = {
        {"nothing", false, false, false, false},
        {"changed buckets", true, false, false, true},
        {"a profile the copy lacks", false, true, false, true},
        {"a pinned clock", false, false, true, true},
    };
    for (const Case& c : cases) {
        DomPrintMemory memory;
        DomPaintSnapshot copy;
        memory.addToProfile(1, 1, true);
        copy.refresh(memory, baseline, seed, kSnapshotT0, false);
        memory.addToProfile(2, 1, true);
        memory.markProfileChanged();
        if (c.bucketsChanged)
            memory.markBucketsChanged();
        if (c.clearedCopy)
            copy.profile.clear();
        copy.refresh(memory, baseline, seed, kSnapshotT0 + 100, c.pinned);
        EXPECT_EQ(copy.profile.size() == 2, c.copies) << c.name;
    }
}

} // namespace
} // namespace veltrane
