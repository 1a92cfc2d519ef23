/*
 * Keeps the list of wall mode monitors as one JSON array under a single settings key and resolves
 * its entries against the connected screens. Both load and save pairs share the same parser and
 * writer, so the stored format is the same whichever store is used. Entries hold a monitor's
 * description, not an index, and have to be resolved again whenever the set of screens changes.
 */
#include "shell/WallScreenConfig.h"

#include "services/SettingsBehind.h"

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
    // An entry without a version counts as version 1 and so passes the filter in
    // wallModeScreensFrom.
    config.version = object.value(QStringLiteral("version")).toInt(1);
    config.screen = WallScreenRecord::fromJson(object.value(QStringLiteral("screen")).toObject());
    return config;
}

int WallScreenConfig::resolve(const QList<WallScreenRecord>& connected) const
{
    // A record holding only a manufacturer is not empty, yet it still gives -1, because no
    // matching rule uses the manufacturer alone.
    return screen.isEmpty() ? -1 : findMatchingScreen(screen, connected);
}

namespace {

QList<WallScreenConfig> wallModeScreensFrom(const QByteArray& stored)
{
    QList<WallScreenConfig> list;
    for (const QJsonValue& value : QJsonDocument::fromJson(stored).array()) {
        const WallScreenConfig config = WallScreenConfig::fromJson(value.toObject());
        // A non-object element becomes an empty record and is dropped here, as is an entry of
        // another version.
        if (config.version == 1 && !config.screen.isEmpty())
            list.append(config);
    }
    return list;
}

QByteArray wallModeScreensText(const QList<WallScreenConfig>& list)
{
    QJsonArray array;
    for (const WallScreenConfig& config : list)
        array.append(config.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

QList<WallScreenConfig> loadWallModeScreens(SettingsBatch& settings)
{
    return wallModeScreensFrom(settings.value(QLatin1String(kWallModeScreensKey)).toByteArray());
}

bool saveWallModeScreens(SettingsBatch& settings, const QList<WallScreenConfig>& list)
{
    settings.setValue(QLatin1String(kWallModeScreensKey), wallModeScreensText(list));
    return settings.syncNow();
}

QList<WallScreenConfig> loadWallModeScreens()
{
    return wallModeScreensFrom(settingValue(QLatin1String(kWallModeScreensKey)).toByteArray());
}

// Returns nothing, so unlike the overload above it gives the caller no word of a failed write.
void saveWallModeScreens(const QList<WallScreenConfig>& list)
{
    writeSettingBehind(QLatin1String(kWallModeScreensKey), wallModeScreensText(list));
}

QList<WallScreenConfig> withoutWallModeScreen(const QList<WallScreenConfig>& list,
                                              const QList<WallScreenRecord>& connected, int index)
{
    QList<WallScreenConfig> kept;
    for (const WallScreenConfig& config : list) {
        // Unresolved records also give -1, so without the index check a negative index would
        // remove the records of every disconnected monitor. With records resolving to 0, 1 and -1,
        // index 1 drops only the second.
        if (index < 0 || config.resolve(connected) != index)
            kept.append(config);
    }
    return kept;
}

} // namespace veltrane
