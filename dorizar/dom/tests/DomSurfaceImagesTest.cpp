// The surface images on their own: made on a pool of the test's, handed back by a queued
// call, and only the last ones asked for while their receiver stands.
#include "dom/DomSurfaceImages.h"

#include "DomTestSupport.h"

#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

// Holds the pool, the images and a receiver for each test. Landings arrive only when land() runs
// the event loop, so a test can look at the state between asking and landing.
class DomSurfaceImagesTest : public ::testing::Test {
protected:
    DomSurfaceImagesTest()
    {
        testing_support::domTestApp();
        images.setPool(&pool);
    }

    // Every job done and every queued landing delivered.
    void land()
    {
        // The pool is emptied first, because a job posts its landing when it is done. Events
        // processed before that could miss a landing still to be posted.
        pool.waitForDone();
        QCoreApplication::processEvents();
    }

    // Gives a callback that notes each landed size and checks the pair: both images have one size,
    // the surface starts fully transparent, and the wait is already over when the callback runs.
    DomSurfaceImages::Landed recorder()
    {
        return [this](const QImage& surface, const QImage& layer) {
            landedSizes.push_back(surface.size());
            EXPECT_EQ(layer.size(), surface.size());
            EXPECT_EQ(surface.pixel(0, 0), 0u) << "filled transparent";
            EXPECT_FALSE(images.pending()) << "no longer waiting by the time they land";
        };
    }

    // Declared before the images that use it, so it is destroyed after them.
    QThreadPool pool;
    DomSurfaceImages images;
    QObject receiver;
    std::vector<QSize> landedSizes;
};

TEST_F(DomSurfaceImagesTest, ImagesMadeOnThePoolLandOnTheGuiThread)
{
    images.make(QSize(30, 20), &receiver, recorder());
    EXPECT_TRUE(images.pending());
    EXPECT_TRUE(landedSizes.empty()) << "nothing lands inside the call";
    land();
    ASSERT_EQ(landedSizes.size(), 1U);
    EXPECT_EQ(landedSizes[0], QSize(30, 20));
    EXPECT_FALSE(images.pending());
}

TEST_F(DomSurfaceImagesTest, OnlyTheLastImagesAskedForLand)
{
    images.make(QSize(30, 20), &receiver, recorder());
    // Asked for before the first pair has landed, so the first is out of date by the time events
    // run. Only 40 x 25 may reach the recorder.
    images.make(QSize(40, 25), &receiver, recorder());
    land();
    ASSERT_EQ(landedSizes.size(), 1U);
    EXPECT_EQ(landedSizes[0], QSize(40, 25));

    images.make(QSize(50, 30), &receiver, recorder());
    images.forget();
    EXPECT_FALSE(images.pending());
    land();
    // The one size counted is still the 40 x 25 from above.
    EXPECT_EQ(landedSizes.size(), 1U) << "forgotten images land unused";
}

TEST_F(DomSurfaceImagesTest, NothingLandsOnAReceiverGone)
{
    auto gone = std::make_unique<QObject>();
    images.make(QSize(30, 20), gone.get(), recorder());
    // The receiver dies after the request but before events are processed. The recorder itself
    // writes to the fixture, so a landing that still came would show up in landedSizes.
    gone.reset();
    land();
    EXPECT_TRUE(landedSizes.empty());
}

} // namespace
} // namespace veltrane
