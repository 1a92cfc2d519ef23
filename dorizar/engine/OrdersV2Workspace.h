#pragma once

#include "engine/EngineCall.h"

#include <veltrane/orders_v2.h>

#include <QByteArray>

namespace veltrane {

// The engine's blotter rows and counts for one orders document, read in place.
class OrdersV2Workspace {
public:
    // Throws EngineError (code 100) on an empty document or when the engine refuses it.
    static OrdersV2Workspace computeFromJson(const QByteArray& ordersJson);

    const OrdersV2Result* result() const noexcept { return record_.get(); }

private:
    explicit OrdersV2Workspace(OrdersV2Result* result) noexcept : record_(result) {}

    // The engine has no release of its own for this kind: the alerts release
    // finds the shared tail at the same offset.
    engine_call::OwnedRecord<OrdersV2Result, &veltrane_alerts_v2_free> record_;
};

} // namespace veltrane
