// Hands-free listening: the wake-phrase matcher, the energy gate over 100 ms chunks, the cost
// report, the MIC LIVE window, and probes against the recognizer stand-in over real pipes
// (one candidate's frames, the per-minute budget, a cancelled probe's late transcript, a wake).
// The recognizer stays off in headless runs, so the probe cases run in a child process.
#include "voice/WakeWord.h"

#include "services/SettingsBehind.h"

#include "audio/SoundEngine.h"
#include "ui/UiPalette.h"
#include "voice/WakeWordIndicator.h"

#include "AsrTestModel.h"
#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"
#include "PaintedTextCheck.h"
#include "ScriptedCaptureBackend.h"
#include "VoiceTestApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veltrane {
namespace {

// Checks hands-free listening from its plain functions up to a full probe. The matcher, the gate
// and the cost text are tested on made-up input, and the indicator window on its rendered pixels
// and clicks. The probe cases push audio chunks into WakeWord, which has its gate cut out a
// candidate and sends it to the recognizer engine; the transcript comes back through a signal and
// is offered to WakeWord before anyone else. Those cases skip themselves unless this variable is
// set, and the last test sets it when it starts each of them in a process of its own.
constexpr char kWakeChildVar[] = "VELTRANE_WAKE_WORD_CHILD";

// 100 ms of samples at one level: the chunk's rms is that level.
QByteArray wakeChunkAt(float level, int ms = 100)
{
    // There are 16 mono samples to a millisecond, so 100 ms is 1600 floats or 6400 bytes, the size
    // the recognizer's record shows for each chunk.
    const std::vector<float> samples(std::size_t(ms) * 16, level);
    // This constructor copies the samples, so the array stays valid after the vector is gone.
    return QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * sizeof(float)));
}

// The quiet level lies under the gate's lowest threshold of 0.018, and the voiced level is well
// above it.
constexpr float kWakeQuietLevel = 0.002f;
constexpr float kWakeVoiceLevel = 0.1f;

// Quiet lead, a voiced stretch, then enough quiet to end the burst; candidates in order.
std::vector<int> feedWakePhrase(WakeWordGate& gate, int quietMs, int voicedMs, int tailMs = 400)
{
    std::vector<int> candidates;
    // A positive result from the gate is the length in chunks of a finished candidate; zero means
    // there is none yet. Durations round up to whole chunks, so 150 ms would feed two.
    const auto feed = [&](float level, int ms) {
        for (int at = 0; at < ms; at += 100)
            if (const int n = gate.feed(wakeChunkAt(level)); n > 0)
                candidates.push_back(n);
    };
    feed(kWakeQuietLevel, quietMs);
    feed(kWakeVoiceLevel, voicedMs);
    // The gate needs 300 ms of quiet to close a burst, so the default 400 ms tail always ends it.
    feed(kWakeQuietLevel, tailMs);
    return candidates;
}

TEST(WakePhrase, AGreetingAndTheProductNameMatchInTheFormsTheRecognizerWrites)
{
    struct Case {
        const char* transcript;
        const char* heard;  // null: no match
    };
    // The words after the greeting are joined before comparing, so "vel trane" becomes "veltrane".
    // A near miss reports the form it matched: "veltrame" is one substitution away and gives
    // "veltrane". "beltrane" and "veltrain" are forms in their own right and are reported as
    // themselves. Both parts are needed: a greeting alone or the name alone does not match.
    const Case cases[] = {
        {"Hey Veltrane", "veltrane"},
        {"Hey, Veltrane!", "veltrane"},
        {"hey, veltrane.", "veltrane"},
        {"okay vel trane", "veltrane"},
        {"OK vel trane", "veltrane"},
        {"hi veltrame", "veltrane"},
        {"yo veltrame", "veltrane"},
        {"hay\tveltrain", "veltrain"},
        {"hey bel trane", "beltrane"},
        {"hey veltrane please", nullptr},  // "veltraneplease" is no form and too far from each
        {"hey", nullptr},
        {"Veltrane", nullptr},
        {"hey there", nullptr},
        {"hello veltrane", nullptr},
        {"hey veltraneveltr", nullptr},  // a 15-letter name fails on length
        {"hey 2 veltrane", "veltrane"},  // digits are dropped
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transcript);
        // The marker text shows that the output is written on a match and left alone otherwise.
        QString heard = QStringLiteral("untouched");
        EXPECT_EQ(matchesWakePhrase(QString::fromUtf8(c.transcript), &heard), c.heard != nullptr);
        EXPECT_EQ(heard, c.heard ? QString::fromLatin1(c.heard) : QStringLiteral("untouched"));
    }
    // The output pointer may be left out.
    EXPECT_TRUE(matchesWakePhrase(QStringLiteral("hey veltrane")));
}

