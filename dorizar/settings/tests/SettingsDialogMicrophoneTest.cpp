// The Voice page's microphone picker over a scripted capture backend.
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"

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

// The picker's devices come from a script instead of the machine's hardware, so the expected rows
// are the same wherever the test runs. A test fills script.devices before it builds a dialog.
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
    // Must stay below script: members are built in declaration order and this one is initialized
    // from it. The tests change script.devices later and the dialog still lists the new devices.
    testing_support::ScopedScriptedCapture scripted{script};
};

TEST_F(SettingsDialogMicrophoneTest, ListsSystemDefaultThenTheDevicesAndStoresTheChosenName)
{
    script.devices = {{"Built-in Mic", true}, {"USB Headset", false}};
    SettingsDialog listing;
    QComboBox* box = listing.microphoneBox();
    ASSERT_NE(box, nullptr);
    // Row 0 is the picker's own entry, so the scripted devices start at index 1. The default mark
    // belongs to the label alone, and the stored name leaves it out.
    EXPECT_EQ(labels(box), (QStringList{"System default", "Built-in Mic  (default)", "USB Headset"}));
    EXPECT_EQ(box->currentIndex(), 0);

    const struct {
        const char* name;
        int index;
        const char* stored;
    } cases[] = {
        {"a listed device by name", 2, "USB Headset"},
        {"the default device by its name, not its marked label", 1, "Built-in Mic"},
        {"system default as empty", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing key also reads as an empty string, so the system default case would pass
        // without a save. Starting from "stale" makes every case prove that OK wrote something.
        testing_support::TestSettings().setValue(QLatin1String(kVoiceInputDeviceKey), QStringLiteral("stale"));
        SettingsDialog dialog;
        dialog.microphoneBox()->setCurrentIndex(c.index);
        dialog.onAccept();
        // onAccept hands the write to the settings writer, so a read before this wait could still
        // see "stale".
        waitForSettingsBehind();
        EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kVoiceInputDeviceKey)).toString(), QString::fromUtf8(c.stored));
    }
}

TEST_F(SettingsDialogMicrophoneTest, AnUnpluggedStoredMicrophoneShowsSystemDefaultAndOkStoresEmpty)
{
    testing_support::TestSettings().setValue(QLatin1String(kVoiceInputDeviceKey), QStringLiteral("Desk Mic"));
    script.devices = {{"Built-in Mic", true}};
    SettingsDialog dialog;
    EXPECT_EQ(dialog.microphoneBox()->currentIndex(), 0);
    EXPECT_EQ(dialog.microphoneBox()->findText(QStringLiteral("Desk Mic")), -1) << "a gone device is not offered";
    EXPECT_EQ(dialog.microphoneBox()->itemData(0).toString(), QString());
    dialog.onAccept();
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kVoiceInputDeviceKey)).toString(), QString());
}

} // namespace
} // namespace veltrane
