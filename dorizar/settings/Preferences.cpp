#include "settings/Preferences.h"

#include "ui/UiPalette.h"

#include <QSettings>

namespace veltrane {

ChartTheme loadChartTheme()
{
    const QSettings settings;
    const QString houseId = defaultChartTheme().id;
    const QString id = settings.value(QLatin1String(kChartThemeKey), houseId).toString();
    if (id == houseId && isLightTheme())
        return lightChartTheme();
    if (id == QLatin1String(kCustomChartThemeId)) {
        // A stored custom theme that no longer reads falls back to the house look.
        ChartThemeRead custom = chartThemeFromJsonText(settings.value(QLatin1String(kChartThemeCustomKey)).toByteArray());
        return custom.theme ? *custom.theme : defaultChartTheme();
    }
    const std::optional<ChartTheme> preset = chartThemeForId(id);
    return preset ? *preset : defaultChartTheme();
}

} // namespace veltrane
