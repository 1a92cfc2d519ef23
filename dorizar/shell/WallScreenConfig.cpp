#include "shell/WallScreenConfig.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace veltrane {

QJsonObject WallScreenConfig::toJson() const
{
    return QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("screen"), screen.toJson()}};
}

WallScreenConfig WallScreenConfig::fromJson(const QJsonObject& object)
{
    WallScreenConfig config;
    config.version = object.value(QStringLiteral("version")).toInt(1);
    config.screen = WallScreenRecord::fromJson(object.value(QStringLiteral("screen")).toObject());
    return config;
}

int WallScreenConfig::resolve(const QList<WallScreenRecord>& connected) const
{
    return screen.isEmpty() ? -1 : findMatchingScreen(screen, connected);
}

QList<WallScreenConfig> loadWallModeScreens(QSettings& settings)
{
    QList<WallScreenConfig> list;
    const QJsonDocument document = QJsonDocument::fromJson(settings.value(QLatin1String(kWallModeScreensKey)).toByteArray());
    for (const QJsonValue& value : document.array()) {
        const WallScreenConfig config = WallScreenConfig::fromJson(value.toObject());
        if (config.version == 1 && !config.screen.isEmpty())
            list.append(config);
    }
    return list;
}

bool saveWallModeScreens(QSettings& settings, const QList<WallScreenConfig>& list)
{
    QJsonArray array;
    for (const WallScreenConfig& config : list)
        array.append(config.toJson());
    settings.setValue(QLatin1String(kWallModeScreensKey), QJsonDocument(array).toJson(QJsonDocument::Compact));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QList<WallScreenConfig> withoutWallModeScreen(const QList<WallScreenConfig>& list,
                                              const QList<WallScreenRecord>& connected, int index)
{
    QList<WallScreenConfig> kept;
    for (const WallScreenConfig& config : list) {
        if (index < 0 || config.resolve(connected) != index)
            kept.append(config);
    }
    return kept;
}

} // namespace veltrane
