#include "engine/FootprintV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kFootprintV2Operation = "FootprintV2Workspace::computeFromJson";
}

FootprintV2Workspace FootprintV2Workspace::computeFromJson(const QString& symbol, const QByteArray& chartJson,
                                                           double tickSize)
{
    engine_call::requireTickSize(kFootprintV2Operation, tickSize);
    const QByteArray symbolUtf8 = engine_call::requireSymbol(kFootprintV2Operation, symbol);
    engine_call::requireText(kFootprintV2Operation, chartJson, "chart JSON");
    return FootprintV2Workspace(engine_call::requireRecord(
        veltrane_footprint_v2_compute(symbolUtf8.constData(), chartJson.constData(), tickSize), kFootprintV2Operation));
}

} // namespace veltrane
