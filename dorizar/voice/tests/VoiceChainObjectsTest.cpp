// The voice chain's objects as the shell drives them: routing of transcripts, the wake
// word's reasons for being off and an assistant turn in a headless run.
#include "voice/ShipWatch.h"
#include "voice/TranscriptRouter.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceEngine.h"
#include "voice/WakeWord.h"

#include "IsolatedHomeFixture.h"
#include "PhraseTableFixture.h"
#include "VoiceTestApp.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class VoiceChainObjectsTest : public testing_support::IsolatedHomeFixture {
protected:
    VoiceChainObjectsTest() { testing_support::voiceTestApp(); }
};

TEST_F(VoiceChainObjectsTest, RouterSendsEmptySpeechToSayAgainAndTheRestToTheAssistant)
{
    VoiceEngine engine;
    TranscriptRouter router(&engine);
    QSignalSpy low(&router, &TranscriptRouter::lowConfidence);
    QSignalSpy escalated(&router, &TranscriptRouter::escalateToLlm);
    router.routeTranscript(QStringLiteral("   "));
    // Outer spaces are dropped and inner runs shrink to one space, giving "how's ES looking". The
    // blank transcript above shrinks to nothing, which is what sends it the other way.
    router.routeTranscript(QStringLiteral("  how's   ES looking "));
    // One signal on each spy for two transcripts shows that a transcript takes a single route.
    ASSERT_EQ(low.size(), 1);
    EXPECT_EQ(low.first().first().toString(), QString());
    ASSERT_EQ(escalated.size(), 1);
    EXPECT_EQ(escalated.first().first().toString(), QStringLiteral("how's ES looking"));
}

