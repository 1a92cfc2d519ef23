/*
 * Checks how stored preferences turn into the values the program works with: symbol lists, the
 * display time zone, the interface theme name and the chart theme. Most tests write raw keys
 * through a settings object, set the interface mode where it counts, then call a loader and
 * compare its result. Both fixtures empty the store and put the theme mode back to 0 afterwards,
 * so neither carries into the next test. Changes queued with writeSettingsBehind land later, so a
 * test that looks at the file first calls waitForSettingsBehind, while one test holds the writer
 * to read values still on their way.
 */
#include "settings/DisplayZone.h"

#include "services/SettingsBehind.h"
#include "settings/Preferences.h"
#include "settings/ChartThemeEditor.h"
#include "settings/SettingsDialog.h"

#include "ui/UiPalette.h"

#include "HeldSettingsWriter.h"
#include "IsolatedHomeFixture.h"
#include "SettingsTestApp.h"

#include <QApplication>
#include <QJsonDocument>
#include <QSettings>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veltrane {
namespace {

TEST(PreferenceReadTest, SymbolListsAreTrimmedUpperCasedAndKeepOrderAndRepeats)
{
    // Only a comma separates symbols. The first row splits into " es", " nq ", "", " " and "ES";
    // trimming empties the fourth, blanks are dropped, and ES, NQ, ES remain with the repeat kept.
    // "ES;NQ" has no comma and so stays one symbol.
    const struct {
        const char* text;
        QStringList symbols;
    } cases[] = {
        {" es, nq ,, ,ES", {"ES", "NQ", "ES"}},
        {"", {}},
        {" , ,,", {}},
        {"btc", {"BTC"}},
        {"ES;NQ", {"ES;NQ"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseSymbolList(QString::fromLatin1(c.text)), c.symbols) << c.text;
}

class PreferenceStoreTest : public testing_support::IsolatedHomeFixture {
protected:
    void TearDown() override
    {
        // The store and the mode are put back before the base class takes down its own set-up.
        testing_support::TestSettings().clear();
        setThemeMode(0);
        IsolatedHomeFixture::TearDown();
    }
};

// The registry keeps the default passed to the latest read, whatever that read returned: reads
// with 1, 2 and 3 leave 1, 2 and 3 in turn, even though the last one returns the stored 7.
TEST_F(PreferenceStoreTest, EveryReadRecordsItsLatestDefault)
{
    const QString key = QStringLiteral("prefs/test_registry_key");
    SettingsBatch settings;
    EXPECT_EQ(prefValue(settings, key, 1).toInt(), 1);
    EXPECT_EQ(prefDefaultsRegistry().value(key), QVariant(1));
    EXPECT_EQ(prefValue(settings, key, 2).toInt(), 2);
    EXPECT_EQ(prefDefaultsRegistry().value(key), QVariant(2)) << "the second default overwrites the first";

    settings.setValue(key, QStringLiteral("7"));
    EXPECT_EQ(prefValue(settings, key, 3).toInt(), 7) << "a stored text converts by QVariant's rules";
    EXPECT_EQ(prefDefaultsRegistry().value(key), QVariant(3)) << "a stored value still records the default";
}

TEST_F(PreferenceStoreTest, DisplayZoneChoiceReadsItsDefaultsAndRecordsThem)
{
    // The optional tells an absent key from one stored as an empty text. Only absence brings in
    // the default, so the last row must come back empty and not as "exchange".
    const struct {
        const char* name;
        std::optional<QString> mode;
        std::optional<QString> iana;
        const char* expectedMode;
        const char* expectedIana;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, "exchange", "America/New_York"},
        {"stored as given", QStringLiteral("custom"), QStringLiteral("Asia/Kolkata"), "custom", "Asia/Kolkata"},
        {"stored empty texts stay empty", QStringLiteral(""), QStringLiteral(""), "", ""},
    };
    for (const auto& c : cases) {
        SettingsBatch settings;
        settings.clear();
        if (c.mode)
            settings.setValue(QLatin1String(kDisplayTzModeKey), *c.mode);
        if (c.iana)
            settings.setValue(QLatin1String(kDisplayTzIanaKey), *c.iana);
        // The two loaders below are not handed this settings object, so the row is written out
        // before they look.
        settings.sync();
        EXPECT_EQ(displayTzMode(), QString::fromLatin1(c.expectedMode)) << c.name;
        EXPECT_EQ(displayTzIana(), QString::fromLatin1(c.expectedIana)) << c.name;
        // The recorded defaults are the same in each row, also where a value was stored, because a
        // read records its fallback and not its result. The two loader calls above must run first,
        // as they make the entries.
        EXPECT_EQ(prefDefaultsRegistry().value(QLatin1String(kDisplayTzModeKey)).toString(), QStringLiteral("exchange"));
        EXPECT_EQ(prefDefaultsRegistry().value(QLatin1String(kDisplayTzIanaKey)).toString(),
                  QStringLiteral("America/New_York"));
    }
}

// A reader opens the store, then the settings writer lands a change before the reader looks
// it up: the lookup gets the landed value, not the store as it was when opened.
TEST_F(PreferenceStoreTest, AChangeThatLandsAfterTheStoreWasOpenedIsRead)
{
    const SettingsBatch settings;
    writeSettingsBehind({{QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeCustom)}});
    // Without this wait the change could still be on its way, which is a different case from a
    // change that has landed.
    waitForSettingsBehind();
    EXPECT_EQ(prefValue(settings, QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeExchange)).toString(),
              QLatin1String(kDisplayTzModeCustom));
}

