#pragma once

#include "engine/EngineCall.h"

#include <veltrane/orders.h>

#include <QByteArray>

#include <cstdint>

namespace veltrane {

// One OrderCancelReplaceRequest encoded by the engine, or the engine's refusal of it, read in place.
class ModifyOrderResult {
public:
    // Texts are UTF-8; currentOrdersJson is the current-orders list the engine
    // checks the order against. A refusal (status not 0) is returned, not
    // thrown; EngineError (code 100) means a bad argument or a null record.
    static ModifyOrderResult call(const QByteArray& orderId, const QByteArray& symbol, uint8_t side, double quantity,
                                  double price, double stopPrice, uint8_t orderType, uint64_t msgSeqNum,
                                  const QByteArray& senderCompId, const QByteArray& targetCompId,
                                  const QByteArray& sendingTime, const QByteArray& transactTime,
                                  const QByteArray& currentOrdersJson);

    const CommandResultRecord* result() const noexcept { return record_.get(); }

private:
    explicit ModifyOrderResult(CommandResultRecord* result) noexcept : record_(result) {}

    engine_call::OwnedRecord<CommandResultRecord, &veltrane_free_command_result> record_;
};

} // namespace veltrane
