/*
 * Checks a keeper that holds its own reference to the objects it hands out, so a consumer dropping
 * the last outside reference doesn't run the destructor. Objects nobody else holds are freed by a
 * later keep or releaseUnshared call from the producer. The tests play both roles on one thread
 * and watch lifetimes through weak_ptr, which adds no owner and so doesn't make an object look
 * shared.
 */
#include "marketdata/ReleaseOnProducer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

TEST(ReleaseOnProducerTest, TheConsumersLastReleaseLeavesTheFreeingToTheProducersNextHandOut)
{
    ReleaseOnProducer<const int> keeper(8);
    std::shared_ptr<const int> held = keeper.keep(std::make_shared<const int>(1));
    const std::weak_ptr<const int> first = held;

    held.reset();  // the consumer lets go: nothing is freed on its thread
    EXPECT_FALSE(first.expired());

    // keep sweeps as well as stores, so the first object goes and only the second is counted.
    const std::shared_ptr<const int> next = keeper.keep(std::make_shared<const int>(2));
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(keeper.keptCount(), 1u);
}

TEST(ReleaseOnProducerTest, AnObjectStillHeldStaysUntilASweepFindsItUnshared)
{
    ReleaseOnProducer<const int> keeper(8);
    std::shared_ptr<const int> held = keeper.keep(std::make_shared<const int>(1));
    const std::weak_ptr<const int> watched = held;

    keeper.releaseUnshared();
    EXPECT_EQ(*held, 1);
    held.reset();
    // Alive only because the keeper's reference outlasted the first sweep; otherwise the reset
    // would have freed it.
    EXPECT_FALSE(watched.expired());
    keeper.releaseUnshared();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(keeper.keptCount(), 0u);
}

TEST(ReleaseOnProducerTest, PastItsLimitTheOldestAreLeftToTheirHolders)
{
    ReleaseOnProducer<const int> keeper(3);
    std::vector<std::shared_ptr<const int>> hoard;
    for (int i = 0; i < 5; ++i)
        hoard.push_back(keeper.keep(std::make_shared<const int>(i)));
    // hoard still shares all five, so the limit alone drops 0 and 1, leaving 2, 3 and 4.
    EXPECT_EQ(keeper.keptCount(), 3u);

    const std::weak_ptr<const int> oldest = hoard.front();
    const std::weak_ptr<const int> newest = hoard.back();
    hoard.clear();
    EXPECT_TRUE(oldest.expired());   // no longer kept: its holder freed it
    EXPECT_FALSE(newest.expired());  // kept: freed at the producer's next sweep
    keeper.releaseUnshared();
    EXPECT_TRUE(newest.expired());
}

TEST(ReleaseOnProducerTest, NothingHandedOutIsNotKept)
{
    ReleaseOnProducer<const int> keeper(2);
    EXPECT_EQ(keeper.keep(nullptr), nullptr);
    EXPECT_EQ(keeper.keptCount(), 0u);
}

TEST(ReleaseOnProducerTest, ALimitOfNoneKeepsTheLatestOnly)
{
    ReleaseOnProducer<const int> keeper(0);
    const std::shared_ptr<const int> first = keeper.keep(std::make_shared<const int>(1));
    const std::shared_ptr<const int> second = keeper.keep(std::make_shared<const int>(2));
    EXPECT_EQ(keeper.keptCount(), 1u);
    EXPECT_EQ(*first + *second, 3);
}

} // namespace
} // namespace veltrane