TEST_F(PreferenceStoreTest, ThemeModeNameFollowsTheInterfaceTheme)
{
    setThemeMode(1);
    EXPECT_EQ(themeModeName(), QStringLiteral("Light"));
    setThemeMode(0);
    EXPECT_EQ(themeModeName(), QStringLiteral("Dark"));
}

// What the shell keeps as its chart theme at start-up, by stored choice and interface mode.
TEST_F(PreferenceStoreTest, ChartThemeChoiceByStoredIdAndInterfaceMode)
{
    // The id must name a known preset, since the result is dereferenced at once.
    const ChartTheme crt = *chartThemeForId(QStringLiteral("crt"));
    const QByteArray crtJson = QJsonDocument(chartThemeToJson(crt)).toJson(QJsonDocument::Compact);
    // There are two fallbacks. An absent, house or unknown id follows the interface, giving
    // veltrane in the dark and veltrane-light in the light. The id "custom" with JSON that cannot
    // be used gives veltrane in both modes. "[1,2]" parses as JSON but is not an object, so it
    // counts as unusable too.
    const struct {
        const char* name;
        bool light;
        const char* id;  // null: key absent
        QByteArray custom;
        const char* expectedId;
        const char* expectedName;  // null: not checked
    } cases[] = {
        {"absent, dark", false, nullptr, {}, "veltrane", "Veltrane"},
        {"absent, light", true, nullptr, {}, "veltrane-light", nullptr},
        {"house id, dark", false, "veltrane", {}, "veltrane", "Veltrane"},
        {"house id, light", true, "veltrane", {}, "veltrane-light", nullptr},
        {"broken custom, dark", false, "custom", "{broken", "veltrane", "Veltrane"},
        {"broken custom, light", true, "custom", "{broken", "veltrane", "Veltrane"},
        {"custom that is an array", false, "custom", "[1,2]", "veltrane", "Veltrane"},
        {"classic", false, "classic", {}, "classic", "Classic"},
        {"unknown id, dark", false, "nope", {}, "veltrane", "Veltrane"},
        {"unknown id, light", true, "nope", {}, "veltrane-light", nullptr},
    };
    for (const auto& c : cases) {
        testing_support::TestSettings settings;
        settings.clear();
        if (c.id)
            settings.setValue(QLatin1String(kChartThemeKey), QString::fromLatin1(c.id));
        if (!c.custom.isEmpty())
            settings.setValue(QLatin1String(kChartThemeCustomKey), c.custom);
        setThemeMode(c.light ? 1 : 0);
        const ChartTheme theme = loadChartTheme();
        EXPECT_EQ(theme.id, QString::fromLatin1(c.expectedId)) << c.name;
        if (c.expectedName) {
            EXPECT_EQ(theme.name, QString::fromLatin1(c.expectedName)) << c.name;
        }
        // The recorded default stays "veltrane" even for rows that load veltrane-light, so the
        // light variant comes from the interface mode and not from the default of the read.
        EXPECT_EQ(prefDefaultsRegistry().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("veltrane"))
            << c.name;
        // A read through prefValue would have entered the key here, so its absence shows that the
        // loader takes another way to it.
        EXPECT_FALSE(prefDefaultsRegistry().contains(QLatin1String(kChartThemeCustomKey)))
            << "the custom JSON is read directly: " << c.name;
    }

    // The last row left the id "nope" and the light mode behind; the lines below replace both
    // before loading.
    testing_support::TestSettings settings;
    settings.setValue(QLatin1String(kChartThemeKey), QString::fromLatin1(kCustomChartThemeId));
    settings.setValue(QLatin1String(kChartThemeCustomKey), crtJson);
    setThemeMode(0);
    EXPECT_EQ(chartThemeFingerprint(loadChartTheme()), chartThemeFingerprint(crt)) << "custom holding the crt preset";
}

// Cleans up as PreferenceStoreTest does, under a suite name of its own for the chart theme.
class ChartThemePreferenceTest : public testing_support::IsolatedHomeFixture {
protected:
    void TearDown() override
    {
        testing_support::TestSettings().clear();
        setThemeMode(0);
        IsolatedHomeFixture::TearDown();
    }
};

