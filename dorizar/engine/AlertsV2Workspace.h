#pragma once

#include "engine/EngineCall.h"

#include <veltrane/alerts_v2.h>

#include <QByteArray>

namespace veltrane {

// The engine's alert rows and state counts for one alert list, read in place.
class AlertsV2Workspace {
public:
    // Throws EngineError (code 100) on an empty document or when the engine refuses it.
    static AlertsV2Workspace computeFromJson(const QByteArray& alertsJson);

    const AlertsV2Result* result() const noexcept { return record_.get(); }

private:
    explicit AlertsV2Workspace(AlertsV2Result* result) noexcept : record_(result) {}

    engine_call::OwnedRecord<AlertsV2Result, &veltrane_alerts_v2_free> record_;
};

} // namespace veltrane
