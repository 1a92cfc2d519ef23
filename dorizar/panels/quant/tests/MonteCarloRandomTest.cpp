/*
 * Checks the random numbers behind the simulation: the generator's sequence against a known
 * output, the conversion of a 64-bit draw to a double from 0 up to but not including 1, the
 * independence of copies, and the clock seed.
 */
#include "panels/quant/MonteCarloRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace veltrane {
namespace {

TEST(MonteCarloRandomTest, IsTheStandardSixtyFourBitTwister)
{
    // The published 10000th output of MT19937-64 from the reference seed 5489.
    MonteCarloRandom random(5489u);
    // Skipping 9999 outputs makes the next call return the 10000th.
    random.discard(9999);
    EXPECT_EQ(random(), 9981545732273789042ull);
}

TEST(MonteCarloRandomTest, UniformKeepsTheTopFiftyThreeBits)
{
    struct Case {
        const char* name;
        uint64_t draw;
        double expected;
    };
    // The low 11 bits are dropped and the rest scaled by 2^-53: 0x800 is 2^11, which becomes 1 *
    // 2^-53. These values are exact in a double, so plain equality holds.
    const Case cases[] = {
        {"zero", 0, 0.0},
        {"low eleven bits ignored", 0x7ffu, 0.0},
        {"lowest kept bit", 0x800u, 0x1.0p-53},
        {"half", 1ull << 63, 0.5},
        {"all ones stays below one", std::numeric_limits<uint64_t>::max(), 1.0 - 0x1.0p-53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uniformOf(c.draw), c.expected);
    }
}

TEST(MonteCarloRandomTest, ACopyContinuesTheSequenceWithoutDisturbingTheOriginal)
{
    MonteCarloRandom original(42u);
    original.discard(100);
    MonteCarloRandom copy = original;
    const double fromCopy = uniform53(copy);
    // The copy started after 100 draws and has used one, so its second value matches a fresh
    // generator advanced by 101.
    EXPECT_EQ(uniform53(copy), [&] {
        MonteCarloRandom reference(42u);
        reference.discard(101);
        return uniform53(reference);
    }());
    EXPECT_EQ(uniform53(original), fromCopy);
}

TEST(MonteCarloRandomTest, SeedsFromTheSteadyClockDifferBetweenRuns)
{
    const uint64_t first = steadyClockSeed();
    uint64_t second = steadyClockSeed();
    // Two readings can fall in the same clock tick, so the loop waits for the next one.
    while (second == first)
        second = steadyClockSeed();
    EXPECT_GT(second, first);
    EXPECT_NE(MonteCarloRandom(first)(), MonteCarloRandom(second)());
}

} // namespace
} // namespace veltrane