TEST(WakePhrase, EditDistanceCountsInsertionsDeletionsAndSubstitutions)
{
    struct Case {
        const char* a;
        const char* b;
        int distance;
    };
    // Turning kitten into sitting takes three edits: k to s, e to i, and a g added at the end.
    // Against an empty string the distance is the other string's length.
    const Case cases[] = {
        {"", "", 0}, {"", "abc", 3}, {"abc", "", 3}, {"veltrane", "veltrane", 0}, {"veltrane", "veltrame", 1},
        {"veltrane", "veltrne", 1}, {"veltrane", "velltrane", 1}, {"kitten", "sitting", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editDistance(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.distance) << c.a << " / " << c.b;
}

TEST(WakeGate, OnlyBurstsOfAWakePhrasesLengthBecomeCandidates)
{
    struct Case {
        const char* name;
        int voicedMs;
        std::vector<int> candidates;
    };
    // A candidate is the 300 ms before the voice, the voice itself and the 300 ms of quiet that
    // ends it: 400 ms gives 3 + 4 + 3 = 10 chunks, 1600 ms gives 3 + 16 + 3 = 22. The length limit
    // counts the tail, so 1600 + 300 = 1900 ms passes while 1700 + 300 = 2000 ms does not.
    const Case cases[] = {
        {"200 ms word", 200, {}},
        {"400 ms phrase", 400, {10}},
        {"600 ms phrase", 600, {12}},  // 300 ms lead-in, 600 ms voice, 300 ms tail
        {"1.6 s phrase", 1600, {22}},
        {"1.7 s phrase", 1700, {}},  // 2.0 s with its tail
        {"2.5 s sentence", 2500, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WakeWordGate gate;
        EXPECT_EQ(feedWakePhrase(gate, 1000, c.voicedMs), c.candidates);
        // A refused burst must close as well, or the next phrase would be counted as part of it.
        EXPECT_FALSE(gate.inSpeech);
    }
}

TEST(WakeGate, TheThresholdFollowsTheRoomsNoiseAboveAFixedMinimum)
{
    struct Case {
        const char* name;
        float roomLevel;
        float threshold;
    };
    // The noisy room's threshold is 3.2 times its level. For the quiet room 3.2 × 0.002 = 0.0064,
    // which is below the fixed minimum, so 0.018 applies.
    const Case cases[] = {{"quiet room", 0.002f, 0.018f}, {"noisy room", 0.01f, 0.032f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WakeWordGate gate;
        // These 20 s of steady noise let the floor settle. Both levels are below the minimum
        // threshold, so neither room starts a burst by itself.
        for (int i = 0; i < 200; ++i)
            gate.feed(wakeChunkAt(c.roomLevel));
        EXPECT_NEAR(gate.noiseFloor, c.roomLevel, 1e-5);
        EXPECT_NEAR(gate.threshold(), c.threshold, 1e-4);
        gate.feed(wakeChunkAt(0.5f));
        EXPECT_NEAR(gate.noiseFloor, c.roomLevel, 1e-5) << "a loud chunk never moves the floor";
        // After 20.1 s of audio the buffer still holds at most 2.6 s, so long listening does not
        // make it grow.
        EXPECT_LE(gate.ringMs, 2600);
    }
}

TEST(WakeGate, EmptyShortAndNonFiniteChunksNeitherStartABurstNorPoisonTheFloor)
{
    WakeWordGate gate;
    EXPECT_EQ(gate.feed(QByteArray()), 0);
    // 60 bytes are 15 floats, one short of the 16 that make a millisecond. Such a chunk must not
    // reach the ring either.
    EXPECT_EQ(gate.feed(QByteArray(60, '\0')), 0);  // under 1 ms
    EXPECT_TRUE(gate.ring.isEmpty());
    // A NaN that got into a running average would stay there, and each later comparison with the
    // threshold would be false, leaving the gate deaf.
    std::vector<float> bad(1600, std::numeric_limits<float>::quiet_NaN());
    gate.feed(QByteArray(reinterpret_cast<const char*>(bad.data()), qsizetype(bad.size() * sizeof(float))));
    EXPECT_FALSE(gate.inSpeech);
    // The same gate then finds the same 12 chunks as a fresh one, which shows that its floor
    // survived the bad input.
    EXPECT_EQ(feedWakePhrase(gate, 1000, 600), (std::vector<int>{12}));
}

TEST(WakeCost, TheReportSaysHowMuchWasMeasured)
{
    struct Case {
        const char* name;
        WakeWordCost cost;
        const char* text;
    };
    const char* tail = ". Wall time inside the gate, not CPU; excludes the OS capture thread, which this cannot measure.";
    WakeWordCost sampling;
    // Under 100 chunks the report refuses to give a gate percentage and states how far sampling
    // has got.
    sampling.chunks = 40;
    sampling.armedMs = 4000;
    sampling.probesSent = 2;
    WakeWordCost measured;
    measured.chunks = 300;
    measured.armedMs = 30000;
    // 3,000,000 ns is 3 ms, and 3 ms of 30,000 ms armed is the 0.010% in the expected text.
    measured.gateNs = 3000000;
    measured.probesSent = 3;
    measured.probesReturned = 2;
    // The mean is taken over the probes that returned, not those sent: 301 / 2 = 150.5, shown as
    // 151 ms.
    measured.totalReturnMs = 301;
    measured.maxReturnMs = 200;
    measured.wakes = 1;
    measured.refusedByBudget = 4;
    measured.refusedWhileDictating = 5;
    const Case cases[] = {
        {"nothing yet", {}, "Cost: not measured yet (no audio sampled); no probe has run (nothing reached the recognizer)"},
        {"sampling", sampling, "Cost: still sampling (40 of the 100 chunks a gate figure needs); 2 probe(s) sent, none returned yet"},
        {"measured", measured,
         "Gate 0.010% of armed wall time over 30 s (n=300 chunks); 3 probe(s), 2 returned at 151 ms mean / 200 ms max, "
         "1 wake(s); 4 refused by the per-minute budget; 5 candidate(s) refused while your own dictation was still "
         "decoding"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WakeWord::costReportText(c.cost), QString::fromUtf8(c.text) + QString::fromUtf8(tail)) << c.name;
}

class WakeIndicatorTest : public testing_support::IsolatedHomeFixture {
protected:
    WakeIndicatorTest() { testing_support::voiceTestApp(); }
};

TEST_F(WakeIndicatorTest, TheWindowShowsTheRedBandThePulseAndBothLinesAndALeftClickAsksToStop)
{
    WakeWordIndicator indicator;
    indicator.setPhrase(WakeWord::defaultPhrase());
    EXPECT_EQ(indicator.size(), QSize(268, 34));
    EXPECT_TRUE(indicator.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QImage shot = testing_support::renderPanel(indicator);
    const UiPalette& colours = uiPalette();
    EXPECT_EQ(shot.pixelColor(100, 1), colours.negative) << "the red band along the top, under the border";
    EXPECT_EQ(shot.pixelColor(100, 0), colours.border);
    // The dot pulses, so its exact shade depends on the phase; the check asks just for a clearly
    // red pixel at its centre.
    const QColor dot = shot.pixelColor(16, 17);
    EXPECT_GT(dot.red(), 150);
    EXPECT_LT(dot.green(), 100);
    // Counting pixels that differ from the background shows that text was drawn without tying the
    // test to one font's shapes.
    EXPECT_GT(testing_support::pixelsOtherThan(shot, QRect(30, 3, 230, 15), colours.panelBackground), 20)
        << "the title";
    EXPECT_GT(testing_support::pixelsOtherThan(shot, QRect(30, 18, 230, 13), colours.panelBackground), 20)
        << "the subtitle";

    QSignalSpy kill(&indicator, &WakeWordIndicator::killRequested);
    // A right click must do nothing. The right button goes first so that the later count of 1
    // belongs to the left click alone.
    QTest::mouseClick(&indicator, Qt::RightButton);
    EXPECT_TRUE(kill.isEmpty());
    QTest::mouseClick(&indicator, Qt::LeftButton);
    EXPECT_EQ(kill.size(), 1);
}

TEST_F(WakeIndicatorTest, ShowingAnimatesAndHidingStops)
{
    WakeWordIndicator indicator;
    indicator.show();
    EXPECT_TRUE(indicator.isAnimating());
    const float before = indicator.pulsePhase();
    // The wait processes events, without which the animation would not advance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return indicator.pulsePhase() > before; }, 2000));
    indicator.hide();
    EXPECT_FALSE(indicator.isAnimating());
}

// -- probes against the stand-in, in an audible child process --

class WakeWordChild : public testing_support::IsolatedHomeFixture {
protected:
    WakeWordChild() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        // Skipping here keeps the case body from running in the parent process. TearDown still
        // runs after a skip, when no scripted capture exists and resetting the empty optional does
        // nothing.
        if (!qEnvironmentVariableIsSet(kWakeChildVar))
            GTEST_SKIP() << "runs only as the child of WakeWordProbes";
        IsolatedHomeFixture::SetUp();
        const QString modelDir = temp_.filePath(QStringLiteral("model"));
        ASSERT_TRUE(testing_support::writeStandInAsrModel(modelDir));
        // The model folder and script path go into the environment here because each case builds
        // its AsrEngine later, in its body.
        modelEnv.emplace("VELTRANE_ASR_MODEL_DIR", modelDir.toStdString());
        scriptPath = temp_.filePath(QStringLiteral("script.json"));
        scriptEnv.emplace("VELTRANE_ASR_STANDIN_SCRIPT", scriptPath.toStdString());
        recordPath = temp_.filePath(QStringLiteral("record.txt"));
        testing_support::TestSettings settings;
        // These settings are what applyPreferences reads to decide whether to arm, so they must be
        // stored before armWith.
        settings.setValue(QLatin1String(kWakeWordEnabledKey), true);
        settings.setValue(QStringLiteral("voice/enabled"), true);
        settings.setValue(QStringLiteral("voice/engine"), QStringLiteral("local"));
        // One case sets failDeviceInit after this line and expects it to work, so the scripted
        // capture has to keep reading the member and not a snapshot of it.
        scripted.emplace(captureScript);
    }

    void TearDown() override
    {
        scripted.reset();
        IsolatedHomeFixture::TearDown();
    }

    // Writes the reply the recognizer gives and the file in which it notes what it received. The
    // cases call it before they create the engine. The file closes on return, so the script is
    // complete by then.
    void answerWith(const QString& finalText)
    {
        QJsonObject object{{QStringLiteral("final"), finalText}, {QStringLiteral("recordFile"), recordPath}};
        QFile file(scriptPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(object).toJson());
    }

    // A record that does not exist yet reads as an empty list, so a silent recognizer shows up as
    // a failed comparison.
    QStringList recorded() const
    {
        QFile file(recordPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A 600 ms phrase after a quiet second, in 100 ms chunks, straight into the gate.
    static void sayPhrase(WakeWord& wake)
    {
        // This feeds 10 + 6 + 3 = 19 chunks. The third quiet chunk at the end closes the burst, so
        // any probe is started inside the last onCaptureChunk call and callers can check for it
        // straight away.
        for (int i = 0; i < 10; ++i)
            wake.onCaptureChunk(wakeChunkAt(kWakeQuietLevel));
        for (int i = 0; i < 6; ++i)
            wake.onCaptureChunk(wakeChunkAt(kWakeVoiceLevel));
        for (int i = 0; i < 3; ++i)
            wake.onCaptureChunk(wakeChunkAt(kWakeQuietLevel));
    }

    void armWith(WakeWord& wake, AsrEngine& asr)
    {
        // Takes the router's place: each final transcript is offered to WakeWord first, and a true
        // result means it has been consumed. finals is raised last, so once a wait on it succeeds,
        // judged is up to date.
        QObject::connect(&asr, &AsrEngine::finalTranscript, &wake, [&](const QString& text) {
            judged += wake.onProbeTranscript(text) ? 1 : 0;
            ++finals;
        });
        // With the test's clock in place before arming, probe spacing and the per-minute budget
        // move only when a case changes clockMs, however long the recognizer takes.
        wake.setNowFunction([this] { return clockMs; });
        wake.applyPreferences();
        ASSERT_TRUE(wake.isArmed());
        ASSERT_TRUE(wake.isMicLive());
    }

    // Declared before the scripted capture so that it is destroyed after it.
    testing_support::ScriptedCaptureScript captureScript;
    std::optional<testing_support::ScopedScriptedCapture> scripted;
    std::optional<testing_support::ScopedEnv> modelEnv;
    std::optional<testing_support::ScopedEnv> scriptEnv;
    QString scriptPath;
    QString recordPath;
    qint64 clockMs = 1'000'000;
    int judged = 0;
    int finals = 0;
};

TEST_F(WakeWordChild, APhraseAfterAQuietSecondSendsOneProbeOfTwelveChunks)
{
    answerWith(QStringLiteral("hello there"));
    AsrEngine asr;
    WakeWord wake(&asr, nullptr);
    QSignalSpy live(&wake, &WakeWord::micLiveChanged);
    armWith(wake, asr);
    ASSERT_EQ(live.size(), 1);
    ASSERT_TRUE(wake.indicatorWindow() && wake.indicatorWindow()->isVisible());
    EXPECT_TRUE(logged("WakeWord: armed — local always-listening for \"Hey Veltrane\" (audio stays on this machine)"));
    sayPhrase(wake);
    EXPECT_TRUE(wake.isProbing());
    // The probe is an ordinary utterance of the engine, and its id is how a returning transcript
    // is recognised as the probe's.
    EXPECT_EQ(wake.probeUtteranceId(), asr.currentUtteranceId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals == 1; }, 10000));
    EXPECT_EQ(judged, 1) << "the probe's transcript is consumed, never routed";
    EXPECT_FALSE(wake.isProbing());
    EXPECT_TRUE(wake.isArmed()) << "a miss keeps listening";
    // Of the 19 chunks fed, 3 of lead-in, 6 of voice and 3 of tail are sent, each 6400 bytes, all
    // under utterance 1. The first 700 ms of quiet never reach the recognizer.
    QStringList expected(12, QStringLiteral("PCM 1 6400"));
    expected << QStringLiteral("END 1");
    EXPECT_EQ(recorded(), expected);
    EXPECT_TRUE(logged("WakeWord: probe did not match ("));
    EXPECT_EQ(wake.costFigures().probesSent, 1);
    EXPECT_EQ(wake.costFigures().probesReturned, 1);
    // The cost counts each chunk the gate saw, not just those sent on.
    EXPECT_EQ(wake.costFigures().chunks, 19);
    wake.disarm();
    EXPECT_FALSE(wake.indicatorWindow()->isVisible());
    EXPECT_TRUE(logged("WakeWord: Cost: still sampling (19 of the 100 chunks a gate figure needs); 1 probe(s), 1 "
                       "returned at "));
}

TEST_F(WakeWordChild, TheEleventhCandidateWithinAMinuteIsRefusedByTheBudget)
{
    answerWith(QStringLiteral("hello there"));
    AsrEngine asr;
    WakeWord wake(&asr, nullptr);
    armWith(wake, asr);
    // The steps of 1300 ms clear the 1200 ms spacing rule, so a refusal here can come from the
    // budget alone. All 12 candidates fall within 15.6 s.
    for (int candidate = 1; candidate <= 12; ++candidate) {
        SCOPED_TRACE(candidate);
        sayPhrase(wake);
        // The eleventh and twelfth send nothing, so waiting for their transcripts would time out.
        if (candidate <= 10) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return finals == candidate; }, 10000));
        }
        clockMs += 1300;
    }
    EXPECT_EQ(wake.costFigures().probesSent, 10);
    EXPECT_EQ(wake.costFigures().refusedByBudget, 2);
    EXPECT_TRUE(logged("WakeWord: probe refused — budget of 10/min reached (blocks=1)"));
    EXPECT_TRUE(logged("WakeWord: probe refused — budget of 10/min reached (blocks=2)"));
    // A minute after the first probe the budget has room again.
    clockMs += 60000 - 12 * 1300 + 1;
    // The clock is now 60,001 ms past the first probe, which has just left the window. The second,
    // 1300 ms younger, still counts, so nine remain and one more fits.
    sayPhrase(wake);
    EXPECT_EQ(wake.costFigures().probesSent, 11);
}

TEST_F(WakeWordChild, ACandidateTooSoonAfterTheLastProbeIsDroppedSilently)
{
    answerWith(QStringLiteral("hello there"));
    AsrEngine asr;
    WakeWord wake(&asr, nullptr);
    armWith(wake, asr);
    sayPhrase(wake);
    // The clock has not moved and the first probe is unanswered, so this candidate is dropped
    // without being counted as a budget refusal.
    sayPhrase(wake);  // still in flight
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals == 1; }, 10000));
    clockMs += 1000;
    sayPhrase(wake);  // judged, but inside the 1200 ms spacing
    EXPECT_EQ(wake.costFigures().probesSent, 1);
    EXPECT_EQ(wake.costFigures().refusedByBudget, 0);
}

