// The squawk tab's voice test: it speaks through the engine's voice at once, or says why not.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"

#include "audio/SoundEngine.h"
#include "ui/UiPalette.h"
#include "voice/NeuralTtsVoice.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"
#include "voice/tests/SquawkTestVoice.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsDialogSquawkTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsDialogSquawkTest() { testing_support::settingsTestApp(); }
};

// The %1 takes the reason, and tests compare the filled text with the label character for
// character, dash included.
QString failureText()
{
    return QStringLiteral("Voice unavailable — %1");
}

TEST_F(SettingsDialogSquawkTest, VoiceTestSpeaksNowOrShowsTheReasonInRed)
{
    // Supplies a voice that records its lines, so the tests can count what was spoken and decide
    // whether the voice is available. It is set up before the dialog that uses it.
    testing_support::SquawkTestRig squawk;
    testing_support::TestSettings().setValue(QStringLiteral("squawk/voice"), QStringLiteral("sapi"));
    SettingsDialog dialog;
    auto* test = dialog.findChild<QPushButton*>(QStringLiteral("squawkVoiceTest"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("squawkVoiceStatus"));
    ASSERT_TRUE(test && status);
    EXPECT_EQ(status->text(), QStringLiteral("Custom/test voice"));

    test->click();
    ASSERT_EQ(squawk.voice->lines.size(), 1);
    EXPECT_EQ(squawk.voice->lines[0].text, QStringLiteral("All systems nominal."));
    EXPECT_EQ(squawk.voice->lines[0].tier, 2);
    EXPECT_EQ(status->text(), QStringLiteral("Custom/test voice"));
    EXPECT_FALSE(status->styleSheet().contains(uiPalette().negative.name()));
    // Ends the spoken line, so the next click does not meet a voice that is still talking.
    squawk.voice->finish();

    // The two failures are set up one at a time. Here the voice is fine and the mute is the
    // reason, then the mute is lifted and the voice gives its own reason.
    SoundEngine::instance().setMuted(true);
    test->click();
    EXPECT_EQ(status->text(), failureText().arg(QStringLiteral("sound is muted")));
    EXPECT_TRUE(status->styleSheet().contains(uiPalette().negative.name()));
    SoundEngine::instance().setMuted(false);
    squawk.voice->available = false;
    squawk.voice->reason = QStringLiteral("device gone");
    test->click();
    EXPECT_EQ(status->text(), failureText().arg(QStringLiteral("device gone")));
    // Still the single line of the first click: neither failed test reached the voice.
    EXPECT_EQ(squawk.voice->lines.size(), 1);
}

TEST_F(SettingsDialogSquawkTest, AFailedTestOnAutoWithoutTheNeuralModelSaysTheSquawkIsSilent)
{
    testing_support::SquawkTestRig squawk;
    squawk.voice->available = false;
    squawk.voice->reason = QStringLiteral("no voice here");
    // The silent note for "auto" depends on this. With a neural model present, the first case
    // would have a voice to fall back on.
    ASSERT_FALSE(neuralHelperCheck(nullptr)) << "the test machine has no neural model";
    const struct {
        const char* engine;
        bool saysSilent;
    } cases[] = {{"auto", true}, {"sapi", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        SettingsDialog dialog;
        auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("squawkSpeechEngine"));
        engine->setCurrentIndex(engine->findData(QString::fromUtf8(c.engine)));
        dialog.onTestVoice();
        const QString text = dialog.findChild<QLabel*>(QStringLiteral("squawkVoiceStatus"))->text();
        // Compares the beginning only, since on "auto" the note about silence follows the reason.
        EXPECT_TRUE(text.startsWith(failureText().arg(QStringLiteral("no voice here")))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("squawk stays silent")), c.saysSilent) << text.toStdString();
        // Testing the voice stores the picked engine, so Cancel puts the setting back before the
        // next case builds its dialog.
        dialog.reject();
    }
}

// Waits for the settings writer first, so a value just handed over by a voice test, OK or Cancel
// is the one read.
QString storedSpeechEngine()
{
    waitForSettingsBehind();
    return testing_support::TestSettings().value(QStringLiteral("squawk/voice")).toString();
}

TEST_F(SettingsDialogSquawkTest, SpeechEngineIsChosenHereAndACancelledTestTakesItBack)
{
    testing_support::SquawkTestRig squawk;
    testing_support::TestSettings().setValue(QStringLiteral("squawk/voice"), QStringLiteral("neural"));
    {
        SettingsDialog dialog;
        auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("squawkSpeechEngine"));
        ASSERT_NE(engine, nullptr);
        ASSERT_EQ(engine->count(), 3);
        EXPECT_EQ(engine->itemText(0), QStringLiteral("Auto (neural when installed, else Windows SAPI)"));
        EXPECT_EQ(engine->currentData().toString(), QStringLiteral("neural"));

        engine->setCurrentIndex(engine->findData(QStringLiteral("sapi")));
        dialog.findChild<QPushButton*>(QStringLiteral("squawkVoiceTest"))->click();
        // The pick has to reach both the settings and the running engine before the line is
        // spoken. The same pair is checked after Cancel, because restoring just one would leave
        // them at odds.
        EXPECT_EQ(storedSpeechEngine(), QStringLiteral("sapi")) << "the test speaks through the unsaved pick";
        EXPECT_EQ(SquawkEngine::instance().voiceMode(), QStringLiteral("sapi"));
        squawk.voice->finish();
        dialog.reject();
        EXPECT_EQ(storedSpeechEngine(), QStringLiteral("neural"));
        EXPECT_EQ(SquawkEngine::instance().voiceMode(), QStringLiteral("neural"));
    }
    // A value that matches no entry must select Auto, not leave the box without a selection. This
    // second dialog then saves with OK, where the first one was cancelled, so here the pick stays.
    writeSettingBehind(QStringLiteral("squawk/voice"), QStringLiteral("bogus"));
    SettingsDialog dialog;
    auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("squawkSpeechEngine"));
    EXPECT_EQ(engine->currentData().toString(), QStringLiteral("auto")) << "an unknown value shows Auto";
    engine->setCurrentIndex(engine->findData(QStringLiteral("sapi")));
    dialog.onAccept();
    EXPECT_EQ(storedSpeechEngine(), QStringLiteral("sapi"));
}

} // namespace
} // namespace veltrane
