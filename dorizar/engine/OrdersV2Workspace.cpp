/*
 * Rejects an empty orders document, passes the text to the engine, and wraps the returned record
 * in an object that releases it.
 */
#include "engine/OrdersV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kOrdersV2Operation = "OrdersV2Workspace::computeFromJson";
}

OrdersV2Workspace OrdersV2Workspace::computeFromJson(const QByteArray& ordersJson)
{
    engine_call::requireText(kOrdersV2Operation, ordersJson, "orders JSON");
    return OrdersV2Workspace(
        engine_call::requireRecord(veltrane_orders_v2_compute(ordersJson.constData()), kOrdersV2Operation));
}

} // namespace veltrane
