// Named drawing styles (colour index, line width, line style) and the one new drawings
// take, kept in the default settings store. GUI thread only.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

inline constexpr auto kDrawingStylePresetsKey = "chart/drawing_style_presets";
inline constexpr auto kDrawingActiveStyleKey = "chart/drawing_active_style";

struct DrawingStylePreset {
    QString name;
    int32_t colorIndex = -1;
    int32_t lineWidth = 0;
    int32_t lineStyle = 0;

    friend bool operator==(const DrawingStylePreset&, const DrawingStylePreset&) = default;
};

DrawingStylePreset drawingStylePresetFromJson(const QJsonObject& object);
QJsonObject drawingStylePresetToJson(const DrawingStylePreset& preset);

// In stored order; presets without a name and anything unreadable are left out.
QList<DrawingStylePreset> loadDrawingStylePresets();
// Replaces the stored list, names as given.
void saveDrawingStylePresets(const QList<DrawingStylePreset>& presets);
// Empty for the house default.
QString activeDrawingStyle();
void setActiveDrawingStyle(const QString& name);

} // namespace veltrane
