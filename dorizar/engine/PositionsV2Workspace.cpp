/*
 * Rejects an empty positions document, passes the text to the engine, and keeps the returned
 * record in an object that releases it.
 */
#include "engine/PositionsV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kPositionsV2Operation = "PositionsV2Workspace::computeFromJson";
}

PositionsV2Workspace PositionsV2Workspace::computeFromJson(const QByteArray& positionsJson)
{
    engine_call::requireText(kPositionsV2Operation, positionsJson, "positions JSON");
    return PositionsV2Workspace(
        engine_call::requireRecord(veltrane_positions_v2_compute(positionsJson.constData()), kPositionsV2Operation));
}

} // namespace veltrane
