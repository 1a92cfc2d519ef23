// The beds, the ticker and the speech stream, mixed without a device and read as numbers.
#include "audio/SoundEngine.h"

#include "AudioTestApp.h"
#include "FloatWav.h"
#include "audio/PcmRingSource.h"

#include "IsolatedHomeFixture.h"
#include "services/SettingsBehind.h"

#include <QFileInfo>
#include <QSettings>

#include "ScopedSettingsStore.h"
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

// SoundEngine is one instance shared by the whole program, so a setting changed in one test would
// reach the next. SetUp brings it to a known state without a device, and TearDown undoes that.
class SoundMixTest : public testing_support::IsolatedHomeFixture {
protected:
    SoundMixTest() { audioTestApp(); }

    // The home is isolated before the engine is touched, and settings are reloaded last, once the
    // folder, the clock and the deviceless mode they act on are in place.
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        SoundEngine& sound = SoundEngine::instance();
        sound.setAudioDir(dir.filePath(QStringLiteral("audio")));
        // The clock reads nowMs through this fixture, so tests move time by assigning to it.
        // TearDown has to replace it, as the engine outlives the fixture.
        sound.setClock([this] { return nowMs; });
        sound.setDevicelessMix(true);
        sound.setMuted(false);
        sound.setSpeechDucking(false);
        sound.reloadSettings();
    }

    // Stored settings are cleared before the reload, so the engine drops the test's values, and
    // both happen before the base class gives up the isolated home.
    void TearDown() override
    {
        SoundEngine& sound = SoundEngine::instance();
        // A pack a previewed cue set writing lands in this test's home, not the next one's.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sound.factoryPackBeingWritten(); }, 10000));
        sound.setDevicelessMix(false);
        sound.setSpeechDucking(false);
        sound.setAmbientActivity(0.0f);
        sound.setClock({});
        sound.setAudioDir(QString());
        testing_support::TestSettings().clear();
        sound.reloadSettings();
        IsolatedHomeFixture::TearDown();
    }

    // A looping bed of a constant level.
    QString writeBed(const char* relative, float level = 0.5f)
    {
        // Two channels of 4800 frames at 48000 Hz last 0.1 s. The content is WAV even where a test
        // asks for a name ending in .mp3.
        const QString path = dir.filePath(QLatin1String(relative));
        EXPECT_TRUE(writeFloatWav(path, 2, 48000, std::vector<float>(2 * 4800, level)));
        return path;
    }

    // The engine-room bed and an ambient bed, both playing.
    void startBothBeds()
    {
        SoundEngine& sound = SoundEngine::instance();
        writeBed("audio/ambient/engineroom.mp3");
        testing_support::TestSettings().setValue(QStringLiteral("audio/ambient/file"), writeBed("beds/harbour.wav"));
        sound.setAmbientEnabled(true);
        sound.startEngineRoomBed();
        // A failed ASSERT leaves only this helper, which is why its callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(sound.isAmbientPlaying());
        ASSERT_TRUE(sound.isEngineRoomPlaying());
    }

    // The stereo mix of the next frames.
    static std::vector<float> mix(int frames)
    {
        // Samples are interleaved, so out[2 × frame] is left and the next one right. The -9
        // filling shows up if the mix leaves a sample unwritten.
        std::vector<float> out(std::size_t(2 * frames), -9.0f);
        EXPECT_TRUE(SoundEngine::instance().mixFrames(out.data(), frames));
        return out;
    }

    // Samples of the ticker's ring as the device would take them.
    static std::vector<float> drainTicker(int frames)
    {
        // Reading takes the samples out of the ring, so this also makes room for new clicks. With
        // no ring, or too few samples queued, the rest of the result stays zero.
        PcmRingSource* ring = SoundEngine::instance().marketTickerSource();
        std::vector<float> out(std::size_t(2 * frames));
        uint64_t read = 0;
        if (ring)
            ring->read(out.data(), uint64_t(frames), &read);
        return out;
    }

    // Whole clicks waiting in the ring, worked out from its used samples; -1 tells a ticker
    // without a ring from an empty one.
    static int clicksQueued()
    {
        PcmRingSource* ring = SoundEngine::instance().marketTickerSource();
        return ring ? int((ring->capacity() - ring->freeSamples()) / SoundEngine::kTickerClickSamples) : -1;
    }

    // The folder and the beds written into it are deleted with the fixture.
    QTemporaryDir dir;
    int64_t nowMs = 1000;
};

