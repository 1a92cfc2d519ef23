// The main layer's pool jobs as a sequence of wants and answers: which job begins, which
// answer installs, and when the draws waiting off screen hear of it.
#include "charts/ChartLayerRaster.h"

#include <QPicture>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using Landing = ChartLayerRaster::Landing;

// Each call allocates its own picture, which is how a job can tell the picture it is making from a
// newer one.
std::shared_ptr<const QPicture> layerRasterPicture()
{
    return std::make_shared<const QPicture>();
}

TEST(ChartLayerRaster, OneJobRunsAndAPictureWantedMeanwhileFollowsIt)
{
    ChartLayerRaster raster;
    const auto first = layerRasterPicture();
    const auto second = layerRasterPicture();
    // want() answers whether the caller should begin a job; it does not begin one itself.
    ASSERT_TRUE(raster.want(first)) << "idle: the job begins now";
    const uint64_t job = raster.begin();
    EXPECT_TRUE(raster.inFlight());
    EXPECT_FALSE(raster.want(first)) << "the running job makes this picture";
    EXPECT_EQ(raster.land(job, true, false, false), Landing::Install) << "nothing newer was wanted";

    ASSERT_TRUE(raster.want(first));
    const uint64_t running = raster.begin();
    // The second picture is kept as pending. Landing then answers Again even though the view
    // holds, and the caller has to begin the following job.
    EXPECT_FALSE(raster.want(second)) << "never two jobs";
    EXPECT_EQ(raster.pending(), second);
    EXPECT_EQ(raster.land(running, true, true, false), Landing::Again) << "the newer picture gets its job";
    EXPECT_FALSE(raster.inFlight()) << "until it begins";
    const uint64_t next = raster.begin();
    EXPECT_GT(next, running);
    EXPECT_EQ(raster.land(next, true, true, false), Landing::Install);
}

TEST(ChartLayerRaster, OnlyTheLatestJobForTheViewThereIsInstalls)
{
    // The flags from keyHolds on are passed to land() as they stand; the first two set up what
    // happens while the job runs. With a newer picture pending and the view gone, the image on
    // screen decides: shown, it is dropped, and with nothing shown the next job simply follows.
    struct Case {
        const char* name;
        bool madeHere;
        bool wantedAgain;
        bool keyHolds;
        bool imageShown;
        bool empty;
        Landing expected;
    } cases[] = {
        {"the view holds", false, false, true, true, false, Landing::Install},
        {"an empty answer keeps the image", false, false, true, true, true, Landing::Keep},
        {"the view moved on", false, false, false, true, false, Landing::Drop},
        {"made here since", true, false, true, true, false, Landing::Outdated},
        {"newer picture, view holds", false, true, true, true, false, Landing::Again},
        {"newer picture, nothing shown yet", false, true, false, false, false, Landing::Again},
        {"newer picture, view moved, image shown", false, true, false, true, false, Landing::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartLayerRaster raster;
        ASSERT_TRUE(raster.want(layerRasterPicture()));
        const uint64_t job = raster.begin();
        if (c.madeHere)
            raster.madeHere();
        if (c.wantedAgain)
            EXPECT_FALSE(raster.wantRecorded(layerRasterPicture()));
        EXPECT_EQ(raster.land(job, c.keyHolds, c.imageShown, c.empty), c.expected);
        // Whatever the answer, landing ends the job, so a new one may begin.
        EXPECT_FALSE(raster.inFlight());
    }
}

TEST(ChartLayerRaster, AJobMadeHereMeanwhileForgetsWhatItWasToFollowWith)
{
    ChartLayerRaster raster;
    ASSERT_TRUE(raster.want(layerRasterPicture()));
    const uint64_t job = raster.begin();
    EXPECT_FALSE(raster.want(layerRasterPicture()));
    // Clears the pending picture and outdates the running job together. Were the picture still
    // pending, a needless job could follow.
    raster.madeHere();
    EXPECT_EQ(raster.pending(), nullptr);
    EXPECT_EQ(raster.land(job, true, true, false), Landing::Outdated) << "no job follows: the image is made";

    ChartLayerRaster idle;
    const uint64_t before = idle.generation();
    idle.madeHere();
    EXPECT_EQ(idle.generation(), before) << "nothing running, nothing to outdate";
}

TEST(ChartLayerRaster, WaitingDrawsHearOnceNoJobRuns)
{
    ChartLayerRaster raster;
    int heard = 0;
    ASSERT_TRUE(raster.want(layerRasterPicture()));
    const uint64_t job = raster.begin();
    raster.await([&heard] { ++heard; });
    raster.await([&heard] { ++heard; });
    // takeReady() hands out nothing while a job runs, and the waiting calls stay registered for a
    // later try.
    EXPECT_TRUE(raster.takeReady().empty()) << "the job still runs";
    EXPECT_FALSE(raster.wantRecorded(layerRasterPicture()));
    ASSERT_EQ(raster.land(job, true, true, false), Landing::Again);
    raster.begin();
    EXPECT_TRUE(raster.takeReady().empty()) << "the following job runs";
    // The number of the following job was not kept from begin(), so the current generation stands
    // in for it.
    raster.land(raster.generation(), true, true, false);
    for (const auto& ready : raster.takeReady())
        ready();
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(raster.takeReady().empty()) << "each hears once";
}

TEST(ChartLayerRaster, ADrawThatWaitsAgainWhenToldHearsOfTheNextAnswer)
{
    ChartLayerRaster raster;
    int heard = 0;
    ASSERT_TRUE(raster.want(layerRasterPicture()));
    const uint64_t job = raster.begin();
    // The function registers itself, so it is a named std::function captured by reference and must
    // outlive the last runReady() below.
    std::function<void()> waitTwice = [&] {
        if (++heard == 1)
            raster.await(waitTwice);
    };
    raster.await(waitTwice);
    raster.runReady();
    EXPECT_EQ(heard, 0) << "the job still runs";
    raster.land(job, true, false, false);
    raster.runReady();
    // The draw has registered again from inside this telling and yet was heard once. The list
    // being told therefore must not include calls added meanwhile, or a draw that keeps waiting
    // would be called again in the same round.
    EXPECT_EQ(heard, 1) << "told once, however it answers";
    raster.runReady();
    EXPECT_EQ(heard, 2) << "the draw that waited again hears at the next telling";
    raster.runReady();
    EXPECT_EQ(heard, 2);
}

} // namespace
} // namespace veltrane
