/*
 * Computes the alert record for one document: empty text or an embedded NUL is refused before the
 * engine call, and a null result throws afterwards.
 */
#include "engine/AlertsV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kAlertsV2Operation = "AlertsV2Workspace::computeFromJson";
}

AlertsV2Workspace AlertsV2Workspace::computeFromJson(const QByteArray& alertsJson)
{
    engine_call::requireText(kAlertsV2Operation, alertsJson, "alerts JSON");
    return AlertsV2Workspace(
        engine_call::requireRecord(veltrane_alerts_v2_compute(alertsJson.constData()), kAlertsV2Operation));
}

} // namespace veltrane
