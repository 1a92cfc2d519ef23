#pragma once

#include "engine/EngineCall.h"

#include <veltrane/orders_v2.h>

#include <QByteArray>

namespace veltrane {

// The engine's position rows and totals for one positions document, read in place.
class PositionsV2Workspace {
public:
    // Throws EngineError (code 100) on an empty document or when the engine refuses it.
    static PositionsV2Workspace computeFromJson(const QByteArray& positionsJson);

    const PositionsV2Result* result() const noexcept { return record_.get(); }

private:
    explicit PositionsV2Workspace(PositionsV2Result* result) noexcept : record_(result) {}

    // The engine has no release of its own for this kind: the alerts release
    // finds the shared tail at the same offset.
    engine_call::OwnedRecord<PositionsV2Result, &veltrane_alerts_v2_free> record_;
};

} // namespace veltrane
