// The tape strip object on its own: the tape into five-second buckets, what a full tape can
// no longer count, which part of the strip a change repaints, and the pixels it keeps.
#include "dom/DomFrameLayout.h"
#include "dom/DomTapeStrip.h"
#include "dom/LadderTextImages.h"

#include "DomTestSupport.h"

#include <QPainter>

namespace veltrane {
namespace {

// Dividing by 5000 leaves no remainder, so an offset of 4999 ms stays in this bucket and 5000 ms
// opens the next.
constexpr int64_t kBucketStart = 1'700'000'000'000; // a whole five seconds
constexpr int kStripWidth = 800;
constexpr int kStripHeight = 600;

std::deque<DomTapePrint> stripTapeOf(std::initializer_list<DomTapePrint> prints)
{
    return std::deque<DomTapePrint>(prints);
}

TEST(DomTapeStripObjectTest, PrintsFallIntoFiveSecondBucketsNewestFirst)
{
    // The tape runs oldest first while the buckets run newest first: the first two prints share
    // buckets[3], the third lands in buckets[2], no print falls in buckets[1], and the last is
    // buckets[0].
    const auto tape = stripTapeOf({{5000, 4, true, kBucketStart},
                              {5000, 3, false, kBucketStart + 4999},
                              {5000, 10, true, kBucketStart + 5000},
                              {5000, 1, false, kBucketStart + 15'000}});
    const DomTapeStripContent strip = DomTapeStrip::contentOf(tape, kStripWidth);
    ASSERT_EQ(strip.buckets.size(), size_t(DomTapeStrip::bucketColumns(kStripWidth)));
    EXPECT_EQ(strip.newest, (kBucketStart + 15'000) / 5000);
    EXPECT_EQ(strip.buckets[0], (DomTapeBucket{0, 1, true}));
    EXPECT_TRUE(strip.buckets[1].empty());
    EXPECT_EQ(strip.buckets[2], (DomTapeBucket{10, 0, true}));
    EXPECT_EQ(strip.buckets[3], (DomTapeBucket{4, 3, true}));
    // The gap at buckets[1] is not counted, though the prints span four buckets.
    EXPECT_EQ(strip.filled, 3);
    // Oldest to newest: +1, +10, -1.
    EXPECT_EQ(strip.cum, 10);
    // The running sum goes 0, 1, 11, 10. The range takes in the zero it starts from, so the lowest
    // is 0 and not 1.
    EXPECT_EQ(strip.lowest, 0);
    EXPECT_EQ(strip.highest, 11);

    // An empty tape yields no buckets at all, not a row of empty ones.
    EXPECT_TRUE(DomTapeStrip::contentOf({}, kStripWidth).buckets.empty());
}

TEST(DomTapeStripObjectTest, AFullTapesOldestBucketCountsForNothing)
{
    std::deque<DomTapePrint> tape;
    // At 10 ms apart, 500 prints fill one five-second bucket.
    for (size_t i = 0; i < DomPrintMemory::kMaxTape; ++i)
        tape.push_back({5000, 1, true, kBucketStart + int64_t(i) * 10});
    const DomTapeStripContent strip = DomTapeStrip::contentOf(tape, kStripWidth);
    // Buckets are indexed back from the newest, so this difference is the index of the bucket
    // holding the first print.
    const int64_t oldest = strip.newest - kBucketStart / 5000;
    // With everything in one bucket, oldest - 1 below would wrap round as a size_t, so the test
    // must stop here.
    ASSERT_GT(oldest, 0);
    // A tape at its limit may already have dropped earlier prints of this bucket, so its sums
    // could be too small to show.
    EXPECT_FALSE(strip.buckets[size_t(oldest)].usable);
    EXPECT_TRUE(strip.buckets[size_t(oldest)].empty());
    EXPECT_TRUE(strip.buckets[size_t(oldest - 1)].usable);
    EXPECT_EQ(strip.cum, int64_t(DomPrintMemory::kMaxTape) - 500) << "the 500 prints of the first bucket drop out";

    tape.pop_front();
    EXPECT_TRUE(DomTapeStrip::contentOf(tape, kStripWidth).buckets[size_t(oldest)].usable) << "one short of full";
}

// Describes a drawn strip without painting one. Strips built here differ only in their columns and
// the shared bytes, so each comparison below tests one cause.
DomTapeStripDrawn stripDrawnWith(std::vector<DomTapeBucket> buckets, QByteArray shared = "figures")
{
    DomTapeStripDrawn drawn;
    drawn.shared = std::move(shared);
    for (const DomTapeBucket& bucket : buckets)
        drawn.columns.push_back({bucket, false});
    drawn.deltaTextLeft = kStripWidth - 40;
    return drawn;
}

TEST(DomTapeStripObjectTest, AChangeRepaintsFromItsOldestChangedColumn)
{
    const DomTapeBucket some{4, 2, true};
    const DomTapeStripDrawn was = stripDrawnWith({some, some, some, some});
    // The result is an x to repaint from: -1 means nothing changed and 0 means the whole strip.
    EXPECT_EQ(DomTapeStrip::repaintFrom(was, was, kStripWidth), -1);
    EXPECT_EQ(DomTapeStrip::repaintFrom(was, stripDrawnWith({some, some, some, some}, "other"), kStripWidth), 0);
    // A different number of columns leaves nothing to match up, so the strip is redrawn whole.
    EXPECT_EQ(DomTapeStrip::repaintFrom(was, stripDrawnWith({some, some, some}), kStripWidth), 0);

    const int newest = DomTapeStrip::repaintFrom(was, stripDrawnWith({{5, 2, true}, some, some, some}), kStripWidth);
    const int older = DomTapeStrip::repaintFrom(was, stripDrawnWith({some, some, {5, 2, true}, some}), kStripWidth);
    // The newest column and the join of the line from the next older point.
    EXPECT_EQ(newest, kStripWidth - 58 - 39 - 3);
    // The x here is 800 - 58 - 39 - 3 = 700. It must stay above 0, which would mean a whole
    // repaint.
    EXPECT_GT(newest, 0);
    // Older columns lie further left, so a change in the third one starts the repaint at a smaller
    // x.
    EXPECT_LT(older, newest);
}

TEST(DomTapeStripObjectTest, KeepsPixelsOnlyWhereItCanReadThemBack)
{
    testing_support::domTestApp();
    LadderTextImages images;
    // One strip object serves all four paints, because what it keeps from one paint decides how
    // the next is drawn.
    DomTapeStrip strip;
    const auto tape = stripTapeOf({{5000, 4, true, kBucketStart}, {5000, 3, false, kBucketStart + 6000}});
    QImage frame(kStripWidth, kStripHeight, QImage::Format_ARGB32_Premultiplied);
    {
        // The inner scope ends the painter before the frame is painted again; an image takes one
        // active painter at a time.
        QPainter painter(&frame);
        strip.paint(painter, tape, kStripWidth, kStripHeight, images);
    }
    EXPECT_EQ(strip.lastRepaintX(), 0);
    EXPECT_TRUE(strip.holdsPixels());
    {
        QPainter painter(&frame);
        strip.paint(painter, tape, kStripWidth, kStripHeight, images);
    }
    EXPECT_EQ(strip.lastRepaintX(), -1) << "the same tape is copied";

    QImage other(kStripWidth, kStripHeight, QImage::Format_RGB888);
    {
        QPainter painter(&other);
        strip.paint(painter, tape, kStripWidth, kStripHeight, images);
    }
    // The tape and size are unchanged, so the whole repaint comes from the image format alone.
    EXPECT_EQ(strip.lastRepaintX(), 0);
    EXPECT_FALSE(strip.holdsPixels());
    {
        QPainter painter(&frame);
        strip.paint(painter, tape, kStripWidth, kStripHeight, images);
    }
    EXPECT_EQ(strip.lastRepaintX(), 0) << "no pixels kept, the strip is drawn whole";
}

} // namespace
} // namespace veltrane
