// The neural voice: its colouring effect, the SQWK frames it reads from the helper, and
// the real helper beside the program (espeak-ng) spoken to in a child with audio.
#include "voice/NeuralTtsVoice.h"
#include "voice/NeuralVoiceFx.h"

#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"

#include "audio/SoundEngine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

namespace veltrane {
namespace {

// The samples are a sine, not a rising ramp: 0.05 radians per sample makes a cycle of about 126
// samples, and the values stay within plus or minus `amplitude`.
QList<float> neuralRamp(int count, float amplitude)
{
    QList<float> samples;
    for (int i = 0; i < count; ++i)
        samples.append(amplitude * float(std::sin(i * 0.05)));
    return samples;
}

// The lengths are exact integers for 22050 Hz, so any change in how they are derived from the rate
// shows up here.
TEST(NeuralVoiceFxTest, LengthsFollowTheWorkingRate)
{
    const NeuralVoiceFx fx(22050, 1);
    EXPECT_EQ(fx.chorusLength(), 323u);
    const std::size_t combs[] = {654, 818, 906, 963};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(fx.combLength(k), combs[k]) << k;
    EXPECT_EQ(fx.allpassLength(0), 110u);
    EXPECT_EQ(fx.allpassLength(1), 37u);
    // A rate of 0 is raised to 8000, and 8000 itself is kept, so a missing rate still gives usable
    // lengths.
    EXPECT_EQ(NeuralVoiceFx(0, 1).workingRate(), 8000);
    EXPECT_EQ(NeuralVoiceFx(8000, 1).workingRate(), 8000);
}

TEST(NeuralVoiceFxTest, ProcessingIsSteadyAcrossCallsAndClipsAtFullScale)
{
    const QList<float> input = neuralRamp(3000, 0.4f);
    const QList<float> whole = applyNeuralVoiceFx(input, 22050, 1);
    // QList shares its data until written to. The first non-const data() call gives `split` its
    // own copy, so processing in place leaves `input` as it was for the later checks.
    QList<float> split = input;
    NeuralVoiceFx fx(22050, 1);
    // The cut at 1234 leaves 1766 samples for the second call. The same object must serve both
    // calls, because the effect carries its delayed sound from one to the next.
    fx.process(split.data(), 1234);
    fx.process(split.data() + 1234, int(split.size()) - 1234);
    EXPECT_EQ(split, whole) << "two calls give what one call gives";
    EXPECT_EQ(applyNeuralVoiceFx(input, 0, 1), applyNeuralVoiceFx(input, 8000, 1)) << "rate 0 works as 8000";

    // The last argument is the tier. At tier 0 silence has to stay exactly zero, so the effect may
    // add no offset or noise.
    const QList<float> silence(500, 0.0f);
    EXPECT_EQ(applyNeuralVoiceFx(silence, 22050, 0), silence);
    // A constant full-scale input must reach 1.0 and never pass it, which shows the output being
    // limited rather than scaled down below full scale.
    const QList<float> loud = applyNeuralVoiceFx(QList<float>(2000, 1.0f), 22050, 0);
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 1.0f);
    for (float s : loud)
        ASSERT_LE(std::abs(s), 1.0f);
    EXPECT_NE(applyNeuralVoiceFx(input, 22050, 0), whole) << "P0 is drier and louder";
    EXPECT_EQ(input, neuralRamp(3000, 0.4f)) << "the input list is left as it was";
}

// The expected values fit 2^(rate/10), with the rate held to -10..10: rate 5 gives the square root
// of 2, about 1.414, while 25 gives the same 2.0 as 10 and -40 the same 0.5 as -10.
TEST(NeuralSpeedTest, TheRateBecomesASpeedFactor)
{
    const struct {
        int rate;
        float speed;
    } cases[] = {{-10, 0.5f}, {0, 1.0f}, {10, 2.0f}, {25, 2.0f}, {-40, 0.5f}, {5, 1.41421356f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(neuralSpeedFactor(c.rate), c.speed) << c.rate;
}

QByteArray neuralFrame(int32_t type, int32_t id, const QByteArray& payload = {})
{
    return sqwk::frame(type, id, payload);
}

// The bytes start uninitialised because all four are overwritten at once. 22050 is 0x5622 and
// becomes 22 56 00 00.
QByteArray neuralInt(int32_t value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<int32_t>(value, bytes.data());
    return bytes;
}

// These tests hand helper bytes straight to feedHelperOutput, so frame reading is checked without
// starting a process.
class NeuralFramesTest : public testing_support::IsolatedHomeFixture {
protected:
    NeuralFramesTest() { testing_support::voiceTestApp(); }
    NeuralTtsVoice voice;
};

TEST_F(NeuralFramesTest, FramesAreReadWhateverTheReadsCutThem)
{
    voice.setCollectPushedSamples(true);
    QSignalSpy finished(&voice, &TtsVoice::speechFinished);
    // The READY payload carries the sample rate and then the speaker count, as the log line
    // checked below shows.
    const QByteArray ready = neuralFrame(sqwk::kReady, 0, neuralInt(22050) + neuralInt(1));
    // The payload length occupies bytes 12 to 15 of a frame, so a cut after 15 bytes splits even
    // that field. The voice has to keep the piece and join it with the next read.
    voice.feedHelperOutput(ready.left(15));
    EXPECT_FALSE(voice.isReady()) << "15 bytes wait";
    voice.feedHelperOutput(ready.mid(15));
    EXPECT_TRUE(voice.isReady());
    EXPECT_TRUE(logged("SquawkEngine: neural voice ready (22050 Hz, 1 speakers)"));

    // BEGIN without a rate, for an id nobody asked for: 22050 Hz at tier 1; then two frames in one read.
    QByteArray pcm(6, '\0');
    voice.feedHelperOutput(neuralFrame(sqwk::kBegin, 1) + neuralFrame(sqwk::kPcm, 1, pcm));
    EXPECT_EQ(voice.lastBeginRate(), 22050);
    EXPECT_EQ(voice.lastBeginTier(), 1);
    EXPECT_EQ(voice.currentRequest(), 1);
    EXPECT_EQ(voice.pushedSamples().size(), 1) << "6 bytes are one sample";
    voice.feedHelperOutput(neuralFrame(sqwk::kEnd, 1));
    EXPECT_EQ(voice.currentRequest(), 0);
    EXPECT_EQ(finished.size(), 1) << "no stream open: finished at once";

    voice.feedHelperOutput(neuralFrame(sqwk::kError, 0, "model shape"));
    EXPECT_EQ(voice.lastHelperError, QStringLiteral("model shape"));
    // The unknown frame carries 7 payload bytes. They must be skipped along with its header, or
    // the BEGIN behind it in the same read would be looked for at the wrong place.
    voice.feedHelperOutput(neuralFrame(99, 0, "ignored") + neuralFrame(sqwk::kBegin, 2, neuralInt(16000)));
    EXPECT_EQ(voice.lastBeginRate(), 16000) << "unknown types are consumed";
}

TEST_F(NeuralFramesTest, ABadMagicOrAnOversizedFrameDropsTheBuffer)
{
    QByteArray bad = neuralFrame(sqwk::kReady, 0, neuralInt(22050) + neuralInt(1));
    // The first byte belongs to the magic that opens a frame, so the rest of this otherwise valid
    // READY must be dropped too.
    bad[0] = 'X';
    voice.feedHelperOutput(bad);
    EXPECT_FALSE(voice.isReady());
    EXPECT_TRUE(logged("SquawkEngine: helper protocol desync — dropping the stream"));
    QByteArray huge = neuralFrame(sqwk::kPcm, 1);
    // Only the length field is raised, to one above the limit, and no payload follows. The frame
    // has to be refused from its header, not held while waiting for the rest.
    qToLittleEndian<uint32_t>(sqwk::kMaxPayload + 1, huge.data() + 12);
    voice.feedHelperOutput(huge);
    EXPECT_TRUE(logged("SquawkEngine: oversized helper frame — protocol desync, dropping the stream"));
    // If bytes of the refused frames were still buffered, this READY would not be recognised. It
    // also shows that READY works with an empty payload and that a desync does not disable the
    // voice.
    voice.feedHelperOutput(neuralFrame(sqwk::kReady, 0));
    EXPECT_TRUE(voice.isReady()) << "the next frame is read afresh";
}

// -- the real helper, in a child where voices may start --

constexpr char kNeuralChildVar[] = "VELTRANE_TEST_NEURAL_CHILD";

// Tests on this fixture start the real helper process. Each builds its voice in the test body,
// after SetUp has written the model folder into the settings.
class NeuralHelperChild : public testing_support::IsolatedHomeFixture {
protected:
    NeuralHelperChild() { testing_support::voiceTestApp(); }
    void SetUp() override
    {
        // The skip returns from SetUp at once, so in an ordinary run no files or settings are
        // prepared and the test body does not run.
        if (!qEnvironmentVariableIsSet(kNeuralChildVar))
            GTEST_SKIP() << "runs only as the child of NeuralHelper";
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(models.isValid());
        // An empty tokens.txt is all the folder holds by default, and the tests expect the voice
        // to count as available with it.
        QFile tokens(models.filePath(QStringLiteral("tokens.txt")));
        ASSERT_TRUE(tokens.open(QIODevice::WriteOnly));
        tokens.close();
        testing_support::TestSettings().setValue(QLatin1String(NeuralTtsVoice::kModelDirKey), models.path());
    }
    // Call this before speak, since the helper started there reports a failed load under the name
    // written here.
    void nameVoice(const char* espeakVoice)
    {
        QFile file(models.filePath(QStringLiteral("espeak-voice")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(espeakVoice);
    }
    // qWait processes events, so helper output and exits are delivered between checks. The limit
    // counts steps of 10 ms, 800 by default, rather than measured time, and `done` is asked once
    // more at the end, so it must be harmless to call repeatedly.
    static bool waitFor(const std::function<bool()>& done, int ms = 8000)
    {
        for (int waited = 0; waited < ms && !done(); waited += 10)
            QTest::qWait(10);
        return done();
    }

    QTemporaryDir models;
};

TEST_F(NeuralHelperChild, ALineIsSynthesisedColouredAndFinished)
{
    ASSERT_FALSE(isHeadlessAudioRun());
    NeuralTtsVoice voice;
    QString why;
    ASSERT_TRUE(voice.isAvailable(&why)) << why.toStdString();
    voice.setCollectPushedSamples(true);
    QSignalSpy finished(&voice, &TtsVoice::speechFinished);
    ASSERT_TRUE(voice.speak(QStringLiteral("Filled at seventy two."), 1));
    EXPECT_TRUE(voice.isSpeaking());
    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    EXPECT_TRUE(voice.isReady());
    EXPECT_GT(voice.pushedSamples().size(), 2000) << "espeak-ng said the line";
    EXPECT_EQ(voice.lastBeginTier(), 1);
    EXPECT_EQ(voice.requestsInFlight(), 0);
    EXPECT_TRUE(logged("SquawkEngine: spawning speech helper ("));

    // Tier 0 cancels what is queued: the later frames of the first request are ignored.
    finished.clear();
    voice.pushedSamples();
    // These become requests 2 and 3, after the line spoken above; lastRequest is checked as 3
    // below.
    ASSERT_TRUE(voice.speak(QStringLiteral("A long market line that takes a while to say in full."), 1));
    ASSERT_TRUE(voice.speak(QStringLiteral("Stop."), 0));
    ASSERT_TRUE(waitFor([&] { return !finished.isEmpty(); }));
    // The extra 200 ms gives a second finish signal time to arrive. Checking the count straight
    // away could miss it.
    QTest::qWait(200);
    EXPECT_EQ(finished.size(), 1) << "the cancelled line sends no finish of its own";
    EXPECT_EQ(voice.lastBeginTier(), 0);
    EXPECT_EQ(voice.lastRequest(), 3);
}

TEST_F(NeuralHelperChild, AModelThatWillNotLoadDisablesTheVoiceWithTheHelpersText)
{
    nameVoice("no-such-voice");
    NeuralTtsVoice voice;
    QSignalSpy finished(&voice, &TtsVoice::speechFinished);
    // speak still returns true here, because the load failure becomes known only once the helper
    // has started and exited. After that the failure is remembered and speak refuses.
    ASSERT_TRUE(voice.speak(QStringLiteral("Hello."), 1));
    ASSERT_TRUE(waitFor([&] { return voice.failed; }));
    EXPECT_EQ(voice.failReason, QStringLiteral("espeak-ng could not load the voice no-such-voice"));
    EXPECT_TRUE(logged("SquawkEngine: speech helper exited (code 2) — remembered failure"));
    QString why;
    EXPECT_FALSE(voice.isAvailable(&why));
    EXPECT_EQ(why, voice.failReason);
    EXPECT_FALSE(voice.speak(QStringLiteral("Again."), 1));
}

// Each round speaks, waits for READY, kills the helper and waits until the voice has let go of it.
// The successful speak in round 2 shows that one crash leaves the voice usable; the second sets
// `failed`.
TEST_F(NeuralHelperChild, OneCrashIsForgivenAndTheSecondDisables)
{
    NeuralTtsVoice voice;
    for (int crash = 1; crash <= 2; ++crash) {
        SCOPED_TRACE(crash);
        ASSERT_TRUE(voice.speak(QStringLiteral("Hello there."), 1));
        ASSERT_TRUE(waitFor([&] { return voice.isReady(); }));
        QProcess* helper = voice.helperProcess();
        ASSERT_NE(helper, nullptr);
        ::kill(pid_t(helper->processId()), SIGKILL);
        ASSERT_TRUE(waitFor([&] { return voice.helperProcess() == nullptr; }));
    }
    EXPECT_TRUE(logged(" — one respawn budgeted"));
    EXPECT_TRUE(voice.failed);
    EXPECT_EQ(voice.failReason, QStringLiteral("speech helper crashed twice — neural voice disabled for this session"));
}

TEST_F(NeuralHelperChild, ASilentHelperIsKilledAfterItsDeadline)
{
    // The voice measures silence with this variable, so minutes pass without waiting. It is
    // declared before the voice because the clock refers to it and must not outlive it.
    qint64 now = 0;
    NeuralTtsVoice voice;
    voice.setSilenceClock([&now] { return now; });
    // With the Wine setting the deadline is 180000 ms: at 90000 the helper is kept and a notice is
    // logged, and at 180001, one millisecond past it, the helper is killed.
    voice.setWineForTesting(true);
    ASSERT_TRUE(voice.speak(QStringLiteral("Hello."), 1));
    // Before the event loop runs READY cannot have been read.
    now = 90000;
    voice.poll();
    EXPECT_NE(voice.helperProcess(), nullptr);
    EXPECT_TRUE(logged("SquawkEngine: speech helper still loading under Wine/CrossOver (90000 ms silent) — READY "
                       "deadline extended to 180000 ms for Rosetta translation"));
    now = 180001;
    voice.poll();
    EXPECT_TRUE(logged("SquawkEngine: speech helper wedged (180001 ms without a frame, model never reported READY) "
                       "— killing it"));
    ASSERT_TRUE(waitFor([&] { return voice.helperProcess() == nullptr; }));
    // A helper killed for silence counts as a crash, and the first one does not disable the voice.
    EXPECT_EQ(voice.crashCount, 1);
    EXPECT_FALSE(voice.failed);
}

// Starts each case in its own process with the variable that lifts the skip. The names are listed
// by hand, so a case added to NeuralHelperChild must be added here as well, or it will only ever
// be skipped.
TEST(NeuralHelper, RunsInAChildWithAudio)
{
    testing_support::voiceTestApp();
    for (const char* name : {"NeuralHelperChild.ALineIsSynthesisedColouredAndFinished",
                             "NeuralHelperChild.AModelThatWillNotLoadDisablesTheVoiceWithTheHelpersText",
                             "NeuralHelperChild.OneCrashIsForgivenAndTheSecondDisables",
                             "NeuralHelperChild.ASilentHelperIsKilledAfterItsDeadline"}) {
        SCOPED_TRACE(name);
        testing_support::expectPassesInChild(name, {{QString::fromLatin1(kNeuralChildVar), QStringLiteral("1")},
                                                    {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")}});
    }
}

} // namespace
} // namespace veltrane