TEST_F(WakeWordChild, ACancelledProbesLateTranscriptIsConsumedAndDiscarded)
{
    answerWith(QStringLiteral("hey veltrane"));
    AsrEngine asr;
    WakeWord wake(&asr, nullptr);
    QSignalSpy woke(&wake, &WakeWord::wakeDetected);
    armWith(wake, asr);
    sayPhrase(wake);
    ASSERT_TRUE(wake.isProbing());
    // The reply on its way is a real wake phrase, so it would wake the program if the cancelled
    // probe's transcript were judged like any other.
    wake.setLadderArmed(true);  // disarms and cancels the probe
    EXPECT_FALSE(wake.isArmed());
    EXPECT_FALSE(wake.isProbing());
    // Cancelling does not stop the recognizer. The claim stays so that the late text is swallowed
    // here and not passed on as something the user dictated.
    EXPECT_TRUE(wake.isProbeClaimed());
    EXPECT_TRUE(logged("WakeWord: probe cancelled — its transcript is still claimed and will be discarded on arrival"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals == 1; }, 10000));
    EXPECT_EQ(judged, 1);
    EXPECT_TRUE(logged("WakeWord: discarded a cancelled probe's transcript"));
    // A wake is announced after the transcript call has returned, so the loop needs a moment to
    // run before its absence proves anything.
    QTest::qWait(20);
    EXPECT_TRUE(woke.isEmpty());
    EXPECT_FALSE(wake.isHandsFreeTurn());
    wake.setLadderArmed(false);
    EXPECT_TRUE(wake.isArmed()) << "disarming the ladder re-arms when still opted in";
}

