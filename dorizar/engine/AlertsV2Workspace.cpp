#include "engine/AlertsV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kOperation = "AlertsV2Workspace::computeFromJson";
}

AlertsV2Workspace AlertsV2Workspace::computeFromJson(const QByteArray& alertsJson)
{
    engine_call::requireText(kOperation, alertsJson, "alerts JSON");
    return AlertsV2Workspace(
        engine_call::requireRecord(veltrane_alerts_v2_compute(alertsJson.constData()), kOperation));
}

} // namespace veltrane
