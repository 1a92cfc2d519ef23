#include "shell/ChartPreset.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kChartPresetLabelField[] = "label";
// Integer inputs saturate rather than wrap.
constexpr double kChartPresetIntLimit = 9.0e18;

} // namespace

const QList<ChartPreset>& builtInChartPresets()
{
    static const QList<ChartPreset> presets = [] {
        const auto study = [](const char* typeId) { return ChartPresetStudy{typeId, {}}; };
        const auto withPeriod = [](const char* typeId, double period) {
            return ChartPresetStudy{typeId, {ChartPresetInput{"period", period, 0}}};
        };
        return QList<ChartPreset>{
            {"scalp-1m", "1-Min Scalp", "1m", {study("vwap")}, 1, 1, -1, true, "put-call-ratio-panel"},
            {"flow-micro",
             "Order Flow Micro",
             "1m",
             {study("cvd"), study("delta"), study("vwapbands"), study("volume")},
             1,
             1,
             1,
             true,
             ""},
            {"macro-swing",
             "Macro Swing",
             "1D",
             {withPeriod("ema", 50), withPeriod("ema", 200), study("rsi"), study("macd"), study("volume")},
             1,
             -1,
             0,
             true,
             ""},
            {"auto-ta",
             "Auto-TA Read",
             "",
             {study("swings"), study("srzones"), study("sessions"), study("vwapbands"), study("trendarchitect")},
             -1,
             -1,
             -1,
             true,
             ""},
            {"mean-reversion",
             "Mean Reversion",
             "5m",
             {study("bb"), study("rsi"), study("vwapbands"), study("sigma")},
             1,
             -1,
             -1,
             true,
             ""},
            {"trend-day",
             "Trend Day",
             "5m",
             {study("supertrend"), study("adx"), withPeriod("ema", 50), study("cvd")},
             -1,
             -1,
             -1,
             true,
             ""},
            {"gamma-lens", "Gamma Lens", "15m", {study("sigma"), study("algocone")}, -1, 1, -1, true,
             "put-call-ratio-panel"},
        };
    }();
    return presets;
}

studies::InputValue chartPresetInputValue(const ChartPresetInput& input)
{
    studies::InputValue value;
    const double number = std::isfinite(input.value) ? input.value : 0.0;
    switch (input.kind) {
    case 0:
        value.kind = studies::InputKind::Int;
        value.i = int64_t(std::clamp(std::round(number), -kChartPresetIntLimit, kChartPresetIntLimit));
        break;
    case 1:
        value.kind = studies::InputKind::Real;
        value.d = number;
        break;
    default:
        value.kind = studies::InputKind::Bool;
        value.b = number != 0.0;
        break;
    }
    return value;
}

QJsonArray parseUserChartPresets(const QByteArray& stored)
{
    const QJsonDocument document = QJsonDocument::fromJson(stored);
    return document.isArray() ? document.array() : QJsonArray();
}

QByteArray serializeUserChartPresets(const QJsonArray& presets)
{
    return QJsonDocument(presets).toJson(QJsonDocument::Compact);
}

QList<QJsonObject> listedUserChartPresets(const QJsonArray& presets)
{
    QList<QJsonObject> listed;
    for (const QJsonValue& element : presets) {
        if (!element.isObject())
            continue;
        const QJsonObject preset = element.toObject();
        if (!preset.value(QLatin1String(kChartPresetLabelField)).toString().isEmpty())
            listed.append(preset);
    }
    return listed;
}

} // namespace veltrane
