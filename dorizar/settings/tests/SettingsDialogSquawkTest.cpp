// The squawk tab's voice test: it speaks through the engine's voice at once, or says why not.
#include "settings/SettingsDialog.h"

#include "audio/SoundEngine.h"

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

TEST_F(SettingsDialogSquawkTest, VoiceTestSpeaksNowOrShowsTheReason)
{
    testing_support::SquawkTestRig squawk;
    SettingsDialog dialog;
    auto* test = dialog.findChild<QPushButton*>(QStringLiteral("squawkVoiceTest"));
    auto* result = dialog.findChild<QLabel*>(QStringLiteral("squawkVoiceTestResult"));
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("squawkVoiceStatus"));
    ASSERT_TRUE(test && result && status);
    EXPECT_EQ(status->text(), QStringLiteral("Custom/test voice"));

    test->click();
    ASSERT_EQ(squawk.voice->lines.size(), 1);
    EXPECT_EQ(squawk.voice->lines[0].text, QStringLiteral("Squawk check. Fills, stops and alert breaks are spoken."));
    EXPECT_EQ(squawk.voice->lines[0].tier, 2);
    EXPECT_EQ(result->text(), QStringLiteral("Speaking…"));
    squawk.voice->finish();

    SoundEngine::instance().setMuted(true);
    test->click();
    EXPECT_EQ(result->text(), QStringLiteral("No voice: sound is muted"));
    SoundEngine::instance().setMuted(false);
    squawk.voice->available = false;
    squawk.voice->reason = QStringLiteral("device gone");
    test->click();
    EXPECT_EQ(result->text(), QStringLiteral("No voice: device gone"));
    EXPECT_EQ(squawk.voice->lines.size(), 1);
}

QString storedSpeechEngine()
{
    return QSettings().value(QStringLiteral("squawk/voice")).toString();
}

TEST_F(SettingsDialogSquawkTest, SpeechEngineIsChosenHereAndACancelledTestTakesItBack)
{
    testing_support::SquawkTestRig squawk;
    QSettings().setValue(QStringLiteral("squawk/voice"), QStringLiteral("neural"));
    {
        SettingsDialog dialog;
        auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("squawkSpeechEngine"));
        ASSERT_NE(engine, nullptr);
        ASSERT_EQ(engine->count(), 3);
        EXPECT_EQ(engine->itemText(0), QStringLiteral("Auto (neural when installed, else Windows SAPI)"));
        EXPECT_EQ(engine->currentData().toString(), QStringLiteral("neural"));

        engine->setCurrentIndex(engine->findData(QStringLiteral("sapi")));
        dialog.findChild<QPushButton*>(QStringLiteral("squawkVoiceTest"))->click();
        EXPECT_EQ(storedSpeechEngine(), QStringLiteral("sapi")) << "the test speaks through the unsaved pick";
        EXPECT_EQ(SquawkEngine::instance().voiceMode(), QStringLiteral("sapi"));
        squawk.voice->finish();
        dialog.reject();
        EXPECT_EQ(storedSpeechEngine(), QStringLiteral("neural"));
        EXPECT_EQ(SquawkEngine::instance().voiceMode(), QStringLiteral("neural"));
    }
    QSettings().setValue(QStringLiteral("squawk/voice"), QStringLiteral("bogus"));
    SettingsDialog dialog;
    auto* engine = dialog.findChild<QComboBox*>(QStringLiteral("squawkSpeechEngine"));
    EXPECT_EQ(engine->currentData().toString(), QStringLiteral("auto")) << "an unknown value shows Auto";
    engine->setCurrentIndex(engine->findData(QStringLiteral("sapi")));
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(storedSpeechEngine(), QStringLiteral("sapi"));
    dialog.reject();
    EXPECT_EQ(storedSpeechEngine(), QStringLiteral("sapi")) << "applied without a test: nothing to take back";
}

} // namespace
} // namespace veltrane
