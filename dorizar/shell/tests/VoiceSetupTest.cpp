// The voice chain's set-up in the shell: the one-time voice defaults and the voice
// preferences as the set-up and a later settings apply read them.
#include "shell/MainShellWindow.h"
#include "services/SettingsBehind.h"
#include "shell/ShellFeedHelpers.h"

#include "voice/TranscriptRouter.h"
#include "voice/VoiceEngine.h"

#include "AsrTestModel.h"
#include "ChildTestProcess.h"
#include "LogTestSupport.h"
#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

// Starts shells from prepared settings and checks what the voice set-up stores, which preferences
// reach the engine and router, and how the talk button looks. Tests write the store first, call
// startShell() and then read back through stored(), which waits for the settings writer. Some
// change the store again and call loadVoicePreferences() on the same shell. The button's error
// look needs a process that is not headless, so a parent test runs it in a child.
class VoiceSetupTest : public testing_support::ShellFixture {
protected:
    // One program start: a shell whose voice chain is set up from the stored settings.
    static std::unique_ptr<MainShellWindow> startShell()
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->setupVoiceEngine();
        return shell;
    }

    // In the file, once the settings writer has written what it was handed.
    static QVariant stored(const char* key)
    {
        // Settings are written in the background, so reading at once could return the old value.
        // The wait comes first, then a new settings object reads the key.
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(key));
    }
};

TEST_F(VoiceSetupTest, FirstStartOfAStoreTurnsVoiceOnWithTheLocalRecognizerOnlyOnce)
{
    // The optional and the null engine pointer mean that the key is absent, which is not the same
    // as voice being stored as off.
    struct Case {
        const char* name;
        std::optional<bool> enabled;
        const char* engine;
        bool seeded;
        bool enabledAfter;
        const char* engineAfter;
        const char* button;
    };
    // The last two rows store the same values and differ in the seeded mark alone. Without it, off
    // and "grammar" become on and "local"; with it, the stored choice stands.
    const Case cases[] = {
        {"empty store", std::nullopt, nullptr, false, true, "local", "● Talk"},
        {"voice stored off, never seeded", false, "grammar", false, true, "local", "● Talk"},
        {"voice stored off after the seeding", false, "grammar", true, false, "grammar", "Voice off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        // The rows share one store and each start writes to it, so the three keys are removed
        // before a row sets its own.
        for (const char* key : {"voice/enabled", "voice/engine", "voice/default_on_seeded_v1"})
            settings.remove(QLatin1String(key));
        if (c.enabled)
            settings.setValue(QStringLiteral("voice/enabled"), *c.enabled);
        if (c.engine)
            settings.setValue(QStringLiteral("voice/engine"), QLatin1String(c.engine));
        if (c.seeded)
            settings.setValue(QStringLiteral("voice/default_on_seeded_v1"), true);

        const auto shell = startShell();

        EXPECT_EQ(stored("voice/enabled").toBool(), c.enabledAfter);
        EXPECT_EQ(stored("voice/engine").toString(), QLatin1String(c.engineAfter));
        EXPECT_TRUE(stored("voice/default_on_seeded_v1").toBool());
        ASSERT_TRUE(shell->talkButton);
        EXPECT_EQ(shell->talkButton->text(), QString::fromUtf8(c.button));
    }
}

TEST_F(VoiceSetupTest, VoiceTurnedOffAfterTheFirstStartStaysOffOnTheNextStart)
{
    // The value is off, but the store has not been seeded, so the first start must still turn
    // voice on. The test then has a real change to make when it turns voice off.
    writeSettingBehind(QStringLiteral("voice/enabled"), false);
    {
        const auto first = startShell();
        ASSERT_TRUE(stored("voice/enabled").toBool()) << "the first start turns voice on";
        // The assertion after this call shows its effect: voice is off in the store. The block
        // then destroys the first shell, so the second start has nothing but the store to go by.
        toggleVoiceFromMenu(first.get(), true);
        ASSERT_FALSE(stored("voice/enabled").toBool());
    }
    const auto next = startShell();
    EXPECT_FALSE(stored("voice/enabled").toBool());
    EXPECT_EQ(next->talkButton->text(), QStringLiteral("Voice off"));
}

TEST_F(VoiceSetupTest, StoredPreferencesReachTheGrammarAndTheRouterAtSetUp)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("voice/confidence_threshold"), 0.9);
    settings.setValue(QStringLiteral("voice/trade_verbs_enabled"), true);

    const auto shell = startShell();

    ASSERT_TRUE(shell->voiceEngine && shell->transcriptRouter);
    EXPECT_DOUBLE_EQ(shell->voiceEngine->confidenceThreshold(), 0.9);
    // The stored 0.9 reaches the grammar unchanged but becomes 93 on the router's own scale.
    // Below, -1.0 is raised to 0 for the grammar and gives 75 for the router. Both pairs fit 75 +
    // 20 × threshold.
    EXPECT_DOUBLE_EQ(shell->transcriptRouter->threshold(), 93.0);
    EXPECT_TRUE(shell->voiceEngine->tradeVerbsEnabled());

    // A later apply from the settings dialog follows the store again.
    settings.setValue(QStringLiteral("voice/confidence_threshold"), -1.0);
    settings.setValue(QStringLiteral("voice/trade_verbs_enabled"), false);
    shell->loadVoicePreferences();
    EXPECT_DOUBLE_EQ(shell->voiceEngine->confidenceThreshold(), 0.0);
    EXPECT_DOUBLE_EQ(shell->transcriptRouter->threshold(), 75.0);
    EXPECT_FALSE(shell->voiceEngine->tradeVerbsEnabled());
}

