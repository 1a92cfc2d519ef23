/*
 * Follows the vitals switch on the Risk tab through one full round: checked on a fresh profile,
 * unchecked and saved with OK, then shown unchecked by a second dialog.
 */
#include "settings/SettingsDialog.h"

#include "services/SettingsBehind.h"

#include "settings/PreferenceKeys.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"

#include <QCheckBox>
#include <QSettings>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsDialogRiskTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsDialogRiskTest() { testing_support::settingsTestApp(); }
};

TEST_F(SettingsDialogRiskTest, TheRiskTabSwitchesTheVitalsOnByDefaultAndStoresAChange)
{
    SettingsDialog dialog;
    QCheckBox* vitals = dialog.vitalsBox();
    ASSERT_NE(vitals, nullptr);
    EXPECT_EQ(vitals->text(), QStringLiteral("State my pace and size when they leave my own baseline"));
    EXPECT_TRUE(vitals->isChecked()) << "on by default";
    const auto* tabs = dialog.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // The box must sit directly on the tab's page. Otherwise indexOf gives -1, the tab text is
    // empty and the check fails.
    EXPECT_EQ(tabs->tabText(tabs->indexOf(vitals->parentWidget())), QStringLiteral("Risk"));

    vitals->setChecked(false);
    dialog.onAccept();
    waitForSettingsBehind();
    // The fallback is true, so a missing key fails here and only a stored false passes.
    EXPECT_FALSE(testing_support::TestSettings().value(QLatin1String(kRiskVitalsEnabledKey), true).toBool());
    SettingsDialog again;
    EXPECT_FALSE(again.vitalsBox()->isChecked());
}

} // namespace
} // namespace veltrane
