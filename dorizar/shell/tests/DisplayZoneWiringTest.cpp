// The shell owns the display zone: it takes the saved choice when it is built and again
// whenever the preferences are applied.
#include "ShellTestSupport.h"

#include "profiles/TimeSalesWindow.h"
#include "replay/GameFilmWindow.h"
#include "services/SettingsBehind.h"
#include "settings/DisplayZone.h"
#include "settings/SettingsDialog.h"
#include "shell/ShellMarketDockState.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>

namespace veltrane {
namespace {

using testing_support::ShellFixture;

class DisplayZoneWiringTestBase : public ShellFixture {
protected:
    void TearDown() override
    {
        shell.reset();
        testing_support::TestSettings().remove(QLatin1String(kDisplayTzModeKey));
        testing_support::TestSettings().remove(QLatin1String(kDisplayTzIanaKey));
        applyDisplayZonePreferences();
        ShellFixture::TearDown();
    }

    std::unique_ptr<MainShellWindow> shell;
};

class DisplayZoneWiringTest : public DisplayZoneWiringTestBase {};

TEST_F(DisplayZoneWiringTest, SavedZoneHoldsFromConstructionAndFollowsLaterChanges)
{
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeCustom));
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzIanaKey), QStringLiteral("Europe/Berlin"));
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    ASSERT_EQ(displayZoneMode(), DisplayZoneMode::Custom);
    EXPECT_EQ(displayZone().id(), QByteArrayLiteral("Europe/Berlin"));

    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeLocal));
    shell->applyChartTimeZone();
    EXPECT_EQ(displayZoneMode(), DisplayZoneMode::Local);
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

using testing_support::ShellFixture;

class DisplayZoneRedrawTest : public DisplayZoneWiringTestBase {};

TEST_F(DisplayZoneRedrawTest, UnknownCustomZoneFallsBackToExchangeTimeAndKeepsThePreference)
{
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeCustom));
    testing_support::TestSettings().setValue(QLatin1String(kDisplayTzIanaKey), QStringLiteral("Mars/Olympus_Mons"));
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(displayZoneMode(), DisplayZoneMode::Exchange);
    EXPECT_FALSE(displayZone().isValid());
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kDisplayTzIanaKey)).toString(), QStringLiteral("Mars/Olympus_Mons"));
}

TEST_F(DisplayZoneRedrawTest, SameZoneAgainStillRedrawsEveryOpenTimeText)
{
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    shell->onAddTimeSalesPanel();
    ASSERT_TRUE(shell->marketDockState->timeSalesWindow);
    GameFilmWindow* film = shell->ensureGameFilmDock(QStringLiteral("ES"), false, QStringLiteral("Film"), false, 0);
    ASSERT_NE(film, nullptr);

    QSignalSpy headers(shell->marketDockState->timeSalesWindow->model(), &QAbstractItemModel::headerDataChanged);
    const uint64_t generation = displayZoneGeneration();
    const int filmHeaders = film->headerRefreshes;
    shell->applyChartTimeZone();
    shell->applyChartTimeZone();
    EXPECT_EQ(displayZoneGeneration(), generation + 2);
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers.first().at(0).value<Qt::Orientation>(), Qt::Horizontal);
    EXPECT_EQ(headers.first().at(1).toInt(), 0);
    EXPECT_EQ(film->headerRefreshes, filmHeaders + 2);
}

TEST_F(DisplayZoneRedrawTest, PreferencesRefuseAnUnknownCustomZoneAndWriteNothing)
{
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    SettingsDialog dialog(shell.get());
    dialog.displayZoneModeBox()->setCurrentIndex(dialog.displayZoneModeBox()->findData(QLatin1String(kDisplayTzModeCustom)));
    dialog.displayZoneIanaEdit()->setText(QStringLiteral("  Nowhere/Special "));
    dialog.onAccept();
    // A refused zone must not reach the file: let anything handed to the writer land first.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kDisplayTzModeKey)));
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.displayZoneMessage()->text(),
              QStringLiteral("Invalid timezone \"Nowhere/Special\" - use an IANA name like Europe/Brussels"));
    EXPECT_EQ(dialog.tabs()->tabText(dialog.tabs()->currentIndex()), QStringLiteral("General"));

    dialog.displayZoneIanaEdit()->setText(QStringLiteral(" Asia/Tokyo "));
    QObject::connect(&dialog, &SettingsDialog::preferencesApplied, shell.get(), [this] { shell->applyChartTimeZone(); });
    dialog.onAccept();
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kDisplayTzIanaKey)).toString(), QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(displayZoneMode(), DisplayZoneMode::Custom);
    EXPECT_EQ(displayZone().id(), QByteArrayLiteral("Asia/Tokyo"));
}

} // namespace
} // namespace veltrane