// -- speech stream --

TEST_F(SoundMixTest, SpeechPlaysWhatWasPushedThenEndsOnceDrained)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_TRUE(sound.openSpeechStream(48000, 1.0f));
    EXPECT_TRUE(sound.isSpeechActive());
    // Mono samples: 480 of them are 10 ms at 48000 Hz, exactly what the first mix takes, so the
    // second finds the queue empty.
    const std::vector<float> voice(480, 0.5f);
    ASSERT_TRUE(sound.pushSpeechPcm(voice.data(), qsizetype(voice.size())));

    std::vector<float> out = mix(480);
    // Through the squawk group at 1.0 and the master volume of 0.8, on both sides.
    EXPECT_NEAR(out[400], 0.4f, 1e-3f);
    EXPECT_NEAR(out[401], 0.4f, 1e-3f);
    out = mix(256);
    EXPECT_NEAR(out[100], 0.0f, 1e-6f) << "an underrun is silence";
    EXPECT_TRUE(sound.isSpeechActive()) << "and the voice waits for more";

    sound.finishSpeechStream();
    EXPECT_FALSE(sound.pushSpeechPcm(voice.data(), 10));
    // The voice ends only when mixing reaches the end of the finished stream, so frames must be
    // pulled before it is reported inactive.
    mix(256);
    mix(256);
    EXPECT_FALSE(sound.isSpeechActive());
    sound.closeSpeechStream();
}

// Rates are held to 8000 through 192000 and gains to 0 through 4. A gain that is not a number
// becomes 0, so it never reaches the mix.
TEST_F(SoundMixTest, SpeechRateAndGainAreClamped)
{
    struct Case {
        int rate;
        float gain;
        int openedRate;
        float volume;
    };
    const Case cases[] = {{4000, 5.0f, 8000, 4.0f},
                          {500000, -1.0f, 192000, 0.0f},
                          {22050, 0.85f, 22050, 0.85f},
                          {22050, std::numeric_limits<float>::quiet_NaN(), 22050, 0.0f}};
    SoundEngine& sound = SoundEngine::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // No close between rows: each open replaces the stream before it.
        ASSERT_TRUE(sound.openSpeechStream(c.rate, c.gain));
        EXPECT_EQ(sound.speechStreamRate(), c.openedRate);
        EXPECT_FLOAT_EQ(sound.speechVoiceVolume(), c.volume);
    }
    sound.closeSpeechStream();
    // -1 means there is no voice at all, which differs from a voice at volume 0.
    EXPECT_EQ(sound.speechVoiceVolume(), -1.0f);
    const std::vector<float> samples(4, 0.1f);
    EXPECT_FALSE(sound.pushSpeechPcm(samples.data(), 4)) << "no stream, no push";
}

TEST_F(SoundMixTest, ASecondStreamDropsTheFirstWithItsQueue)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_TRUE(sound.openSpeechStream(48000, 1.0f));
    // At 0.9 a leftover of the first queue would be plain to hear in the 512 frames mixed below,
    // which take far fewer than its 4800 samples.
    const std::vector<float> first(4800, 0.9f);
    ASSERT_TRUE(sound.pushSpeechPcm(first.data(), qsizetype(first.size())));
    ASSERT_TRUE(sound.openSpeechStream(48000, 1.0f));
    // Finishing the second stream while it is empty lets the next mix end it, hence the inactive
    // state checked last.
    sound.finishSpeechStream();
    const std::vector<float> out = mix(512);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::abs(v) < 1e-6f; }))
        << "none of the first stream's samples play";
    EXPECT_FALSE(sound.isSpeechActive());
}

