/*
 * Checks the two kinds of sample source, a speech queue that ends after finish and a fixed-size
 * ring that never ends, by reading them through miniaudio's data source calls. Tests push or write
 * a rising ramp, pull frames back and compare exact values, so lost, repeated or reordered samples
 * show up. Both kinds fill an underrun with silence and refuse whole any input that does not fit.
 * Pushes count samples and pulls count frames, which differ for the stereo ring.
 */
#include "audio/PcmRingSource.h"

#include <miniaudio.h>

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace veltrane {
namespace {

// Values that each differ from the last let a comparison show which samples came back and in what
// order; starting at 1 keeps them distinct from the zeros of silence.
std::vector<float> ramp(qsizetype count, float from = 1.0f)
{
    std::vector<float> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), from);
    return values;
}

// Reads as the library does, through the data source's own entry points.
struct Pulled {
    ma_result result;
    std::vector<float> samples;
};

// The buffer starts at -9, a value no test pushes, so a frame reported as read but never written
// stands out. It is then cut to the frames reported, which makes a short read visible as a shorter
// vector.
Pulled pull(PcmRingSource& source, ma_uint64 frames)
{
    std::vector<float> out(std::size_t(frames) * std::size_t(source.channels()), -9.0f);
    ma_uint64 read = 0;
    const ma_result result = ma_data_source_read_pcm_frames(source.dataSource(), out.data(), frames, &read);
    out.resize(std::size_t(read) * std::size_t(source.channels()));
    return {result, out};
}

TEST(PcmRingSourceSpeech, AnUnderrunIsSilenceUntilTheStreamIsFinished)
{
    auto source = PcmRingSource::speech(22050);
    const std::vector<float> three = ramp(3);
    ASSERT_TRUE(source->push(three.data(), 3));
    // Three samples are queued for five frames: the read still succeeds in full, with two zeros at
    // the end.
    Pulled first = pull(*source, 5);
    EXPECT_EQ(first.result, MA_SUCCESS);
    EXPECT_EQ(first.samples, (std::vector<float>{1, 2, 3, 0, 0})) << "the voice never stops before finish";

    ASSERT_TRUE(source->push(three.data(), 3));
    source->finish();
    EXPECT_FALSE(source->push(three.data(), 3)) << "nothing is added after finish";
    EXPECT_EQ(pull(*source, 2).samples, (std::vector<float>{1, 2}));
    EXPECT_EQ(pull(*source, 2).samples, (std::vector<float>{3})) << "what is left, then the end";
    // The end is reported only by the read that finds nothing left; the one before it returned its
    // single remaining sample.
    const Pulled end = pull(*source, 2);
    EXPECT_EQ(end.result, MA_AT_END);
    EXPECT_TRUE(end.samples.empty());
}

TEST(PcmRingSourceSpeech, RefusesEmptyPushes)
{
    auto source = PcmRingSource::speech(22050);
    const float one = 0.5f;
    EXPECT_FALSE(source->push(nullptr, 1));
    EXPECT_FALSE(source->push(&one, 0));
    EXPECT_FALSE(source->push(&one, -1));
    EXPECT_EQ(source->queuedSamples(), 0);
}

TEST(PcmRingSourceSpeech, APushThatWouldOverfillTheQueueIsRefusedWhole)
{
    struct Case {
        qsizetype push;
        bool accepted;
    };
    const Case cases[] = {{10, true}, {11, false}};
    // Filling all but ten places puts the limit between the two rows: ten more samples fit exactly
    // and eleven do not. The queue length afterwards shows that a refused push leaves no part
    // behind.
    const std::vector<float> filler(std::size_t(PcmRingSource::kMaxSpeechQueue - 10), 0.1f);
    const std::vector<float> more = ramp(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.push);
        auto source = PcmRingSource::speech(22050);
        ASSERT_TRUE(source->push(filler.data(), qsizetype(filler.size())));
        EXPECT_EQ(source->push(more.data(), c.push), c.accepted);
        EXPECT_EQ(source->queuedSamples(), qsizetype(filler.size()) + (c.accepted ? c.push : 0));
    }
}