// Builds the JSON of a custom theme that differs from a default ChartTheme in id, name and the up
// colour, so checking up is enough to tell it from the house theme. Colours are 0xAARRGGBB:
// 0xFF112233 is opaque, with red 11, green 22 and blue 33.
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
    // Taken from a default ChartTheme, so the fallback rows follow the house colour if it changes.
    const uint32_t houseUp = ChartTheme{}.up;
    // Custom JSON is taken whole or not at all. chopped(3) cuts off the closing brace, "#12" is
    // too short for a colour, and the oversized row is one byte past the bound; each gives the
    // house colour. The light interface replaces a preset, here crt, with veltrane-light but
    // leaves a readable custom theme alone.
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
        testing_support::TestSettings settings;
        settings.clear();
        if (c.id)
            settings.setValue(QLatin1String(kChartThemeKey), QString::fromLatin1(c.id));
        if (!c.custom.isEmpty())
            settings.setValue(QLatin1String(kChartThemeCustomKey), c.custom);
        settings.sync();
        // The mode goes in before the load, because the same stored id resolves differently in the
        // dark and in the light.
        setThemeMode(c.light ? 1 : 0);

        const ChartTheme theme = loadChartTheme();
        EXPECT_EQ(theme.id, QString::fromLatin1(c.expectedId)) << c.name;
        EXPECT_EQ(theme.up, c.expectedUp) << c.name;
    }
}

TEST_F(ChartThemePreferenceTest, PreferencesStoreAChangedChartThemeAndAnnounceIt)
{
    // Qt widgets need a QApplication, so this comes before the first dialog.
    testing_support::settingsTestApp();
    SettingsDialog dialog;
    EXPECT_EQ(dialog.chartThemeEditor()->theme().id, QStringLiteral("veltrane")) << "nothing stored: the house theme";
    QList<ChartTheme> announced;
    QObject::connect(&dialog, &SettingsDialog::chartThemeChanged,
                     [&](const ChartTheme& theme) { announced.append(theme); });

    dialog.chartThemeEditor()->choosePreset(QStringLiteral("crt"));
    dialog.onAccept();
    // OK only queues the change; the file is read after it has landed.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kChartThemeKey)).toString(), QStringLiteral("crt"));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.front().id, QStringLiteral("crt"));
    // The colour shows that the announcement carries the whole theme and not just its id.
    EXPECT_EQ(announced.front().fg, 0xFFFFC46Bu);

    // This dialog opens on the stored crt, so OK without an edit announces crt again. The list is
    // shared with the first dialog and grows from 1 to 2.
    SettingsDialog again;
    QObject::connect(&again, &SettingsDialog::chartThemeChanged,
                     [&](const ChartTheme& theme) { announced.append(theme); });
    again.onAccept();
    ASSERT_EQ(announced.size(), 2) << "every OK announces the theme, changed or not";
    EXPECT_EQ(announced.back().id, QStringLiteral("crt"));
}

// An OK without any edit must not lose custom colours: 0xFF445566 goes from the stored JSON into
// the editor, back out through OK, and is loaded once more.
TEST_F(ChartThemePreferenceTest, PreferencesKeepAStoredCustomTheme)
{
    testing_support::settingsTestApp();
    testing_support::TestSettings settings;
    settings.setValue(QLatin1String(kChartThemeKey), QString::fromLatin1(kCustomChartThemeId));
    settings.setValue(QLatin1String(kChartThemeCustomKey), customThemeJson(0xFF445566));
    settings.sync();
    SettingsDialog dialog;
    EXPECT_EQ(dialog.chartThemeEditor()->theme().id, QStringLiteral("custom"));
    EXPECT_EQ(dialog.chartThemeEditor()->theme().up, 0xFF445566u) << "the editor opens on the stored colours";
    dialog.onAccept();
    // No wait is needed here, since loadChartTheme also sees values that have not landed, as the
    // next test shows.
    EXPECT_EQ(loadChartTheme().up, 0xFF445566u);
}

// The dialog's OK hands the theme's id and colours to the settings writer together: a look
// up before they land gets the custom colours, not the house look for a missing one.
TEST_F(ChartThemePreferenceTest, ACustomThemeOnItsWayToTheFileLoadsWithItsColours)
{
    testing_support::settingsTestApp();
    // Keeps the queued change from landing until release(), so the load below cannot be served by
    // the file.
    testing_support::HeldSettingsWriter held;
    writeSettingsBehind({{QLatin1String(kChartThemeKey), QString::fromLatin1(kCustomChartThemeId)},
                         {QLatin1String(kChartThemeCustomKey), customThemeJson(0xFF445566)}});
    const ChartTheme theme = loadChartTheme();
    EXPECT_EQ(theme.id, QStringLiteral("custom"));
    EXPECT_EQ(theme.up, 0xFF445566u);
    // The writer is let go before the wait, and the wait ends before TearDown clears the store, so
    // the change cannot land in it afterwards.
    held.release();
    waitForSettingsBehind();
}

} // namespace
} // namespace veltrane