// The mute and the squawk setting are separate gates. The mute acts at once and also closes an
// open stream, while the stored setting takes effect at the reload.
TEST_F(SoundMixTest, SpeechIsRefusedWhileMutedOrWithSquawkOffAndMuteClosesIt)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_TRUE(sound.openSpeechStream(22050, 1.0f));
    sound.setMuted(true);
    EXPECT_FALSE(sound.isSpeechActive()) << "muting closes the stream";
    const float sample = 0.1f;
    EXPECT_FALSE(sound.pushSpeechPcm(&sample, 1));
    EXPECT_FALSE(sound.openSpeechStream(22050, 1.0f));
    sound.setMuted(false);
    testing_support::TestSettings().setValue(QStringLiteral("audio/category/squawk/enabled"), false);
    sound.reloadSettings();
    EXPECT_FALSE(sound.openSpeechStream(22050, 1.0f));
}

// -- tick ticker --

TEST_F(SoundMixTest, AnUptickIsOneRisingRightWeightedClick)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.startMarketTicker();
    ASSERT_TRUE(sound.isMarketTickerRunning());
    sound.noteMarketTicks(1, 0, 0.35f);
    ASSERT_EQ(clicksQueued(), 1);
    const std::vector<float> click = drainTicker(SoundEngine::kTickerClickFrames);
    // The peak before panning: 0.74 × 0.22 = 0.1628. The right side gets 0.75 of it, so at most
    // about 0.122, and the left 0.45.
    const float gain = (0.6f + 0.14f) * 0.22f;
    float loudest = 0.0f;
    int earlyCrossings = 0;
    int lateCrossings = 0;
    for (int i = 0; i < SoundEngine::kTickerClickFrames; ++i) {
        const float left = click[std::size_t(2 * i)];
        const float right = click[std::size_t(2 * i + 1)];
        // Samples near zero are left out, since dividing by them would magnify rounding; the
        // others must keep left to right at 0.45 / 0.75 = 0.6.
        if (std::abs(right) > 1e-6f) {
            EXPECT_NEAR(left / right, 0.45f / 0.75f, 1e-4f) << i;
        }
        loudest = std::max(loudest, std::abs(right));
        // Index 2i − 1 is the right sample of the frame before, so a change of sign there is a
        // zero crossing. More crossings in the second half of the click mean a higher pitch at its
        // end.
        if (i > 0 && (right > 0) != (click[std::size_t(2 * i - 1)] > 0))
            ++(i < SoundEngine::kTickerClickFrames / 2 ? earlyCrossings : lateCrossings);
    }
    EXPECT_EQ(click[1], 0.0f) << "the attack starts from silence";
    EXPECT_LE(loudest, gain * 0.75f);
    // The click must come within a fifth of its highest possible peak, so one that is far too
    // quiet fails as well.
    EXPECT_GT(loudest, gain * 0.75f * 0.8f);
    EXPECT_GT(lateCrossings, earlyCrossings) << "the pitch glides up";

    nowMs += 10000;  // a quiet tape: no thinning
    sound.noteMarketTicks(0, 1, 0.35f);
    ASSERT_EQ(clicksQueued(), 1);
    const std::vector<float> down = drainTicker(SoundEngine::kTickerClickFrames);
    // Samples 200 and 201 are the left and right of frame 100. With the weights swapped it is now
    // right over left that gives 0.6.
    EXPECT_NEAR(down[201] / down[200], 0.45f / 0.75f, 1e-4f) << "a downtick leans left";
}

