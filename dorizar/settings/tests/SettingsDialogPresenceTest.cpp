/*
 * Checks how the two presence options follow the application id in the environment and the stored
 * settings. The id is set or removed for the length of a test, and the dialog is built after that,
 * since the boxes take their state, text and enabled look when it is built. Changes are made on
 * the boxes and saved through OK, then read back from DiscordPresence or the settings.
 */
#include "settings/SettingsDialog.h"

#include "services/DiscordPresence.h"
#include "ui/Translate.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"
#include "services/SettingsBehind.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veltrane {
namespace {

class SettingsDialogPresenceTest : public testing_support::IsolatedHomeFixture {
protected:
    SettingsDialogPresenceTest() { testing_support::settingsTestApp(); }
};

TEST_F(SettingsDialogPresenceTest, PresenceOptionsShowTheSettingsAndOkStoresThemFirst)
{
    const testing_support::ScopedEnv id(DiscordPresence::kAppIdEnv, std::string("123456789012345678"));
    // Only the context option is stored, so the checked box below comes from the settings while
    // the unchecked one shows the default. The two are read independently of each other.
    testing_support::TestSettings().setValue(QLatin1String(DiscordPresence::kContextKey), true);
    SettingsDialog dialog;
    ASSERT_NE(dialog.presenceEnabledBox(), nullptr);
    EXPECT_FALSE(dialog.presenceEnabledBox()->isChecked());
    EXPECT_TRUE(dialog.presenceContextBox()->isChecked());
    EXPECT_TRUE(dialog.presenceEnabledBox()->isEnabled());

    // The owner applies the settings on this signal, so they must be stored by then.
    bool enabledWhenApplied = false;
    QObject::connect(&dialog, &SettingsDialog::preferencesApplied,
                     [&] { enabledWhenApplied = DiscordPresence::isEnabled(); });
    dialog.presenceEnabledBox()->setChecked(true);
    dialog.presenceContextBox()->setChecked(false);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(enabledWhenApplied);
    EXPECT_FALSE(DiscordPresence::shareContext());
}

// The box's text is joined from two phrases when the dialog is built, after any language
// walk: both halves come translated.
TEST_F(SettingsDialogPresenceTest, TheUnavailableNoteIsInTheLanguageInForce)
{
    const testing_support::ScopedEnv id(DiscordPresence::kAppIdEnv, std::nullopt);
    setLanguage(QStringLiteral("de"));
    const SettingsDialog dialog;
    const QString text = dialog.presenceEnabledBox()->text();
    // English returns before the check, since the language is shared by the whole process and a
    // later test would otherwise build its dialog in German. The text was copied first, so the
    // switch cannot alter it.
    setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" (in diesem Build nicht verfügbar)"))) << text.toStdString();
}

TEST_F(SettingsDialogPresenceTest, WithoutAnApplicationIdTheOptionsAreOffAndNothingIsStored)
{
    const testing_support::ScopedEnv id(DiscordPresence::kAppIdEnv, std::nullopt);
    SettingsDialog dialog;
    EXPECT_FALSE(dialog.presenceEnabledBox()->isEnabled());
    EXPECT_FALSE(dialog.presenceEnabledBox()->isChecked());
    EXPECT_TRUE(dialog.presenceEnabledBox()->text().endsWith(QLatin1String("(not available in this build)")));
    EXPECT_FALSE(dialog.presenceContextBox()->isEnabled());
    dialog.onAccept();
    waitForSettingsBehind();
    // Asks for the key itself, because a stored false and a missing key would both read as off. OK
    // with the options disabled must leave no trace.
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(DiscordPresence::kEnabledKey)));
}

} // namespace
} // namespace veltrane
