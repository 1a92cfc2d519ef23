/*
 * Reads preferences from the settings store and notes the default used for each key in a shared
 * registry. The time zone and chart theme readers build on prefValue, and loadChartTheme turns the
 * stored id into a complete theme, with a fallback when it cannot.
 */
#include "settings/Preferences.h"

#include "services/SettingsBehind.h"
#include "settings/DisplayZone.h"
#include "ui/UiPalette.h"


namespace veltrane {

QHash<QString, QVariant>& prefDefaultsRegistry()
{
    static QHash<QString, QVariant> registry;
    return registry;
}

QVariant prefValue(const SettingsBatch& settings, const QString& key, const QVariant& defaultValue)
{
    // Recorded even when a value is stored; a later read of the same key with another default
    // replaces the entry.
    prefDefaultsRegistry().insert(key, defaultValue);
    return settings.value(key, defaultValue);
}

QVariant prefSettingValue(const QString& key, const QVariant& defaultValue)
{
    prefDefaultsRegistry().insert(key, defaultValue);
    return settingValue(key, defaultValue);
}

QStringList parseSymbolList(const QString& text)
{
    QStringList symbols;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Trimming can leave a part empty that the split kept: " es, ,nq" gives ES and NQ. Order
        // and duplicates are kept.
        const QString symbol = part.trimmed().toUpper();
        if (!symbol.isEmpty())
            symbols.append(symbol);
    }
    return symbols;
}

QString displayTzMode()
{
    const SettingsBatch settings;
    return prefValue(settings, QLatin1String(kDisplayTzModeKey), QLatin1String(kDisplayTzModeExchange)).toString();
}

QString displayTzIana()
{
    const SettingsBatch settings;
    return prefValue(settings, QLatin1String(kDisplayTzIanaKey), QLatin1String(kDisplayTzIanaDefault)).toString();
}

QString themeModeName()
{
    return isLightTheme() ? QStringLiteral("Light") : QStringLiteral("Dark");
}

ChartTheme loadChartTheme()
{
    const SettingsBatch settings;
    const QString houseId = defaultChartTheme().id;
    const QString id = prefValue(settings, QLatin1String(kChartThemeKey), houseId).toString();
    // With nothing stored the id is the house one too, so a light interface gets the light chart
    // by default.
    if (id == houseId && isLightTheme())
        return lightChartTheme();
    if (id == QLatin1String(kCustomChartThemeId)) {
        // A stored custom theme that no longer reads falls back to the house look. Read as
        // last set, like the id: both go to the settings writer together.
        ChartThemeRead custom = chartThemeFromJsonText(settingValue(QLatin1String(kChartThemeCustomKey)).toByteArray());
        return custom.theme ? *custom.theme : defaultChartTheme();
    }
    // An id that names no preset gives the default theme.
    const std::optional<ChartTheme> preset = chartThemeForId(id);
    return preset ? *preset : defaultChartTheme();
}

} // namespace veltrane