TEST_F(SoundMixTest, TheRingHoldsAtMostFiveClicksAndAFullRingTakesNothing)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.startMarketTicker();
    ASSERT_TRUE(sound.isMarketTickerRunning());
    sound.noteMarketTicks(0, 0, 1.0f);
    EXPECT_EQ(clicksQueued(), 0);
    // Ten prints are asked for at once and five clicks are kept; the rest are dropped, not held
    // for later.
    sound.noteMarketTicks(7, 3, 0.5f);
    EXPECT_EQ(clicksQueued(), 5);
    // Time moves on before the next print, so counting it would change the rate and the comparison
    // below would notice.
    nowMs += 50;
    const double rate = sound.tickRate();
    sound.noteMarketTicks(1, 0, 0.5f);
    EXPECT_EQ(clicksQueued(), 5);
    EXPECT_EQ(sound.tickRate(), rate) << "a full ring does not count toward the rate";
}

// Ten prints every 100 ms make a tape of 100 a second. The first 100 rounds let the measured rate
// settle, and only the last 100, ten seconds of tape, are counted.
TEST_F(SoundMixTest, HeavyTapeIsThinnedToAboutEightLouderClicksASecond)
{
    SoundEngine& sound = SoundEngine::instance();
    sound.startMarketTicker();
    ASSERT_TRUE(sound.isMarketTickerRunning());
    int clicks = 0;
    float loudest = 0.0f;
    for (int note = 0; note < 200; ++note) {
        nowMs += 100;
        sound.noteMarketTicks(10, 0, 0.0f);
        const int queued = clicksQueued();
        // Takes the whole ring each round, two samples to a frame, so clicks are held back by
        // thinning and not by a full ring.
        const std::vector<float> out = drainTicker(SoundEngine::kTickerRingSamples / 2);
        if (note >= 100) {
            clicks += queued;
            for (float v : out)
                loudest = std::max(loudest, std::abs(v));
        }
    }
    EXPECT_NEAR(sound.tickRate(), 100.0, 1.0);
    // 1,000 prints at a keep chance of 8 %: 80 clicks expected.
    EXPECT_GT(clicks, 45);
    // Keeping 8 % of 1,000 prints at random spreads by about 8.6 clicks around 80, so both bounds
    // lie some four spreads away and chance alone hardly ever fails the test.
    EXPECT_LT(clicks, 120);
    // An unboosted click peaks at no more than 0.6 × 0.22 × 0.75 = 0.099, and this bound is about
    // 0.115, so ordinary loudness cannot pass.
    EXPECT_GT(loudest, 0.6f * 0.22f * 0.75f * 1.45f * 0.8f) << "each click is about 1.5 times louder";
}

TEST_F(SoundMixTest, TickerVolumeFollowsItsSettingAndDucksUnderSpeech)
{
    SoundEngine& sound = SoundEngine::instance();
    testing_support::TestSettings().setValue(QStringLiteral("audio/market_ticker_volume"), 0.8);
    testing_support::TestSettings().setValue(QStringLiteral("audio/market_ticker"), true);
    sound.reloadSettings();
    ASSERT_TRUE(sound.isMarketTickerRunning()) << "a reload starts a wanted ticker";
    EXPECT_FLOAT_EQ(sound.marketTickerVoiceVolume(), 0.8f);
    sound.setSpeechDucking(true);
    // Speech brings the ticker down to 0.35 of its own setting, here 0.28, and its end restores
    // the full 0.8.
    EXPECT_FLOAT_EQ(sound.marketTickerVoiceVolume(), 0.35f * 0.8f);
    sound.setSpeechDucking(false);
    EXPECT_FLOAT_EQ(sound.marketTickerVoiceVolume(), 0.8f);

    sound.setMuted(true);
    EXPECT_TRUE(sound.isMarketTickerRunning()) << "muting silences the ticker without stopping it";
    // Prints noted during a mute are not queued, so unmuting does not release a burst of old
    // clicks.
    sound.noteMarketTicks(3, 0, 1.0f);
    EXPECT_EQ(clicksQueued(), 0);
    sound.setMuted(false);

    testing_support::TestSettings().setValue(QStringLiteral("audio/category/market/enabled"), false);
    sound.reloadSettings();
    EXPECT_FALSE(sound.isMarketTickerRunning()) << "an unwanted ticker stops at reload";
}

