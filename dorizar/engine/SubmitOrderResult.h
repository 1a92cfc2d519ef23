#pragma once

#include "engine/EngineCall.h"

#include <veltrane/orders.h>

#include <QByteArray>

#include <cstdint>

namespace veltrane {

// One NewOrderSingle encoded by the engine, or the engine's refusal of it, read in place.
class SubmitOrderResult {
public:
    // Texts are UTF-8. A refusal (status not 0) is returned, not thrown; EngineError
    // (code 100) means a bad argument or a null record from the engine.
    static SubmitOrderResult call(const QByteArray& symbol, uint8_t side, double quantity, double price,
                                  double stopPrice, uint8_t orderType, uint8_t timeInForce, uint64_t msgSeqNum,
                                  const QByteArray& senderCompId, const QByteArray& targetCompId,
                                  const QByteArray& sendingTime, const QByteArray& transactTime);

    const SubmitResultRecord* result() const noexcept { return record_.get(); }

private:
    explicit SubmitOrderResult(SubmitResultRecord* result) noexcept : record_(result) {}

    engine_call::OwnedRecord<SubmitResultRecord, &veltrane_free_submit_result> record_;
};

} // namespace veltrane
