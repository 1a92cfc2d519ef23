// The branded clip voice: a line turned into clip keys from a manifest of the test's own,
// the clips spliced from files in the installed clip folder, and the way a line nobody's
// clips cover still reaches a voice.
#include "voice/ConcatTtsVoice.h"

#include "voice/SquawkEngine.h"
#include "voice/VoicePacks.h"

#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"
#include "SquawkTestVoice.h"
#include "VoiceTestApp.h"

#include "audio/SoundEngine.h"
#include "ui/Translate.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace veltrane {
namespace {

// Serves for both word tokens and clip keys. The literals are read as Latin-1, so text beyond that
// has to go through fromUtf8 instead, as the test lines below do.
QStringList keysOf(std::initializer_list<const char*> keys)
{
    QStringList out;
    for (const char* key : keys)
        out.append(QLatin1String(key));
    return out;
}

TEST(ClipTokensTest, LinesSplitIntoLowerCaseWords)
{
    // A stop between digits stays, so "4.25," loses just its comma, while a stop at the end of a
    // word goes. The exclamation mark is not a separator and stays on "done!". The ideographic
    // comma and the full-width question mark split words with no space around them.
    const struct {
        const char* text;
        QStringList tokens;
    } cases[] = {
        {"Stop hit — four ticks.", keysOf({"stop", "hit", "four", "ticks"})},
        {"at 4.25, done", keysOf({"at", "4.25", "done"})},
        {"it's", keysOf({"it's"})},
        {"Done!", keysOf({"done!"})},
        {"a\u3001b\uff1fc", keysOf({"a", "b", "c"})},
        {"end.", keysOf({"end"})},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokenizeForClips(QString::fromUtf8(c.text)), c.tokens) << c.text;
}

TEST(ClipTokensTest, NumbersBecomeNumberClips)
{
    // Whole numbers are read by thousands, hundreds and a last pair: 7248.25 gives 7 thousand, 2
    // hundred, 48, then the point and each decimal digit by itself. A last pair below ten takes an
    // "oh" clip when something larger came before it, as in 507 and 2005, but a lone 3 is num_03.
    // An absent whole part is said as zero.
    const struct {
        const char* token;
        bool ok;
        QStringList keys;
    } cases[] = {
        {"7248.25", true, keysOf({"num_07", "num_thousand", "num_02", "num_hundred", "num_48", "num_point", "num_02",
                                  "num_05"})},
        {"-3", true, keysOf({"num_minus", "num_03"})},
        {"507", true, keysOf({"num_05", "num_hundred", "num_oh_7"})},
        {"2005", true, keysOf({"num_02", "num_thousand", "num_oh_5"})},
        {"999999", true, keysOf({"num_09", "num_hundred", "num_99", "num_thousand", "num_09", "num_hundred", "num_99"})},
        {"1000000", false, {}},
        {".5", true, keysOf({"num_00", "num_point", "num_05"})},
    };
    for (const auto& c : cases) {
        QStringList keys;
        // Being a number and having clips are separate questions: 1000000 passes this check, yet
        // numberClipKeys refuses it because 999999 is the largest value it can say. The keys are
        // compared just for the tokens it accepts.
        EXPECT_TRUE(isNumberToken(QLatin1String(c.token))) << c.token;
        EXPECT_EQ(numberClipKeys(QLatin1String(c.token), keys), c.ok) << c.token;
        if (c.ok) {
            EXPECT_EQ(keys, c.keys) << c.token;
        }
    }
    for (const char* word : {"12a", "-", "1.2.3", "+", "abc"})
        EXPECT_FALSE(isNumberToken(QLatin1String(word))) << word;
    // A language prefix counts when it is two letters, an underscore and something after it. "de_"
    // has nothing after it and "dex_stop" has three letters, so both fall back to English.
    EXPECT_EQ(clipLanguage(QStringLiteral("de_stop_hit")), QStringLiteral("de"));
    EXPECT_EQ(clipLanguage(QStringLiteral("de_")), QStringLiteral("en"));
    EXPECT_EQ(clipLanguage(QStringLiteral("dex_stop")), QStringLiteral("en"));
}

// A mono WAV under the clip's name: the decoder reads it whatever its extension says.
void writeClip(const QString& path, const std::vector<float>& samples, int rate)
{
    QByteArray wav;
    // Writes the low byte first, as WAV requires, whatever the machine's own order: a rate of
    // 22050 is 0x5622 and becomes 22 56 00 00.
    const auto le = [&wav](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((value >> (8 * i)) & 0xff));
    };
    wav.append("RIFF");
    // The RIFF size leaves out the first eight bytes of the file, so a 44-byte header counts as
    // 36. For 4410 samples of two bytes the field holds 36 + 8820 = 8856.
    le(quint32(36 + samples.size() * 2), 4);
    wav.append("WAVEfmt ");
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(quint32(rate), 4);
    le(quint32(rate * 2), 4);
    le(2, 2);
    le(16, 2);
    wav.append("data");
    le(quint32(samples.size() * 2), 4);
    // Clamping first keeps the rounded value within 16 bits; without it a sample above 1 would
    // wrap to a negative one. A sample of 0.3 is written as 9830.
    for (float s : samples)
        le(quint32(quint16(qint16(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)))), 2);
    // SetUp removes the whole clip folder, so the first clip of a test has to create it again.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves this helper alone, not the test that called it, which goes on without
    // the clip.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
}

