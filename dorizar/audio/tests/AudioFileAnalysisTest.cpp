/*
 * Checks the loudness, duration and mono decoding functions against WAV files generated on the
 * spot, so that each expected value follows from known samples. The tests cover the gain and its
 * limits, the answers for unreadable input, how much of a long file is read, and the stereo
 * mixdown. Output variables start with a wrong value where a test must prove that the function
 * writes them.
 */
#include "audio/AudioFileAnalysis.h"

#include "FloatWav.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace veltrane {
namespace {

class AudioFileAnalysisTest : public testing::Test {
protected:
    QString write(const char* name, int channels, int rate, const std::vector<float>& samples)
    {
        const QString path = dir.filePath(QLatin1String(name));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(writeFloatWav(path, channels, rate, samples));
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(AudioFileAnalysisTest, MakeupGainBringsACueToTheCommonLevelWithinItsClamp)
{
    constexpr int kRate = 8000;
    struct Case {
        const char* name;
        std::vector<float> samples;
        float gain;
        bool measured;
    };
    // The gains fit a target rms of 0.1 with limits of 0.25 and 4. The square needs 0.1 / 1 and is
    // raised to 0.25; the 0.01 sine needs about 14.1 and is held at 4; the 0.1 sine needs 0.1 /
    // 0.0707, about 1.414. Silence has no level to match, so it keeps gain 1 and counts as
    // unmeasured.
    const Case cases[] = {
        {"digital silence", std::vector<float>(kRate, 0.0f), 1.0f, false},
        {"full-scale square, rms 1", makeSamples(kRate, 1, [](int f, int) { return f % 40 < 20 ? 1.0f : -1.0f; }),
         0.25f, true},
        {"sine of 0.01, rms 0.00707", sineSamples(kRate, kRate, 100, 0.01), 4.0f, true},
        {"sine of 0.1, rms 0.0707", sineSamples(kRate, kRate, 100, 0.1), float(std::sqrt(2.0)), true},
        {"sine of 0.2", sineSamples(kRate, kRate, 100, 0.2), float(std::sqrt(2.0) / 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool measured = !c.measured;
        EXPECT_NEAR(loudnessMakeupGain(write("cue.wav", 1, kRate, c.samples), &measured), c.gain, 1e-3);
        EXPECT_EQ(measured, c.measured);
    }
}

TEST_F(AudioFileAnalysisTest, UnreadableFilesGiveTheNeutralValues)
{
    QFile garbage(dir.filePath(QStringLiteral("garbage.wav")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Starts like a WAV file, so it takes more than the first four bytes to reject it.
    garbage.write("RIFF but nothing an audio decoder takes");
    garbage.close();
    for (const QString& path : {QString(), dir.filePath(QStringLiteral("missing.wav")), garbage.fileName()}) {
        SCOPED_TRACE(path.toStdString());
        bool measured = true;
        EXPECT_EQ(loudnessMakeupGain(path, &measured), 1.0f);
        EXPECT_FALSE(measured);
        EXPECT_EQ(audioFileDurationSec(path), 0.0);
        int rate = -1;
        EXPECT_TRUE(decodeAudioFileMono(path, &rate).isEmpty());
        EXPECT_EQ(rate, 0);
    }
}

// Only the first minute is measured: what comes after it does not change the gain.
TEST_F(AudioFileAnalysisTest, LoudnessReadsTheFirstMinuteOnly)
{
    constexpr int kRate = 2000;
    // Sixty silent seconds, then ten at rms 0.5. Were the whole file measured, the rms would be
    // about 0.19 and the gain about 0.53.
    const QString path = write("late.wav", 1, kRate, makeSamples(70 * kRate, 1, [](int f, int) {
        return f < 60 * kRate ? 0.0f : (f % 2 ? 0.5f : -0.5f);
    }));
    bool measured = true;
    EXPECT_EQ(loudnessMakeupGain(path, &measured), 1.0f);
    EXPECT_FALSE(measured);
}

TEST_F(AudioFileAnalysisTest, StereoDecodesToTheMeanOfEachFrameAtItsOwnRate)
{
    // The channels differ, so returning just one of them would fail: frame 57 must give (0.57 -
    // 0.25) / 2 = 0.16.
    const QString path = write("stereo.wav", 2, 44100, makeSamples(44100, 2, [](int f, int channel) {
        return channel == 0 ? float(f % 100) / 100.0f : -0.25f;
    }));
    EXPECT_DOUBLE_EQ(audioFileDurationSec(path), 1.0);
    int rate = 0;
    const QList<float> mono = decodeAudioFileMono(path, &rate);
    EXPECT_EQ(rate, 44100);
    // Fatal on a mismatch, since the loop below indexes up to the last frame.
    ASSERT_EQ(mono.size(), 44100);
    for (int f : {0, 1, 57, 44099})
        EXPECT_FLOAT_EQ(mono[f], (float(f % 100) / 100.0f - 0.25f) / 2.0f) << f;
}

TEST_F(AudioFileAnalysisTest, MonoDecodeStopsAfterThirtySecondsAndOneChunk)
{
    constexpr int kRate = 8000;
    const QString path = write("long.wav", 1, kRate, std::vector<float>(40 * kRate, 0.125f));
    EXPECT_DOUBLE_EQ(audioFileDurationSec(path), 40.0);
    const QList<float> mono = decodeAudioFileMono(path);
    EXPECT_GE(mono.size(), 30 * kRate);
    // The decoder may overshoot by one chunk: 240,000 to 244,096 samples out of 320,000.
    EXPECT_LE(mono.size(), 30 * kRate + 4096);
    EXPECT_FLOAT_EQ(mono.last(), 0.125f);
}

} // namespace
} // namespace veltrane