TEST_F(VoiceChainObjectsTest, WakeWordSaysWhyHandsFreeIsOff)
{
    struct Case {
        const char* name;
        bool optedIn;
        bool voiceOn;
        const char* engine;
        // Only the start of the message is compared, so the rest of its wording may change.
        const char* reasonStart;  // null: nothing is said
    };
    // Each row clears the check that stopped the row before it: opting in, then voice on, then the
    // local engine. The reasons therefore also pin the order of the checks.
    const Case cases[] = {
        {"not opted in", false, true, "local", nullptr},
        {"voice off", true, false, "local", "voice commands are turned off"},
        {"grammar recognizer", true, true, "sapi", "hands-free needs the local free-speech recognizer"},
        // No recognizer helper in a headless test run.
        {"no local recognizer", true, true, "local", "headless/harness run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("voice/wake_word_enabled"), c.optedIn);
        settings.setValue(QStringLiteral("voice/enabled"), c.voiceOn);
        settings.setValue(QStringLiteral("voice/engine"), QLatin1String(c.engine));
        AsrEngine asr;
        // The recognizer is declared first and so outlives the wake word that points to it.
        WakeWord wake(&asr, nullptr);
        QSignalSpy unavailable(&wake, &WakeWord::unavailable);
        wake.applyPreferences();
        EXPECT_FALSE(wake.isArmed());
        // Someone who never opted in gets no explanation, only a wake word that stays unarmed.
        if (!c.reasonStart) {
            EXPECT_TRUE(unavailable.isEmpty());
            continue;
        }
        ASSERT_EQ(unavailable.size(), 1);
        EXPECT_TRUE(unavailable.first().first().toString().startsWith(QLatin1String(c.reasonStart)));
    }
    // Built without a recognizer. The opt-in and the "local" engine stored by the last row are
    // still in the settings, and they are needed here: without the opt-in nothing would be
    // reported.
    WakeWord unwired;
    QSignalSpy unavailable(&unwired, &WakeWord::unavailable);
    testing_support::TestSettings().setValue(QStringLiteral("voice/enabled"), true);
    unwired.applyPreferences();
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_EQ(unavailable.first().first().toString(), QStringLiteral("the local recognizer is not wired up"));
}

// The tests run on the offscreen platform, where no language-model helper may start.
TEST_F(VoiceChainObjectsTest, AssistantTurnInAHeadlessRunIsUnavailableWithoutAStateChange)
{
    VoiceAssistant assistant;
    QSignalSpy states(&assistant, &VoiceAssistant::stateChanged);
    QSignalSpy unavailable(&assistant, &VoiceAssistant::unavailable);
    assistant.beginTurn(QStringLiteral("how's ES"), false);
    // Unlike a request refused by a failed engine, which passes through Thinking, this turn is
    // turned down before the state moves.
    EXPECT_TRUE(states.isEmpty());
    // The reason is there as soon as beginTurn returns, so no event loop has to run.
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_EQ(unavailable.first().first().toString(), QStringLiteral("headless/harness run — LLM helper not spawned"));
    EXPECT_FALSE(assistant.turnInFlight());
    EXPECT_EQ(assistant.routingId(), 0u);
    assistant.cancelTurn();
    EXPECT_TRUE(states.isEmpty()) << "cancelling an idle assistant reports nothing";
}

TEST_F(VoiceChainObjectsTest, GrammarListeningMovesTheStateOnlyWhileListening)
{
    // The default recognizer, which in a headless run listens to no device.
    VoiceEngine engine;
    testing_support::feedPhraseFixture(engine);
    QSignalSpy states(&engine, &VoiceEngine::stateChanged);
    // Ending before anything began must not report a change; the two signals counted below come
    // from the matched pair that follows.
    engine.endListening();
    EXPECT_TRUE(states.isEmpty());
    engine.beginListening();
    engine.endListening();
    ASSERT_EQ(states.size(), 2);
    // The signal carries the state as a number: 1 while listening, 0 afterwards.
    EXPECT_EQ(states.at(0).first().toInt(), 1);
    EXPECT_EQ(states.at(1).first().toInt(), 0);
}

// The narration switches as the Tools menu writes them; unreadable values fall back.
TEST_F(VoiceChainObjectsTest, ShipWatchReadsItsSwitchesOnReloadAndFallsBackOnBadValues)
{
    struct Case {
        const char* name;
        // An invalid QVariant stands for a key that is not stored at all.
        QVariant sonar;
        QVariant tape;
        QVariant flow;
        int sonarMode;
        bool tapeOn;
        bool flowOn;
    };
    // The first row shows the defaults: sonar 0, tape on, flow off. A sonar value of 7, -1 or
    // "loud" falls back to 0 without touching the other switches, and the texts "true" and "false"
    // count as booleans.
    const Case cases[] = {
        {"unset", {}, {}, {}, 0, true, false},
        {"all set", 2, false, true, 2, false, true},
        {"sonar out of range", 7, true, false, 0, true, false},
        {"negative sonar", -1, true, false, 0, true, false},
        {"sonar not a number", QStringLiteral("loud"), QStringLiteral("false"), QStringLiteral("true"), 0, false, true},
    };
    for (const Case& c : cases) {
        testing_support::TestSettings settings;
        // Unset values are removed and not just skipped, because the settings outlast a row and
        // would hand its values to the next.
        const auto put = [&settings](const char* key, const QVariant& value) {
            if (value.isValid())
                settings.setValue(QLatin1String(key), value);
            else
                settings.remove(QLatin1String(key));
        };
        put(kNarrationSonarModeKey, c.sonar);
        put(kNarrationTapeCalloutsKey, c.tape);
        put(kNarrationFlowCalloutsKey, c.flow);
        ShipWatch watch;
        qint64 now = 1'700'000'000'000;
        // The clock reads now by reference, so adding to the variable below moves the watch's time
        // without any waiting.
        watch.setClock([&now] { return now; });
        watch.reloadSettings();
        EXPECT_EQ(watch.sonarMode(), c.sonarMode) << c.name;
        EXPECT_EQ(watch.tapeCalloutsEnabled(), c.tapeOn) << c.name;
        EXPECT_EQ(watch.flowCalloutsEnabled(), c.flowOn) << c.name;

        // Sonar 1 is in no row's expected result and the tape switch is inverted, so a value read
        // too early would show in every row.
        settings.setValue(QLatin1String(kNarrationSonarModeKey), 1);
        settings.setValue(QLatin1String(kNarrationTapeCalloutsKey), !c.tapeOn);
        EXPECT_EQ(watch.sonarMode(), c.sonarMode) << c.name << ": nothing moves before a reload";
        // Advancing by exactly the hold time shows that a reload is accepted at that point.
        now += kNarrationReloadHoldMs;
        watch.reloadSettings();
        EXPECT_EQ(watch.sonarMode(), 1) << c.name;
        EXPECT_EQ(watch.tapeCalloutsEnabled(), !c.tapeOn) << c.name;
    }
}

} // namespace
} // namespace veltrane
