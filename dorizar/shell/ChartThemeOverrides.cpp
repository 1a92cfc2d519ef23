#include "shell/ChartThemeOverrides.h"

#include <QJsonDocument>
#include <QSettings>
#include "services/SettingsBehind.h"

namespace veltrane {

QJsonObject readChartThemeOverrides()
{
    const QByteArray bytes = settingValue(QLatin1String(kChartThemeOverridesKey)).toByteArray();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    return document.isObject() ? document.object() : QJsonObject();
}

void writeChartThemeOverrides(const QJsonObject& overrides)
{
    SettingsBatch settings;
    if (overrides.isEmpty()) {
        settings.remove(QLatin1String(kChartThemeOverridesKey));
        return;
    }
    settings.setValue(QLatin1String(kChartThemeOverridesKey), QJsonDocument(overrides).toJson(QJsonDocument::Compact));
}

} // namespace veltrane
