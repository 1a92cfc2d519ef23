// "/api/panels/heavy-truck-sales": one monthly economic series as the indicator panel reads
// it, ten years of history ending with the month before the stand-in's clock. The figures
// follow a wave keyed to the calendar and shifted by the seed, so every answer of a month
// is the same.
#pragma once

#include "HttpMessage.h"
#include "TapeRandom.h"

namespace veltrane::standin {

inline constexpr int kIndicatorHistoryMonths = 120;

QJsonObject heavyTruckSalesAnswer(qint64 nowMs, uint32_t seed = kDefaultSeed);
HttpReply heavyTruckSalesReply(qint64 nowMs, uint32_t seed);

}  // namespace veltrane::standin