TEST_F(WakeWordChild, TheUsersOwnUtteranceClearsTheClaimAndIsNotConsumed)
{
    answerWith(QStringLiteral("open watchlist"));
    AsrEngine asr;
    WakeWord wake(&asr, nullptr);
    armWith(wake, asr);
    sayPhrase(wake);
    ASSERT_TRUE(wake.isProbing());
    wake.setSuspended(true);  // push-to-talk
    // The user's utterance takes id 2, so the engine itself drops the probe's final for id 1. The
    // single final that arrives is the user's, and a claim still standing would swallow it.
    ASSERT_TRUE(asr.beginUtterance());
    asr.endUtterance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals == 1; }, 10000));
    EXPECT_EQ(judged, 0) << "the user's transcript goes on to the router";
    EXPECT_FALSE(wake.isProbeClaimed());
    EXPECT_TRUE(logged("AsrEngine: dropping stale FINAL (id 1 != current 2)"));
}

TEST_F(WakeWordChild, CandidatesAreHeldWhileTheUsersOwnDictationDecodes)
{
    answerWith(QStringLiteral("open watchlist"));
    AsrEngine asr;
    WakeWord wake(&asr, nullptr);
    armWith(wake, asr);
    ASSERT_TRUE(asr.beginUtterance());  // the user's own, still open
    sayPhrase(wake);
    // The step clears the 1200 ms spacing, so the open dictation is the reason for the second
    // refusal too.
    clockMs += 1300;
    sayPhrase(wake);
    EXPECT_EQ(wake.costFigures().probesSent, 0);
    EXPECT_EQ(wake.costFigures().refusedWhileDictating, 2);
    const std::string holding = "WakeWord: holding probes — your own dictation is still decoding";
    const std::size_t first = logText().find(holding);
    ASSERT_NE(first, std::string::npos);
    // The search resumes one character past the first hit, so it finds just a second occurrence.
    EXPECT_FALSE(logged(holding, first + 1)) << "logged once per hold";
    // Ending the utterance is not enough by itself; the hold is over once its final transcript has
    // arrived.
    asr.endUtterance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals == 1; }, 10000));
    EXPECT_EQ(judged, 0);
    clockMs += 1300;
    sayPhrase(wake);
    EXPECT_EQ(wake.costFigures().probesSent, 1) << "the closed utterance frees the gate";
}

