// The "orderFlow" object of a fired alert: the book, the ladder at the alert's level and
// the tape the terminal itself held for the symbol, each measured or marked unavailable
// with the reason. Market data only.
#pragma once

#include "alerts/AlertEntry.h"

#include <QJsonObject>

#include <cstdint>

namespace veltrane {

class OrderFlowTracker;

// A null tracker reads as no market data at all.
QJsonObject orderFlowAttachment(const AlertEntry& alert, bool dealerBook, double firedPrice, int64_t nowMs,
                                const OrderFlowTracker* tracker);

} // namespace veltrane
