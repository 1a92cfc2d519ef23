// The speech voices' own rules: what a line asks of the system voice, and why a voice
// that cannot run says so.
#include "voice/ConcatTtsVoice.h"
#include "voice/NeuralTtsVoice.h"
#include "voice/SapiTtsVoice.h"
#include "voice/TtsVoice.h"

#include "ChildTestProcess.h"
#include "IsolatedHomeFixture.h"
#include "TestPaths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Qt allows one application object in a process, so it is created when first needed and shared by
// later tests.
void speechTestApp()
{
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to argc and argv, which must live as long as it does;
        // static storage gives them that. The object itself is held by a pointer and not deleted
        // at exit.
        static int argc = 1;
        static char name[] = "dorizar_voice_tests";
        static char* argv[] = {name, nullptr};
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
}

TEST(SpeechVoicesTest, MarkupEscapesTheLineAndClampsVolumeAndRate)
{
    // Quotes stay as they are, which is enough because the line becomes element text and not an
    // attribute value.
    EXPECT_EQ(xmlEscapeForSapi(QStringLiteral("S&P <up> 'it's' \"x\"")),
              QStringLiteral("S&amp;P &lt;up&gt; 'it's' \"x\""));
    // Text that already looks escaped is escaped again, so a parser gives back the characters
    // "&lt;" as written, not a "<".
    EXPECT_EQ(xmlEscapeForSapi(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));

    // Tier 0 adds 15 to the volume before the clamp to 0..100: 90 becomes 105 and is cut to 100, 0
    // becomes 15. Tiers 1 and 2 keep the set volume. The rate is clamped to -10..10. Flags are 9,
    // or 11 for tier 0, where the extra 2 goes with purge.
    const struct {
        const char* name;
        int volume;
        int rate;
        int tier;
        int level;
        int absspeed;
        int flags;
    } cases[] = {
        {"tier 0 louder, capped", 90, 0, 0, 100, 0, 11}, {"tier 0 from silence", 0, 0, 0, 15, 0, 11},
        {"tier 1 as set", 90, 0, 1, 90, 0, 9},           {"fast rate capped", 50, 12, 2, 50, 10, 9},
        {"slow rate capped", 50, -15, 2, 50, -10, 9},    {"negative volume", -20, 3, 1, 0, 3, 9},
    };
    for (const auto& c : cases) {
        const SapiSpeakRequest request = sapiSpeakRequest(QStringLiteral("A&B"), c.volume, c.rate, c.tier);
        EXPECT_EQ(request.volume, c.level) << c.name;
        EXPECT_EQ(request.rate, c.absspeed) << c.name;
        EXPECT_EQ(request.flags, c.flags) << c.name;
        EXPECT_EQ(request.purge, c.tier == 0) << c.name;
        EXPECT_EQ(request.markup, QStringLiteral("<volume level='%1'/><rate absspeed='%2'/>A&amp;B")
                                      .arg(c.level)
                                      .arg(c.absspeed))
            << c.name;
    }
    // The scale is linear with 15 words a minute for each step: 175 + 10 * 15 = 325 and 175 - 10 *
    // 15 = 25.
    EXPECT_EQ(sapiWordsPerMinute(0), 175);
    EXPECT_EQ(sapiWordsPerMinute(-10), 25);
    EXPECT_EQ(sapiWordsPerMinute(10), 325);
}

TEST(SpeechVoicesTest, HelperPathIsBesideTheProgram)
{
    EXPECT_EQ(helperExePath(QStringLiteral("veltrane-squawk-helper")),
              QCoreApplication::applicationDirPath() + QStringLiteral("/veltrane-squawk-helper"));
}

// speak() must refuse by itself as well, so a caller that ignores isAvailable() still starts
// nothing.
TEST(SpeechVoicesTest, VoicesNeverStartInAHeadlessRun)
{
    SapiTtsVoice sapi;
    QString reason;
    EXPECT_FALSE(sapi.isAvailable(&reason));
    EXPECT_EQ(reason, QString::fromUtf8(SapiTtsVoice::kHeadlessReason));
    EXPECT_FALSE(sapi.failed) << "nothing is remembered";
    EXPECT_FALSE(sapi.speak(QStringLiteral("Clean fill."), 0));
    EXPECT_FALSE(sapi.isSpeaking());

    NeuralTtsVoice neural;
    EXPECT_FALSE(neural.isAvailable(&reason));
    EXPECT_EQ(reason, QString::fromUtf8(NeuralTtsVoice::kHeadlessReason));
    EXPECT_FALSE(neural.speak(QStringLiteral("Clean fill."), 0));

    ConcatTtsVoice concat;
    EXPECT_FALSE(concat.isAvailable(&reason));
    EXPECT_EQ(reason, QString::fromUtf8(ConcatTtsVoice::kHeadlessReason));
}

class NeuralModelLookupTest : public testing_support::IsolatedHomeFixture {
protected:
    NeuralModelLookupTest() { speechTestApp(); }
};

