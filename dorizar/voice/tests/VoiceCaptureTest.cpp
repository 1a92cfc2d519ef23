// The microphone path through a scripted miniaudio backend: chunking, the level before
// each chunk, gain control, the final chunk at stop, device choice and the failure texts.
#include "voice/VoiceCapture.h"

#include "IsolatedHomeFixture.h"
#include "ScriptedCaptureBackend.h"
#include "VoiceTestApp.h"

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// What reached the GUI thread, in order: a level ("L") or a chunk ("C").
struct CaptureEvent {
    // Decides which other field counts: levelValue for 'L', samples for 'C'. The unused one stays
    // at zero or empty.
    char kind;
    float levelValue = 0.0f;
    std::vector<float> samples;
};

// Collects everything the capture object emits. Levels and chunks arrive through the event queue
// and are visible only after events are processed, while errors raised by start() are there as
// soon as it returns.
class VoiceCaptureTest : public testing_support::IsolatedHomeFixture {
protected:
    VoiceCaptureTest() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // The queued connection runs the handler on the receiver's thread, so events needs no
        // lock. Level and chunk share one receiver and one connection type, which keeps them in
        // the order they were emitted.
        QObject::connect(&capture, &VoiceCapture::level, &receiver,
                         [this](float value) { events.push_back({'L', value, {}}); }, Qt::QueuedConnection);
        QObject::connect(&capture, &VoiceCapture::pcmChunk, &receiver, [this](const QByteArray& pcm) {
            // The byte array holds raw floats, so 7680 bytes give 1920 samples. They are copied
            // because the reference is only good during the call.
            const auto* values = reinterpret_cast<const float*>(pcm.constData());
            events.push_back({'C', 0.0f, std::vector<float>(values, values + pcm.size() / qsizetype(sizeof(float)))});
        }, Qt::QueuedConnection);
        // Left as a direct call for signals emitted on this thread, so a test can read errors
        // right after start() without processing events.
        QObject::connect(&capture, &VoiceCapture::error, &receiver,
                         [this](const QString& reason) { errors << reason; });
    }

    // Starts, lets the whole buffer play, stops and delivers the queued signals.
    void playAll()
    {
        // A failed assertion leaves only this helper and not the calling test, which is why the
        // callers check the collected events themselves.
        ASSERT_TRUE(capture.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.delivered.load(); }, 5000));
        // Stopping comes before the events are processed, because stop() may emit the final
        // partial chunk and that one has to be in the queue too.
        capture.stop();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Reduces the events to a string such as "LCLC", so count and order are compared in one step.
    std::string kinds() const
    {
        std::string out;
        for (const CaptureEvent& event : events)
            out += event.kind;
        return out;
    }

    // Declared ahead of scripted, which is built on a reference to it. Members are created in this
    // order and destroyed in reverse, so the script outlives its user.
    testing_support::ScriptedCaptureScript script;
    testing_support::ScopedScriptedCapture scripted{script};
    QObject receiver;
    VoiceCapture capture;
    std::vector<CaptureEvent> events;
    QStringList errors;
};

TEST_F(VoiceCaptureTest, PeriodsOf480FramesGiveChunksOf1920EachAfterOneLevel)
{
    // miniaudio hands over one period of silence before the first captured one.
    script.periodFrames = 480;
    // The silent period fills the missing 480 frames: 480 + 5280 = 5760, exactly three chunks of
    // 1920, or four periods each. Nothing is left over for stop() to emit.
    script.buffer.assign(3 * 1920 - 480, 0.02f);
    playAll();
    ASSERT_EQ(kinds(), "LCLCLC");
    // The kinds alternate from "L", so the chunks sit at the odd indexes.
    for (std::size_t i = 1; i < events.size(); i += 2)
        EXPECT_EQ(events[i].samples.size(), 1920u);
    // The level is six times the signal's 0.02, or 0.12, for a chunk without silence. In the first
    // one 480 of 1920 samples are zero, which pulls it below that.
    EXPECT_LT(events[0].levelValue, 0.12f) << "the level covers the chunk's own samples, silence included";
    EXPECT_NEAR(events[2].levelValue, 6.0f * 0.02f, 1e-5f);
    EXPECT_NEAR(events[4].levelValue, 6.0f * 0.02f, 1e-5f);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(logged("VoiceCapture: started backend 'Custom' | device native 16000 Hz / 32-bit IEEE Floating Point / "
                       "1ch -> 16000 Hz f32 mono (no resample, lpfOrder=8)"));
}

