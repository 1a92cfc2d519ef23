#pragma once

// The chart recipes the studies menu offers: built-in ones, and the user's own kept as
// one JSON array in the settings.

#include "studies/Study.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace veltrane {

// Where the user's chart presets are kept: a compact JSON array of objects
// {label, timeframe, studies, overlays: {vp, gex, heatmap}}.
inline constexpr char kUserChartPresetsKey[] = "studies/userPresets";

struct ChartPresetInput {
    const char* key = "";
    double value = 0;
    // 0 integer (rounded to nearest), 1 double, anything else a bool (value != 0).
    int kind = 0;
};

struct ChartPresetStudy {
    const char* typeId = "";
    QList<ChartPresetInput> inputs{};
};

// One built-in preset. The overlay switches take -1 (leave alone), 0 (off) or 1 (on).
struct ChartPreset {
    const char* id = "";
    const char* label = "";
    const char* timeframe = ""; // empty keeps the chart's
    QList<ChartPresetStudy> studies{};
    int volumeProfile = -1;
    int gexLevels = -1;
    int heatmap = -1;
    bool clearStudies = true;
    const char* panelKey = ""; // opened beside the chart when not empty
};

// The seven built-in presets in menu order; built once, never changed.
const QList<ChartPreset>& builtInChartPresets();

// The input as the study list takes it.
studies::InputValue chartPresetInputValue(const ChartPresetInput& input);

// The stored user presets; anything that is not a JSON array is an empty list.
QJsonArray parseUserChartPresets(const QByteArray& stored);
QByteArray serializeUserChartPresets(const QJsonArray& presets);

// Elements offered in the menu: objects with a non-empty label, in stored order.
QList<QJsonObject> listedUserChartPresets(const QJsonArray& presets);

} // namespace veltrane
