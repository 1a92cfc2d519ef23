// The squawk tab's voice test: it speaks through the engine's voice at once, or says why not.
#include "settings/SettingsDialog.h"

#include "audio/SoundEngine.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"
#include "voice/tests/SquawkTestVoice.h"

#include <QLabel>
#include <QPushButton>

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

} // namespace
} // namespace veltrane
