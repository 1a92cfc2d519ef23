/*
 * Named drawing styles pass through the settings store as one compact JSON array, with the active
 * style's name under a second key. Saving turns the whole list into text and replaces what was
 * stored; loading parses that text and rebuilds each preset through the same field names. The
 * active name is kept as plain text and is not looked up in the list.
 */
#include "journal/DrawingStylePreset.h"

#include "services/SettingsBehind.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace veltrane {

namespace {

// Shared by reading and writing. With a renamed key, presets stored earlier read back that field
// as its default, and for the name that drops the whole preset on load.
constexpr auto kPresetNameField = "name";
constexpr auto kPresetColorField = "colorIndex";
constexpr auto kPresetWidthField = "lineWidth";
constexpr auto kPresetStyleField = "lineStyle";

} // namespace

DrawingStylePreset drawingStylePresetFromJson(const QJsonObject& object)
{
    DrawingStylePreset preset;
    preset.name = object.value(QLatin1String(kPresetNameField)).toString();
    // A missing or non-integer colour gives -1, as in a fresh preset, since 0 could be a real
    // index.
    preset.colorIndex = object.value(QLatin1String(kPresetColorField)).toInt(-1);
    preset.lineWidth = object.value(QLatin1String(kPresetWidthField)).toInt(0);
    preset.lineStyle = object.value(QLatin1String(kPresetStyleField)).toInt(0);
    return preset;
}

QJsonObject drawingStylePresetToJson(const DrawingStylePreset& preset)
{
    return QJsonObject{
        {QLatin1String(kPresetNameField), preset.name},
        {QLatin1String(kPresetColorField), preset.colorIndex},
        {QLatin1String(kPresetWidthField), preset.lineWidth},
        {QLatin1String(kPresetStyleField), preset.lineStyle},
    };
}

QList<DrawingStylePreset> loadDrawingStylePresets()
{
    const QString text = settingValue(QLatin1String(kDrawingStylePresetsKey)).toString();
    if (text.isEmpty())
        return {};
    QList<DrawingStylePreset> presets;
    // Text that is not JSON, or whose top level is no array, yields an empty array here and so an
    // empty list.
    for (const QJsonValue& element : QJsonDocument::fromJson(text.toUtf8()).array()) {
        if (!element.isObject())
            continue;
        DrawingStylePreset preset = drawingStylePresetFromJson(element.toObject());
        if (!preset.name.isEmpty())
            presets.append(std::move(preset));
    }
    return presets;
}

void saveDrawingStylePresets(const QList<DrawingStylePreset>& presets)
{
    QJsonArray array;
    for (const DrawingStylePreset& preset : presets)
        array.append(drawingStylePresetToJson(preset));
    writeSettingBehind(QLatin1String(kDrawingStylePresetsKey),
                       QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QString activeDrawingStyle()
{
    return settingValue(QLatin1String(kDrawingActiveStyleKey)).toString();
}

void setActiveDrawingStyle(const QString& name)
{
    writeSettingBehind(QLatin1String(kDrawingActiveStyleKey), name);
}

} // namespace veltrane
