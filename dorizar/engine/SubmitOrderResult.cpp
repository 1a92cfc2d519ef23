/*
 * Hands one order's fields to the engine and takes ownership of the record that comes back, after
 * checking the text arguments.
 */
#include "engine/SubmitOrderResult.h"

namespace veltrane {

namespace {
constexpr const char* kSubmitOrderOperation = "SubmitOrderResult::call";
}

SubmitOrderResult SubmitOrderResult::call(const QByteArray& symbol, uint8_t side, double quantity, double price,
                                          double stopPrice, uint8_t orderType, uint8_t timeInForce, uint64_t msgSeqNum,
                                          const QByteArray& senderCompId, const QByteArray& targetCompId,
                                          const QByteArray& sendingTime, const QByteArray& transactTime)
{
    engine_call::requireText(kSubmitOrderOperation, symbol, "symbol");
    engine_call::requireSessionTexts(kSubmitOrderOperation, senderCompId, targetCompId, sendingTime, transactTime);
    // Side, quantity, prices and order type are not checked here, so a refusal of them comes back
    // in the record's status; at this step only a null record throws.
    return SubmitOrderResult(engine_call::requireRecord(
        veltrane_submit_order(symbol.constData(), side, quantity, price, stopPrice, orderType, timeInForce, msgSeqNum,
                              senderCompId.constData(), targetCompId.constData(), sendingTime.constData(),
                              transactTime.constData()),
        kSubmitOrderOperation));
}

} // namespace veltrane
