/*
 * Computes one chart record: tick size, symbol and document are checked in that order, so the
 * first bad one names the error.
 */
#include "engine/ChartV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kChartV2Operation = "ChartV2Workspace::computeFromJson";
}

ChartV2Workspace ChartV2Workspace::computeFromJson(const QString& symbol, const QByteArray& chartJson, double tickSize)
{
    engine_call::requireTickSize(kChartV2Operation, tickSize);
    // The named copy keeps the UTF-8 bytes alive until the engine call has returned.
    const QByteArray symbolUtf8 = engine_call::requireSymbol(kChartV2Operation, symbol);
    engine_call::requireText(kChartV2Operation, chartJson, "chart JSON");
    return ChartV2Workspace(engine_call::requireRecord(
        veltrane_chart_v2_compute(symbolUtf8.constData(), chartJson.constData(), tickSize), kChartV2Operation));
}

} // namespace veltrane
