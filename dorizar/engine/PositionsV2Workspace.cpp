#include "engine/PositionsV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kOperation = "PositionsV2Workspace::computeFromJson";
}

PositionsV2Workspace PositionsV2Workspace::computeFromJson(const QByteArray& positionsJson)
{
    engine_call::requireText(kOperation, positionsJson, "positions JSON");
    return PositionsV2Workspace(
        engine_call::requireRecord(veltrane_positions_v2_compute(positionsJson.constData()), kOperation));
}

} // namespace veltrane
