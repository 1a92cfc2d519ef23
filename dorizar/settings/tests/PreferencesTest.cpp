#include "settings/Preferences.h"
#include "settings/SettingsDialog.h"

#include "ui/UiPalette.h"

#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"

#include <QApplication>
#include <QJsonDocument>
#include <QSettings>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

class ChartThemePreferenceTest : public testing_support::IsolatedHomeFixture {
protected:
    void TearDown() override
    {
        QSettings().clear();
        setThemeMode(0);
        IsolatedHomeFixture::TearDown();
    }
};

QByteArray customThemeJson(uint32_t up)
{
    ChartTheme theme;
    theme.id = QString::fromLatin1(kCustomChartThemeId);
    theme.name = QStringLiteral("My Duza");
    theme.up = up;
    return QJsonDocument(chartThemeToJson(theme)).toJson(QJsonDocument::Compact);
}

TEST_F(ChartThemePreferenceTest, StoredChoiceResolvesToPresetCustomOrHouseTheme)
{
    struct Case {
        const char* name;
        bool light;
        const char* id;     // null: key absent
        QByteArray custom;  // empty: key absent
        const char* expectedId;
        uint32_t expectedUp;
    };
    const uint32_t houseUp = ChartTheme{}.up;
    const std::vector<Case> cases = {
        {"nothing stored", false, nullptr, {}, "veltrane", houseUp},
        {"preset by id", false, "classic", {}, "classic", 0xFF16A34A},
        {"id compared exactly", false, "Classic", {}, "veltrane", houseUp},
        {"custom theme from its JSON", false, "custom", customThemeJson(0xFF112233), "custom", 0xFF112233},
        {"custom without JSON", false, "custom", {}, "veltrane", houseUp},
        {"custom JSON truncated", false, "custom", customThemeJson(0xFF112233).chopped(3), "veltrane", houseUp},
        {"custom JSON with a bad colour", false, "custom", R"({"up": "#12"})", "veltrane", houseUp},
        {"custom JSON oversized", false, "custom", QByteArray(kMaxChartThemeJsonBytes + 1, ' '), "veltrane", houseUp},
        {"light interface, nothing stored", true, nullptr, {}, "veltrane-light", 0xFF1D4ED8},
        {"light interface, preset", true, "crt", {}, "veltrane-light", 0xFF1D4ED8},
        {"light interface keeps a custom theme", true, "custom", customThemeJson(0xFF112233), "custom", 0xFF112233},
    };
    for (const Case& c : cases) {
        QSettings settings;
        settings.clear();
        if (c.id)
            settings.setValue(QLatin1String(kChartThemeKey), QString::fromLatin1(c.id));
        if (!c.custom.isEmpty())
            settings.setValue(QLatin1String(kChartThemeCustomKey), c.custom);
        settings.sync();
        setThemeMode(c.light ? 1 : 0);

        const ChartTheme theme = loadChartTheme();
        EXPECT_EQ(theme.id, QString::fromLatin1(c.expectedId)) << c.name;
        EXPECT_EQ(theme.up, c.expectedUp) << c.name;
    }
}

TEST_F(ChartThemePreferenceTest, PreferencesStoreAChangedChartThemeAndAnnounceIt)
{
    testing_support::settingsTestApp();
    SettingsDialog dialog;
    EXPECT_EQ(dialog.chartThemeId(), QStringLiteral("veltrane")) << "nothing stored: the house theme";
    QList<ChartTheme> announced;
    QObject::connect(&dialog, &SettingsDialog::chartThemeChanged,
                     [&](const ChartTheme& theme) { announced.append(theme); });

    dialog.setChartThemeId(QStringLiteral("crt"));
    QMetaObject::invokeMethod(&dialog, "onApplyClicked");
    EXPECT_EQ(QSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("crt"));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.front().id, QStringLiteral("crt"));
    EXPECT_EQ(announced.front().fg, 0xFFFFC46Bu);

    QMetaObject::invokeMethod(&dialog, "onApplyClicked");
    EXPECT_EQ(announced.size(), 1) << "an unchanged choice announces nothing";
}

TEST_F(ChartThemePreferenceTest, PreferencesKeepAStoredCustomTheme)
{
    testing_support::settingsTestApp();
    QSettings settings;
    settings.setValue(QLatin1String(kChartThemeKey), QString::fromLatin1(kCustomChartThemeId));
    settings.setValue(QLatin1String(kChartThemeCustomKey), customThemeJson(0xFF445566));
    settings.sync();
    SettingsDialog dialog;
    EXPECT_EQ(dialog.chartThemeId(), QStringLiteral("custom"));
    bool announced = false;
    QObject::connect(&dialog, &SettingsDialog::chartThemeChanged, [&] { announced = true; });
    QMetaObject::invokeMethod(&dialog, "onApplyClicked");
    EXPECT_FALSE(announced);
    EXPECT_EQ(loadChartTheme().up, 0xFF445566u);

    dialog.setChartThemeId(QStringLiteral("unknown"));
    EXPECT_EQ(dialog.chartThemeId(), QStringLiteral("veltrane")) << "an unknown id shows the house theme";
}

} // namespace
} // namespace veltrane