// -- engine-room bed --

TEST_F(SoundMixTest, EngineRoomBedPlaysContinuouslyAtATenth)
{
    SoundEngine& sound = SoundEngine::instance();
    EXPECT_TRUE(sound.engineRoomBedPath().endsWith(QLatin1String("audio/ambient/engineroom.mp3")));
    // With no file yet, the start leaves the bed off and logs the path; the same call succeeds
    // once the bed is written.
    sound.startEngineRoomBed();
    EXPECT_FALSE(sound.isEngineRoomPlaying());
    EXPECT_TRUE(logged("SoundEngine: engine-room bed missing at "));

    writeBed("audio/ambient/engineroom.mp3", 0.5f);
    sound.startEngineRoomBed();
    ASSERT_TRUE(sound.isEngineRoomPlaying());
    EXPECT_FLOAT_EQ(sound.engineRoomVoiceVolume(), 0.1f);
    EXPECT_TRUE(logged("SoundEngine: engine-room bed started (" + sound.engineRoomBedPath().toStdString()
                       + ", mode=continuous)"));
    // 0.5 × 0.1 × the master volume 0.8.
    EXPECT_NEAR(mix(1024)[1000], 0.04f, 1e-3f);
    // Twenty seconds is longer than the whole fading schedule of the other mode, so a bed that
    // wrongly faded would be gone by now.
    nowMs += 20000;
    sound.stepEngineRoomFade();
    EXPECT_FLOAT_EQ(sound.engineRoomVoiceVolume(), 0.1f) << "it stays";
    sound.stopEngineRoomBed();
    EXPECT_FALSE(sound.isEngineRoomPlaying());
    EXPECT_TRUE(logged("SoundEngine: engine-room bed stopped"));
}

// With audio/ambient_persist off the bed follows the clock from its start: silent at 0, half of
// 0.1 at 750 ms, full at 5 s, half again at 14 s and stopped by 17.5 s.
TEST_F(SoundMixTest, AutoFadeBedFadesInHoldsFadesOutAndStaysOut)
{
    SoundEngine& sound = SoundEngine::instance();
    writeBed("audio/ambient/engineroom.mp3");
    testing_support::TestSettings().setValue(QStringLiteral("audio/ambient_persist"), false);
    sound.reloadSettings();
    ASSERT_TRUE(sound.isEngineRoomPlaying()) << "a reload starts the wanted bed";
    EXPECT_FLOAT_EQ(sound.engineRoomVoiceVolume(), 0.0f);
    // The fade counts from the reload that started the bed; the clock has not moved since, so this
    // is the same instant.
    const int64_t start = nowMs;
    struct Step {
        int64_t atMs;
        float volume;
    };
    for (const Step step : {Step{750, 0.05f}, Step{5000, 0.1f}, Step{14000, 0.05f}}) {
        SCOPED_TRACE(step.atMs);
        nowMs = start + step.atMs;
        sound.stepEngineRoomFade();
        EXPECT_NEAR(sound.engineRoomVoiceVolume(), step.volume, 1e-6f);
    }
    nowMs = start + 17500;
    sound.stepEngineRoomFade();
    EXPECT_FALSE(sound.isEngineRoomPlaying());
    EXPECT_TRUE(sound.engineRoomFadedOut());
    // The engine remembers that the fade ran out. Without that, any change of settings would start
    // the bed over.
    sound.reloadSettings();
    EXPECT_FALSE(sound.isEngineRoomPlaying()) << "a faded-out bed is not brought back by a reload";
    sound.startEngineRoomBed();
    EXPECT_TRUE(sound.isEngineRoomPlaying()) << "an explicit start brings it back";
}

