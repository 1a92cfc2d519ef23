#include "settings/SettingsDialog.h"

#include "settings/Preferences.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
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
    QCheckBox* vitals = dialog.vitalsEnabledBox();
    ASSERT_NE(vitals, nullptr);
    EXPECT_EQ(vitals->text(), QStringLiteral("State my pace and size when they leave my own baseline"));
    EXPECT_TRUE(vitals->isChecked()) << "on by default";
    const auto* tabs = dialog.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(vitals->parentWidget())), QStringLiteral("Risk"));

    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply)->click();
    EXPECT_FALSE(QSettings().contains(QLatin1String(kVitalsEnabledKey))) << "an unchanged default is not written";
    vitals->setChecked(false);
    dialog.applyAndAccept();
    EXPECT_FALSE(QSettings().value(QLatin1String(kVitalsEnabledKey), true).toBool());
    SettingsDialog again;
    EXPECT_FALSE(again.vitalsEnabledBox()->isChecked());
}

} // namespace
} // namespace veltrane
