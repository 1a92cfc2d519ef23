// The Voice page's microphone picker over a scripted capture backend.
#include "settings/SettingsDialog.h"

#include "voice/VoiceCapture.h"

#include "IsolatedHomeFixture.h"
#include "ScriptedCaptureBackend.h"
#include "SettingsTestApp.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsDialogMicrophoneTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsDialogMicrophoneTest() { testing_support::settingsTestApp(); }

    static QStringList labels(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    testing_support::ScriptedCaptureScript script;
    testing_support::ScopedScriptedCapture scripted{script};
};

TEST_F(SettingsDialogMicrophoneTest, ListsSystemDefaultThenTheDevicesAndStoresTheChosenName)
{
    script.devices = {{"Built-in Mic", true}, {"USB Headset", false}};
    SettingsDialog dialog;
    QComboBox* box = dialog.microphoneBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(labels(box), (QStringList{"System default", "Built-in Mic (default)", "USB Headset"}));
    EXPECT_EQ(box->currentIndex(), 0);

    box->setCurrentIndex(2);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(QSettings().value(QLatin1String(kVoiceInputDeviceKey)).toString(), QStringLiteral("USB Headset"));

    box->setCurrentIndex(1);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(QSettings().value(QLatin1String(kVoiceInputDeviceKey)).toString(), QStringLiteral("Built-in Mic"))
        << "the stored value is the device name, not its marked label";
}

TEST_F(SettingsDialogMicrophoneTest, AnUnpluggedStoredMicrophoneStaysTheChoice)
{
    QSettings().setValue(QLatin1String(kVoiceInputDeviceKey), QStringLiteral("Desk Mic"));
    script.devices = {{"Built-in Mic", true}};
    SettingsDialog dialog;
    EXPECT_EQ(dialog.microphoneBox()->currentText(), QStringLiteral("Desk Mic"));
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(QSettings().value(QLatin1String(kVoiceInputDeviceKey)).toString(), QStringLiteral("Desk Mic"));
}

} // namespace
} // namespace veltrane
