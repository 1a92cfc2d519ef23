// The shell owns the display zone: it takes the saved choice when it is built and again
// whenever the preferences are applied.
#include "ShellTestSupport.h"

#include "settings/DisplayZone.h"

#include <QSettings>

namespace veltrane {
namespace {

using testing_support::ShellFixture;

class DisplayZoneWiringTest : public ShellFixture {
protected:
    void TearDown() override
    {
        shell.reset();
        QSettings().remove(QLatin1String(kDisplayTzModeKey));
        QSettings().remove(QLatin1String(kDisplayTzIanaKey));
        applyDisplayZonePreferences();
        ShellFixture::TearDown();
    }

    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(DisplayZoneWiringTest, SavedZoneHoldsFromConstructionAndFollowsLaterChanges)
{
    QSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeCustom));
    QSettings().setValue(QLatin1String(kDisplayTzIanaKey), QStringLiteral("Europe/Berlin"));
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    ASSERT_EQ(displayZoneMode(), DisplayZoneMode::Custom);
    EXPECT_EQ(displayZone().id(), QByteArrayLiteral("Europe/Berlin"));

    QSettings().setValue(QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeLocal));
    shell->applyChartTimeZone();
    EXPECT_EQ(displayZoneMode(), DisplayZoneMode::Local);
}

} // namespace
} // namespace veltrane
