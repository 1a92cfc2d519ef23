#include "engine/ModifyOrderResult.h"

namespace veltrane {

namespace {
constexpr const char* kModifyOrderOperation = "ModifyOrderResult::call";
}

ModifyOrderResult ModifyOrderResult::call(const QByteArray& orderId, const QByteArray& symbol, uint8_t side,
                                          double quantity, double price, double stopPrice, uint8_t orderType,
                                          uint64_t msgSeqNum, const QByteArray& senderCompId,
                                          const QByteArray& targetCompId, const QByteArray& sendingTime,
                                          const QByteArray& transactTime, const QByteArray& currentOrdersJson)
{
    engine_call::requireWorkingOrderTexts(kModifyOrderOperation, orderId, symbol, senderCompId, targetCompId,
                                          sendingTime, transactTime, currentOrdersJson);
    // An empty list goes as null: the engine then skips its order check.
    const char* const currentOrders = currentOrdersJson.isEmpty() ? nullptr : currentOrdersJson.constData();
    return ModifyOrderResult(engine_call::requireRecord(
        veltrane_modify_order(orderId.constData(), symbol.constData(), side, quantity, price, stopPrice, orderType,
                              msgSeqNum, senderCompId.constData(), targetCompId.constData(), sendingTime.constData(),
                              transactTime.constData(), currentOrders),
        kModifyOrderOperation));
}

} // namespace veltrane