// The build puts its own bed beside the program, so the default engine-room bed sounds.
TEST_F(SoundMixTest, TheShippedEngineRoomBedIsATwelveSecondLoopThatPlays)
{
    SoundEngine& sound = SoundEngine::instance();
    // Drops the temporary folder chosen in SetUp, so the path leads to the bed installed with the
    // program.
    sound.setAudioDir(QString());
    const QString bed = sound.engineRoomBedPath();
    ASSERT_TRUE(QFileInfo::exists(bed)) << bed.toStdString();
    EXPECT_NEAR(audioFileDurationSec(bed), 12.0, 0.1);
    // The flag tells a gain worked out from the file's loudness from one returned without a
    // measurement.
    bool measured = false;
    EXPECT_GT(loudnessMakeupGain(bed, &measured), 0.25f);
    EXPECT_TRUE(measured) << "it is not silence";
    sound.startEngineRoomBed();
    EXPECT_TRUE(sound.isEngineRoomPlaying());
    mix(4096);
    // The two mix calls take successive stretches of 256 frames. Either one sounding is enough, so
    // a single sample that happens to be zero does not fail the test.
    EXPECT_GT(std::abs(mix(256)[50]) + std::abs(mix(256)[51]), 0.0f);
}

// -- ambient bed --

TEST_F(SoundMixTest, AmbientBedFollowsActivityAndDucksUnderSpeech)
{
    SoundEngine& sound = SoundEngine::instance();
    testing_support::TestSettings().setValue(QStringLiteral("audio/ambient/file"), writeBed("beds/harbour.wav"));
    sound.setAmbientEnabled(true);
    ASSERT_TRUE(sound.isAmbientPlaying());
    EXPECT_FLOAT_EQ(sound.ambientVoiceVolume(), 0.2f) << "at no activity a fifth of its gain";

    sound.setAmbientActivity(1.0f);
    EXPECT_TRUE(sound.ambientSmoothingActive()) << "a new target wakes the smoothing";
    // Each step closes 8 % of the gap to the target: from 0 towards 1 gives 0.08, and a volume of
    // 0.08 × 0.8 + 0.2 = 0.264.
    sound.stepAmbientSmoothing();
    EXPECT_FLOAT_EQ(sound.smoothedAmbientActivity(), 0.08f);
    EXPECT_FLOAT_EQ(sound.ambientVoiceVolume(), 0.08f * 0.8f + 0.2f);

    sound.setSpeechDucking(true);
    // Ducking closes 45 % of the gap to 0.25 at each step: 1 − 0.75 × 0.45 = 0.6625, then 0.6625 −
    // 0.4125 × 0.45 = 0.476875. Recovery closes only 12 %, so the bed drops quickly and returns
    // gently.
    sound.stepAmbientSmoothing();
    EXPECT_FLOAT_EQ(sound.ambientDuckGain(), 0.6625f);
    sound.stepAmbientSmoothing();
    EXPECT_FLOAT_EQ(sound.ambientDuckGain(), 0.476875f);
    sound.setSpeechDucking(false);
    sound.stepAmbientSmoothing();
    EXPECT_FLOAT_EQ(sound.ambientDuckGain(), 0.476875f + (1.0f - 0.476875f) * 0.12f) << "recovering slowly";

    sound.setDamping(0.5f);
    sound.stepAmbientSmoothing();
    const float smoothed = sound.smoothedAmbientActivity();
    // Activity, ducking and damping multiply, so each lowers the bed independently of the other
    // two.
    EXPECT_FLOAT_EQ(sound.ambientVoiceVolume(), (smoothed * 0.8f + 0.2f) * sound.ambientDuckGain() * 0.5f);
    sound.setDamping(1.0f);
    // The cap on the steps turns smoothing that never settles into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 400 && sound.ambientSmoothingActive(); ++i)
        sound.stepAmbientSmoothing();
    EXPECT_FALSE(sound.ambientSmoothingActive()) << "a settled bed stops its timer";
    EXPECT_FLOAT_EQ(sound.ambientVoiceVolume(), 1.0f);
}