TEST_F(WakeWordChild, AMatchingProbeDisarmsAndWakesAfterTheCallReturns)
{
    answerWith(QStringLiteral("Hey, Veltrane!"));
    AsrEngine asr;
    WakeWord wake(&asr, nullptr);
    QSignalSpy woke(&wake, &WakeWord::wakeDetected);
    QSignalSpy live(&wake, &WakeWord::micLiveChanged);
    armWith(wake, asr);
    sayPhrase(wake);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finals == 1; }, 10000));
    EXPECT_EQ(judged, 1);
    EXPECT_TRUE(wake.isHandsFreeTurn());
    EXPECT_FALSE(wake.isArmed());
    // The spy's wait accepts only a signal emitted while it is waiting, so this fails if the wake
    // is announced inside the transcript handler. The delay lets the handler finish before anyone
    // reacts to the wake.
    ASSERT_TRUE(woke.wait(2000));
    EXPECT_EQ(woke.size(), 1);
    // One change came from arming and one from the wake, which closes the microphone before the
    // turn is handed over.
    ASSERT_EQ(live.size(), 2);
    EXPECT_FALSE(live.last().first().toBool());
    EXPECT_TRUE(logged("WakeWord: heard \"veltrane\" ("));
    wake.resumeAfterHandoff();
    EXPECT_TRUE(wake.isArmed());
    EXPECT_TRUE(wake.isHandsFreeTurn()) << "the cooldown still marks the turn hands-free";
}