TEST_F(NeuralModelLookupTest, ModelFolderNeedsItsTokensAndTheEnvironmentFolderIsFinal)
{
    QTemporaryDir models;
    ASSERT_TRUE(models.isValid());
    const QString good = models.filePath(QStringLiteral("good"));
    const QString bare = models.filePath(QStringLiteral("bare"));
    ASSERT_TRUE(QDir().mkpath(good) && QDir().mkpath(bare));
    // Opening for writing creates the file. It stays empty, so the presence of tokens.txt is
    // enough to make the folder valid.
    QFile tokens(good + QStringLiteral("/tokens.txt"));
    ASSERT_TRUE(tokens.open(QIODevice::WriteOnly));
    tokens.close();

    EXPECT_TRUE(isModelDirValid(good));
    EXPECT_FALSE(isModelDirValid(bare));
    EXPECT_FALSE(isModelDirValid(QString()));
    {
        testing_support::ScopedEnv env("VELTRANE_SQUAWK_MODEL_DIR", bare.toStdString());
        // The folder named by the environment fails the check and the result is empty: the search
        // ends there and does not go on to another place.
        EXPECT_EQ(neuralVoiceModelDir(), QString());
        testing_support::TestSettings().setValue(QLatin1String(NeuralTtsVoice::kModelDirKey), good);
        EXPECT_EQ(neuralVoiceModelDir(), good) << "the setting comes first";
        // Removed so that the next block sees the environment alone and the last check finds no
        // model.
        testing_support::TestSettings().remove(QLatin1String(NeuralTtsVoice::kModelDirKey));
    }
    {
        testing_support::ScopedEnv env("VELTRANE_SQUAWK_MODEL_DIR", good.toStdString());
        EXPECT_EQ(neuralVoiceModelDir(), good);
    }
    QString reason;
    // The setting and both environment values are gone by now. The reason names the model and not
    // the helper, so the helper itself was found.
    EXPECT_FALSE(neuralHelperCheck(&reason));
    EXPECT_EQ(reason, QStringLiteral("voice model not found (run scripts/dorizar/fetch-squawk-model.ps1 or set "
                                     "squawk/model_dir)"))
        << "the helper is built beside the program";
}

constexpr char kSapiChildVar[] = "VELTRANE_TEST_SAPI_CHILD";

// The system voice drives the espeak-ng library; a stand-in library preloaded into a child
// keeps each call, so the lines it was asked to say are read back here.
TEST(SapiTtsVoiceSpeaking, EachLineReachesTheEngineAsPlainTextWithItsVolumeAndRate)
{
    speechTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("espeak-calls.log"));
    testing_support::expectPassesInChild("SapiTtsVoiceChild.SpeaksALineAndATierZeroLineThatPurgesIt",
                                         {{QString::fromLatin1(kSapiChildVar), QStringLiteral("1")},
                                          {QStringLiteral("LD_PRELOAD"), testing_support::besideTestProgram(VELTRANE_ESPEAK_STUB)},
                                          {QStringLiteral("VELTRANE_ESPEAK_STUB_LOG"), log},
                                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")},
                                          {QStringLiteral("VELTRANE_SILENT"), std::nullopt}});
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The numbers follow from setRateVolume(1, 40): the rate is 175 + 15 = 190, the volume 40 for
    // tier 1 and 40 + 15 = 55 for tier 0. The engine is set up once for both lines, and "<", ">"
    // and "&" arrive unescaped.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("initialize"),
                         QStringLiteral("voice en"),
                         QStringLiteral("volume 40"),
                         QStringLiteral("rate 190"),
                         QStringLiteral("say Clean fill. (flags 1, line 0)"),
                         QStringLiteral("cancel"),  // tier 0 drops what is queued first
                         QStringLiteral("volume 55"),
                         QStringLiteral("rate 190"),
                         QStringLiteral("say Stopped <out> & flat. (flags 1, line 1)"),
                         QStringLiteral("cancel"),  // the voice going away
                     }))
        << lines.join(QLatin1Char('\n')).toStdString();
}

class SapiTtsVoiceChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kSapiChildVar))
            GTEST_SKIP() << "runs only as the child of SapiTtsVoiceSpeaking";
        speechTestApp();
    }
};

TEST_F(SapiTtsVoiceChild, SpeaksALineAndATierZeroLineThatPurgesIt)
{
    SapiTtsVoice voice;
    voice.setRateVolume(1, 40);
    // Connected before the first speak(), so no end signal can be missed.
    QSignalSpy finished(&voice, &TtsVoice::speechFinished);
    ASSERT_TRUE(voice.speak(QStringLiteral("Clean fill."), 1));
    ASSERT_TRUE(voice.speak(QStringLiteral("Stopped <out> & flat."), 0));
    EXPECT_TRUE(voice.isSpeaking());
    // wait() runs the event loop until a signal arrives or 5 s have passed. Both speak() calls
    // come before it, so the second line purges the first ahead of this wait.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.count(), 1) << "the purged line's end is not reported";
    EXPECT_FALSE(voice.isSpeaking());
}

} // namespace
} // namespace veltrane
