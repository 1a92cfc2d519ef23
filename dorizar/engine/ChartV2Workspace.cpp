#include "engine/ChartV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kOperation = "ChartV2Workspace::computeFromJson";
}

ChartV2Workspace ChartV2Workspace::computeFromJson(const QString& symbol, const QByteArray& chartJson, double tickSize)
{
    engine_call::requireTickSize(kOperation, tickSize);
    const QByteArray symbolUtf8 = engine_call::requireSymbol(kOperation, symbol);
    engine_call::requireText(kOperation, chartJson, "chart JSON");
    return ChartV2Workspace(engine_call::requireRecord(
        veltrane_chart_v2_compute(symbolUtf8.constData(), chartJson.constData(), tickSize), kOperation));
}

} // namespace veltrane