TEST(PcmRingSourceSpeech, RateIsClampedAndReportedAsMonoFloat)
{
    struct Case {
        int asked;
        int rate;
    };
    // Rates are held to 8000 through 192000, so even a negative one opens at the lower bound.
    const Case cases[] = {{4000, 8000}, {500000, 192000}, {22050, 22050}, {-1, 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        auto source = PcmRingSource::speech(c.asked);
        ma_format format = ma_format_unknown;
        ma_uint32 channels = 0;
        ma_uint32 rate = 0;
        ma_channel map[2] = {};
        ASSERT_EQ(ma_data_source_get_data_format(source->dataSource(), &format, &channels, &rate, map, 2), MA_SUCCESS);
        EXPECT_EQ(format, ma_format_f32);
        EXPECT_EQ(channels, 1u);
        EXPECT_EQ(int(rate), c.rate);
        EXPECT_EQ(map[0], MA_CHANNEL_MONO);
    }
}

TEST(PcmRingSourceSpeech, SeeksOnlyToTheStartBeforeTheFirstRead)
{
    auto source = PcmRingSource::speech(22050);
    EXPECT_EQ(source->seekToFrame(3), MA_NOT_IMPLEMENTED);
    EXPECT_EQ(source->seekToFrame(0), MA_SUCCESS);
    // Nothing was pushed, yet the cursor moves by four: silence counts as frames played. Once it
    // has moved, even a seek to the start is refused.
    pull(*source, 4);
    EXPECT_EQ(source->cursor(), 4u);
    EXPECT_EQ(source->seekToFrame(0), MA_NOT_IMPLEMENTED);
    ma_uint64 length = 7;
    EXPECT_EQ(ma_data_source_get_length_in_pcm_frames(source->dataSource(), &length), MA_NOT_IMPLEMENTED);
}

TEST(PcmRingSourceRing, WrapsAroundAndNeverEnds)
{
    // The capacity is in samples, so ten of them hold five stereo frames.
    auto ring = PcmRingSource::ring(48000, 2, 10);
    ma_format format = ma_format_unknown;
    ma_uint32 channels = 0;
    ma_uint32 rate = 0;
    ma_channel map[2] = {};
    ASSERT_EQ(ma_data_source_get_data_format(ring->dataSource(), &format, &channels, &rate, map, 2), MA_SUCCESS);
    EXPECT_EQ(channels, 2u);
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(map[0], MA_CHANNEL_FRONT_LEFT);
    EXPECT_EQ(map[1], MA_CHANNEL_FRONT_RIGHT);

    const std::vector<float> six = ramp(6);
    ASSERT_TRUE(ring->write(six.data(), 6));
    EXPECT_EQ(ring->freeSamples(), 4);
    EXPECT_FALSE(ring->write(six.data(), 6)) << "a write that does not fit is refused whole";
    EXPECT_EQ(pull(*ring, 2).samples, (std::vector<float>{1, 2, 3, 4}));

    // Four of the first six samples have been read, which leaves two queued and eight places free.
    // Six more run past the end of the ten-sample store and continue at its start.
    const std::vector<float> next = ramp(6, 7);
    ASSERT_TRUE(ring->write(next.data(), 6)) << "room again once the reader moved on";
    // Six frames are twelve samples, of which eight are queued, 5 to 12; the other four come back
    // as zeros and the result is still success.
    const Pulled rest = pull(*ring, 6);
    EXPECT_EQ(rest.result, MA_SUCCESS);
    EXPECT_EQ(rest.samples, (std::vector<float>{5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}))
        << "across the wrap, then silence for the full request";
    EXPECT_EQ(ring->freeSamples(), 10);
    EXPECT_EQ(pull(*ring, 3).result, MA_SUCCESS) << "an empty ring still plays";
}

} // namespace
} // namespace veltrane