TEST_F(VoiceCaptureTest, StopWith700SamplesPendingEmitsOneLastChunkAndNoLevel)
{
    // The leading silent period and one played period: 700 samples, under a chunk.
    script.periodFrames = 350;
    // 350 silent and 350 played samples make the 700 expected below. No chunk is emitted while
    // running, so the single "C" comes from stop().
    script.buffer.assign(350, 0.01f);
    playAll();
    ASSERT_EQ(kinds(), "C");
    EXPECT_EQ(events.front().samples.size(), 700u);
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(VoiceCaptureTest, ANativeStereo48kDeviceIsResampledToMono16k)
{
    script.nativeRate = 48000;
    script.nativeChannels = 2;
    // 1440 frames at 48 kHz last 30 ms, the same as 480 at 16 kHz. The leading silent period
    // therefore adds about 480 samples to the 16000 of the played second.
    script.periodFrames = 1440;
    // Stereo samples are interleaved, so one second takes two values for each of the 48000 frames.
    script.buffer.assign(2 * 48000, 0.1f);  // one second of stereo
    playAll();
    std::size_t samples = 0;
    for (const CaptureEvent& event : events) {
        if (event.kind == 'C') {
            EXPECT_GE(event.samples.size(), 1600u);
            samples += event.samples.size();
        }
    }
    // One second at 16 kHz, give or take the leading silent period and the resampler's delay.
    EXPECT_GT(samples, 15000u);
    EXPECT_LT(samples, 18000u);
    EXPECT_TRUE(logged("device native 48000 Hz / 32-bit IEEE Floating Point / 2ch -> 16000 Hz f32 mono "
                       "(resampling w/ HQ anti-alias, lpfOrder=8)"));
}

TEST_F(VoiceCaptureTest, GainLiftsQuietSpeechTowardTheTargetAndRelaxesInSilence)
{
    struct Step {
        float rms;
        float gainAfter;
    };
    struct Case {
        const char* name;
        // The steps of a case run on one capture object, so each starts from the gain the previous
        // one left.
        std::vector<Step> steps;
    };
    // Moving toward 2 at rms 0.11 fits a target rms of 0.22. At 0.051 that would ask for about
    // 4.3, which the cap cuts to 4, so the gain becomes 1 + 3 * 0.15 = 1.45. At 0.5 it would ask
    // for 0.44, and the gain stays at one. The relaxing step goes from 1.15 to 1.1425.
    const Case cases[] = {
        {"rms up to 0.05 leaves it at one", {{0.045f, 1.0f}, {0.0f, 1.0f}}},
        {"rms 0.11 moves 15% toward 2", {{0.11f, 1.15f}}},
        {"loud speech is never attenuated", {{0.5f, 1.0f}}},
        {"quiet chunks relax 5% back", {{0.11f, 1.15f}, {0.01f, 1.15f + (1.0f - 1.15f) * 0.05f}}},
        {"very quiet speech is lifted at most four times", {{0.051f, 1.0f + 3.0f * 0.15f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case starts again at gain one. It is never started, so no device
        // feeds it between the steps.
        VoiceCapture fresh;
        std::vector<std::vector<float>> chunks;
        // Emitter and receiver share this thread, so the handler has already run when emitChunk
        // returns and chunks can be read at once.
        QObject::connect(&fresh, &VoiceCapture::pcmChunk, &receiver, [&](const QByteArray& pcm) {
            const auto* values = reinterpret_cast<const float*>(pcm.constData());
            chunks.emplace_back(values, values + pcm.size() / qsizetype(sizeof(float)));
        });
        for (const Step& step : c.steps) {
            // Alternating signs keep the rms exact.
            std::vector<float> samples(1600);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = (i % 2 ? -1.0f : 1.0f) * step.rms;
            fresh.emitChunk(samples);
            EXPECT_NEAR(fresh.currentGain(), step.gainAfter, 1e-5f);
            ASSERT_FALSE(chunks.empty());
            // For rms 0.11 the first sample is tanh(0.11 * 1.15), about 0.126. With the old gain
            // of one it would be about 0.110, far outside the tolerance.
            EXPECT_NEAR(chunks.back()[0], std::tanh(step.rms * fresh.currentGain()), 1e-6f)
                << "the new gain applies to the chunk that produced it";
        }
    }
}

TEST_F(VoiceCaptureTest, EverySampleStaysWithinMinusOneToOneAlsoForClippedInput)
{
    VoiceCapture fresh;
    std::vector<float> emitted;
    QObject::connect(&fresh, &VoiceCapture::pcmChunk, &receiver, [&](const QByteArray& pcm) {
        const auto* values = reinterpret_cast<const float*>(pcm.constData());
        emitted.assign(values, values + pcm.size() / qsizetype(sizeof(float)));
    });
    std::vector<float> samples(1600);
    // Both signs go far past full scale, with a small value between them. tanh(-12) rounds to
    // exactly -1 in float, so the bounds checked below have to be inclusive.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 3 == 0 ? 7.5f : (i % 3 == 1 ? -12.0f : 0.03f));
    // Repeating the chunk also covers the rounds that start from a gain the earlier ones have set.
    for (int round = 0; round < 3; ++round) {
        fresh.emitChunk(samples);
        ASSERT_EQ(emitted.size(), samples.size());
        for (float value : emitted) {
            EXPECT_GE(value, -1.0f);
            EXPECT_LE(value, 1.0f);
        }
    }
    // The handler overwrites emitted on each signal, so an emitted empty chunk would bring its
    // size down to 0.
    fresh.emitChunk({});
    EXPECT_EQ(emitted.size(), samples.size()) << "an empty chunk emits nothing";

    // Soft clipping follows tanh over the whole range.
    std::vector<float> sweep(4000);
    // Runs evenly from -12 to 12, both ends included, in steps of about 0.006.
    for (std::size_t i = 0; i < sweep.size(); ++i)
        sweep[i] = -12.0f + 24.0f * float(i) / float(sweep.size() - 1);
    fresh.emitChunk(sweep);
    ASSERT_EQ(emitted.size(), sweep.size());
    // The gain is read after emitChunk because the chunk is scaled with the gain it has just
    // produced. The expected value is computed in double, which keeps its own rounding out of the
    // small tolerance.
    for (std::size_t i = 0; i < sweep.size(); ++i)
        ASSERT_NEAR(emitted[i], std::tanh(double(sweep[i]) * double(fresh.currentGain())), 1e-6) << sweep[i];
}

TEST_F(VoiceCaptureTest, TheChosenMicrophoneIsOpenedByExactNameElseTheDefault)
{
    struct Case {
        const char* stored;
        // Index into script.devices, or -1 when the default device was opened.
        int opened;
        // An unset choice or "System default" must not list the devices at all; a stored name
        // costs one listing, whether it is found or not.
        int enumerations;
        bool missingLogged;
    };
    const Case cases[] = {
        {"", -1, 0, false},
        {"System default", -1, 0, false},
        {"USB Headset", 1, 1, false},
        {"usb headset", -1, 1, true},
        {"Nope", -1, 1, true},
    };
    script.devices = {{"Built-in Mic", true}, {"USB Headset", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written before start(), which picks the device from this setting.
        testing_support::TestSettings().setValue(QLatin1String(kVoiceInputDeviceKey), QString::fromUtf8(c.stored));
        // The counter adds up over starts, so it is cleared for each case.
        script.enumerations = 0;
        ASSERT_TRUE(capture.start());
        // Without this stop the next case would find capture running, and start() would not open a
        // device again.
        capture.stop();
        EXPECT_EQ(script.openedDevice.load(), c.opened);
        EXPECT_EQ(script.enumerations.load(), c.enumerations);
        // The stored name is part of the line, so a message logged by one case cannot satisfy the
        // check of another.
        const std::string line = std::string("VoiceCapture: chosen mic '") + c.stored + "' not found - using default";
        EXPECT_EQ(logged(line), c.missingLogged);
    }
}

TEST_F(VoiceCaptureTest, StartingTwiceOpensTheDeviceOnce)
{
    EXPECT_TRUE(capture.start());
    // A second start reports success too, but the count below shows that it leaves the open device
    // alone.
    EXPECT_TRUE(capture.start());
    EXPECT_EQ(script.deviceInits.load(), 1);
    EXPECT_TRUE(capture.isRunning());
    capture.stop();
    // Stopping again when already stopped has no effect.
    capture.stop();
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(VoiceCaptureTest, FailuresSayWhyAndLeaveCaptureStopped)
{
    struct Case {
        const char* name;
        bool failContext;
        bool failDeviceInit;
        bool failDeviceStart;
        const char* reason;
    };
    const Case cases[] = {
        {"backend", true, false, false, "audio backend could not be initialized"},
        {"device vanished", false, true, false,
         "No microphone could be opened. Plug in a mic - or, on a remote/virtualized desktop, enable microphone input "
         "for the app - then click Talk again."},
        {"start refused", false, false, true, "the microphone could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three switches are written for each case, so the failure of the previous one does
        // not carry over.
        script.failContext = c.failContext;
        script.failDeviceInit = c.failDeviceInit;
        script.failDeviceStart = c.failDeviceStart;
        errors.clear();
        EXPECT_FALSE(capture.start());
        // Comparing the whole list also checks that one failed start reports exactly one reason.
        EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.reason)});
        EXPECT_FALSE(capture.isRunning());
        // Stopping after a failed start must be harmless, and the next case has to be able to
        // start afresh.
        capture.stop();
    }
    script.failContext = script.failDeviceInit = script.failDeviceStart = false;
    errors.clear();
    EXPECT_TRUE(capture.start()) << "a failure leaves nothing behind that blocks the next start";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(VoiceCaptureTest, DeviceListKeepsTheBackendOrderAndNamesUnnamedDevices)
{
    // The default device sits in the middle, so a list that moved it to the front would fail the
    // index checks.
    script.devices = {{"Built-in Mic", false}, {"", true}, {"USB Headset", false}};
    const QList<VoiceInputDevice> devices = VoiceCapture::inputDeviceNames();
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0].name, QStringLiteral("Built-in Mic"));
    // The empty name is replaced in both name and label, so the device still has something to
    // show.
    EXPECT_EQ(devices[1].name, QStringLiteral("Microphone"));
    EXPECT_EQ(devices[1].label, QStringLiteral("Microphone"));
    EXPECT_TRUE(devices[1].isDefault);
    EXPECT_FALSE(devices[0].isDefault);
    EXPECT_EQ(devices[2].label, QStringLiteral("USB Headset"));

    // With no audio backend the list is simply empty.
    script.failContext = true;
    EXPECT_TRUE(VoiceCapture::inputDeviceNames().isEmpty());
}

TEST(VoiceCaptureBackendChoice, OnlyTheThreeLowerCaseNamesPickABackend)
{
    struct Case {
        const char* value;
        // True where the value names a backend that cannot be initialised on this platform, so a
        // failure is expected.
        bool windowsOnly;
    };
    const Case cases[] = {{"winmm", true}, {"dsound", true}, {"wasapi", true}, {"WinMM", false}, {"pulse", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Lives for one pass of the loop, so each value is in place only for its own call.
        testing_support::ScopedEnv backend("VELTRANE_VOICE_BACKEND", c.value);
        ma_context context;
        const int result = voiceCaptureBackends(&context);
        // Only a context that was initialised may be released; after a failure there is nothing to
        // uninit.
        if (result == MA_SUCCESS)
            ma_context_uninit(&context);
        // Windows backends do not exist here; any other value takes the default order,
        // whose last resort (the null backend) always initialises.
        EXPECT_EQ(result != MA_SUCCESS, c.windowsOnly);
    }
}

} // namespace
} // namespace veltrane
