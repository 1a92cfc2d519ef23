#include "engine/FootprintV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kOperation = "FootprintV2Workspace::computeFromJson";
}

FootprintV2Workspace FootprintV2Workspace::computeFromJson(const QString& symbol, const QByteArray& chartJson,
                                                           double tickSize)
{
    engine_call::requireTickSize(kOperation, tickSize);
    const QByteArray symbolUtf8 = engine_call::requireSymbol(kOperation, symbol);
    engine_call::requireText(kOperation, chartJson, "chart JSON");
    return FootprintV2Workspace(engine_call::requireRecord(
        veltrane_footprint_v2_compute(symbolUtf8.constData(), chartJson.constData(), tickSize), kOperation));
}

} // namespace veltrane