TEST_F(VoiceSetupTest, TalkAndFilmNoteKeysFollowTheirSettingsAndBadTextKeepsTheKeyInForce)
{
    const auto shell = startShell();
    EXPECT_EQ(shell->pushToTalkKey, int(Qt::Key_9));
    EXPECT_EQ(shell->pushToTalkModifiers, Qt::ShiftModifier) << "the default is Shift+9";
    EXPECT_EQ(shell->filmNoteKey, int(Qt::Key_F9));

    struct Case {
        const char* name;
        const char* text;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // The rows build on each other. The first sets Ctrl+F9, which differs from both defaults, and
    // the next three must keep it, which shows that bad text neither clears the key nor restores
    // the default. From "Alt+K, Ctrl+L" the first combination, Alt+K, is taken.
    const Case cases[] = {
        {"a combination", "Ctrl+F9", Qt::Key_F9, Qt::ControlModifier},
        {"empty text", "", Qt::Key_F9, Qt::ControlModifier},
        {"blank text", "   ", Qt::Key_F9, Qt::ControlModifier},
        {"unparsable text", "Nope+Q", Qt::Key_F9, Qt::ControlModifier},
        {"first of two combinations", "Alt+K, Ctrl+L", Qt::Key_K, Qt::AltModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("voice/push_to_talk_key"), QLatin1String(c.text));
        settings.setValue(QStringLiteral("gamefilm/note_push_to_talk_key"), QLatin1String(c.text));
        shell->loadVoicePreferences();
        EXPECT_EQ(shell->pushToTalkKey, c.key);
        EXPECT_EQ(shell->pushToTalkModifiers, c.modifiers);
        EXPECT_EQ(shell->filmNoteKey, c.key);
        EXPECT_EQ(shell->filmNoteModifiers, c.modifiers);
    }
}

// The local recognizer can run only in a process that is not headless: the child below.
constexpr char kVoiceSetupChildVar[] = "VELTRANE_VOICE_SETUP_CHILD";

// The child test is named by a string that must match its suite and test name. The marker variable
// lets it run there, and the platform is set to minimal.
TEST_F(VoiceSetupTest, RecognizerErrorLooksFollowWhetherTheLocalRecognizerCanRun)
{
    testing_support::expectPassesInChild(
        "VoiceSetupLocalChild.ErrorStateShowsTalkWhileTheLocalRecognizerCanRunAndACrossWithoutAModel",
        {{QString::fromLatin1(kVoiceSetupChildVar), QStringLiteral("1")},
         {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal")},
         {QStringLiteral("VELTRANE_SILENT"), std::nullopt}});
}

class VoiceSetupLocalChild : public VoiceSetupTest {
protected:
    void SetUp() override
    {
        // Keeps the test out of ordinary runs; it goes on only when the parent has set the marker.
        if (!qEnvironmentVariableIsSet(kVoiceSetupChildVar))
            GTEST_SKIP() << "runs only as the child of VoiceSetupTest";
        VoiceSetupTest::SetUp();
    }
};

TEST_F(VoiceSetupLocalChild, ErrorStateShowsTalkWhileTheLocalRecognizerCanRunAndACrossWithoutAModel)
{
    QTemporaryDir folders;
    ASSERT_TRUE(folders.isValid());
    const QString model = folders.filePath(QStringLiteral("model"));
    const QString incomplete = folders.filePath(QStringLiteral("incomplete"));
    ASSERT_TRUE(testing_support::writeStandInAsrModel(model) && QDir().mkpath(incomplete));
    // The folder exists and holds a tokens file but no model, so the second case tests an
    // incomplete folder and not a missing one.
    QFile tokensOnly(incomplete + QStringLiteral("/tokens.txt"));
    ASSERT_TRUE(tokensOnly.open(QIODevice::WriteOnly));

    const struct {
        const char* name;
        QString modelDir;
        const char* text;
        const char* colour;
    } cases[] = {
        {"helper and model present", model, "● Talk", "#ff6b35"},
        {"model folder incomplete", incomplete, "✕ Talk", "#8a8a92"},
    };
    // One shell serves both cases, so the look must follow the model folder in force at each
    // refresh and not the one found at start.
    const auto shell = startShell();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::ScopedEnv forced("VELTRANE_ASR_MODEL_DIR", c.modelDir.toStdString());
        // The same argument is passed both times, so the forced model folder is the one thing that
        // changes between the two looks.
        shell->refreshTalkButton(3);
        EXPECT_EQ(shell->talkButton->text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(shell->talkButton->styleSheet().contains(QLatin1String(c.colour)));
    }
}

} // namespace
} // namespace veltrane