// A 440 Hz sine. Its RMS is the amplitude divided by the square root of two, so 0.01 gives about
// 0.007, the figure the gain check below relies on. The rate has to match the one passed to
// writeClip, or the pitch and length change.
std::vector<float> tone(int samples, float amplitude, int rate = 22050)
{
    std::vector<float> out(static_cast<std::size_t>(samples), 0.0f);
    for (int i = 0; i < samples; ++i)
        out[static_cast<std::size_t>(i)] = amplitude * float(std::sin(2.0 * std::numbers::pi * 440.0 * i / rate));
    return out;
}

// Keeps the two inputs of the voice apart: the manifest lies in a temporary folder and is loaded
// explicitly, while clips go into the installed clip folder, where the voice looks for them by
// key. A key can therefore be listed without its file, or have a file without being listed.
class ClipVoiceTest : public testing_support::IsolatedHomeFixture {
protected:
    ClipVoiceTest() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        QDir(voicepacks::fragRoot()).removeRecursively();
        voicepacks::resetForTesting();
    }
    void TearDown() override
    {
        // The chosen language is cached in the process, so it is set back to English before the
        // base class takes the test's home apart.
        setUiLanguage(QStringLiteral("en"));
        QDir(voicepacks::fragRoot()).removeRecursively();
        IsolatedHomeFixture::TearDown();
    }

    // Both steps are needed: the setting holds the choice, and the reset drops the cached
    // translation state so that the next lookup reads the setting again.
    static void setUiLanguage(const QString& code)
    {
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), code);
        detail::resetTranslationStateForTesting();
    }
    void useManifest(const QJsonObject& manifest)
    {
        QFile file(folder.filePath(QStringLiteral("_manifest.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(manifest).toJson());
        // Closing flushes the buffered JSON to disk; the load on the next line reads the file by
        // its path and could otherwise find it empty.
        file.close();
        voice.loadManifestFrom({folder.path()});
    }
    static void installClip(const QString& key, const std::vector<float>& samples, int rate = 22050)
    {
        writeClip(voicepacks::fragRoot() + QLatin1Char('/') + key + QStringLiteral(".mp3"), samples, rate);
    }

    QTemporaryDir folder;
    ConcatTtsVoice voice;
    // Pack requests go nowhere outside the machine.
    testing_support::ScopedEnv backend{"VELTRANE_BACKEND_URL", "http://127.0.0.1:9"};
};

TEST_F(ClipVoiceTest, ManifestPhrasesAreLongestFirstAndSeparatorOnlyValuesAreNone)
{
    // Of five entries three become phrases: ", —" has no words left once its separators go, and 5
    // is not a string. The two-word phrase comes first so that "Stop hit" is matched as one clip
    // before "stop" can take its first word.
    useManifest({{"stop", "Stop"}, {"stop_hit", "stop hit"}, {"dash", ", —"}, {"number", 5}, {"target", "Target"}});
    ASSERT_TRUE(voice.manifestLoaded());
    ASSERT_EQ(voice.phraseList().size(), 3);
    EXPECT_EQ(voice.phraseList().first().clipKey, QStringLiteral("stop_hit"));
    EXPECT_EQ(voice.phraseList().at(1).clipKey, QStringLiteral("stop")) << "equal lengths keep the key order";
    QStringList clips;
    ASSERT_TRUE(voice.lookupPhrase(QStringLiteral("Stop hit, stop."), &clips, nullptr));
    EXPECT_EQ(clips, keysOf({"stop_hit", "stop"}));

    useManifest({{"dash", ", —"}});
    EXPECT_FALSE(voice.manifestLoaded());
    EXPECT_TRUE(logged("ConcatTtsVoice: manifest parsed but yielded 0 phrases"));
    EXPECT_TRUE(logged("ConcatTtsVoice: vocab manifest NOT loaded from any candidate"));
}

TEST_F(ClipVoiceTest, LinesResolveBySentenceOrFailWithTheFirstReason)
{
    useManifest({{"filled", "Filled"}, {"at", "at"}, {"stop", "stop"}});
    QList<QStringList> sentences;
    QString why = QStringLiteral("stale");
    // Starting from "stale" shows that a successful call clears the reason. The number keys are
    // built from the digits, not from this manifest, which lists three phrases and no numbers.
    ASSERT_TRUE(voice.resolveClips(QStringLiteral("Filled. At 4.25."), &sentences, &why));
    EXPECT_TRUE(why.isEmpty());
    ASSERT_EQ(sentences.size(), 2) << "the stop inside 4.25 does not split";
    EXPECT_EQ(sentences.at(1), keysOf({"at", "num_04", "num_point", "num_02", "num_05"}));

    // Empty and blank lines fail with no reason, a line of punctuation alone gives "(empty)", and
    // otherwise the reason is the first word that found no clip.
    const struct {
        const char* line;
        const char* why;
    } failures[] = {{"", ""}, {"   ", ""}, {".", "(empty)"}, {"Filled at gold.", "gold"}};
    for (const auto& f : failures) {
        why = QStringLiteral("stale");
        EXPECT_FALSE(voice.resolveClips(QLatin1String(f.line), &sentences, &why)) << f.line;
        EXPECT_EQ(why, QLatin1String(f.why)) << f.line;
    }
}

TEST_F(ClipVoiceTest, TheInterfaceLanguageChoosesItsClipsAndAMissingFileAsksForThePack)
{
    // Both stop entries have the same words, so the prefix of the key alone decides between them.
    // Target has no German entry: in German it is refused with a reason instead of being said in
    // English.
    useManifest({{"stop", "Stop"}, {"de_stop", "Stop"}, {"target", "Target"}});
    QStringList clips;
    ASSERT_TRUE(voice.lookupPhrase(QStringLiteral("Stop"), &clips, nullptr));
    EXPECT_EQ(clips, keysOf({"stop"}));
    setUiLanguage(QStringLiteral("de"));
    ASSERT_TRUE(voice.lookupPhrase(QStringLiteral("Stop"), &clips, nullptr));
    EXPECT_EQ(clips, keysOf({"de_stop"}));
    QString why;
    EXPECT_FALSE(voice.lookupPhrase(QStringLiteral("Target"), &clips, &why));
    EXPECT_EQ(why, QStringLiteral("(lang en clip in de line: target)"));

    // The German clip is listed but not installed: its pack is asked for, once.
    QList<QStringList> sentences;
    EXPECT_FALSE(voice.resolveClips(QStringLiteral("Stop."), &sentences, &why));
    EXPECT_EQ(why, QStringLiteral("de_stop"));
    EXPECT_TRUE(voicepacks::Manager::instance().isIdle()) << "the request waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_FALSE(voicepacks::Manager::instance().isIdle()) << "the German pack is being fetched";
    // Waits up to two seconds for the fetch to end, so that it is no longer running when the test
    // installs the clip itself.
    for (int i = 0; i < 200 && !voicepacks::Manager::instance().isIdle(); ++i)
        QTest::qWait(10);

    installClip(QStringLiteral("de_stop"), tone(2205, 0.3f));
    EXPECT_TRUE(voice.resolveClips(QStringLiteral("Stop."), &sentences, &why)) << why.toStdString();
    // de_stop is installed by now, so the line gets as far as its number and fails there. The
    // failed lookup earlier did not stick: the same sentence resolves as soon as its file exists.
    EXPECT_FALSE(voice.resolveClips(QStringLiteral("Stop 4"), &sentences, &why));
    EXPECT_EQ(why, QStringLiteral("de_num_04")) << "number clips carry the interface language";
}

TEST_F(ClipVoiceTest, SplicingTrimsLevelsAndGapsTheClips)
{
    // Names the rendered clips beside the program do not use, which would be found first.
    constexpr int rate = 22050;
    std::vector<float> padded(std::size_t(rate / 10), 0.0f);  // 100 ms of silence around 0.2 s of tone
    std::vector<float> body = tone(rate / 5, 0.01f);
    padded.insert(padded.end(), body.begin(), body.end());
    padded.insert(padded.end(), std::size_t(rate / 10), 0.0f);
    installClip(QStringLiteral("quiet"), padded);
    installClip(QStringLiteral("num_test_a"), tone(rate / 5, 0.3f));
    installClip(QStringLiteral("num_test_b"), tone(rate / 5, 0.3f));
    installClip(QStringLiteral("silent"), std::vector<float>(std::size_t(rate / 5), 0.0f));
    installClip(QStringLiteral("fast"), tone(44100 / 5, 0.3f, 44100), 44100);

    const ConcatTtsVoice::Splice one = voice.spliceClips({keysOf({"quiet"})});
    ASSERT_TRUE(one.failedKey.isEmpty());
    EXPECT_EQ(one.sampleRate, rate);
    // 25 ms at 22050 Hz comes to 551 whole samples, so the expected length is 4410 + 2 * 551 =
    // 5512 out of the 8820 written, give or take 10 ms.
    const std::size_t margin = rate * 25 / 1000;
    EXPECT_NEAR(double(one.pcm.size()), double(body.size() + 2 * margin), double(rate / 100))
        << "trimmed to the tone and 25 ms either side";
    float peak = 0.0f;
    for (float s : one.pcm)
        peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.04f, 0.004f) << "an RMS of 0.007 gets the gain cap of 4";

    // Uses EXPECT because a function that returns a value cannot hold an ASSERT, which returns
    // nothing.
    const auto length = [&](const QList<QStringList>& sentences) {
        const ConcatTtsVoice::Splice splice = voice.spliceClips(sentences);
        EXPECT_TRUE(splice.failedKey.isEmpty());
        return double(splice.pcm.size());
    };
    // One clip is measured rather than assumed, so the gap checks do not depend on how its edges
    // are trimmed. Between keys that both begin with num_ the gap is 50 ms, otherwise 100 ms
    // within a sentence and 340 ms from one sentence to the next.
    const double clip = length({keysOf({"num_test_a"})});
    EXPECT_NEAR(length({keysOf({"num_test_a", "num_test_b"})}), 2 * clip + rate * 50 / 1000, 2) << "number to number: 50 ms";
    EXPECT_NEAR(length({keysOf({"num_test_a", "quiet"})}), clip + rate * 100 / 1000 + double(one.pcm.size()), 2);
    EXPECT_NEAR(length({keysOf({"num_test_a"}), keysOf({"num_test_b"})}), 2 * clip + rate * 340 / 1000, 2);
    // If the silent clip took a gap on both sides, the result would be 100 ms longer than expected
    // here.
    EXPECT_NEAR(length({keysOf({"num_test_a", "silent", "num_test_b"})}), 2 * clip + rate * 100 / 1000, 2)
        << "a silent clip adds nothing, and the gap after it follows its key";
    EXPECT_NEAR(length({keysOf({"num_test_a", "fast"})}), 2 * clip + rate * 100 / 1000, rate / 100)
        << "a 44100 Hz clip is resampled to the first clip's rate";

    const ConcatTtsVoice::Splice broken = voice.spliceClips({keysOf({"num_test_a", "missing"})});
    EXPECT_EQ(broken.failedKey, QStringLiteral("missing"));
    EXPECT_EQ(voice.spliceClips({}).sampleRate, 0);
}

TEST(ClipTrimTest, ASilentClipIsEmptyAndAVoicedOneKeepsItsMargin)
{
    EXPECT_TRUE(trimSilence(std::vector<float>(1000, 0.001f), 22050).empty());
    std::vector<float> clip(4410, 0.0f);
    // The voiced part is samples 2200 to 2419, which is 220 of them. The margin of 551 fits on
    // both sides, from 1649 up to 2971 of 4410, so neither end cuts it short.
    std::fill(clip.begin() + 2200, clip.begin() + 2420, 0.5f);
    EXPECT_EQ(trimSilence(clip, 22050).size(), 220u + 2 * 551u);
}

// The installed manifest read on the pool ahead of the first callout serves the voice made
// next, with the phrases that voice would have read itself; the voice after it reads anew.
TEST(ClipManifestPreloadTest, TheVoiceMadeAfterAPreloadTakesTheSamePhrasesWithoutReadingThem)
{
    testing_support::voiceTestApp();
    // Waiting first matters: a preload still running could finish after the throwaway voice on the
    // next line and be left for a voice that the counts below expect to read for itself.
    QThreadPool::globalInstance()->waitForDone();
    delete new ConcatTtsVoice; // takes any preload an earlier test left
    // The counter belongs to the whole process, so the test compares against this starting value
    // instead of a fixed number.
    const int before = ConcatTtsVoice::manifestReadsInConstructor();
    const ConcatTtsVoice direct;
    ASSERT_EQ(ConcatTtsVoice::manifestReadsInConstructor(), before + 1);
    ASSERT_TRUE(direct.manifestLoaded()) << "the build installs the branded clips";

    ConcatTtsVoice::preloadManifest();
    QThreadPool::globalInstance()->waitForDone();
    const ConcatTtsVoice preloaded;
    EXPECT_EQ(ConcatTtsVoice::manifestReadsInConstructor(), before + 1);
    EXPECT_TRUE(preloaded.manifestLoaded());
    ASSERT_EQ(preloaded.phraseList().size(), direct.phraseList().size());
    for (qsizetype i = 0; i < direct.phraseList().size(); ++i) {
        EXPECT_EQ(preloaded.phraseList()[i].clipKey, direct.phraseList()[i].clipKey) << i;
        EXPECT_EQ(preloaded.phraseList()[i].tokens, direct.phraseList()[i].tokens) << i;
    }

    // A preload serves one voice. The preloaded voice above used it up, so this one reads the
    // manifest itself and the counter rises to before + 2.
    const ConcatTtsVoice next;
    EXPECT_EQ(ConcatTtsVoice::manifestReadsInConstructor(), before + 2);
}

// A voice made while the preload still reads does not read the manifest itself: the line
// it is given meanwhile waits, and is said with the phrases the preload brings.
class ClipManifestHeldLineTest : public testing_support::IsolatedHomeFixture {
protected:
    ClipManifestHeldLineTest() { testing_support::voiceTestApp(); }
};

TEST_F(ClipManifestHeldLineTest, ALineGivenBeforeThePreloadIsDoneWaitsForItsPhrases)
{
    QThreadPool::globalInstance()->waitForDone();
    delete new ConcatTtsVoice; // takes any preload an earlier test left
    const int before = ConcatTtsVoice::manifestReadsInConstructor();
    // Holds the pool's read open until the test lets it go. The reader refers to this local by
    // reference, so the checks before the release are EXPECTs: an ASSERT there could return and
    // destroy the semaphore while the pool still waits on it.
    QSemaphore readMayFinish;
    ConcatTtsVoice::preloadManifest([&readMayFinish] {
        readMayFinish.acquire();
        ConcatTtsVoice::Manifest manifest;
        manifest.phrases.append({tokenizeForClips(QStringLiteral("long stop hit")), QStringLiteral("stop_hit_long")});
        manifest.loaded = true;
        return manifest;
    });
    ConcatTtsVoice voice;
    QSignalSpy finished(&voice, &TtsVoice::speechFinished);
    EXPECT_EQ(ConcatTtsVoice::manifestReadsInConstructor(), before);
    EXPECT_TRUE(voice.manifestPending());
    // The line is accepted and counts as speaking though no phrase is known yet; it is kept until
    // the manifest arrives.
    EXPECT_TRUE(voice.speak(QStringLiteral("Long stop hit."), 0));
    EXPECT_TRUE(voice.isSpeaking());

    readMayFinish.release();
    // Runs the event loop while it waits, for at most five seconds, so that the preload's result
    // can reach the voice and the held line can be finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_FALSE(voice.manifestPending());
    EXPECT_TRUE(voice.manifestLoaded());
    ASSERT_EQ(voice.phraseList().size(), 1);
    EXPECT_EQ(voice.phraseList().first().clipKey, QStringLiteral("stop_hit_long"));
    QStringList clips;
    EXPECT_TRUE(voice.lookupPhrase(QStringLiteral("Long stop hit."), &clips, nullptr));
    EXPECT_EQ(clips, QStringList{QStringLiteral("stop_hit_long")});
    EXPECT_FALSE(logged("ConcatTtsVoice: line demoted to neural")) << "the line waited for the clips that say it";
    EXPECT_EQ(ConcatTtsVoice::manifestReadsInConstructor(), before);
}

// -- the default voice is heard (a child with audio: the clip voice is made) --

constexpr char kClipVoiceChildVar[] = "VELTRANE_TEST_CLIP_VOICE_CHILD";

class DefaultVoiceChild : public testing_support::IsolatedHomeFixture {
protected:
    DefaultVoiceChild() { testing_support::voiceTestApp(); }
    void SetUp() override
    {
        // Skipping in SetUp keeps the body from running in an ordinary run, and it comes before
        // the base class sets up a home. The body changes the process-wide engine, so it gets a
        // process of its own.
        if (!qEnvironmentVariableIsSet(kClipVoiceChildVar))
            GTEST_SKIP() << "runs only as the child of DefaultVoice";
        IsolatedHomeFixture::SetUp();
    }
};

// Default settings: the branded voice, no neural model. A line its clips cover is said
// from clips; a line they cannot cover goes to the system voice at any tier.
TEST_F(DefaultVoiceChild, LinesNoClipsCoverAreSaidByTheSystemVoice)
{
    ASSERT_FALSE(isHeadlessAudioRun());
    SquawkEngine& engine = SquawkEngine::instance();
    auto* system = new testing_support::RecordingTtsVoice;
    // The factory is set before the settings are reloaded, so that the engine has the recording
    // voice at hand when it arranges its voices.
    engine.setSystemVoiceFactory([system] { return system; });
    engine.reloadSettings();
    auto* concat = qobject_cast<ConcatTtsVoice*>(engine.activeVoice());
    ASSERT_NE(concat, nullptr) << "the default voice is the branded one";
    ASSERT_TRUE(concat->manifestLoaded()) << "the build renders the branded clips";
    QString why;
    // With no neural helper to take the line, a line the clips cannot say goes on to the system
    // voice, although the log message speaks of demotion to neural.
    ASSERT_FALSE(neuralHelperCheck(&why));

    QString reason;
    EXPECT_TRUE(engine.testSpeak(QStringLiteral("Order rejected."), &reason)) << reason.toStdString();
    EXPECT_TRUE(system->lines.isEmpty()) << "said from clips";
    // The clip lookup works on lower-case words, so the log names "zyxwv", while the system voice
    // gets the line as it was written.
    EXPECT_TRUE(engine.testSpeak(QStringLiteral("Zyxwv bravo."), &reason)) << reason.toStdString();
    ASSERT_EQ(system->lines.size(), 1);
    EXPECT_EQ(system->lines.first().text, QStringLiteral("Zyxwv bravo."));
    EXPECT_TRUE(logged("ConcatTtsVoice: line demoted to neural — first unresolved token \"zyxwv\""));
    system->finish();
    // The engine outlives the test and its factory holds a plain pointer to the recording voice,
    // so both the voice and the factory are cleared here.
    engine.setVoice(nullptr);
    engine.setSystemVoiceFactory({});
}

TEST(DefaultVoice, LinesNoClipsCoverAreSaidByTheSystemVoice)
{
    testing_support::voiceTestApp();
    // The test name has to match the child fixture's test exactly. The child runs without a real
    // display, and its backend address is a local port, so it asks nothing of an outside server.
    testing_support::expectPassesInChild("DefaultVoiceChild.LinesNoClipsCoverAreSaidByTheSystemVoice",
                                         {{QString::fromLatin1(kClipVoiceChildVar), QStringLiteral("1")},
                                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")},
                                          {QStringLiteral("VELTRANE_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9")}});
}

} // namespace
} // namespace veltrane