// An hour-long bed decoded whole would hold the GUI thread and about 1.4 GB: both beds stream.
TEST_F(SoundMixTest, AUsersCueIsDecodedAheadOffTheGuiThreadAndPlaysFromMemory)
{
    SoundEngine& sound = SoundEngine::instance();
    const QString pick = writeBed("picks/mine.wav", 0.25f);
    testing_support::TestSettings().setValue(QStringLiteral("audio/event/order_fill/file"), pick);
    sound.reloadSettings();
    // Decoding starts at the reload and runs on another thread, so its end has to be awaited
    // before the cue is played.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound.isCueDecodedAhead(pick); }, 10000));
    ASSERT_NE(sound.lastCueDecodeThread(), nullptr);
    EXPECT_NE(sound.lastCueDecodeThread(), QThread::currentThread());

    // The counter belongs to the shared engine, so the test compares it with its value just before
    // the preview and not with zero.
    const int decodedAtPlay = sound.cueDecodesAtPlay();
    ASSERT_TRUE(sound.previewEvent(soundEventIndex(SoundEvent::order_fill)));
    EXPECT_EQ(sound.cueDecodesAtPlay(), decodedAtPlay) << "nothing is decoded as the cue starts";
    const std::vector<float> out = mix(480);
    EXPECT_GT(out[200], 0.1f) << "the decoded samples play";
    EXPECT_GT(out[201], 0.1f);
}

TEST_F(SoundMixTest, BothBedsStreamFromDisk)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_NO_FATAL_FAILURE(startBothBeds());
    EXPECT_TRUE(sound.ambientBedStreamed());
    EXPECT_TRUE(sound.engineRoomBedStreamed());
    // Looping: well past the file's 0.1 s the bed still sounds, once the stream's reader
    // has its next page.
    for (int i = 0; i < 20; ++i)
        mix(1024);
    // The 20 mixes above took 20,480 frames, over four times the bed's 4,800. The disk reader
    // works at its own pace, so a silent stretch is tried again for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([] { return std::abs(mix(256)[100]) > 0.01f; }, 5000));
}

TEST_F(SoundMixTest, AReloadKeepsAnUnchangedBedAndRestartsAChangedOne)
{
    SoundEngine& sound = SoundEngine::instance();
    testing_support::TestSettings().setValue(QStringLiteral("audio/ambient/file"), writeBed("beds/harbour.wav"));
    sound.setAmbientEnabled(true);
    ASSERT_TRUE(sound.isAmbientPlaying());
    sound.setAmbientActivity(1.0f);
    // One step leaves the activity at 0.08, which serves as a marker: a restarted bed would stand
    // at its target of 1.0 instead.
    sound.stepAmbientSmoothing();
    sound.reloadSettings();
    EXPECT_TRUE(sound.isAmbientPlaying());
    EXPECT_FLOAT_EQ(sound.smoothedAmbientActivity(), 0.08f) << "the same bed kept playing";
    // Checked before the second reload, which is meant to write this very line.
    EXPECT_FALSE(logged("SoundEngine: ambient bed stopped"));

    const QString rain = writeBed("beds/rain.wav");
    testing_support::TestSettings().setValue(QStringLiteral("audio/ambient/file"), rain);
    sound.reloadSettings();
    EXPECT_TRUE(logged("SoundEngine: ambient bed stopped"));
    EXPECT_TRUE(logged("SoundEngine: ambient bed started (" + rain.toStdString() + ")"));
    EXPECT_TRUE(sound.isAmbientPlaying());
    EXPECT_FLOAT_EQ(sound.smoothedAmbientActivity(), 1.0f) << "a new bed starts at the target";

    sound.setAmbientEnabled(false);
    EXPECT_FALSE(sound.isAmbientPlaying());
}

