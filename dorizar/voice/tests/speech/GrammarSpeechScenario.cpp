// Real speech through the grammar recognizer: espeak-ng says a command, the scripted
// microphone plays it at 16 kHz and pocketsphinx must hear the phrase. Its own program:
// the recognizer listens to a device only outside headless runs.
#include "voice/VoiceEngine.h"

#include "PhraseTableFixture.h"
#include "ScriptedCaptureBackend.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace veltrane {
namespace {

// The synth callback is a plain function with no object to write into, so the samples live in one
// static buffer that spokenAt16k clears before each phrase.
std::vector<short>& grammarSpeechSamples()
{
    static std::vector<short> samples;
    return samples;
}

// Audio arrives in chunks that are appended in order. The null wav that marks the end of synthesis
// adds nothing, and returning 0 lets espeak-ng go on.
int grammarSpeechCollect(short* wav, int count, espeak_EVENT*)
{
    if (wav && count > 0)
        grammarSpeechSamples().insert(grammarSpeechSamples().end(), wav, wav + count);
    return 0;
}

// The phrase as 16 kHz float samples, with quiet before and after it.
std::vector<float> spokenAt16k(const char* text)
{
    // Synchronous output hands the audio to the callback instead of a sound device. The return
    // value is the sample rate, or an error that ends here as an empty result.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0)
        return {};
    espeak_SetSynthCallback(grammarSpeechCollect);
    espeak_SetVoiceByName("en-us");
    espeak_SetParameter(espeakRATE, 150, 0);
    grammarSpeechSamples().clear();
    // The size counts the terminating NUL.
    espeak_Synth(text, std::strlen(text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    const std::vector<short>& source = grammarSpeechSamples();
    std::vector<float> out(kVoiceCaptureRate / 2, 0.0f);
    const double step = double(rate) / kVoiceCaptureRate;
    // Linear interpolation between neighbouring samples. From 22050 Hz to 16000 Hz the step is
    // 1.378, so the second output sample mixes 0.622 of source[1] with 0.378 of source[2]. The
    // bound keeps index + 1 inside the source, and a source of fewer than two samples adds
    // nothing.
    for (double at = 0.0; at + 1.0 < double(source.size()); at += step) {
        const auto index = std::size_t(at);
        const double frac = at - double(index);
        out.push_back(float(((1.0 - frac) * source[index] + frac * source[index + 1]) / 32768.0));
    }
    out.insert(out.end(), kVoiceCaptureRate, 0.0f);
    return out;
}

TEST(GrammarSpeechScenario, PocketsphinxHearsASpokenCommandThroughTheMicrophone)
{
    qunsetenv("VELTRANE_SILENT");
    int argc = 1;
    char name[] = "dorizar_voice_speech_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    struct Case {
        const char* spoken;
        const char* commandId;
        const char* action;
    };
    const Case cases[] = {
        {"open watchlist", "view.panel.watchlist", "open"},
        {"close journal board", "view.panel.journal", "close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        testing_support::ScriptedCaptureScript script;
        script.periodFrames = 480;
        script.buffer = spokenAt16k(c.spoken);
        // The quiet alone is one and a half seconds, so more than two seconds means over half a
        // second of speech.
        ASSERT_GT(script.buffer.size(), std::size_t(2 * kVoiceCaptureRate)) << "espeak-ng produced no speech";
        testing_support::ScopedScriptedCapture scripted{script};

        VoiceEngine engine;
        testing_support::feedPhraseFixture(engine);
        QSignalSpy commands(&engine, &VoiceEngine::commandRecognized);
        QSignalSpy low(&engine, &VoiceEngine::lowConfidence);
        // Live rebuilds replace the decoder's grammar in place before the turn.
        QSignalSpy rebuildFailures(&engine, &VoiceEngine::grammarRebuildFailed);
        ASSERT_TRUE(engine.prepare());
        engine.setTradeVerbsEnabled(true);
        engine.setTradeVerbsEnabled(false);
        EXPECT_TRUE(rebuildFailures.isEmpty());
        EXPECT_TRUE(engine.isReady());
        ASSERT_TRUE(engine.beginListening()) << engine.lastError().toStdString();
        // Each wait runs the event loop for up to 50 ms, so the loop gives the script at most
        // about ten seconds and stops early once it is delivered or a command arrives.
        for (int spin = 0; spin < 200 && !script.delivered.load() && commands.isEmpty(); ++spin)
            commands.wait(50);
        engine.endListening();
        // The command may come only after listening has ended, so it gets two more seconds.
        if (commands.isEmpty())
            commands.wait(2000);
        ASSERT_EQ(commands.size(), 1) << (low.isEmpty() ? std::string("nothing heard")
                                                        : low.first().first().toString().toStdString());
        EXPECT_EQ(commands.first().at(0).toString(), QLatin1String(c.commandId));
        EXPECT_EQ(commands.first().at(1).toMap().value(QStringLiteral("action")).toString(), QLatin1String(c.action));
    }
}

} // namespace
} // namespace veltrane