TEST_F(WakeWordChild, ClickingTheIndicatorTurnsHandsFreeOffForGood)
{
    answerWith(QStringLiteral("hello there"));
    AsrEngine asr;
    WakeWord wake(&asr, nullptr);
    armWith(wake, asr);
    ASSERT_TRUE(wake.indicatorWindow());
    QTest::mouseClick(wake.indicatorWindow(), Qt::LeftButton);
    EXPECT_FALSE(wake.isArmed());
    // Settings are written in the background, so reading the key without this wait could still
    // give the old value.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QLatin1String(kWakeWordEnabledKey)).toBool());
    EXPECT_FALSE(wake.indicatorWindow()->isVisible());
    EXPECT_TRUE(logged("WakeWord: stopped from the MIC LIVE indicator"));
    // Applying the preferences again must not re-arm, because the click changed the stored setting
    // and not just the running state.
    wake.applyPreferences();
    EXPECT_FALSE(wake.isArmed());
}

TEST_F(WakeWordChild, AMicrophoneThatWillNotOpenLeavesHandsFreeOffWithBothReasons)
{
    // Set before WakeWord is built, so that its first attempt to open the microphone fails.
    captureScript.failDeviceInit = true;
    answerWith(QStringLiteral("hello there"));
    AsrEngine asr;
    WakeWord wake(&asr, nullptr);
    QSignalSpy unavailable(&wake, &WakeWord::unavailable);
    wake.applyPreferences();
    EXPECT_FALSE(wake.isArmed());
    // Two reasons are reported for one failure: first the capture error, then the general one,
    // which must come last.
    ASSERT_EQ(unavailable.size(), 2);
    EXPECT_EQ(unavailable.last().first().toString(), QStringLiteral("the microphone could not be opened"));
    EXPECT_TRUE(logged("WakeWord: capture error — "));
    EXPECT_TRUE(logged("WakeWord: the microphone could not be opened"));
}

TEST(WakeWordProbes, RunsEachProbeCaseInAnAudibleProcess)
{
    testing_support::voiceTestApp();
    const std::vector<std::string> cases = testing_support::childTestNames("WakeWordChild");
    // With no names the loop below would run nothing and the test would pass without checking a
    // single probe.
    ASSERT_FALSE(cases.empty());
    for (const std::string& test : cases) {
        const std::string name = "WakeWordChild." + test;
        SCOPED_TRACE(name);
        // The child sees the marker variable, so its fixture does not skip. VELTRANE_SILENT is
        // removed because the recognizer stays off in a silent run, and the minimal platform lets
        // windows exist without a display.
        testing_support::expectPassesInChild(name.c_str(), {{QString::fromLatin1(kWakeChildVar), QStringLiteral("1")},
                                                            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")},
                                                            {QStringLiteral("VELTRANE_SILENT"), std::nullopt}});
    }
}

} // namespace
} // namespace veltrane