TEST_F(SoundMixTest, MuteStopsBothBedsAndUnmuteBringsTheEngineRoomBack)
{
    SoundEngine& sound = SoundEngine::instance();
    ASSERT_NO_FATAL_FAILURE(startBothBeds());
    // Stopping the beds does not forget that they were wanted, so the unmute below starts both
    // without a further call.
    sound.setMuted(true);
    EXPECT_FALSE(sound.isAmbientPlaying());
    EXPECT_FALSE(sound.isEngineRoomPlaying());
    sound.setMuted(false);
    EXPECT_TRUE(sound.isEngineRoomPlaying());
    EXPECT_TRUE(sound.isAmbientPlaying());

    // A clip's mute stores nothing, and gives both back.
    sound.setTransientMute(true);
    EXPECT_FALSE(sound.isAmbientPlaying());
    EXPECT_FALSE(sound.isEngineRoomPlaying());
    sound.setTransientMute(false);
    EXPECT_TRUE(sound.isEngineRoomPlaying());
    EXPECT_TRUE(sound.isAmbientPlaying());
    // The unmute before it lands first: a clip's mute must not have stored over it.
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("audio/enabled")).toBool());
}

// Both beds have their files and the ambient one is enabled, so minimal mode is the only thing
// that keeps them from starting.
TEST_F(SoundMixTest, MinimalModeKeepsTheBedsAndTheTickerFromStarting)
{
    SoundEngine& sound = SoundEngine::instance();
    writeBed("audio/ambient/engineroom.mp3");
    testing_support::TestSettings().setValue(QStringLiteral("audio/ambient/file"), writeBed("beds/harbour.wav"));
    testing_support::TestSettings().setValue(QStringLiteral("audio/ambient/enabled"), true);
    testing_support::TestSettings().setValue(QStringLiteral("ui/minimal_mode"), true);
    // The setting is written without a reload, so each of these three calls has to look at minimal
    // mode itself.
    sound.refreshAmbient();
    sound.startEngineRoomBed();
    sound.startMarketTicker();
    EXPECT_FALSE(sound.isAmbientPlaying());
    EXPECT_FALSE(sound.isEngineRoomPlaying());
    EXPECT_FALSE(sound.isMarketTickerRunning());
    testing_support::TestSettings().remove(QStringLiteral("ui/minimal_mode"));
}

// -- a silent run without the deviceless seam --

class SoundSilentRun : public testing_support::IsolatedHomeFixture {
protected:
    // Unlike the fixture above it does not ask for deviceless mixing, so the engine has neither a
    // device nor a mix to play into.
    SoundSilentRun() { audioTestApp(); }
};

TEST_F(SoundSilentRun, NoStreamBedOrTickerStarts)
{
    SoundEngine& sound = SoundEngine::instance();
    // Asserted first, because the refusals below are meant for a headless run and would prove
    // nothing about it elsewhere.
    ASSERT_TRUE(isHeadlessAudioRun());
    EXPECT_FALSE(sound.openSpeechStream(22050, 0.85f));
    EXPECT_FALSE(sound.isSpeechActive());
    sound.setAmbientEnabled(true);
    EXPECT_FALSE(sound.isAmbientPlaying());
    sound.startEngineRoomBed();
    EXPECT_FALSE(sound.isEngineRoomPlaying());
    sound.startMarketTicker();
    EXPECT_FALSE(sound.isMarketTickerRunning());
    // Switched off again by hand: this fixture has no TearDown of its own, and the shared engine
    // would carry the wish for a bed into later tests.
    sound.setAmbientEnabled(false);
}

} // namespace
} // namespace veltrane
