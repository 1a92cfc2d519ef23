/*
 * Sends one cancel to the engine and keeps the record it returns. The texts are checked first, so
 * a refusal happens before the engine sees anything; side, quantity and sequence number go on as
 * given. A null record becomes an EngineError that carries the engine's last error.
 */
#include "engine/CancelOrderResult.h"

namespace veltrane {

namespace {
constexpr const char* kCancelOrderOperation = "CancelOrderResult::call";
}

CancelOrderResult CancelOrderResult::call(const QByteArray& orderId, const QByteArray& symbol, uint8_t side,
                                          double quantity, uint64_t msgSeqNum, const QByteArray& senderCompId,
                                          const QByteArray& targetCompId, const QByteArray& sendingTime,
                                          const QByteArray& transactTime, const QByteArray& currentOrdersJson)
{
    // Only the two times and the current orders may be empty; an empty time still reaches the
    // engine as a valid pointer to an empty text.
    engine_call::requireWorkingOrderTexts(kCancelOrderOperation, orderId, symbol, senderCompId, targetCompId,
                                          sendingTime, transactTime, currentOrdersJson);
    // An empty list goes as null: the engine then skips its order check.
    const char* const currentOrders = currentOrdersJson.isEmpty() ? nullptr : currentOrdersJson.constData();
    return CancelOrderResult(engine_call::requireRecord(
        veltrane_cancel_order(orderId.constData(), symbol.constData(), side, quantity, msgSeqNum,
                              senderCompId.constData(), targetCompId.constData(), sendingTime.constData(),
                              transactTime.constData(), currentOrders),
        kCancelOrderOperation));
}

} // namespace veltrane
